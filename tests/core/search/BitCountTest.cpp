/*
 * Compares bitCount with std::popcount on chosen words, then with the known length of each
 * contiguous run of ones that fits in 64 bits.
 */
#include "core/search/private/BitCount.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

using namespace tavrine;

TEST(BitCountTest, CountsAsTheStandardLibraryDoes) {
    const std::uint64_t words[] = {0,
                                   1,
                                   std::uint64_t{1} << 63,
                                   ~std::uint64_t{0},
                                   0x8000000000000001u,
                                   0x5555555555555555u,
                                   0xAAAAAAAAAAAAAAAAu,
                                   0x00FF00FF00FF00FFu,
                                   0xFFFFFFFF00000000u,
                                   0x0123456789ABCDEFu};
    for (const std::uint64_t word : words)
        EXPECT_EQ(bitCount(word), std::popcount(word)) << word;
    // Every width of a run of ones, at every place.
    for (int width = 1; width <= 64; ++width)
        for (int shift = 0; shift + width <= 64; ++shift) {
            // Shifting a 64-bit value by 64 is undefined, so the full width takes all ones
            // directly. Width 3 at shift 4 gives (1 << 3) - 1 = 7, moved up to 0x70.
            const std::uint64_t run = (width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1)
                                      << shift;
            ASSERT_EQ(bitCount(run), width) << width << " at " << shift;
        }
}
