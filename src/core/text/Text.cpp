#include "core/text/Text.h"

#include "core/text/IcuPieces_p.h"

#include <QChar>
#include <QCollator>
#include <QLocale>

#include <unicode/normalizer2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace tavrine::text {

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

namespace {

// The normalized form of a piece short enough for ICU; absent when it is normalized already or ICU fails.
std::optional<QString> normalizedPiece(QStringView piece, const icu::Normalizer2& normalizer) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(piece.utf16()),
                                    static_cast<int32_t>(piece.size()));
    if (normalizer.isNormalized(source, status) && U_SUCCESS(status))
        return std::nullopt;
    status = U_ZERO_ERROR;
    const icu::UnicodeString result = normalizer.normalize(source, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(result.getBuffer()), result.length());
}

QString normalize(const QString& text, const icu::Normalizer2* (*instance)(UErrorCode&)) {
    if (isAscii(text))
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = instance(status);
    if (U_FAILURE(status))
        return text;
    if (text.size() <= icuLengthLimit)
        return normalizedPiece(text, *normalizer).value_or(text);
    // Pieces cut where the normalizer has a boundary normalize to the pieces of the whole.
    QString normalized;
    const auto boundary = [normalizer](char32_t c) {
        return normalizer->hasBoundaryBefore(static_cast<UChar32>(c));
    };
    for (const IcuPiece& piece : icuPieces(text, icuLengthLimit, boundary)) {
        const QStringView part = QStringView(text).sliced(piece.start, piece.length);
        const std::optional<QString> changed = normalizedPiece(part, *normalizer);
        normalized += changed ? QStringView(*changed) : part;
    }
    return normalized;
}

// The case folding of a piece short enough for ICU, or absent when ICU fails.
std::optional<QString> foldedPiece(QStringView piece) {
    // Folding one character gives at most three.
    std::vector<UChar> folded(static_cast<std::size_t>(piece.size()) * 3 + 8);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()),
                                         reinterpret_cast<const UChar*>(piece.utf16()),
                                         static_cast<int32_t>(piece.size()), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(folded.data()), length);
}

// A piece whose folding still fits ICU's lengths.
constexpr qsizetype foldingPieceLimit = (icuLengthLimit - 8) / 3;

// Maps a UTF-16 unit so that comparing mapped units gives code-point order:
// surrogates (U+D800-U+DFFF) move above U+E000-U+FFFF.
inline char16_t codePointOrderKey(char16_t unit) {
    if (unit >= 0xE000)
        return static_cast<char16_t>(unit - 0x800);
    if (unit >= 0xD800)
        return static_cast<char16_t>(unit + 0x2000);
    return unit;
}

} // namespace

QString nfc(const QString& text) {
    return normalize(text, &icu::Normalizer2::getNFCInstance);
}
QString nfd(const QString& text) {
    return normalize(text, &icu::Normalizer2::getNFDInstance);
}

QString foldCase(const QString& text) {
    if (text.isEmpty())
        return text;
    if (text.size() <= foldingPieceLimit)
        return foldedPiece(text).value_or(text.toLower());
    // Case folding needs no context: any cut outside a surrogate pair will do.
    QString folded;
    for (const IcuPiece& piece : icuPieces(text, foldingPieceLimit, [](char32_t) { return true; })) {
        const std::optional<QString> part = foldedPiece(QStringView(text).sliced(piece.start, piece.length));
        if (!part)
            return text.toLower();
        folded += *part;
    }
    return folded;
}

int compareCodePoints(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return codePointOrderKey(x) < codePointOrderKey(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::uint64_t codePointOrderPrefix(QStringView text) {
    std::uint64_t prefix = 0;
    for (qsizetype i = 0; i < 4; ++i)
        prefix = prefix << 16 | (i < text.size() ? codePointOrderKey(text[i].unicode()) : 0u);
    return prefix;
}

namespace {

// QCollator is not safe to share between threads; keep one per thread and locale.
QCollator& localizedCaseInsensitiveCollator() {
    thread_local QLocale collatorLocale;
    thread_local std::unique_ptr<QCollator> collator;
    const QLocale current;
    if (!collator || collatorLocale != current) {
        collator = std::make_unique<QCollator>(current);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
        collatorLocale = current;
    }
    return *collator;
}

} // namespace

std::uint64_t caseFoldedOrderPrefix(QStringView text) {
    // Each of the first three UTF-16 units counts as the comparison counts it: folded, the second
    // half of a surrogate pair as its whole character. One above the value, so that a shorter text
    // comes first.
    std::uint64_t prefix = 0;
    char16_t previous = 0;
    for (qsizetype i = 0; i < 3; ++i) {
        std::uint64_t value = 0;
        if (i < text.size()) {
            const char16_t unit = text[i].unicode();
            char32_t character = unit;
            if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(previous))
                character = QChar::surrogateToUcs4(previous, unit);
            previous = unit;
            value = std::uint64_t{QChar::toCaseFolded(character)} + 1;
        }
        prefix = prefix << 21 | value;
    }
    return prefix;
}

int compareLocalizedCaseInsensitive(QStringView a, QStringView b) {
    return localizedCaseInsensitiveCollator().compare(a, b);
}

std::optional<QCollatorSortKey> localizedCaseInsensitiveKey(const QString& text) {
    // The C collator compares ignoring case, but its keys are the plain text.
    if (QLocale().language() == QLocale::C)
        return std::nullopt;
    return localizedCaseInsensitiveCollator().sortKey(text);
}

bool isLetterMarkOrNumber(char32_t codePoint) {
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace tavrine::text
