/*
 * Stores one filter per slot, packed into runs whose slots share a single block of bits, with a
 * place giving each filter's offset and length. Runs may be shared between copies, so push_back
 * and set go through own, which clones a shared run before it is written.
 */
#include "core/search/private/WordPairFilters.h"

#include <algorithm>

namespace tavrine {

void WordPairFilters::push_back() {
    if (size_ % runSize == 0) {
        runs_.push_back(std::make_shared<Run>());
        runs_.back()->places.reserve(runSize);
    }
    own(runs_.size() - 1, 0).places.emplace_back();
    ++size_;
}

void WordPairFilters::set(std::size_t slot, const WordPairFilter& filter) {
    const WordPairFilter::View view = filter.view();
    const std::span<const std::uint64_t> bits = view.bits();
    // The size is passed along so that a fresh clone has room for the bits appended below.
    Run& run = own(slot / runSize, bits.size());
    Place& place = run.places[slot % runSize];
    // The replaced words stay in the block and only stop counting as live. With 10 live words, a
    // block of 20 is kept and one of 21 compacted.
    if (place.offset != unbuilt)
        run.live -= place.words;
    place = {};
    if (view.isBuilt()) {
        place = {static_cast<std::uint32_t>(run.bits.size()), static_cast<std::uint32_t>(bits.size())};
        run.bits.insert(run.bits.end(), bits.begin(), bits.end());
        run.live += bits.size();
    }
    // Edits leave the old bits behind; once they outweigh the live ones, they go.
    if (run.bits.size() - run.live > run.live)
        run = compacted(run, 0);
}

WordPairFilters::Run& WordPairFilters::own(std::size_t run, std::size_t extra) {
    std::shared_ptr<Run>& held = runs_[run];
    // Only this copy can see a run it holds alone, so the count cannot rise meanwhile.
    if (held.use_count() > 1)
        held = std::make_shared<Run>(compacted(*held, extra));
    return *held;
}

WordPairFilters::Run WordPairFilters::compacted(const Run& run, std::size_t extra) {
    Run fresh;
    fresh.places.reserve(runSize);
    fresh.places = run.places;
    fresh.bits.reserve(run.live + extra);
    for (Place& place : fresh.places) {
        if (place.offset == unbuilt)
            continue;
        // Must be read before the offset is overwritten with the new one.
        const auto from = run.bits.begin() + place.offset;
        place.offset = static_cast<std::uint32_t>(fresh.bits.size());
        fresh.bits.insert(fresh.bits.end(), from, from + place.words);
    }
    fresh.live = fresh.bits.size();
    return fresh;
}

void WordPairFilters::shrinkToFit() {
    // Shared runs are skipped, since shrinking may move bits another copy is reading.
    for (const std::shared_ptr<Run>& run : runs_)
        if (run.use_count() == 1)
            run->bits.shrink_to_fit();
}

// Counts replaced words not yet compacted away too.
std::size_t WordPairFilters::wordsHeld() const {
    std::size_t words = 0;
    for (const std::shared_ptr<Run>& run : runs_)
        words += run->bits.size();
    return words;
}

} // namespace tavrine
