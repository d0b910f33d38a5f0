/*
 * Checks canonical equivalence, its hash and its per-scalar Unicode data against a slow reference
 * that decomposes a whole text and then sorts its marks. Texts are built as UTF-32 scalars,
 * brought to canonical order by the reference to decide the expected answer, and encoded to UTF-8
 * only for the library calls. The reference takes its data through two function pointers, so it
 * runs either on the small tables written here or on the library's own data. The first choice
 * tests data and algorithm together, the second the algorithm alone. Seeded generators supply most
 * of the texts, and fixed pairs cover chosen edge cases.
 */
#include "sievemark/CanonicalEquivalence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace sievemark {
namespace {

using Scalars = std::u32string;

// Encodes each scalar by its size and checks nothing, so surrogates or values above U+10FFFF would
// give invalid UTF-8. The tests of invalid input therefore write their bytes out directly.
std::string utf8(const Scalars& scalars) {
    std::string out;
    for (const char32_t c : scalars) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00E9 shifted right by 6 is 3, giving 0xC3, and its low six bits are 0x29, giving
            // 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Unicode data for a small alphabet, written down independently of the generated table.
const std::map<char32_t, int>& markClasses() {
    // A scalar missing from this map counts as class 0 in testClass, so each mark used in the
    // decompositions below needs an entry here, or the reference would not reorder it.
    static const std::map<char32_t, int> classes{
        {0x0300, 230}, {0x0301, 230}, {0x0302, 230}, {0x0307, 230}, {0x0308, 230},
        {0x030A, 230}, {0x0313, 230}, {0x0323, 220}, {0x0327, 202}, {0x031B, 216},
        {0x0345, 240}, {0x0334, 1},   {0x0F71, 129}, {0x0F72, 130}, {0x0F74, 132},
    };
    return classes;
}

const std::map<char32_t, Scalars>& decompositions() {
    // Entries must be full decompositions, because bruteForceNfd expands each scalar once and does
    // not expand the result again. U+1EBF therefore maps straight to e, U+0302, U+0301 and not to
    // U+00EA followed by U+0301.
    static const std::map<char32_t, Scalars> table{
        {0x00E9, U"e\u0301"},
        {0x00E8, U"e\u0300"},
        {0x00EA, U"e\u0302"},
        {0x00EB, U"e\u0308"},
        {0x1EBF, U"e\u0302\u0301"},
        {0x0229, U"e\u0327"},
        {0x1EB9, U"e\u0323"},
        {0x1EC7, U"e\u0323\u0302"},
        {0x00E1, U"a\u0301"},
        {0x00E2, U"a\u0302"},
        {0x00E4, U"a\u0308"},
        {0x1EA1, U"a\u0323"},
        {0x1EAD, U"a\u0323\u0302"},
        {0x01A1, U"o\u031B"},
        {0x1EDB, U"o\u031B\u0301"},
        {0x1EE3, U"o\u031B\u0323"},
        {0x00F6, U"o\u0308"},
        {0x00F4, U"o\u0302"},
        {0x00FC, U"u\u0308"},
        {0x01D8, U"u\u0308\u0301"},
        {0x01B0, U"u\u031B"},
        {0x1E69, U"s\u0323\u0307"},
        {0x1E61, U"s\u0307"},
        {0x1E63, U"s\u0323"},
        {0x00C5, U"A\u030A"},
        {0x212B, U"A\u030A"},
        {0x212A, U"K"},
        {0x1F84, U"\u03B1\u0313\u0301\u0345"},
        {0x1F00, U"\u03B1\u0313"},
        {0x1F04, U"\u03B1\u0313\u0301"},
        {0x1FB3, U"\u03B1\u0345"},
        {0x0F73, U"\u0F71\u0F72"},
        {0xAC00, U"\u1100\u1161"},
        {0xAC01, U"\u1100\u1161\u11A8"},
        {0xAC1C, U"\u1100\u1162"},
        {0xD7A3, U"\u1112\u1175\u11C2"},
    };
    return table;
}

int testClass(char32_t c) {
    const auto found = markClasses().find(c);
    return found == markClasses().end() ? 0 : found->second;
}

// The textbook definition: decompose every scalar, then swap adjacent marks while the first has the higher
// class.
Scalars bruteForceNfd(const Scalars& text, int (*classOf)(char32_t), Scalars (*decompose)(char32_t)) {
    Scalars out;
    for (const char32_t c : text)
        out += decompose(c);
    // Passes repeat until one makes no swap. For U+1E61 U+0323 the expansion is s, U+0307 (230),
    // U+0323 (220); one swap gives s, U+0323, U+0307, which is also the expansion of U+1E69.
    for (bool swapped = true; swapped;) {
        swapped = false;
        // Adding to i, rather than subtracting from size(), keeps the bound from wrapping when the
        // text is empty.
        for (std::size_t i = 0; i + 1 < out.size(); ++i) {
            const int first = classOf(out[i]);
            const int second = classOf(out[i + 1]);
            // A second scalar of class 0 is a barrier, so no mark moves past a base letter. The
            // strict comparison keeps marks of equal class in their given order, which is
            // significant, and lets the loop end.
            if (second != 0 && first > second) {
                std::swap(out[i], out[i + 1]);
                swapped = true;
            }
        }
    }
    return out;
}

// A scalar without an entry decomposes to itself.
Scalars testDecompose(char32_t c) {
    const auto found = decompositions().find(c);
    return found == decompositions().end() ? Scalars(1, c) : found->second;
}

// Together with libraryDecompose, this gives the library's data the signatures bruteForceNfd
// expects.
int libraryClass(char32_t c) {
    return canonicalCombiningClass(c);
}

Scalars libraryDecompose(char32_t c) {
    Scalars out;
    appendCanonicalDecomposition(c, out);
    return out;
}

// Equivalence must be symmetric, so both argument orders are tried. Hashes are compared only for
// equivalent texts, since different texts may share a hash by collision.
void expectEquivalence(const std::string& a, const std::string& b, bool expected) {
    EXPECT_EQ(canonicallyEquivalent(a, b), expected);
    EXPECT_EQ(canonicallyEquivalent(b, a), expected);
    if (expected) {
        EXPECT_EQ(canonicalHash(a), canonicalHash(b));
    }
}

TEST(CanonicalEquivalence, KnownPairs) {
    struct Case {
        Scalars a;
        Scalars b;
        bool equivalent;
    };
    const Case cases[] = {
        {U"caf\u00E9", U"cafe\u0301", true},
        {U"\u1EBF", U"e\u0302\u0301", true},
        {U"\u1EBF", U"\u00EA\u0301", true},
        {U"e\u0301\u0302", U"e\u0302\u0301", false}, // same class: order matters
        {U"\u1E69", U"s\u0307\u0323", true},         // different classes: any order
        {U"\u1E61\u0323", U"\u1E63\u0307", true},
        {U"\u1F84", U"\u03B1\u0345\u0313\u0301", true},
        {U"\u1F84", U"\u03B1\u0301\u0313\u0345", false},
        {U"\u212A", U"K", true},
        {U"\u212B", U"\u00C5", true},
        {U"\u212B", U"A\u030A", true},
        {U"\uAC00", U"\u1100\u1161", true},
        {U"\uAC01", U"\uAC00\u11A8", true},
        {U"\uAC01", U"\u1100\u1161\u11A8", true},
        {U"\uAC01", U"\uAC00", false},
        {U"\u0F73", U"\u0F71\u0F72", true},
        {U"\u0F72\u0F71", U"\u0F73", true},
        {U"\u0301e", U"\u00E9", false}, // a leading mark does not attach to what follows
        {U"e\u0301x", U"\u00E9x", true},
        {U"abc", U"abd", false},
        {U"", U"", true},
        {U"", U"\u0301", false},
        {U"\U0001F600", U"\U0001F600", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.a) + " / " + utf8(c.b));
        expectEquivalence(utf8(c.a), utf8(c.b), c.equivalent);
    }
}

// One invalid sequence anywhere makes the whole text compare by bytes. In the second pair the two
// spellings of é would be equivalent by themselves, but the trailing 0xFF makes the pair
// different. The bytes ED A0 80 would encode a surrogate, which UTF-8 does not allow, yet they
// still equal themselves.
TEST(CanonicalEquivalence, InvalidUtf8ComparesBytewise) {
    expectEquivalence("\xFF", "\xFF", true);
    expectEquivalence("caf\xC3\xA9\xFF", "cafe\xCC\x81\xFF", false);
    expectEquivalence("\xC0\xAF", "/", false); // overlong slash
    expectEquivalence("\xED\xA0\x80", "\xED\xA0\x80", true);
    expectEquivalence("e\xCC", "e\xCC", true); // truncated mark
    // Two different invalid bytes must not be merged into one replacement value before hashing.
    EXPECT_NE(canonicalHash("\xFF"), canonicalHash("\xFE"));
}

TEST(CanonicalEquivalence, TableAgreesWithIndependentData) {
    for (const auto& [mark, expected] : markClasses())
        EXPECT_EQ(canonicalCombiningClass(mark), expected) << std::hex << static_cast<std::uint32_t>(mark);
    for (const auto& [scalar, expected] : decompositions())
        EXPECT_TRUE(libraryDecompose(scalar) == expected) << std::hex << static_cast<std::uint32_t>(scalar);
    // Scalars outside both tables must have class 0 and stay whole. They include a lone Hangul
    // jamo and the last code point, U+10FFFF.
    for (const char32_t plain : {U'a', U'K', U'\u03B1', U'\u1100', U'\u4E00', U'\U0001F600', U'\U0010FFFF'}) {
        EXPECT_EQ(canonicalCombiningClass(plain), 0);
        EXPECT_TRUE(libraryDecompose(plain) == Scalars(1, plain));
    }
}

// Random texts over the small alphabet, each paired with a re-spelling that must stay equivalent (marks of
// different classes swapped, decomposed runs recomposed) and with a mutation whose equivalence the
// brute-force definition decides.
class AlphabetTexts {
public:
    // Both lists are filled from the map keys, so each mark and precomposed scalar drawn is known
    // to the reference. Map order is ascending, which respelled depends on when it picks the first
    // match.
    explicit AlphabetTexts(std::uint32_t seed)
        : random_(seed) {
        for (const auto& entry : markClasses())
            marks_.push_back(entry.first);
        for (const auto& entry : decompositions())
            precomposed_.push_back(entry.first);
    }

    // Builds zero to five letters, each followed by zero to three marks. A letter may be a base, a
    // precomposed scalar or a pair of Hangul jamo.
    Scalars text() {
        Scalars out;
        const std::size_t letters = pick(6);
        for (std::size_t i = 0; i < letters; ++i) {
            switch (pick(5)) {
            case 0:
                out += bases_[pick(bases_.size())];
                break;
            case 1:
                out += precomposed_[pick(precomposed_.size())];
                break;
            case 2:
                out += char32_t(0x1100 + pick(3));
                out += char32_t(0x1161 + pick(3));
                break;
            default:
                // One time in eight a mark takes the place of the base, so a text can also start
                // with a mark that has nothing to attach to.
                out += (pick(8) == 0) ? marks_[pick(marks_.size())] : bases_[pick(bases_.size())];
                break;
            }
            for (std::size_t m = pick(4); m > 0; --m)
                out += marks_[pick(marks_.size())];
        }
        return out;
    }

    // Returns another spelling with the same canonical order. It begins from the decomposed text,
    // disturbs only what sorting restores, and then recomposes some runs.
    Scalars respelled(const Scalars& text) {
        Scalars units = bruteForceNfd(text, testClass, testDecompose);
        // Swap neighbouring marks of different classes, which never changes the canonical order.
        for (std::size_t round = pick(2 * units.size() + 1); round > 0; --round) {
            const std::size_t i = pick(units.size());
            if (i + 1 < units.size()) {
                const int first = testClass(units[i]);
                const int second = testClass(units[i + 1]);
                // Swaps with a base, or between marks of equal class, are left out because they
                // would change the canonical order.
                if (first != 0 && second != 0 && first != second)
                    std::swap(units[i], units[i + 1]);
            }
        }
        // Recompose some runs that spell a precomposed scalar exactly.
        Scalars out;
        for (std::size_t i = 0; i < units.size();) {
            bool replaced = false;
            // About half of the positions try to recompose, and the lowest matching scalar wins.
            // For e, U+0302, U+0301 that is U+00EA, since it comes before U+1EBF; the U+0301 is
            // left over, which yields a partly composed spelling.
            if (pick(2) == 0)
                for (const char32_t composed : precomposed_) {
                    const Scalars& parts = decompositions().at(composed);
                    // compare shortens the run at the end of the text, so a decomposition that
                    // does not fit compares unequal instead of reading past the end.
                    if (units.compare(i, parts.size(), parts) == 0) {
                        out += composed;
                        i += parts.size();
                        replaced = true;
                        break;
                    }
                }
            if (!replaced)
                out += units[i++];
        }
        return out;
    }

    // Makes one random edit, which may leave the text equivalent or even unchanged, for example
    // when the swap case picks the last index. The caller must work out the expected answer and
    // not assume a difference.
    Scalars mutated(Scalars text) {
        if (text.empty())
            return Scalars(1, marks_[pick(marks_.size())]);
        const std::size_t i = pick(text.size());
        switch (pick(4)) {
        case 0:
            text.erase(i, 1);
            break;
        case 1:
            text[i] = marks_[pick(marks_.size())];
            break;
        case 2:
            if (i + 1 < text.size())
                std::swap(text[i], text[i + 1]);
            break;
        default:
            text.insert(i, 1, marks_[pick(marks_.size())]);
            break;
        }
        return text;
    }

private:
    std::mt19937 random_;
    Scalars bases_ = U"aeousAK\u03B1x";
    std::vector<char32_t> marks_;
    std::vector<char32_t> precomposed_;

    // Returns an index from 0 to count - 1. Without the test for zero, count - 1 would wrap to the
    // largest size_t. The 0 returned then is not a valid index, so callers must not index an empty
    // container with it.
    std::size_t pick(std::size_t count) {
        return count == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }
};

TEST(CanonicalEquivalence, MatchesBruteForceOnGeneratedAlphabetTexts) {
    AlphabetTexts generator(7);
    std::size_t equivalentPairs = 0;
    std::size_t differentPairs = 0;
    Scalars previous;
    for (int i = 0; i < 3000; ++i) {
        const Scalars text = generator.text();
        const Scalars nfd = bruteForceNfd(text, testClass, testDecompose);
        const Scalars respelled = generator.respelled(text);
        const Scalars mutated = generator.mutated(i % 2 == 0 ? text : respelled);
        // Checks the generator before the library is called: a failure here lies in respelled or
        // the reference tables.
        ASSERT_TRUE(bruteForceNfd(respelled, testClass, testDecompose) == nfd);
        // The previous text is unrelated and supplies mostly different pairs; in the first round
        // it is empty.
        for (const Scalars& other : {respelled, mutated, previous}) {
            const bool expected = bruteForceNfd(other, testClass, testDecompose) == nfd;
            SCOPED_TRACE(utf8(text) + " / " + utf8(other));
            expectEquivalence(utf8(text), utf8(other), expected);
            ++(expected ? equivalentPairs : differentPairs);
        }
        previous = text;
    }
    // The generator must exercise both outcomes broadly.
    EXPECT_GT(equivalentPairs, 3000u);
    EXPECT_GT(differentPairs, 2000u);
}

// Texts over wider blocks (Latin, Greek, Hebrew points, Tibetan vowel signs, Devanagari, Hangul, CJK
// compatibility, musical symbols), checked against the brute-force definition over the library's per-scalar
// data: the segmenting, ordering and hashing must agree with decomposing and sorting everything at once.
TEST(CanonicalEquivalence, MatchesBruteForceOnWideRandomTexts) {
    const std::pair<char32_t, char32_t> blocks[] = {
        {0x0041, 0x005A}, {0x00C0, 0x024F}, {0x0300, 0x036F}, {0x0386, 0x03CE}, {0x0591, 0x05C7},
        {0x0915, 0x0939}, {0x093C, 0x094D}, {0x0958, 0x095F}, {0x0F40, 0x0F47}, {0x0F71, 0x0F84},
        {0x1100, 0x1112}, {0x1161, 0x1175}, {0x11A8, 0x11C2}, {0x1E00, 0x1EFF}, {0x1F00, 0x1FFE},
        {0x2126, 0x212B}, {0xAC00, 0xAC60}, {0xD788, 0xD7A3}, {0xF900, 0xF910}, {0x1D15E, 0x1D16D},
    };
    std::mt19937 random(11);
    // Unlike the generator's pick, this has no guard for zero, so each caller must pass a count of
    // at least 1.
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const auto randomText = [&] {
        Scalars text;
        for (std::size_t n = pick(10); n > 0; --n) {
            const auto& [first, last] = blocks[pick(std::size(blocks))];
            // Both ends of a block are included, hence the + 1: U+1100 to U+1112 gives 19 choices.
            text += static_cast<char32_t>(first + pick(last - first + 1));
        }
        return text;
    };
    std::size_t equivalentPairs = 0;
    for (int i = 0; i < 3000; ++i) {
        const Scalars text = randomText();
        // Since the reference uses the library's own data here, a wrong table entry would go
        // unnoticed; TableAgreesWithIndependentData covers the entries listed there.
        const Scalars nfd = bruteForceNfd(text, libraryClass, libraryDecompose);
        // Its full decomposition, with some neighbouring marks of different classes swapped back out of
        // order.
        Scalars shuffled = nfd;
        // A mark swapped to k + 1 is looked at again in the next step, so a single pass can carry
        // it across several neighbours.
        for (std::size_t k = 0; k + 1 < shuffled.size(); ++k) {
            const int first = libraryClass(shuffled[k]);
            const int second = libraryClass(shuffled[k + 1]);
            if (first != 0 && second != 0 && first != second && pick(2) == 0)
                std::swap(shuffled[k], shuffled[k + 1]);
        }
        Scalars sameButOne = text;
        // An empty text has nothing to erase and stays equal to the original, so the expected
        // answer is computed for this case too.
        if (!sameButOne.empty())
            sameButOne.erase(pick(sameButOne.size()), 1);
        for (const Scalars& other : {nfd, shuffled, sameButOne, randomText()}) {
            const bool expected = bruteForceNfd(other, libraryClass, libraryDecompose) == nfd;
            SCOPED_TRACE(utf8(text) + " / " + utf8(other));
            expectEquivalence(utf8(text), utf8(other), expected);
            equivalentPairs += expected ? 1 : 0;
        }
    }
    // The nfd and shuffled texts account for exactly 6000 equivalent pairs, so at least one must
    // come from the other two.
    EXPECT_GT(equivalentPairs, 6000u);
}

TEST(CanonicalEquivalence, LongRunsOfMarks) {
    // Thousands of marks in one segment, given in opposite orders of class.
    Scalars a = U"a";
    Scalars b = U"a";
    // Classes 230 and 220 alternate in opposite orders, yet both texts sort to 5000 of U+0323
    // followed by 5000 of U+0301.
    for (int i = 0; i < 5000; ++i) {
        a += U"\u0301\u0323";
        b += U"\u0323\u0301";
    }
    expectEquivalence(utf8(a), utf8(b), true);
    // U+0300 has the same class as the U+0301 it replaces, so sorting keeps it last and the texts
    // differ in that one scalar.
    b.back() = U'\u0300';
    expectEquivalence(utf8(a), utf8(b), false);
}

} // namespace
} // namespace sievemark
