/*
 * Tests text folding together with the filters and word boundaries that depend on it. Folding
 * writes lower-case base letters into a buffer of the caller's and returns the length used, and
 * character masks are then taken from those bytes. Some functions read the raw text instead and
 * must reach the answer that folding first would give. Word boundaries need the raw text for
 * another reason: folding removes the capitals that mark a camel-case step.
 */
#include "sievemark/TextFolding.h"
#include "sievemark/Prefilters.h"
#include "sievemark/Trigrams.h"
#include "sievemark/WordBoundary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sievemark;

namespace {

// The output starts as large as the input and is then cut to the returned length, as folding can
// drop or shorten characters. The empty span means that no position map is wanted.
std::string fold(std::string_view text, bool isASCII = false) {
    std::vector<std::uint8_t> out(text.size(), 0);
    out.resize(lowercaseUTF8(utf8Bytes(text), out, {}, isASCII));
    return {out.begin(), out.end()};
}

// The literal must be 64 bits wide, since indexes such as 56 are used; each index must be below
// 64.
std::uint64_t bits(std::initializer_list<unsigned> indexes) {
    std::uint64_t mask = 0;
    for (unsigned i : indexes)
        mask |= 1ULL << i;
    return mask;
}

struct FoldCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(TextFolding, FoldsEachBlockOfTheTable) {
    // Accented Latin-1 letters shrink from two bytes to one and dashes from three to one, while
    // the ae ligature keeps its two bytes. Some Greek capitals also change their lead byte:
    // capital pi is CE A0 and small pi is CF 80. Incomplete sequences are copied as they are. The
    // sharp s literal is split before its e because a hex escape would take that e as one more
    // digit.
    const FoldCase cases[] = {
        {"ascii capitals and grave", "Hello `World`", "hello 'world'"},
        {"latin-1 capitals to base letters", "\u00C0\u00C9\u00CE\u00D5\u00DC", "aeiou"},
        {"sharp s stays", "Stra\u00DFe",
         "stra\xC3\x9F"
         "e"},
        {"ae ligature lower-cased", "\u00C6", "\xC3\xA6"},
        {"multiplication sign stays", "\u00D7", "\xC3\x97"},
        {"n tilde, c cedilla, y", "\u00D1\u00C7\u00DD\u00FF", "ncyy"},
        {"greek kept lead", "\u0391\u0392\u0393", "\u03B1\u03B2\u03B3"},
        {"greek changed lead", "\u03A0\u03A3\u03A9", "\u03C0\u03C3\u03C9"},
        {"cyrillic", "\u0414\u0416\u042F", "\u0434\u0436\u044F"},
        {"cyrillic io", "\u0401", "\xD1\x91"},
        {"combining mark dropped", "e\u0301x", "ex"},
        {"quotes and dashes", "\u2018a\u2019 \u201Cb\u201D c\u2013d\u2014e\u2212f", "'a' \"b\" c-d-e-f"},
        {"low-9 quote kept", "\u201A", "\u201A"},
        {"no-break space and apostrophes", "a\u00A0b\u00B4\u02BC", "a b''"},
        {"latin extended-a passes", "\u0104", "\u0104"},
        {"lone lead at end", "a\xC3", "a\xC3"},
        {"truncated e2", "\xE2\x80", "\xE2\x80"},
    };
    for (const FoldCase& c : cases)
        EXPECT_EQ(fold(c.input), c.expected) << c.name;
}

// Each entry is the byte offset in the input where the character begins. The accented e fills
// bytes 0 and 1 but gives one output byte, x is at 2, and the alpha at 3 gives two bytes that both
// map to 3.
TEST(TextFolding, MapsEachOutputByteToItsCharacter) {
    const std::string input = "\u00E9x\u0391";
    std::vector<std::uint8_t> out(input.size());
    std::vector<std::int64_t> map(input.size(), -1);
    const std::size_t n = lowercaseUTF8(utf8Bytes(input), out, map, false);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ((std::vector<std::int64_t>(map.begin(), map.begin() + 4)),
              (std::vector<std::int64_t>{0, 2, 3, 3}));
}

// Both paths must stop at the buffer's 3 bytes and return the number written, not the number
// needed.
TEST(TextFolding, NeverWritesPastAShortOutputBuffer) {
    const std::string input = "ABCDEFGH";
    std::vector<std::uint8_t> out(3);
    EXPECT_EQ(lowercaseUTF8(utf8Bytes(input), out, {}, true), 3u);
    EXPECT_EQ(lowercaseUTF8(utf8Bytes(input), out, {}, false), 3u);
}

TEST(TextFolding, AsciiPathMatchesGeneralPath) {
    std::string all;
    for (int b = 0; b < 0x80; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(fold(all, true), fold(all, false));
}

// Letters take bits 0 to 25 and digits follow from 26, so 9 is bit 35, with the underscore at 36.
// Greek and Cyrillic share bit 56. Spaces, a dash, an exclamation mark and a lone lead byte set no
// bit.
TEST(CharBitmask, MatchesTheTable) {
    struct Case {
        const char* text;
        std::uint64_t mask;
    };
    const Case cases[] = {
        {"Ab_9", bits({0, 1, 36, 35})}, {"aA", bits({0})},
        {"\u00E9", bits({4})},          {"\u00F8", bits({52})},
        {"\u03B1", bits({56})},         {"\u0434", bits({56})},
        {"a b-c!", bits({0, 1, 2})},    {"\xC3", 0},
    };
    // Three routes must give the same mask: folding first, reading the raw text, and reading it
    // with the ASCII check.
    for (const Case& c : cases) {
        const std::string folded = fold(c.text);
        EXPECT_EQ(computeCharBitmask(utf8Bytes(folded)), c.mask) << c.text;
        EXPECT_EQ(computeCharBitmaskCaseInsensitive(utf8Bytes(c.text)), c.mask) << c.text;
        EXPECT_EQ(computeCharBitmaskWithASCIICheck(utf8Bytes(c.text)).mask, c.mask) << c.text;
    }
    EXPECT_EQ(computeCharBitmaskWithASCIICheck({}), (CharBitmaskCheck{0, true}));
    EXPECT_EQ(computeCharBitmaskWithASCIICheck(utf8Bytes("\u00C4B")),
              (CharBitmaskCheck{bits({0, 1}), false}));
}

// If the two masks differed, a filter could turn a candidate away although its folded text holds
// the wanted letters.
TEST(CharBitmask, CaseInsensitiveMaskEqualsMaskOfFoldedText) {
    const char* texts[] = {"\u00C6sir \u0393\u03B1\u03C3", "\u0416\u0401\u0436 x\u0301y",
                           "\u201Cq\u201D \u2014 \u00A0z", "\u0104\u0105 \u00D8", "caf\u00C9 \u00DF\u00DE"};
    for (const char* text : texts) {
        const std::string folded = fold(text);
        EXPECT_EQ(computeCharBitmaskCaseInsensitive(utf8Bytes(text)), computeCharBitmask(utf8Bytes(folded)))
            << text;
    }
}

TEST(Prefilters, BitmaskAndLengthLimits) {
    // Bits 0, 1 and 2 are wanted: with 0 and 1 present one is missing, which a limit of 1 allows,
    // but with only 0 present two are missing.
    EXPECT_TRUE(passesCharBitmask(bits({0, 1, 2}), bits({0, 1}), 1));
    EXPECT_FALSE(passesCharBitmask(bits({0, 1, 2}), bits({0}), 1));
    EXPECT_TRUE(passesLengthBounds(3, 5, 2));
    EXPECT_FALSE(passesLengthBounds(2, 5, 2));
}

TEST(Trigrams, SkipWindowsWithSpacesAndCountRepeats) {
    EXPECT_TRUE(computeTrigrams(utf8Bytes("ab")).empty());
    EXPECT_EQ(computeTrigrams(utf8Bytes("abcd")),
              (TrigramSet{trigramHash('a', 'b', 'c'), trigramHash('b', 'c', 'd')}));
    EXPECT_TRUE(computeTrigrams(utf8Bytes("ab cd")).empty());
    // The text aaaa has two windows with the same hash, and both are counted although the set
    // holds it once.
    EXPECT_EQ(countSharedTrigrams(utf8Bytes("aaaa"), TrigramSet{trigramHash('a', 'a', 'a')}), 2);
    EXPECT_TRUE(passesTrigramFilter(utf8Bytes("zz"), {}, 0));
    const TrigramSet hello = computeTrigrams(utf8Bytes("hello"));
    // The word hello has the trigrams hel, ell and llo, and hxllo shares just llo, which is enough
    // when one edit is allowed. The extreme limits below must give a plain yes or no rather than
    // overflow.
    EXPECT_TRUE(passesTrigramFilter(utf8Bytes("hxllo"), hello, 1));
    EXPECT_FALSE(passesTrigramFilter(utf8Bytes("hxlxo"), hello, 0));
    EXPECT_TRUE(passesTrigramFilter(utf8Bytes("zzz"), hello, INT64_MAX));
    EXPECT_FALSE(passesTrigramFilter(utf8Bytes("zzz"), hello, INT64_MIN));
}

// Positions are byte offsets. Offset 0 is a boundary, while the end of the text and a negative
// offset are not. The capital in Ab is the first byte, so no step from small to capital follows
// it. In the accented hello, offset 3 comes after a two-byte letter and is no boundary.
TEST(WordBoundary, RuleCases) {
    struct Case {
        const char* text;
        std::int64_t at;
        bool boundary;
    };
    const Case cases[] = {
        {"fooBar", 3, true},      {"foo_bar", 4, true}, {"a1b", 2, true}, {"x-y", 2, true}, {"xY", 1, true},
        {"Ab", 1, false},         {"ab", 1, false},     {"ab", 0, true},  {"ab", 2, false}, {"ab", -1, false},
        {"h\u00E9llo", 3, false}, {"\u0104b", 1, true}, {"a b", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isWordBoundary(c.at, utf8Bytes(c.text)), c.boundary) << c.text << " at " << c.at;
    EXPECT_TRUE(isCamelCaseBoundary(3, utf8Bytes("fooBar")));
    EXPECT_FALSE(isCamelCaseBoundary(4, utf8Bytes("foo_bar")));
    EXPECT_FALSE(isCamelCaseBoundary(6, utf8Bytes("fooBar")));
}

TEST(WordBoundary, Masks) {
    EXPECT_EQ(computeBoundaryMask({}), 0u);
    EXPECT_EQ(computeBoundaryMask(utf8Bytes("fooBar")), bits({0, 3}));
    // The mask has room for the first 64 positions, so the other 36 underscores leave no trace.
    const std::string hundred(100, '_');
    EXPECT_EQ(computeBoundaryMask(utf8Bytes(hundred)), ~0ULL);
    EXPECT_EQ(computeBoundaryMask(utf8Bytes("h\u00E9llo")), bits({0}));
    // Bits of the compressed mask count folded bytes, not raw ones. In the second text the O is at
    // raw offset 7 but at folded offset 6, as the accented i shrinks to one byte. In the first,
    // the capital B directly after an accented letter is not taken as a boundary.
    EXPECT_EQ(computeBoundaryMaskCompressed(utf8Bytes("\u00C9t\u00E9Bon"), false), bits({0}));
    EXPECT_EQ(computeBoundaryMaskCompressed(utf8Bytes("na\u00EFve_Ok"), false), bits({0, 6}));
    EXPECT_EQ(computeBoundaryMaskCompressed(utf8Bytes("foo bar"), true),
              computeBoundaryMask(utf8Bytes("foo bar")));
    // A confusable quote counts as its ASCII substitute for the next byte.
    EXPECT_EQ(computeBoundaryMaskCompressed(utf8Bytes("\u2018x y"), false), bits({0, 1, 3}));
    // Marks are skipped: no folded position is taken by them.
    EXPECT_EQ(computeBoundaryMaskCompressed(utf8Bytes("e\u0301 b"), false), bits({0, 2}));
}

TEST(WordBoundary, CompressedMaskAgreesWithFoldedMaskOnPlainWords) {
    // These texts have no capital inside a word. Folding would erase such a capital, and the two
    // masks could then differ.
    const char* texts[] = {"caf\u00E9 au lait", "\u0393\u03B5\u03B9\u03AC \u03C3\u03BF\u03C5", "a\u2014b c"};
    for (const char* text : texts) {
        const std::string folded = fold(text);
        EXPECT_EQ(computeBoundaryMaskCompressed(utf8Bytes(text), false),
                  computeBoundaryMask(utf8Bytes(folded)))
            << text;
    }
}

} // namespace
