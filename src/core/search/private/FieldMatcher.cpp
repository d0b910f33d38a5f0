/*
 * Scores one field's text against the query and records which stretches and tokens matched. Each
 * token goes through stages from strongest to weakest: an equal word, a word starting with a
 * variant, the folded token anywhere, then a word within a few edits; the first stage that hits
 * ends the search. The in-place path cuts long texts at a limit, sorts their words into bit masks
 * per stage, and looks past the cut only for tokens not found before it, while the general path
 * works on trimmed copies. Results and scratch buffers are members that the next match()
 * overwrites, so a matcher serves one thread at a time.
 */
#include "core/search/private/FieldMatcher.h"

#include "core/search/private/CharacterDistance.h"
#include "core/search/private/RankingWeights.h"
#include "core/search/private/SearchTokenizer.h"
#include "core/text/FoldedSearch.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tavrine {
namespace {

using RankingWeights::phraseMinimumLength;
using RankingWeights::variantMinimumLength;
// Stands for a character of the query that no ASCII text unit can equal.
constexpr char16_t noAsciiUnit = 0xFFFF;

using SearchTokenizer::asciiLower;
using SearchTokenizer::isAsciiTokenUnit;
using SearchTokenizer::isJoiner;

// Whether `text` at `at` holds `lowered` (lower-case ASCII), ignoring the case of `text`.
bool equalsLoweredAt(QStringView text, qsizetype at, QStringView lowered) {
    // There is no bounds check here: the caller must make sure that `at` plus the length of
    // `lowered` stays within the text.
    const char16_t* units = text.utf16() + at;
    const char16_t* wanted = lowered.utf16();
    for (qsizetype i = 0; i < lowered.size(); ++i)
        if (asciiLower(units[i]) != wanted[i])
            return false;
    return true;
}

// The first place where `text` holds `lowered`, ignoring the case of `text`; -1 when none.
qsizetype findLowered(QStringView text, QStringView lowered, qsizetype from = 0) {
    // This is negative when the needle is longer than the text, and the loop below then never
    // runs.
    const qsizetype last = text.size() - lowered.size();
    if (lowered.isEmpty())
        return from <= text.size() ? from : -1;
    const char16_t first = lowered[0].unicode();
    const char16_t* units = text.utf16();
    for (qsizetype at = from; at <= last; ++at)
        if (asciiLower(units[at]) == first && equalsLoweredAt(text, at, lowered))
            return at;
    return -1;
}

// Within ASCII text only "\r\n" is one character of two units.
bool splitsLineBreak(QStringView text, qsizetype offset) {
    return offset > 0 && offset < text.size() && text[offset - 1] == u'\r' && text[offset] == u'\n';
}

// The only characters beyond ASCII that lower-casing and composing turn into ASCII: "İ", the Greek
// question mark, the Greek varia and the Kelvin sign.
bool becomesAscii(char16_t unit) {
    return unit == 0x0130 || unit == 0x037E || unit == 0x1FEF || unit == 0x212A;
}

// The first occurrence of an already folded needle in ASCII text, widened to whole characters.
std::optional<text::TextRange> foldSearchAscii(QStringView text, QStringView foldedNeedle) {
    if (foldedNeedle.isEmpty())
        return std::nullopt;
    // The buffer is kept per thread, so that repeated searches need not allocate. The needle must
    // be ASCII: a match then has the needle's own length in the text.
    thread_local QString lowered;
    lowered.resize(foldedNeedle.size());
    std::transform(foldedNeedle.begin(), foldedNeedle.end(), lowered.begin(),
                   [](QChar c) { return QChar(asciiLower(c.unicode())); });
    const qsizetype at = findLowered(text, lowered);
    if (at < 0)
        return std::nullopt;
    text::TextRange range{at, at + foldedNeedle.size()};
    // In "a\r\nb" the needle "\nb" is found at 2 to 4. Offset 2 lies between the two halves of the
    // line break, so the range is widened to 1 to 4.
    if (splitsLineBreak(text, range.lower))
        --range.lower;
    if (splitsLineBreak(text, range.upper))
        ++range.upper;
    return range;
}

// Whether the text, lower-cased, holds the lower-case ASCII needle as a run of whole characters.
// `graphemes` are the text's characters, or null for ASCII text.
bool containsLoweredCharacters(QStringView text, QStringView loweredNeedle,
                               const text::Graphemes* graphemes) {
    const auto boundary = [&](qsizetype offset) {
        return graphemes ? graphemes->isBoundary(offset) : !splitsLineBreak(text, offset);
    };
    // The search resumes one unit later, not after the match, since an occurrence that splits a
    // character may overlap one that does not.
    for (qsizetype at = findLowered(text, loweredNeedle); at >= 0;
         at = findLowered(text, loweredNeedle, at + 1))
        if (boundary(at) && boundary(at + loweredNeedle.size()))
            return true;
    return false;
}

} // namespace

// Does the work that depends on the query alone, so that match() repeats none of it for each
// field. The folded and ASCII flags kept here decide which comparisons can run in place later.
FieldMatcher::FieldMatcher(const SearchQueryPlan& plan, Path path)
    : plan_(plan)
    , path_(path) {
    for (const SearchQueryPlan::Token& token : plan.tokens) {
        PreparedToken prepared{token.text};
        prepared.ascii = text::isAscii(token.text);
        prepared.characters = prepared.near.characters();
        for (const QString& variant : token.variants) {
            // Words equal to the token are caught by the exact stage before variants are tried, so
            // the token itself is not kept as a variant. Very short variants are dropped too, as
            // they would be prefixes of too many words.
            if (variant == token.text || text::Graphemes::count(variant) < variantMinimumLength)
                continue;
            prepared.prefixVariants.push_back(variant);
            // This list runs parallel to prefixVariants and is read by the same index, so the two
            // must grow together.
            prepared.prefixVariantAscii.push_back(text::isAscii(variant));
        }
        prepared.longEnough = prepared.characters >= RankingWeights::insideMinimumLength;
        prepared.folded = text::foldForSearch(token.text);
        prepared.foldedAscii = text::isAscii(prepared.folded);
        prepared.foldedIsWord = SearchTokenizer::isFoldedWord(prepared.folded);
        tokens_.push_back(std::move(prepared));
    }
    phraseSearch_ = text::Graphemes::count(plan.lowerText) >= phraseMinimumLength;
    phraseFolded_ = text::foldForSearch(plan.lowerText);
    // Built from phraseFolded_, which has to be set first.
    phrasePattern_ = text::FoldedPattern(phraseFolded_);
    phraseFoldedAscii_ = text::isAscii(phraseFolded_);
    phraseFoldedIsWord_ = SearchTokenizer::isFoldedWord(phraseFolded_);
    // WordClass keeps one bit per token in 16-bit masks, so the limit must not exceed 16. Queries
    // with more tokens are compared word by word in matchInPlace().
    classifying_ = tokens_.size() <= mostClassifiedTokens;
    lowerTextAscii_ = text::isAscii(plan.lowerText);
}

std::optional<FieldEvidence> FieldMatcher::match(QStringView text, double weight, bool exactOverride,
                                                 bool foldsWithinTokens) {
    return match(text, {}, weight, exactOverride, foldsWithinTokens);
}

// `beginning` may be just the start of the text, and `whole` then supplies the rest when it is
// needed. `beyond` has one bit per token index, set when that token may stand past the words read.
// The result is none for a blank text or when nothing matched. Recorded ranges count from the
// start of the trimmed text, not of the text passed in.
std::optional<FieldEvidence> FieldMatcher::match(QStringView beginning, const WholeText& whole, double weight,
                                                 bool exactOverride, bool foldsWithinTokens,
                                                 std::uint64_t beyond) {
    // An exact override ranges over the whole text; the general path reads it all.
    if (whole && (exactOverride || path_ == Path::generalOnly))
        return match(whole(), {}, weight, exactOverride, foldsWithinTokens, beyond);
    // Cleared before anything can fail, so a call without a match leaves no earlier hits here.
    // merged_ is refreshed only further down, so it belongs to this call only when evidence is
    // returned.
    ranges_.clear();
    matched_.clear();
    Found found;
    const bool nonBlank = path_ == Path::fastest
                              ? matchInPlace(beginning, whole, found, foldsWithinTokens, beyond)
                              : matchGeneral(beginning, found);
    if (!nonBlank)
        return std::nullopt;

    const auto n = static_cast<qsizetype>(tokens_.size());
    // An exact override counts as a match even when no stage hit: the whole trimmed text becomes
    // the range and each token counts as found exactly.
    if (exactOverride && ranges_.empty()) {
        ranges_.push_back({0, found.trimmedLength});
        matched_.clear();
        for (qsizetype i = 0; i < n; ++i)
            matched_.push_back(i);
        found.exactCount = std::max(found.exactCount, n);
    }
    if (ranges_.empty())
        return std::nullopt;

    // Hits were added in query order, the phrase first, whereas merging needs them by where they
    // start. The number of merged ranges then goes into the score.
    std::stable_sort(ranges_.begin(), ranges_.end(),
                     [](const text::TextRange& a, const text::TextRange& b) { return a.lower < b.lower; });
    text::mergeSortedRanges(ranges_, merged_);

    const double score = RankingWeights::fieldScore(
        weight, {n, static_cast<qsizetype>(matched_.size()), found.exactCount, found.phraseBonus,
                 exactOverride, static_cast<qsizetype>(merged_.size())});
    return FieldEvidence{score, found.phraseMatched};
}

bool FieldMatcher::mayHoldPhrase(QStringView text) const {
    return mayHoldPhrase(text, {});
}

// False means that match() would not find the phrase in the words it reads; true only means that
// it is worth trying. A phrase below the minimum length is refused without reading the text.
bool FieldMatcher::mayHoldPhrase(QStringView beginning, const WholeText& whole) const {
    if (!phraseSearch_)
        return false;
    // The phrase is only looked for in the words read.
    QStringView text = beginning;
    std::optional<WordsRead> read = wordsRead(text, !whole);
    if (!read) {
        text = whole();
        // wordsRead() is the function matchInPlace() uses too, so both agree on where a long text
        // is cut.
        read = wordsRead(text, true);
    }
    return phrasePattern_.foundIn(text.first(read->begin + read->length));
}

// Finds the trimmed stretch to read word by word, and whether more words follow it. If the limit
// were 8, "alpha beta gamma" would be cut at 10, behind "beta", because unit 8 lies inside that
// word. The result is none when `text` is only a beginning and ends too early to tell where the
// cut falls.
std::optional<FieldMatcher::WordsRead> FieldMatcher::wordsRead(QStringView text, bool whole) {
    qsizetype begin = 0;
    while (begin < text.size() && text[begin].isSpace())
        ++begin;
    // A long text is read up to a space past the limit, so that no token or character is cut.
    qsizetype cut = begin + RankingWeights::longTextRead;
    if (cut < text.size()) {
        while (cut < text.size() && !text[cut].isSpace())
            ++cut;
        // If nothing but spaces follows the cut, the text is not long after all, and it is handled
        // below as one that fits the limit.
        qsizetype after = cut;
        while (after < text.size() && text[after].isSpace())
            ++after;
        // More words follow: the trimmed whole is longer than the limit, and this is where it is cut.
        if (after < text.size())
            return WordsRead{begin, cut - begin, true};
    }
    if (!whole)
        return std::nullopt;
    qsizetype end = text.size();
    // Stops at `begin`, so a text of spaces alone gives length 0, which matchInPlace() reports as
    // blank.
    while (end > begin && text[end - 1].isSpace())
        --end;
    return WordsRead{begin, end - begin, false};
}

// Works on views of the text wherever it can and asks for the whole text only when the beginning
// cannot settle something. Offsets found in the beginning are used on the whole text as well, so
// the beginning must be its exact prefix. Returns false for a blank text, with nothing recorded.
bool FieldMatcher::matchInPlace(QStringView text, const WholeText& whole, Found& found,
                                bool foldsWithinTokens, std::uint64_t beyond) {
    std::optional<WordsRead> read = wordsRead(text, !whole);
    QStringView wholeText = text;
    bool isWhole = !whole;
    const auto readWhole = [&] {
        if (!isWhole) {
            wholeText = whole();
            isWhole = true;
            ++wholeReads_;
        }
    };
    if (!read) {
        // The beginning ends before the words read do.
        readWhole();
        read = wordsRead(wholeText, true);
    }
    if (read->length == 0)
        return false;
    // Only an exact override reads it, and then the text is whole.
    found.trimmedLength = read->length;
    const QStringView trimmed = wholeText.sliced(read->begin, read->length);
    // What lies past the words read, trimmed: read only for a token not found before it.
    std::optional<QStringView> rest;
    // Fetched at most once per call, and only when some token was not found in the words read. The
    // range starts right behind the cut, so offsets into it need the cut added.
    const auto restOfText = [&] {
        if (!rest) {
            readWhole();
            const qsizetype from = read->begin + read->length;
            qsizetype end = wholeText.size();
            while (end > from && wholeText[end - 1].isSpace())
                --end;
            rest = wholeText.mid(from, end - from);
        }
        return *rest;
    };
    // A token of ASCII is looked for in the bytes the text keeps, where it keeps them so.
    std::optional<std::optional<TextBytes>> keptBytes;
    const auto findPast = [&](const PreparedToken& token, bool& exact) -> std::optional<text::TextRange> {
        // Once the whole text has been fetched for another token, its units are scanned instead of
        // asking for bytes.
        if (!isWhole && whole.bytes && token.ascii) {
            // The outer optional records that the bytes were asked for, the inner one whether the
            // text has them. A text without them is therefore asked only once, and the search goes
            // on in its units.
            if (!keptBytes)
                keptBytes = whole.bytes();
            if (*keptBytes)
                return findBeyondBytes(**keptBytes, read->begin + read->length, token, exact);
        }
        return findBeyond(restOfText(), token, exact);
    };
    const qsizetype cut = read->length;
    unitsRead_ += trimmed.size();
    bool ascii = true;
    // One pass picks the tokeniser and notes for containsLowerText() whether some character, such
    // as the Kelvin sign, turns into ASCII when lower-cased.
    turnsAscii_ = false;
    for (const QChar unit : trimmed) {
        if (unit.unicode() >= 0x80) {
            ascii = false;
            turnsAscii_ = turnsAscii_ || becomesAscii(unit.unicode());
        }
    }
    // Must come before the searches below: it fills textTokens_, and for mixed text also
    // graphemes_, which foldSearch() and containsLowerText() use to find character boundaries.
    if (ascii)
        asciiTokens(trimmed);
    else
        mixedTokens(trimmed);
    // foldedText_ still holds the folding of an earlier text; foldSearch() redoes it when first
    // needed.
    foldedReady_ = false;
    if (classifying_)
        classifyWords(trimmed);
    // The first word in text order whose mask for the stage has the token's bit. textClasses_ and
    // textTokens_ share their indexes.
    const auto firstWith = [&](std::uint16_t WordClass::*stage,
                               std::uint16_t bit) -> std::optional<text::TextRange> {
        for (size_t w = 0; w < textTokens_.size(); ++w)
            if ((textClasses_[w].*stage & bit) != 0)
                return textTokens_[w].run;
        return std::nullopt;
    };

    if (phraseSearch_) {
        // A phrase that is a single word can be ruled out from the word classes, which saves
        // folding and scanning the text. A phrase of several words spans tokens, so no class can
        // tell and the text is searched.
        const bool mayHold = !classifying_ || !foldsWithinTokens || !phraseFoldedIsWord_ ||
                             std::any_of(textClasses_.begin(), textClasses_.end(),
                                         [](const WordClass& word) { return word.holdsPhrase; });
        if (mayHold) {
            if (const auto range = foldSearch(trimmed, ascii, phraseFolded_, phraseFoldedAscii_)) {
                ranges_.push_back(*range);
                found.phraseMatched = true;
            }
        }
    }

    for (size_t index = 0; index < tokens_.size(); ++index) {
        const PreparedToken& token = tokens_[index];
        std::optional<text::TextRange> hit;
        if (classifying_) {
            const auto bit = static_cast<std::uint16_t>(1u << index);
            // An exact word wins wherever it stands: for the token "search", the text "serch
            // search" gives the second word at 6 to 12, although the first is near and comes
            // earlier.
            if ((hit = firstWith(&WordClass::exact, bit)))
                ++found.exactCount;
            if (!hit)
                hit = firstWith(&WordClass::variant, bit);
            // The classes only say whether some word holds the folded token. The scan is still
            // needed for the place, as the range covers the matched characters and not the whole
            // word.
            if (!hit && token.longEnough &&
                mayHoldFolded(foldsWithinTokens, token.foldedIsWord, &WordClass::inside, bit))
                hit = foldSearch(trimmed, ascii, token.folded, token.foldedAscii);
            if (!hit && token.longEnough)
                hit = firstWith(&WordClass::near, bit);
        } else {
            // The same stages in the same order, for queries with more tokens than the masks can
            // hold. Keep the two branches in step, or long queries will match by other rules.
            for (const TextToken& candidate : textTokens_) {
                if (tokenEquals(trimmed, candidate, token.text, token.ascii)) {
                    hit = candidate.run;
                    ++found.exactCount;
                    break;
                }
            }
            if (!hit) {
                // Words are the outer loop, so the earliest word that fits any variant wins,
                // whatever the order of the variants.
                for (const TextToken& candidate : textTokens_) {
                    for (size_t v = 0; v < token.prefixVariants.size() && !hit; ++v)
                        if (tokenStartsWith(trimmed, candidate, token.prefixVariants[v],
                                            token.prefixVariantAscii[v]))
                            hit = candidate.run;
                    if (hit)
                        break;
                }
            }
            if (!hit && token.longEnough)
                hit = foldSearch(trimmed, ascii, token.folded, token.foldedAscii);
            if (!hit && token.longEnough)
                hit = approximate(trimmed, token);
        }
        // A clear bit in `beyond` spares the search past the cut. Tokens from index 64 on have no
        // bit and are looked for regardless; that test must come first, since shifting a 64-bit
        // value by 64 or more is undefined.
        if (!hit && read->cut && (index >= 64 || ((beyond >> index) & 1) != 0)) {
            bool exact = false;
            if ((hit = findPast(token, exact))) {
                // Moves a hit from the rest back to offsets in the trimmed text: with 100 units
                // read, 5 to 9 becomes 105 to 109.
                hit->lower += cut;
                hit->upper += cut;
                if (exact)
                    ++found.exactCount;
            }
        }
        if (hit) {
            ranges_.push_back(*hit);
            matched_.push_back(static_cast<qsizetype>(index));
        }
    }

    // Must follow the phrase search, whose outcome is passed on as a shortcut. Like that search,
    // it covers only the words read, not what lies past the cut.
    found.phraseBonus = phraseSearch_ && containsLowerText(trimmed, ascii, found.phraseMatched);
    return true;
}

// Past the part of a long text that is read word by word: the token as a whole word, else, when
// long enough for the substring stage, anywhere. An ASCII scan in place, with nothing allocated.
std::optional<text::TextRange> FieldMatcher::findBeyond(QStringView rest, const PreparedToken& token,
                                                        bool& exact) const {
    // Tokens with characters beyond ASCII are not looked for past the cut. The variant and near
    // stages do not run there either.
    if (!token.ascii || token.text.isEmpty())
        return std::nullopt;
    const auto tokenUnit = [&](qsizetype at) {
        // Offsets outside the rest count as no token unit, so a token at either end can still be a
        // whole word.
        return at >= 0 && at < rest.size() && isAsciiTokenUnit(rest[at].unicode());
    };
    std::optional<text::TextRange> inside;
    for (qsizetype at = findLowered(rest, token.text); at >= 0; at = findLowered(rest, token.text, at + 1)) {
        const text::TextRange range{at, at + token.text.size()};
        if (!tokenUnit(at - 1) && !tokenUnit(range.upper)) {
            exact = true;
            return range;
        }
        // Only the first inner hit is kept while the scan goes on for a whole word. For the token
        // "cat", "concat cat" first notes 3 to 6 and then returns 7 to 10 as exact.
        if (!inside && token.longEnough)
            inside = range;
    }
    return inside;
}

// findBeyond() over the whole text's bytes, past its first `from` units.
std::optional<text::TextRange> FieldMatcher::findBeyondBytes(const TextBytes& whole, qsizetype from,
                                                             const PreparedToken& token, bool& exact) const {
    if (!token.ascii || token.text.isEmpty())
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(whole.bytes.data());
    const qsizetype size = whole.bytes.size();
    // `from` counts UTF-16 units, so in UTF-8 it has to be turned into a byte offset. Otherwise
    // each unit is one byte and the two are equal.
    const qsizetype start = whole.utf8 ? text::utf8BytesForUnits(whole.bytes, from) : from;
    // Ranges are given in UTF-16 units. In "é x" the x is at byte 3 but at unit 2, because "é"
    // takes two bytes and one unit.
    const auto unitsFromStart = [&](qsizetype at) {
        if (!whole.utf8)
            return at - start;
        // In UTF-8 a character of four bytes is two units, any other one.
        qsizetype units = 0;
        for (qsizetype i = start; i < at;) {
            const int length = text::utf8CharacterBytes(bytes[i]);
            units += length == 4 ? 2 : 1;
            i += length;
        }
        return units;
    };
    const auto tokenUnit = [&](qsizetype at) {
        return at >= start && at < size && isAsciiTokenUnit(bytes[at]);
    };
    const qsizetype length = token.text.size();
    const auto* wanted = reinterpret_cast<const char16_t*>(token.text.utf16());
    const auto rangeAt = [&](qsizetype at) {
        // Only the start needs converting: the match is ASCII, so it has as many units as bytes.
        const qsizetype lower = unitsFromStart(at);
        return text::TextRange{lower, lower + length};
    };
    // Megabytes to read: Horspool's skips, by the byte under the token's last place, either case.
    std::array<qsizetype, 256> skip;
    skip.fill(length);
    // For "report" the table gives o 2, p 3, e 4 and r 1, since the later r overwrites the earlier
    // one; other bytes, t among them, skip all 6. The last place is left out on purpose: its skip
    // would be 0 and the scan would never move on.
    for (qsizetype i = 0; i + 1 < length; ++i) {
        const char16_t unit = wanted[i];
        skip[unit] = length - 1 - i;
        if (unit >= u'a' && unit <= u'z')
            skip[unit - u'a' + u'A'] = length - 1 - i;
    }
    std::optional<qsizetype> inside;
    for (qsizetype at = start; at + length <= size; at += skip[bytes[at + length - 1]]) {
        // Compares from the end and leaves i at -1 when the whole token matched. In UTF-8 no ASCII
        // byte occurs inside a longer character, so a match cannot begin in the middle of one.
        qsizetype i = length - 1;
        while (i >= 0 && asciiLower(bytes[at + i]) == wanted[i])
            --i;
        if (i >= 0)
            continue;
        if (!tokenUnit(at - 1) && !tokenUnit(at + length)) {
            exact = true;
            return rangeAt(at);
        }
        // Kept as a byte offset, because rangeAt() may have to walk the bytes from the start. That
        // is done once, for the hit returned.
        if (!inside && token.longEnough)
            inside = at;
    }
    if (inside)
        return rangeAt(*inside);
    return std::nullopt;
}

// Where folding keeps words within tokens, a folded word can only be found in the text if some
// token holds it.
bool FieldMatcher::mayHoldFolded(bool foldsWithinTokens, bool isWord, std::uint16_t WordClass::*stage,
                                 std::uint16_t bit) const {
    // Errs towards true, which merely lets the caller scan the text. False is given only when no
    // word's class has the bit and the two conditions that make this conclusive hold.
    return !foldsWithinTokens || !isWord ||
           std::any_of(textClasses_.begin(), textClasses_.end(),
                       [&](const WordClass& word) { return (word.*stage & bit) != 0; });
}

// Adds one class per text token, in the same order, because firstWith() pairs them by index.
// Classes are looked up by the normalised word alone, so classify() may depend on nothing but the
// word and the query.
void FieldMatcher::classifyWords(QStringView trimmed) {
    textClasses_.clear();
    for (const TextToken& word : textTokens_) {
        QStringView normalized;
        if (word.normalized >= 0) {
            normalized = normalizedTokens_[static_cast<size_t>(word.normalized)];
        } else {
            // One buffer serves all ASCII words. The view taken of it holds only until the next
            // word overwrites it.
            loweredWord_.resize(word.token.length());
            const char16_t* units = trimmed.utf16() + word.token.lower;
            for (qsizetype i = 0; i < word.token.length(); ++i)
                loweredWord_[i] = QChar(asciiLower(units[i]));
            normalized = loweredWord_;
        }
        textClasses_.push_back(wordClasses_.get(normalized, [&](QStringView key) { return classify(key); }));
    }
}

// Sets the bit of each stage the word satisfies, not just the strongest; the order of stages is up
// to matchInPlace(). For the query "red car", the word "car" gets bit 1, the value 2, in `exact`.
FieldMatcher::WordClass FieldMatcher::classify(QStringView word) {
    WordClass result;
    const bool ascii = text::isAscii(word);
    // An ASCII word arrives here lower-cased, and that is already its folded form.
    const QString folded = ascii ? QString() : text::foldForSearch(word);
    const QStringView foldedWord = ascii ? word : QStringView(folded);
    for (size_t index = 0; index < tokens_.size(); ++index) {
        const PreparedToken& token = tokens_[index];
        const auto bit = static_cast<std::uint16_t>(1u << index);
        if (word == token.text)
            result.exact |= bit;
        if (std::any_of(token.prefixVariants.begin(), token.prefixVariants.end(),
                        [&](const QString& variant) { return text::hasCharacterPrefix(word, variant); }))
            result.variant |= bit;
        if (!token.longEnough)
            continue;
        // Each text contains the empty string, so without this check a token that folds to nothing
        // would be found inside each word.
        if (!token.folded.isEmpty() && foldedWord.contains(token.folded))
            result.inside |= bit;
        const bool near =
            ascii ? token.near.isNearAscii(word, {0, word.size()}, distanceRows_) : token.near.isNear(word);
        if (near)
            result.near |= bit;
    }
    result.holdsPhrase = phraseSearch_ && !phraseFolded_.isEmpty() && foldedWord.contains(phraseFolded_);
    return result;
}

void FieldMatcher::asciiTokens(QStringView trimmed) {
    textTokens_.clear();
    const char16_t* units = trimmed.utf16();
    // Takes maximal runs of token units, joiners included; addInPlaceToken() trims those and drops
    // what is too short.
    for (qsizetype i = 0; i < trimmed.size();) {
        if (!isAsciiTokenUnit(units[i])) {
            ++i;
            continue;
        }
        const qsizetype runStart = i;
        while (i < trimmed.size() && isAsciiTokenUnit(units[i]))
            ++i;
        addInPlaceToken(trimmed, {runStart, i});
    }
}

void FieldMatcher::mixedTokens(QStringView trimmed) {
    textTokens_.clear();
    normalizedTokens_.clear();
    // Kept as a member because later searches in the same text need these character boundaries.
    graphemes_.assign(trimmed);
    qsizetype runStart = -1;
    // Goes one step past the last character, where inToken is false, so that a run reaching the
    // end of the text is closed as well.
    for (qsizetype i = 0; i <= graphemes_.count(); ++i) {
        const bool inToken = i < graphemes_.count() && SearchTokenizer::isTokenCharacter(graphemes_.at(i));
        if (inToken && runStart < 0) {
            runStart = graphemes_.offset(i);
            continue;
        }
        if (inToken || runStart < 0)
            continue;
        const text::TextRange run{runStart, graphemes_.offset(i)};
        runStart = -1;
        // An ASCII word within a mixed text needs no normalised copy and is compared where it
        // stands.
        if (text::isAscii(trimmed.mid(run.lower, run.length()))) {
            addInPlaceToken(trimmed, run);
            continue;
        }
        QString token = SearchTokenizer::normalizedToken(trimmed.mid(run.lower, run.length()));
        if (text::Graphemes::count(token) < 2)
            continue;
        // The index is taken before the word is added, so it points at the entry that the next
        // line creates. An index of 0 or more marks a token with a normalised copy.
        textTokens_.push_back({run, {}, static_cast<int>(normalizedTokens_.size())});
        normalizedTokens_.push_back(std::move(token));
    }
}

// An ASCII run: its token is the run without its leading and trailing joiners, lower-cased.
void FieldMatcher::addInPlaceToken(QStringView trimmed, text::TextRange run) {
    qsizetype tokenStart = run.lower;
    qsizetype tokenEnd = run.upper;
    while (tokenStart < tokenEnd && isJoiner(trimmed[tokenStart].unicode()))
        ++tokenStart;
    while (tokenEnd > tokenStart && isJoiner(trimmed[tokenEnd - 1].unicode()))
        --tokenEnd;
    // With one joiner on each side of "ab", the run is 0 to 4 and the token 1 to 3: the token is
    // compared, the run is reported as the hit. Tokens of one character are dropped, as in
    // mixedTokens(), and -1 marks a token read in place.
    if (tokenEnd - tokenStart >= 2)
        textTokens_.push_back({run, {tokenStart, tokenEnd}, -1});
}

bool FieldMatcher::tokenEquals(QStringView trimmed, const TextToken& candidate, const QString& token,
                               bool tokenAscii) const {
    if (candidate.normalized >= 0)
        return normalizedTokens_[static_cast<size_t>(candidate.normalized)] == token;
    // Equal lengths are checked first, which also keeps equalsLoweredAt() within the word. A query
    // token beyond ASCII cannot equal a word of ASCII.
    return tokenAscii && candidate.token.length() == token.size() &&
           equalsLoweredAt(trimmed, candidate.token.lower, token);
}

bool FieldMatcher::tokenStartsWith(QStringView trimmed, const TextToken& candidate, const QString& prefix,
                                   bool prefixAscii) const {
    if (candidate.normalized >= 0)
        return text::hasCharacterPrefix(normalizedTokens_[static_cast<size_t>(candidate.normalized)], prefix);
    // Within an ASCII token every unit is a character, so any prefix ends on a character boundary.
    return prefixAscii && prefix.size() <= candidate.token.length() &&
           equalsLoweredAt(trimmed, candidate.token.lower, prefix);
}

std::optional<text::TextRange> FieldMatcher::foldSearch(QStringView trimmed, bool ascii,
                                                        const QString& folded, bool foldedAscii) {
    // ASCII text folds to ASCII, so a needle with anything beyond it cannot occur there.
    if (ascii)
        return foldedAscii ? foldSearchAscii(trimmed, folded) : std::nullopt;
    // Folding is put off until some search needs it and then shared by the phrase and all tokens
    // of this text.
    if (!foldedReady_) {
        foldedText_.assign(trimmed);
        foldedReady_ = true;
    }
    const std::optional<text::TextRange> found = foldedText_.find(folded);
    if (!found)
        return std::nullopt;
    // Widened to whole characters.
    text::TextRange range = *found;
    range.lower = graphemes_.offset(graphemes_.indexAtOffset(range.lower));
    // Looks up the character holding the last unit of the match and takes its end. With characters
    // starting at 0, 1 and 3, a match at 1 to 2 becomes 1 to 3. Looking up `upper` itself would
    // take in the next character whenever the match already ends on a boundary.
    range.upper = graphemes_.offset(graphemes_.indexAtOffset(range.upper - 1) + 1);
    return range;
}

// Returns the first word within the allowance in text order, which need not be the closest one.
std::optional<text::TextRange> FieldMatcher::approximate(QStringView trimmed, const PreparedToken& token) {
    for (const TextToken& candidate : textTokens_) {
        const bool near =
            candidate.normalized >= 0
                ? token.near.isNear(normalizedTokens_[static_cast<size_t>(candidate.normalized)])
                : token.near.isNearAscii(trimmed, candidate.token, distanceRows_);
        if (near)
            return candidate.run;
    }
    return std::nullopt;
}

// Whether the lower-cased, composed text holds the query text as a run of whole characters.
// `phraseFound` says whether the folded query text was found in the folded text.
bool FieldMatcher::containsLowerText(QStringView trimmed, bool ascii, bool phraseFound) const {
    // ASCII text stays ASCII when lower-cased, so it cannot hold a query text that goes beyond it.
    if (!lowerTextAscii_)
        return !ascii && containsAnyway(trimmed);
    // An ASCII query text is looked for in place; where it is found so, it is found folded too
    // (ASCII folds to lower case where it stands), so a phrase not found settles it. That holds
    // unless lower-casing and composing turns some other character of the text into ASCII.
    if (ascii)
        return phraseFound && containsLoweredCharacters(trimmed, plan_.lowerText, nullptr);
    // A Kelvin sign lower-cases to "k", which the in-place scan for ASCII letters would miss, so
    // the text is really lower-cased here.
    if (turnsAscii_)
        return containsAnyway(trimmed);
    return phraseFound && containsLoweredCharacters(trimmed, plan_.lowerText, &graphemes_);
}

// The slow way: it makes a lower-cased copy of the text, so it serves only where the scan in place
// cannot give the answer.
bool FieldMatcher::containsAnyway(QStringView trimmed) const {
    return text::containsCharacters(text::lower(trimmed.toString()), plan_.lowerText);
}

// Takes the same stages in the same order as matchInPlace(), but on a trimmed copy, without word
// classes and without cutting long texts. A change to the stages has to be made in both for the
// two paths to keep agreeing.
bool FieldMatcher::matchGeneral(QStringView text, Found& found) {
    const QString trimmed = text::trimmed(text.toString());
    if (trimmed.isEmpty())
        return false;
    found.trimmedLength = trimmed.size();

    if (phraseSearch_) {
        if (const auto range = text::foldSearch(trimmed, plan_.lowerText)) {
            ranges_.push_back(*range);
            found.phraseMatched = true;
        }
    }

    // Each entry pairs the normalised token, used for comparing, with its range in the trimmed
    // text, used as the hit.
    const std::vector<SearchTokenizer::TokenRange> textTokens = SearchTokenizer::tokenRanges(trimmed);
    for (size_t index = 0; index < tokens_.size(); ++index) {
        const PreparedToken& token = tokens_[index];
        std::optional<text::TextRange> hit;
        for (const SearchTokenizer::TokenRange& candidate : textTokens) {
            if (candidate.token == token.text) {
                hit = candidate.range;
                ++found.exactCount;
                break;
            }
        }
        if (!hit) {
            for (const SearchTokenizer::TokenRange& candidate : textTokens) {
                for (const QString& variant : token.prefixVariants) {
                    if (candidate.token == variant || text::hasCharacterPrefix(candidate.token, variant)) {
                        hit = candidate.range;
                        break;
                    }
                }
                // The inner break leaves only the loop over variants; this one stops at the first
                // word that fits, so that a later word does not replace it.
                if (hit)
                    break;
            }
        }
        if (!hit && token.longEnough)
            hit = text::foldSearch(trimmed, token.text);
        if (!hit && token.longEnough) {
            for (const SearchTokenizer::TokenRange& candidate : textTokens) {
                // No mask or length check is needed before this, as isNear() itself rejects words
                // whose length differs too much.
                if (token.near.isNear(candidate.token)) {
                    hit = candidate.range;
                    break;
                }
            }
        }
        if (hit) {
            ranges_.push_back(*hit);
            matched_.push_back(static_cast<qsizetype>(index));
        }
    }

    // Looks for the query text in a lower-cased copy rather than a folded one, so the phrase can
    // be found above and still earn no bonus.
    found.phraseBonus = phraseSearch_ && text::containsCharacters(text::lower(trimmed), plan_.lowerText);
    return true;
}

} // namespace tavrine
