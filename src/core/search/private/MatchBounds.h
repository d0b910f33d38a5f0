#pragma once

#include "core/search/private/ItemSlotSet.h"
#include "core/search/private/NativeSearchIndex.h"
#include "core/search/private/PostingList.h"
#include "core/search/private/SearchQueryPlan.h"
#include "core/search/private/WorkerPool.h"

#include <vector>

namespace tavrine {

// Where each query token can match in each entry, as the index tells it before any text is read,
// and so which entries can cover enough tokens to be ranked at all.
//
// A token matches a text as one of its words, as the beginning of a word that a longer variant
// begins, and from 4 characters also inside a word (folded) or within an edit allowance of one;
// every word of an entry is among its postings as a word of its own (not only a variant of another),
// with the fields that hold it. A folded word found
// in a text that folds within its tokens stands inside one of them; for entries with other texts
// (NativeSearchIndex::foldUnsureIDs) the index cannot tell.
class MatchBounds {
public:
    // For one entry, supersets of the fields where the ranking can find each token and the phrase.
    struct EntryFields {
        std::vector<SearchFieldSet> tokens; // by plan token, any stage
        std::vector<SearchFieldSet> words;  // by plan token, where it stands as a word itself
        SearchFieldSet phrase = 0;          // where the whole query text may be found
        // Whether its bug ID may be the queried one, or a name, alias, label, tag or topic may
        // equal the query text.
        bool identity = true;
        SearchFieldSet present = 0; // the fields that have text
        TavrineItemType type = TavrineItemType::note;
    };

    // With a pool, the tokens are placed on its workers.
    MatchBounds(const NativeSearchIndex& index, const SearchQueryPlan& plan, WorkerPool* pool = nullptr);

    // Whether any token could be placed at all; when none could, every entry may cover anything.
    bool narrows() const { return narrows_; }
    // Whether the entry can cover as many tokens as the ranking requires.
    bool mayCover(ItemSlot slot) const;
    // Every slot of the index that mayCover().
    ItemSlotSet coverable() const;
    // The entry's fields; false when the index cannot tell for this entry.
    bool fieldsOf(ItemSlot slot, EntryFields& out) const;
    // Asks the processor to fetch what fieldsOf() will read of the entry, in two steps: `early`
    // some entries ahead, then again closer, when what the first step fetched tells where to look.
    void prefetch(ItemSlot slot, bool early) const;

private:
    SearchFieldSet at(const std::vector<SearchFieldSet>& fields, ItemSlot slot) const {
        return slot < fields.size() ? fields[slot] : 0;
    }

    const NativeSearchIndex& index_;
    qsizetype required_ = 1;
    bool narrows_ = false;
    std::vector<std::vector<SearchFieldSet>> tokenFields_; // by token, then slot; empty: anywhere
    std::vector<std::vector<SearchFieldSet>> tokenWords_;  // by token, then slot
    std::vector<SearchFieldSet> phraseFields_;             // by slot; empty: anywhere
    std::vector<ItemSlot> identities_;                     // ascending; see EntryFields::identity
    std::vector<std::uint64_t> phrasePairs_;               // the query text's WordPairFilter keys
};

} // namespace tavrine
