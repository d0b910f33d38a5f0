#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace tavrine::text {

// The user-perceived characters (extended grapheme clusters) of a text, as UTF-16 offsets.
// ICU decides the boundaries; pure ASCII takes a fast path in which only "\r\n" joins two units.
class Graphemes {
public:
    Graphemes() = default;
    explicit Graphemes(QStringView text);

    // Segments another text, reusing this object's storage.
    void assign(QStringView text);

    qsizetype count() const { return static_cast<qsizetype>(boundaries_.size()) - 1; }
    bool isEmpty() const { return count() == 0; }

    // UTF-16 offset where character `index` starts; index == count() gives the text's length.
    qsizetype offset(qsizetype index) const { return boundaries_[static_cast<size_t>(index)]; }
    qsizetype length(qsizetype index) const { return offset(index + 1) - offset(index); }
    QStringView at(qsizetype index) const { return text_.mid(offset(index), length(index)); }

    // Characters [first, first + n) as a view of the text.
    QStringView mid(qsizetype first, qsizetype n) const;

    // Index of the character that contains UTF-16 offset `utf16Offset` (count() at or past the end).
    qsizetype indexAtOffset(qsizetype utf16Offset) const;
    // Whether a character starts or ends at this UTF-16 offset.
    bool isBoundary(qsizetype utf16Offset) const;

    const std::vector<qsizetype>& boundaries() const { return boundaries_; }

    static qsizetype count(QStringView text);

private:
    QStringView text_;
    std::vector<qsizetype> boundaries_{0};
};

} // namespace tavrine::text
