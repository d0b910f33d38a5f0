#pragma once

#include "core/search/SearchResult.h"
#include "core/search/private/ItemSlotSet.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrine {

// Which stage of a search found a candidate.
enum class CandidateSource : std::uint8_t { exact, token, prefix, ngram, fuzzy };

// The sources that credited a candidate, as a small bit set.
class CandidateSources {
public:
    CandidateSources() = default;
    CandidateSources(std::initializer_list<CandidateSource> sources) {
        for (CandidateSource source : sources)
            insert(source);
    }

    void insert(CandidateSource source) { bits_ = static_cast<std::uint8_t>(bits_ | bit(source)); }
    bool contains(CandidateSource source) const { return (bits_ & bit(source)) != 0; }
    bool isEmpty() const { return bits_ == 0; }

    friend bool operator==(const CandidateSources&, const CandidateSources&) = default;

private:
    static std::uint8_t bit(CandidateSource source) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(source));
    }
    std::uint8_t bits_ = 0;
};

// One entry a search found, with the evidence gathered for it so far.
struct SearchCandidate {
    QString itemID;
    double score = 0; // 0 ... maximumScore
    CandidateSources sources;

    // One credit, and the sum of all credits of a candidate, never exceed this.
    static constexpr double maximumScore = 500;

    friend bool operator==(const SearchCandidate&, const SearchCandidate&) = default;
};

// The candidates of one search, at most one per entry. Entries are named by their index slot;
// the index gives their IDs.
class SearchCandidateSet {
public:
    // The score first: the slot and the sources then share its second eight bytes, and a search's
    // lists of candidates, up to one per entry, take two thirds of the room.
    struct Entry {
        double score = 0;
        ItemSlot slot = 0;
        CandidateSources sources;

        Entry() = default;
        Entry(ItemSlot at, double credited, CandidateSources from)
            : score(credited)
            , slot(at)
            , sources(from) {}

        friend bool operator==(const Entry&, const Entry&) = default;
    };
    static_assert(sizeof(Entry) == 16);

    SearchCandidateSet() = default;
    // For an index of `slotCount` slots: room for a candidate in each is taken at once, so that the
    // lists never grow by copying themselves as a search credits entry after entry.
    explicit SearchCandidateSet(std::size_t slotCount) {
        positions_.assign(slotCount, 0);
        entries_.reserve(slotCount);
    }

    // Adds evidence for an entry: the score is clamped to 0 ... 500 and added to what the entry
    // already has, saturating at 500.
    // Inline: the stages credit every posting they read.
    void credit(ItemSlot slot, double score, CandidateSource source) {
        // Written so that NaN ends up as 0 as well.
        const double clamped = score > 0 ? std::min(score, SearchCandidate::maximumScore) : 0.0;
        if (slot >= positions_.size())
            positions_.resize(std::max<std::size_t>(slot + 1, 2 * positions_.size()), 0);
        std::uint32_t& position = positions_[slot];
        if (position == 0) {
            entries_.push_back(Entry{slot, clamped, {source}});
            position = static_cast<std::uint32_t>(entries_.size());
            return;
        }
        Entry& entry = entries_[position - 1];
        entry.sources.insert(source);
        entry.score = std::min(entry.score + clamped, SearchCandidate::maximumScore);
    }

    // In the order of their first credit.
    const std::vector<Entry>& entries() const { return entries_; }
    // The entries, in that order, taken out of the set, which is left empty.
    std::vector<Entry> takeEntries() {
        positions_.clear();
        return std::exchange(entries_, {});
    }
    const Entry* find(ItemSlot slot) const;
    std::size_t size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.empty(); }

    bool containsExact() const;
    // The highest score, 0 for an empty set.
    double maxScore() const;

private:
    std::vector<Entry> entries_;
    // By slot: one past the entry's position in entries_, 0 for none. A search touches a large share
    // of the library's slots, so a plain array beats a hash map.
    std::vector<std::uint32_t> positions_;
};

// One ranked result with the candidate it was ranked from.
struct RankedSearchCandidate {
    SearchResult result;
    SearchCandidate candidate;

    friend bool operator==(const RankedSearchCandidate&, const RankedSearchCandidate&) = default;
};

} // namespace tavrine
