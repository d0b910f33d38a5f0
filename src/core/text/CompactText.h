#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace tavrine {

// A long text kept in the fewest bytes that give back exactly its UTF-16 units: one byte a unit when
// every unit is below 256 (Latin-1), UTF-8 when that is shorter and exact, else the units as they
// are. A library's notes and scripts are mostly ASCII, so they take about half what a QString
// takes. Reading decodes: view() into a buffer the caller reuses, toString() into a new text. Null
// and empty stay apart, as in QString.
class CompactText {
public:
    CompactText() = default;
    // Implicit, so that entries are filled from texts as before.
    CompactText(const QString& text); // NOLINT(google-explicit-constructor)

    QString toString() const;
    operator QString() const { return toString(); } // NOLINT(google-explicit-constructor)
    // The text's units: its own when it keeps UTF-16, else decoded into `buffer`, which the view then
    // points into until the buffer next changes.
    QStringView view(QString& buffer) const;

    bool isNull() const { return form_ == Form::null; }
    bool isEmpty() const { return units_.isEmpty(); }
    // Makes the text null.
    void clear() { *this = CompactText(); }

    // Equal texts are encoded alike; null and empty are equal, as in QString.
    friend bool operator==(const CompactText& a, const CompactText& b) {
        if (a.isEmpty() || b.isEmpty())
            return a.isEmpty() == b.isEmpty();
        return a.form_ == b.form_ && a.units_ == b.units_;
    }
    friend bool operator==(const CompactText& a, const QString& b) { return a == CompactText(b); }
    friend bool operator==(const QString& a, const CompactText& b) { return CompactText(a) == b; }

private:
    enum class Form : std::uint8_t { null, latin1, utf8, utf16 };

    QByteArray units_;
    Form form_ = Form::null;
};

} // namespace tavrine
