#pragma once

#include "core/search/private/WordPairFilter.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace tavrine {

// The word-pair filter of every slot, the bits of a run of slots packed into one block, so that a
// filter costs neither a heap block nor a pointer of its own. Copies share the runs and clone one
// before changing it; a run never keeps more dead bits than live ones.
class WordPairFilters {
public:
    std::size_t size() const { return size_; }
    WordPairFilter::View operator[](std::size_t slot) const {
        const Run& run = *runs_[slot / runSize];
        const Place place = run.places[slot % runSize];
        if (place.offset == unbuilt)
            return {};
        return WordPairFilter::View(std::span(run.bits).subspan(place.offset, place.words));
    }
    // Asks the processor to fetch where the slot's filter is.
    void prefetch(std::size_t slot) const {
        __builtin_prefetch(&runs_[slot / runSize]->places[slot % runSize]);
    }

    // Adds a slot whose filter was never built: it holds every pair.
    void push_back();
    void set(std::size_t slot, const WordPairFilter& filter);
    // Forgets the slot's filter; it then holds every pair.
    void clear(std::size_t slot) { set(slot, WordPairFilter()); }
    // Gives back the room runs keep for growth.
    void shrinkToFit();
    // 64-bit words the runs hold, dead ones included.
    std::size_t wordsHeld() const;

private:
    static constexpr std::uint32_t unbuilt = std::numeric_limits<std::uint32_t>::max();
    struct Place {
        std::uint32_t offset = unbuilt; // in words, into the run's bits
        std::uint32_t words = 0;
    };
    struct Run {
        std::vector<std::uint64_t> bits;
        std::vector<Place> places;
        std::size_t live = 0; // words of bits that a place points at
    };
    // Large enough that the list of runs stays short, small enough that a clone is quick.
    static constexpr std::size_t runSize = 256;

    // The run, in a block no other copy shares, with room for `extra` more words when cloned.
    Run& own(std::size_t run, std::size_t extra);
    // A copy of the run holding its live bits only, with room for `extra` more words.
    static Run compacted(const Run& run, std::size_t extra);

    std::vector<std::shared_ptr<Run>> runs_;
    std::size_t size_ = 0;
};

} // namespace tavrine
