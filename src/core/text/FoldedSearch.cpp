/*
 * Searches text with case and nonspacing marks folded away, or by exact characters. foldCodePoint
 * folds one code point and hands the units to a sink: a string, a FoldedText that remembers each
 * unit's source range, or the bit state of FoldedPattern, which can stop at the first match.
 * foldSearch reports where a match lies, widened to whole characters, while foundIn and
 * foldsToContain only say whether there is one. FoldedText::find and FoldedPattern expect a needle
 * already put through foldForSearch. containsCharacters and hasCharacterPrefix do not fold case,
 * and refuse a match that would cut a character.
 */
#include "core/text/FoldedSearch.h"

#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavrine::text {
namespace {

inline char16_t asciiLower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
}

// Appends the folded form of one code point: canonical decomposition, nonspacing marks dropped,
// full case folding (which can bring marks back: "İ" folds to "i" + U+0307, dropped too).
template <typename Sink> void foldCodePoint(char32_t codePoint, Sink&& sink) {
    if (codePoint < 0x80) {
        sink(asciiLower(static_cast<char16_t>(codePoint)));
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfdNormalizer = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed;
    // getDecomposition also returns false for a code point that has no decomposition, so one
    // branch serves both that and a failed normalizer: the code point stands for itself.
    if (U_FAILURE(status) || !nfdNormalizer->getDecomposition(static_cast<UChar32>(codePoint), decomposed))
        decomposed = icu::UnicodeString(static_cast<UChar32>(codePoint));
    const auto emitCodePoint = [&](UChar32 out) {
        if (out <= 0xFFFF) {
            sink(static_cast<char16_t>(out));
        } else {
            sink(QChar::highSurrogate(static_cast<char32_t>(out)));
            sink(QChar::lowSurrogate(static_cast<char32_t>(out)));
        }
    };
    for (int32_t i = 0; i<decomposed.length(); i += decomposed.char32At(i)> 0xFFFF ? 2 : 1) {
        const UChar32 part = decomposed.char32At(i);
        if (u_charType(part) == U_NON_SPACING_MARK)
            continue;
        icu::UnicodeString folded(part);
        folded.foldCase(U_FOLD_CASE_DEFAULT);
        for (int32_t k = 0; k<folded.length(); k += folded.char32At(k)> 0xFFFF ? 2 : 1) {
            const UChar32 out = folded.char32At(k);
            if (u_charType(out) != U_NON_SPACING_MARK)
                emitCodePoint(out);
        }
    }
}

// Calls visit(codePoint, start, end) with the units the code point came from. An unpaired
// surrogate is passed on alone, so malformed UTF-16 neither stops nor shifts the walk.
template <typename Visit> void forEachCodePoint(QStringView text, Visit&& visit) {
    for (qsizetype i = 0; i < text.size();) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            visit(QChar::surrogateToUcs4(unit, text[i + 1].unicode()), i, i + 2);
            i += 2;
        } else {
            visit(static_cast<char32_t>(unit), i, i + 1);
            i += 1;
        }
    }
}

// Is `offset` (strictly inside the text) a character boundary? Decided without ICU when both
// neighbours are below U+0300, where only CR LF joins two units.
bool isBoundary(QStringView text, qsizetype offset, const Graphemes* graphemes) {
    if (offset <= 0 || offset >= text.size())
        return true;
    const char16_t before = text[offset - 1].unicode();
    const char16_t after = text[offset].unicode();
    if (before < 0x300 && after < 0x300)
        return !(before == u'\r' && after == u'\n');
    // A caller that asks about several offsets of one text passes its Graphemes in; without them
    // the text is segmented again on each call that gets this far.
    if (graphemes != nullptr)
        return graphemes->offset(graphemes->indexAtOffset(offset)) == offset;
    const Graphemes local(text);
    return local.offset(local.indexAtOffset(offset)) == offset;
}

} // namespace

// The result may be shorter or longer than the text: a nonspacing mark adds nothing and "ß" adds
// "ss". Its offsets are therefore not offsets into the text; FoldedText keeps that mapping.
QString foldForSearch(QStringView text) {
    QString folded;
    folded.reserve(text.size());
    if (isAscii(text)) {
        for (const QChar c : text)
            folded.append(QChar(asciiLower(c.unicode())));
        return folded;
    }
    forEachCodePoint(text, [&](char32_t codePoint, qsizetype, qsizetype) {
        foldCodePoint(codePoint, [&](char16_t unit) { folded.append(QChar(unit)); });
    });
    return folded;
}

// Gives each unit the set of its places in the needle, bit j + 1 for place j. For "aba", 'a' gets
// bits 1 and 3, 'b' gets bit 2, and whole_ is bit 3. Bit 0 stands for the empty match, so 63 units
// are the most that 64 bits can serve. An empty or too long needle leaves the tables unfilled;
// foundIn answers those before reading them.
FoldedPattern::FoldedPattern(QStringView foldedNeedle)
    : needle_(foldedNeedle.toString()) {
    const qsizetype length = needle_.size();
    if (length == 0 || length > longestNeedle)
        return;
    for (qsizetype j = 0; j < length; ++j) {
        const char16_t unit = needle_[j].unicode();
        const quint64 bit = quint64{1} << (j + 1);
        if (unit < 0x80) {
            asciiFollows_[unit] |= bit;
            // A folded needle has its ASCII letters in lower case. Entering the upper-case unit as
            // well lets foundIn look up ASCII text without lowering it first.
            if (unit >= u'a' && unit <= u'z')
                asciiFollows_[unit - (u'a' - u'A')] |= bit;
        } else {
            const auto known = std::find_if(otherFollows_.begin(), otherFollows_.end(),
                                            [&](const auto& entry) { return entry.first == unit; });
            if (known == otherFollows_.end())
                otherFollows_.emplace_back(unit, bit);
            else
                known->second |= bit;
        }
    }
    whole_ = quint64{1} << length;
    if (const char16_t first = needle_[0].unicode(); first < 0x80)
        firstKey_ = static_cast<char16_t>(first | 0x20);
}

// Returns the first index from `at` on that could begin a match, or `size` if there is none. Units
// beyond ASCII stop it whatever the key, since they may fold to ASCII, as "é" does to "e".
// Stopping too often only costs time; skipping a possible start would lose a match.
qsizetype FoldedPattern::nextPossibleStart(const char16_t* units, qsizetype at, qsizetype size) const {
    // An ASCII unit may stand for the first unit only if it equals it once 0x20 is set (both cases
    // of a letter, and some other units, which the caller then looks at in full).
#ifdef __SSE2__
    const __m128i key = _mm_set1_epi16(static_cast<short>(firstKey_));
    const __m128i caseBit = _mm_set1_epi16(0x20);
    const __m128i beyondAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; at + 8 <= size; at += 8) {
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const int first = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(lanes, caseBit), key));
        const int ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(lanes, beyondAscii), zero));
        // The byte masks hold two bits a unit: a first hit in lane 3 sets bits 6 and 7, and 6 / 2
        // gives 3.
        if (const auto hits = static_cast<unsigned>(first | (~ascii & 0xFFFF)); hits != 0)
            return at + std::countr_zero(hits) / 2;
    }
#endif
    for (; at < size; ++at)
        if (units[at] >= 0x80 || (units[at] | 0x20) == firstKey_)
            return at;
    return size;
}

bool FoldedPattern::foundIn(QStringView text) const {
    if (needle_.isEmpty())
        return true;
    // Must come before the scan, because the constructor built no tables for such a needle.
    if (needle_.size() > longestNeedle)
        return foldForSearch(text).contains(needle_);
    // Shift-and over the folded units as they are made; bit j says the needle's first j units end here.
    quint64 reached = 1;
    // Kept apart from `reached` because one code point can fold to several units. With the needle
    // "as" and the text "aß", the first 's' completes the match and the second clears its bit
    // again.
    bool found = false;
    const auto stepFolded = [&](char16_t unit) {
        quint64 follows = 0;
        if (unit < 0x80) {
            follows = asciiFollows_[unit];
        } else {
            for (const auto& [other, bits] : otherFollows_)
                if (other == unit)
                    follows = bits;
        }
        // For the needle "ab", 'a' has mask 2 and 'b' mask 4: `reached` goes from 1 to 3 on 'a'
        // and to 5 on 'b', where bit 2, the whole needle, is set. The 1 put back each time lets a
        // match begin at the next unit.
        reached = ((reached << 1) & follows) | 1;
        found = found || (reached & whole_) != 0;
    };
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        // With no partial match under way, units that cannot begin one are skipped in bulk.
        if (reached == 1) {
            i = nextPossibleStart(units, i, size);
            if (i == size)
                break;
        }
        const char16_t unit = units[i];
        if (unit < 0x80) {
            // ASCII folds to its lower case, which the table already allows for.
            reached = ((reached << 1) & asciiFollows_[unit]) | 1;
            if ((reached & whole_) != 0)
                return true;
            ++i;
            continue;
        }
        char32_t codePoint = unit;
        qsizetype units16 = 1;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            codePoint = QChar::surrogateToUcs4(unit, units[i + 1]);
            units16 = 2;
        }
        // A nonspacing mark makes no unit, so `reached` stays as it is and a partial match carries
        // on across the mark.
        foldCodePoint(codePoint, stepFolded);
        if (found)
            return true;
        i += units16;
    }
    return false;
}

// Builds the tables on each call; to test many texts against one needle, keep a FoldedPattern.
bool foldsToContain(QStringView text, QStringView foldedNeedle) {
    return FoldedPattern(foldedNeedle).foundIn(text);
}

namespace {

// One buffer per thread, so searches need no lock and reuse its memory. foldSearchHeldBytes
// therefore reports the calling thread's buffer only.
FoldedText& foldSearchScratch() {
    thread_local FoldedText folded;
    return folded;
}

} // namespace

std::size_t foldSearchHeldBytes() {
    return foldSearchScratch().heldBytes();
}

std::optional<TextRange> foldSearch(QStringView haystack, QStringView needle) {
    // A needle of nothing but nonspacing marks folds to nothing and finds nothing here, whereas
    // FoldedPattern::foundIn says true for an empty needle.
    const QString foldedNeedle = foldForSearch(needle);
    if (foldedNeedle.isEmpty() || haystack.isEmpty())
        return std::nullopt;
    if (isAscii(haystack)) {
        if (!isAscii(foldedNeedle))
            return std::nullopt;
        const qsizetype at = haystack.indexOf(foldedNeedle, 0, Qt::CaseInsensitive);
        if (at < 0)
            return std::nullopt;
        // Searching "a\r\nb" for "\n" gives 2 to 3, which the steps below widen to 1 to 3.
        TextRange range{at, at + foldedNeedle.size()};
        // Only "\r\n" is a character of two units here.
        if (range.lower > 0 && haystack[range.lower] == u'\n' && haystack[range.lower - 1] == u'\r')
            --range.lower;
        if (range.upper < haystack.size() && haystack[range.upper] == u'\n' &&
            haystack[range.upper - 1] == u'\r')
            ++range.upper;
        return range;
    }

    FoldedText& folded = foldSearchScratch();
    folded.assign(haystack);
    std::optional<TextRange> found = folded.find(foldedNeedle);
    folded.releaseIfLarge();
    if (!found)
        return std::nullopt;
    const Graphemes graphemes(haystack);
    TextRange range = *found;
    // In "e" + U+0301 + "x" the needle "e" is found at 0 to 1; widening takes in the mark and
    // gives 0 to 2. upper - 1 is used because upper itself already belongs to the next character.
    range.lower = graphemes.offset(graphemes.indexAtOffset(range.lower));
    const qsizetype lastCharacter = graphemes.indexAtOffset(range.upper - 1);
    range.upper = graphemes.offset(lastCharacter + 1);
    return range;
}

// Keeps the three arrays in step: each folded unit has one start and one end. An "ß" at 4 adds two
// units, both mapped to 4 to 5. Earlier contents are dropped but their capacity is reused.
void FoldedText::assign(QStringView source) {
    folded_.resize(0);
    sourceStart_.clear();
    sourceEnd_.clear();
    forEachCodePoint(source, [&](char32_t codePoint, qsizetype start, qsizetype end) {
        const auto append = [&](char16_t unit) {
            folded_.append(QChar(unit));
            sourceStart_.push_back(start);
            sourceEnd_.push_back(end);
        };
        if (codePoint < 0x80)
            append(asciiLower(static_cast<char16_t>(codePoint)));
        else
            foldCodePoint(codePoint, append);
    });
}

std::size_t FoldedText::heldBytes() const {
    return static_cast<std::size_t>(folded_.capacity()) * sizeof(QChar) +
           (sourceStart_.capacity() + sourceEnd_.capacity()) * sizeof(qsizetype);
}

void FoldedText::releaseIfLarge() {
    if (heldBytes() <= largestKept)
        return;
    folded_ = QString();
    // clear() would keep the capacity; swapping with an empty vector gives it up.
    std::vector<qsizetype>().swap(sourceStart_);
    std::vector<qsizetype>().swap(sourceEnd_);
}

std::optional<TextRange> FoldedText::find(QStringView foldedNeedle) const {
    if (foldedNeedle.isEmpty())
        return std::nullopt;
    const qsizetype at = QStringView(folded_).indexOf(foldedNeedle);
    if (at < 0)
        return std::nullopt;
    // A match that begins or ends inside an expansion covers the whole code point: "s" found in
    // "ß" gives all of it.
    return TextRange{sourceStart_[static_cast<size_t>(at)],
                     sourceEnd_[static_cast<size_t>(at + foldedNeedle.size() - 1)]};
}

// Both sides are composed first, so "é" matches whether written as one code point or two. Case
// still counts.
bool containsCharacters(QStringView text, QStringView needle) {
    if (needle.isEmpty())
        return true;
    const bool ascii = isAscii(text) && isAscii(needle);
    const QString composedText = ascii ? text.toString() : nfc(text.toString());
    const QString composedNeedle = ascii ? needle.toString() : nfc(needle.toString());
    std::optional<Graphemes> graphemes;
    if (!ascii)
        graphemes.emplace(composedText);
    // Going on from at + 1 tries overlapping places too, after one that cuts a character. "x" in
    // "x" + U+030C is refused, as offset 1 is no boundary.
    for (qsizetype at = composedText.indexOf(composedNeedle); at >= 0;
         at = composedText.indexOf(composedNeedle, at + 1)) {
        const Graphemes* boundaries = graphemes ? &*graphemes : nullptr;
        if (isBoundary(composedText, at, boundaries) &&
            isBoundary(composedText, at + composedNeedle.size(), boundaries))
            return true;
    }
    return false;
}

// Compares units as they are, without composing them. An empty prefix or one equal to the text
// passes, since both ends of the text count as boundaries.
bool hasCharacterPrefix(QStringView text, QStringView prefix) {
    return text.startsWith(prefix) && isBoundary(text, prefix.size(), nullptr);
}

} // namespace tavrine::text
