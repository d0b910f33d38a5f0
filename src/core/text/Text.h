#pragma once

#include <QCollatorSortKey>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrine::text {

// White space is QChar::isSpace: categories Zs, Zl, Zp, U+0009-U+000D and U+0085.
inline QString trimmed(const QString& text) {
    return text.trimmed();
}
inline bool isBlank(QStringView text) {
    return text.trimmed().isEmpty();
}

bool isAscii(QStringView text);

// The bytes of the UTF-8 character that begins with `lead`; it takes two UTF-16 units when four bytes.
inline int utf8CharacterBytes(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}
// How many of the UTF-8 `bytes` hold their first `units` UTF-16 units, up to a character's end (all of
// them when they hold fewer): what to decode of a long text for its beginning.
inline qsizetype utf8BytesForUnits(QByteArrayView bytes, qsizetype units) {
    qsizetype at = 0;
    for (qsizetype counted = 0; counted < units && at < bytes.size();) {
        const int length = utf8CharacterBytes(static_cast<unsigned char>(bytes[at]));
        counted += length == 4 ? 2 : 1;
        at += length;
    }
    return std::min(at, bytes.size());
}

// `text` in curly double quotes, as messages quote what the user wrote.
inline QString quoted(const QString& text) {
    return QChar(0x201C) + text + QChar(0x201D);
}

// Canonical composition. Keys derived from user text are compared in this form, so that "é" and
// "e\u0301" are one key. Stored entry fields are never normalised.
QString nfc(const QString& text);
QString nfd(const QString& text);

// Full case folding ("Straße" -> "strasse"), for case-insensitive comparison.
QString foldCase(const QString& text);

// Full, context-free case mappings ("straße" -> "STRASSE").
inline QString lower(const QString& text) {
    return text.toLower();
}
// Lower-cased and composed: the form in which a ranked field is compared with the query.
inline QString lowerKey(const QString& text) {
    return nfc(lower(text));
}
inline QString upper(const QString& text) {
    return text.toUpper();
}

// Code-point order (UTF-16 code-unit order is wrong above U+FFFF). Negative, zero or positive.
int compareCodePoints(QStringView a, QStringView b);
inline bool codePointLess(QStringView a, QStringView b) {
    return compareCodePoints(a, b) < 0;
}
// The first four UTF-16 units of a text as one number: where two texts' numbers differ, they order
// as compareCodePoints() orders the texts.
std::uint64_t codePointOrderPrefix(QStringView text);

// Case-insensitive comparison in the user's locale (QCollator); negative, zero or positive.
int compareLocalizedCaseInsensitive(QStringView a, QStringView b);
// The C locale compares texts by their case-folded characters, which keys cannot express. This
// number of a text's first three characters, folded, orders two texts as that comparison does
// wherever the numbers differ.
std::uint64_t caseFoldedOrderPrefix(QStringView text);
// A key that compares with another as compareLocalizedCaseInsensitive() compares their texts, as
// long as the user's locale stays the one it was made in. None in the C locale, whose keys would
// not ignore case.
std::optional<QCollatorSortKey> localizedCaseInsensitiveKey(const QString& text);

// The Unicode general category of a code point as the letter/mark/number classes the tokenizer needs.
bool isLetterMarkOrNumber(char32_t codePoint);

} // namespace tavrine::text
