#pragma once

#include "core/text/CompactText.h"

#include <QString>

#include <optional>
#include <utility>

namespace tavrine {

// An optional text kept as a CompactText: one pointer, where std::optional<QString> takes 32 bytes
// in its owner and two bytes a unit on the heap. For texts only some of very many entries carry (a
// bug's ID, a command). Reads as std::optional<QString> does, giving its text by value; a present text
// is never null, so absent and present-but-empty stay apart.
class OptionalCompactText {
public:
    OptionalCompactText() = default;
    OptionalCompactText(std::nullopt_t) {} // NOLINT(google-explicit-constructor)
    // Implicit, so that entries are filled from texts and optional texts as before.
    OptionalCompactText(const QString& text) // NOLINT(google-explicit-constructor)
        : text_(text.isNull() ? emptyText() : CompactText(text)) {}
    OptionalCompactText(const std::optional<QString>& text) { // NOLINT(google-explicit-constructor)
        if (text)
            *this = OptionalCompactText(*text);
    }

    bool has_value() const { return !text_.isNull(); }
    explicit operator bool() const { return has_value(); }
    // The text; undefined when absent, as std::optional's.
    QString operator*() const { return text_.toString(); }
    // Member access on the decoded text, which lives until the end of the full expression.
    struct Arrow {
        QString text;
        const QString* operator->() const { return &text; }
    };
    Arrow operator->() const { return {text_.toString()}; }
    QString value() const {
        if (!has_value())
            throw std::bad_optional_access();
        return text_.toString();
    }
    QString value_or(const QString& fallback) const { return has_value() ? text_.toString() : fallback; }
    void reset() { text_.clear(); }
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator std::optional<QString>() const {
        return has_value() ? std::optional<QString>(text_.toString()) : std::nullopt;
    }
    // The text as it is kept, for reading without a copy; null when absent.
    const CompactText& compact() const { return text_; }

    friend bool operator==(const OptionalCompactText& a, const OptionalCompactText& b) {
        return a.has_value() == b.has_value() && a.text_ == b.text_;
    }
    friend bool operator==(const OptionalCompactText& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalCompactText& a, const QString& b) {
        return a.has_value() && a.text_ == b;
    }
    friend bool operator==(const OptionalCompactText& a, const std::optional<QString>& b) {
        return b ? a == *b : !a.has_value();
    }

private:
    static const CompactText& emptyText() {
        static const CompactText empty(QString(u""_qs));
        return empty;
    }

    CompactText text_; // null when absent
};

} // namespace tavrine
