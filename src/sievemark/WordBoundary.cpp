#include "sievemark/WordBoundary.h"

#include "sievemark/ScoringBuffer.h"

#include <algorithm>
#include <array>
#include <bit>

namespace sievemark {

namespace {

// The boundary rule reads the current byte only to ask whether it is an upper-case letter, so per previous
// byte two answers suffice: bit 0 for any other current byte, bit 1 for an upper-case one. A table lookup
// instead of the rule's branches, which mispredict on mixed text.
constexpr std::array<std::uint8_t, 256> makeBoundaryAnswers() {
    std::array<std::uint8_t, 256> answers{};
    for (unsigned prev = 0; prev < 256; ++prev) {
        const auto p = static_cast<std::uint8_t>(prev);
        answers[prev] = static_cast<std::uint8_t>((isWordBoundaryFromPrev(p, 'a') ? 1U : 0U) |
                                                  (isWordBoundaryFromPrev(p, 'A') ? 2U : 0U));
    }
    return answers;
}

constexpr std::array<std::uint8_t, 256> boundaryAnswers = makeBoundaryAnswers();

constexpr bool isUpperASCII(std::uint8_t byte) {
    return byte >= 'A' && byte <= 'Z';
}

} // namespace

bool isWordBoundary(std::int64_t at, ByteSpan bytes) {
    const auto count = static_cast<std::int64_t>(bytes.size());
    if (at == 0)
        return true;
    if (at < 0 || at >= count)
        return false;
    const auto i = static_cast<std::size_t>(at);
    return isWordBoundaryFromPrev(bytes[i - 1], bytes[i]);
}

bool isCamelCaseBoundary(std::int64_t at, ByteSpan bytes) {
    const auto count = static_cast<std::int64_t>(bytes.size());
    if (at <= 0 || at >= count)
        return false;
    const auto i = static_cast<std::size_t>(at);
    return bytes[i - 1] >= 'a' && bytes[i - 1] <= 'z' && bytes[i] >= 'A' && bytes[i] <= 'Z';
}

std::uint64_t computeBoundaryMask(ByteSpan bytes) {
    if (bytes.empty())
        return 0;
    std::uint64_t mask = 1;
    const std::size_t end = std::min<std::size_t>(bytes.size(), 64);
    for (std::size_t i = 1; i < end; ++i) {
        const unsigned answer =
            static_cast<unsigned>(boundaryAnswers[bytes[i - 1]]) >> (isUpperASCII(bytes[i]) ? 1U : 0U);
        mask |= static_cast<std::uint64_t>(answer & 1U) << i;
    }
    return mask;
}

std::uint64_t computeBoundaryMaskCompressed(ByteSpan originalBytes, bool isASCII) {
    if (isASCII)
        return computeBoundaryMask(originalBytes);
    // Boundaries are judged on the unfolded lead byte and the last byte before it, or the ASCII byte a
    // confusable became; dropped marks take no position.
    std::uint64_t mask = 0;
    std::size_t i = 0;
    std::int64_t q = 0;
    std::uint8_t prev = 0;
    while (i < originalBytes.size() && q < 64) {
        const FoldedCharacter folded = foldCharacter(originalBytes, i);
        if (folded.kind != FoldedCharacter::Kind::mark) {
            if (q == 0 || isWordBoundaryFromPrev(prev, originalBytes[i]))
                mask |= 1ULL << q;
            q += folded.size;
            prev = folded.kind == FoldedCharacter::Kind::confusable ? folded.bytes[0]
                                                                    : originalBytes[i + folded.length - 1];
        }
        i += folded.length;
    }
    return mask;
}

std::int64_t countWordStarts(ByteSpan folded, std::uint64_t boundaryMask) {
    std::int64_t words = std::popcount(boundaryMask);
    for (std::size_t i = 64; i < folded.size(); ++i)
        if (isWordBoundaryFromPrev(folded[i - 1], folded[i]))
            ++words;
    return words;
}

std::int64_t collectWordInitials(ByteSpan folded, std::uint64_t boundaryMask,
                                 std::vector<std::uint8_t>& wordInitials) {
    std::size_t count = 0;
    auto append = [&](std::uint8_t byte) {
        if (wordInitials.size() <= count)
            growWordInitials(wordInitials, count);
        wordInitials[count++] = byte;
    };
    // Visit only the set bits of the mask: words are few next to the bytes.
    std::uint64_t starts =
        folded.size() < 64 ? boundaryMask & ((std::uint64_t{1} << folded.size()) - 1) : boundaryMask;
    while (starts != 0) {
        append(folded[static_cast<std::size_t>(std::countr_zero(starts))]);
        starts &= starts - 1;
    }
    for (std::size_t i = 64; i < folded.size(); ++i)
        if (isWordBoundaryFromPrev(folded[i - 1], folded[i]))
            append(folded[i]);
    return static_cast<std::int64_t>(count);
}

} // namespace sievemark
