/*
 * Compares and hashes UTF-8 texts by their canonical decomposition, one short segment at a time
 * instead of decomposing a whole text. Equality pulls scalars in step from two streams, and the
 * hash mixes the scalars of one stream. Both check that the text is valid UTF-8 before they build
 * a stream, which relies on it. Equality and hash must treat ASCII, invalid and other text
 * consistently, or equivalent texts would hash apart.
 */
#include "sievemark/CanonicalEquivalence.h"

#include "sievemark/Utf8Decoding.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace sievemark {

namespace {

// Both ends are inclusive. The ranges must be disjoint and ascending, because the lookup is a
// binary search on last.
struct CombiningClassRange {
    char32_t first;
    char32_t last;
    std::uint8_t combiningClass;
};

// Entries must ascend by scalar for the binary search. Each mapping has to be complete, since its
// parts are not decomposed again.
struct Decomposition {
    char32_t scalar;
    std::uint16_t offset; // into kDecompositionData
    std::uint8_t length;
};

#include "sievemark/CanonicalDecompositionTable.inc"

// No scalar below these has a nonzero class or a decomposition.
constexpr char32_t kFirstCombining = 0x0300;
constexpr char32_t kFirstDecomposable = 0x00C0;

// Hangul syllables decompose by arithmetic (Unicode 15.0, section 3.12).
constexpr char32_t kHangulBase = 0xAC00;
constexpr char32_t kLeadingBase = 0x1100;
constexpr char32_t kVowelBase = 0x1161;
constexpr char32_t kTrailingBase = 0x11A7;
constexpr char32_t kVowelCount = 21;
constexpr char32_t kTrailingCount = 28;
constexpr char32_t kSyllablesPerLeading = kVowelCount * kTrailingCount;
// 19 * 588 = 11172 syllables, U+AC00 to U+D7A3.
constexpr char32_t kHangulCount = 19 * kSyllablesPerLeading;

const Decomposition* findDecomposition(char32_t scalar) {
    if (scalar < kFirstDecomposable)
        return nullptr;
    const auto* end = std::end(kDecompositions);
    const auto* found =
        std::lower_bound(std::begin(kDecompositions), end, scalar,
                         [](const Decomposition& entry, char32_t key) { return entry.scalar < key; });
    // lower_bound stops at the first entry not below scalar, which for a scalar without a
    // decomposition is a different one or the end.
    return found != end && found->scalar == scalar ? found : nullptr;
}

struct Unit {
    char32_t scalar;
    std::uint8_t combiningClass;
};

// Passes the parts to sink in order, or the scalar itself when it has no decomposition. For U+D55C
// the index is 10588: 10588 / 588 = 18 gives U+1112, the remainder 4 / 28 = 0 gives U+1161, and
// 10588 % 28 = 4 gives U+11AB.
template <class Sink> void forEachDecomposed(char32_t scalar, Sink&& sink) {
    if (scalar >= kHangulBase && scalar < kHangulBase + kHangulCount) {
        const char32_t index = scalar - kHangulBase;
        sink(kLeadingBase + index / kSyllablesPerLeading);
        sink(kVowelBase + (index % kSyllablesPerLeading) / kTrailingCount);
        // Remainder 0 means a syllable without a trailing consonant, so kTrailingBase itself is
        // never emitted.
        if (index % kTrailingCount != 0)
            sink(kTrailingBase + index % kTrailingCount);
        return;
    }
    if (const Decomposition* entry = findDecomposition(scalar)) {
        for (std::size_t i = 0; i < entry->length; ++i)
            sink(kDecompositionData[entry->offset + i]);
        return;
    }
    sink(scalar);
}

// Yields the canonical decomposition of valid UTF-8 text in canonical order, one segment at a time: a segment
// ends before the next scalar whose decomposition starts with a starter (class 0), because marks are never
// reordered across a starter.
class CanonicalStream {
public:
    explicit CanonicalStream(std::string_view text)
        : text_(text) {}

    bool next(char32_t& scalar) {
        if (index_ == segment_.size() && !fill())
            return false;
        scalar = segment_[index_++].scalar;
        return true;
    }

private:
    // Only a view: the text must outlive the stream.
    std::string_view text_;
    std::size_t position_ = 0;
    std::vector<Unit> segment_;
    std::size_t index_ = 0;

    // Loads the next segment and returns false once the text is used up.
    bool fill() {
        segment_.clear();
        index_ = 0;
        while (position_ < text_.size()) {
            const auto byte = static_cast<unsigned char>(text_[position_]);
            if (byte < 0x80) {
                if (!segment_.empty())
                    break; // an ASCII character is a starter
                segment_.push_back({byte, 0});
                ++position_;
                continue;
            }
            const std::size_t start = position_;
            const std::size_t before = segment_.size();
            const char32_t scalar = decodeValidUtf8(text_, position_);
            forEachDecomposed(scalar, [this](char32_t part) {
                segment_.push_back({part, canonicalCombiningClass(part)});
            });
            // Whether a scalar belongs here is known only after decomposing it. If it opens with a
            // starter, its parts are dropped and position_ goes back, so the next call decodes it
            // again. The before > 0 test lets a starter open a segment; without it the segment
            // would come out empty and end the stream early.
            if (before > 0 && segment_[before].combiningClass == 0) {
                segment_.resize(before);
                position_ = start;
                break;
            }
        }
        // Sorting waits for the whole segment, because one run of marks can come from several
        // scalars.
        orderMarks();
        return !segment_.empty();
    }

    // Canonical ordering: each run of marks is sorted stably by combining class.
    void orderMarks() {
        const auto byClass = [](const Unit& a, const Unit& b) { return a.combiningClass < b.combiningClass; };
        auto run = segment_.begin();
        while (run != segment_.end()) {
            if (run->combiningClass == 0) {
                ++run;
                continue;
            }
            auto runEnd =
                std::find_if(run, segment_.end(), [](const Unit& unit) { return unit.combiningClass == 0; });
            // The sort must be stable: marks of equal class are distinct in a different order.
            // U+0301 (class 230) before U+0323 (class 220) is swapped, while two marks of class
            // 230 stay as they are.
            if (runEnd - run > 1)
                std::stable_sort(run, runEnd, byClass);
            run = runEnd;
        }
    }
};

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// FNV-1a over 32-bit units, then a final avalanche so that nearby texts spread over all bits.
constexpr std::uint64_t kHashSeed = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kInvalidTextSeed = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t kHashPrime = 0x100000001b3ULL;

// Mixes all four bytes, lowest first, even for small values, so an ASCII byte and the equal scalar
// from a stream change the hash alike.
std::uint64_t mixUnit(std::uint64_t hash, std::uint32_t unit) {
    for (int shift = 0; shift < 32; shift += 8) {
        hash ^= (unit >> shift) & 0xFFu;
        hash *= kHashPrime;
    }
    return hash;
}

// Each step can be inverted (xor-shift, odd multiplier), so different inputs stay different.
std::uint64_t finish(std::uint64_t hash) {
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return hash;
}

} // namespace

std::uint8_t canonicalCombiningClass(char32_t scalar) {
    if (scalar < kFirstCombining)
        return 0;
    const auto* end = std::end(kCombiningClassRanges);
    const auto* found =
        std::lower_bound(std::begin(kCombiningClassRanges), end, scalar,
                         [](const CombiningClassRange& range, char32_t key) { return range.last < key; });
    // The range found is the first that ends at or after scalar; it may start above it when scalar
    // lies in a gap.
    return found != end && found->first <= scalar ? found->combiningClass : 0;
}

void appendCanonicalDecomposition(char32_t scalar, std::u32string& out) {
    forEachDecomposed(scalar, [&out](char32_t part) { out += part; });
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    // Both sides must be ASCII for the shortcut: U+212A decomposes to "K", so an ASCII text can
    // equal a non-ASCII one. Identical bytes were accepted above, so invalid text on either side
    // now means unequal.
    if ((isAscii(a) && isAscii(b)) || !isValidUtf8(a) || !isValidUtf8(b))
        return false;
    CanonicalStream left(a);
    CanonicalStream right(b);
    while (true) {
        char32_t x = 0;
        char32_t y = 0;
        const bool hasLeft = left.next(x);
        const bool hasRight = right.next(y);
        // One side ended first, so one decomposition is a mere prefix of the other.
        if (hasLeft != hasRight)
            return false;
        if (!hasLeft)
            return true;
        if (x != y)
            return false;
    }
}

std::uint64_t canonicalHash(std::string_view text) {
    std::uint64_t hash = kHashSeed;
    // A shortcut that must give the same hash as the stream below, because "K" and U+212A are
    // equivalent. It does, since ASCII decomposes to itself.
    if (isAscii(text)) {
        for (const char c : text)
            hash = mixUnit(hash, static_cast<unsigned char>(c));
        return finish(hash);
    }
    if (!isValidUtf8(text)) {
        // Invalid text is hashed by its raw bytes from a seed of its own, in line with equality by
        // bytes.
        hash = kInvalidTextSeed;
        for (const char c : text)
            hash = mixUnit(hash, static_cast<unsigned char>(c));
        return finish(hash);
    }
    CanonicalStream stream(text);
    char32_t scalar = 0;
    while (stream.next(scalar))
        hash = mixUnit(hash, static_cast<std::uint32_t>(scalar));
    return finish(hash);
}

} // namespace sievemark
