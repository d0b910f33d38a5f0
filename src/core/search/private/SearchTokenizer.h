#pragma once

#include "core/text/TextRange.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace tavrine {

// Cuts text into search tokens and widens a token into its spelling variants. Index and query use
// the same rules, so a query word meets an indexed word whenever they share a variant.
// Tokens are lower-cased and NFC; lengths count characters (grapheme clusters).
namespace SearchTokenizer {

// An ASCII unit of a token: a letter, a digit, "-" or "_".
inline bool isAsciiTokenUnit(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'0' && unit <= u'9') || unit == u'_' || unit == u'-';
}
// "-" and "_" join the parts of a token and are trimmed from its ends.
inline bool isJoiner(char16_t unit) {
    return unit == u'-' || unit == u'_';
}
// An ASCII unit lower-cased, as tokens are; any other unit as it is.
inline char16_t asciiLower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

struct TokenRange {
    QString token;         // trimmed of "-" and "_", lower-cased
    text::TextRange range; // the whole raw run in the scanned text, UTF-16 offsets

    friend bool operator==(const TokenRange&, const TokenRange&) = default;
};

// Tokens of at least 2 characters, in text order, repeats kept.
std::vector<TokenRange> tokenRanges(QStringView text);
// The runs of token characters that tokenRanges cuts its tokens from, untrimmed and of any length, in
// text order. `runs` is refilled, so that one buffer can serve many texts.
void tokenRuns(QStringView text, std::vector<text::TextRange>& runs);

// Every variant of every token with at least `minimumLength` characters; sorted in code-point
// order, no duplicates.
QStringList tokens(QStringView text, qsizetype minimumLength);

// The tokens, each once, in order of first appearance; no variants.
QStringList queryTokens(QStringView text);

// The token first, then longer variants before shorter, equal lengths in code-point order.
QStringList variants(QStringView token);

// Whether a character (a grapheme cluster) belongs to a token: decided by its first code point.
bool isTokenCharacter(QStringView character);
// A raw run as a token: without leading and trailing "-" and "_", lower-cased and composed.
QString normalizedToken(QStringView raw);

// Whether folding (case, diacritics) keeps this text's letters and digits inside its tokens: no
// character outside a token folds to a letter, digit, "-" or "_", and each token folds as the run
// it was cut from does. Then a folded word found in the text is found within one of its tokens.
bool foldsWithinTokens(QStringView text);
// Whether a folded text is made of letters, digits, "-" and "_" only and begins and ends with a
// letter or digit: found in a folded text that foldsWithinTokens(), it stands within one token.
bool isFoldedWord(QStringView folded);

// Pieces between "-" and "_", in order, none empty.
QStringList splitParts(QStringView token);
// The English suffix forms of a token (plural and "ing"/"ed"), each of at least 3 characters.
QStringList morphologicalVariants(QStringView token);

} // namespace SearchTokenizer
} // namespace tavrine
