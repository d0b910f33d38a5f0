#pragma once

#include "core/library/TavrineItem.h"
#include "core/search/QueryNormalizer.h"
#include "core/search/private/HashedTextMap.h"
#include "core/search/private/IndexEntryPreparer.h"
#include "core/search/private/IndexPosting.h"
#include "core/search/private/ItemSlotSet.h"
#include "core/search/private/PostingKinds.h"
#include "core/search/private/PostingList.h"
#include "core/search/private/SearchDocument.h"
#include "core/search/private/ShardedHash.h"
#include "core/search/private/SharedChunks.h"
#include "core/search/private/SlotList.h"
#include "core/search/private/WordPairFilters.h"
#include "core/text/FoldedSearch.h"
#include "core/text/Text.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tavrine {

// The in-memory index over all library entries: token, prefix and n-gram postings, exact keys
// (bug IDs, names, aliases), a tag and topic filter map, and tokens by length and first character
// for the fuzzy stage. A plain value: copies are independent. A copy shares the posting lists
// with its original and clones a list only when it changes, so a copy before each change is cheap.
//
// Built from a large list, the entries are prepared on up to 8 threads (IndexEntryPreparer), a round of
// 4096 at a time, filed in entry order, and their postings and keys filed by token and by shard on the
// threads: the index comes out the same as one thread makes it.
//
// Entries are numbered by slot; an ID keeps its slot, so the postings of a removed entry count
// again when an entry with the same ID comes back. Postings are only ever added; readers admit
// a slot only through itemIDs(), which knows the live entries.
class NativeSearchIndex {
public:
    NativeSearchIndex() = default;
    NativeSearchIndex(const std::vector<TavrineItem>& items, const QueryNormalizer& normalizer);
    // Takes the entries over instead of copying them: a large library is then held once.
    NativeSearchIndex(std::vector<TavrineItem>&& items, const QueryNormalizer& normalizer);

    // Adds the entry under its ID; does not look for an earlier version.
    void insert(const TavrineItem& item, const QueryNormalizer& normalizer);
    // Takes the entry out of every live set; an unknown ID changes nothing.
    void remove(const QString& itemID);

    // The live entries carrying every filter as a tag or topic; every live entry without filters.
    ItemSlotSet itemIDs(const QStringList& filters) const;

    // Entries.
    const ItemSlotSet& allIDs() const { return allIDs_; }
    qsizetype count() const { return allIDs_.size(); }
    // One past the highest slot ever given out.
    std::size_t slotCount() const { return slotIDs_.size(); }
    // The slot of an ID that was ever indexed here.
    std::optional<ItemSlot> slot(QStringView itemID) const;
    std::optional<ItemSlot> slot(const QString& itemID) const { return slot(QStringView(itemID)); }
    const CompactText& itemID(ItemSlot slot) const { return slotIDs_[slot]; }
    // The indexed entry, or null when the slot's entry is not indexed.
    const TavrineItem* item(ItemSlot slot) const {
        return slot < items_.size() ? items_[slot].get() : nullptr;
    }
    const TavrineItem* item(const QString& itemID) const;
    // The indexed entry itself, to be kept beyond the index; null when the slot's entry is not indexed.
    const std::shared_ptr<const TavrineItem>& sharedItem(ItemSlot slot) const { return items_[slot]; }
    // What a ranking bound reads of every candidate, kept small and apart from the entry so that many
    // are read quickly.
    struct EntryShape {
        SearchFieldSet present = 0; // presentFields()
        TavrineItemType type = TavrineItemType::note;
    };
    // Of the entry last indexed in the slot.
    const EntryShape& entryShape(ItemSlot slot) const { return entryShapes_[slot]; }
    // Which folded words stand side by side in the entry's searchable texts.
    WordPairFilter::View wordPairs(ItemSlot slot) const { return wordPairs_[slot]; }
    // Asks the processor to fetch where wordPairs(slot) finds the filter.
    void prefetchWordPairs(ItemSlot slot) const { wordPairs_.prefetch(slot); }
    // The slot's ID as text::codePointOrderPrefix() numbers it.
    std::uint64_t idOrderPrefix(ItemSlot slot) const { return idPrefixes_[slot]; }
    // The IDs of two slots in code-point order, mostly from a number kept per slot.
    int compareIDs(ItemSlot a, ItemSlot b) const {
        if (idPrefixes_[a] != idPrefixes_[b])
            return idPrefixes_[a] < idPrefixes_[b] ? -1 : 1;
        return compareIDTexts(a, b);
    }
    // Orders the names of indexed entries as text::compareLocalizedCaseInsensitive() does: by their
    // keys when the user's locale is the one the keys were made in, and in the C locale mostly by
    // a number per name (text::caseFoldedOrderPrefix). The locale is looked up once, when the order
    // is made. Made per search; the index must outlive it.
    class NameOrder {
    public:
        int compare(ItemSlot a, ItemSlot b) const;
        // The order of results: the higher score first, then the name, then the ID, so that no two tie
        // and entries that score and name leave tied come out the same way every time.
        bool resultBefore(double scoreA, ItemSlot a, double scoreB, ItemSlot b) const {
            if (scoreA != scoreB)
                return scoreA > scoreB;
            if (const int order = compare(a, b); order != 0)
                return order < 0;
            return index_->compareIDs(a, b) < 0;
        }

    private:
        friend class NativeSearchIndex;
        enum class By { keys, foldedPrefixes, names };
        NameOrder(const NativeSearchIndex& index, By by)
            : index_(&index)
            , by_(by) {}

        const NativeSearchIndex* index_;
        By by_;
    };
    NameOrder nameOrder() const;
    // The entry's document (documentsByID), or none when it is not indexed.
    std::optional<SearchDocument> document(const QString& itemID) const;
    std::optional<SearchDocument> document(ItemSlot slot,
                                           std::optional<qsizetype> textsUpTo = std::nullopt) const;
    // Calls `visit(slot, item)` for every indexed entry, ascending slot.
    template <typename Visit> void forEachItem(Visit&& visit) const {
        allIDs_.forEach([&](ItemSlot slot) { visit(slot, *items_[slot]); });
    }

    // Exact keys. Null when the key was never filed; a key can remain with an empty list, and a name
    // never filed can be given an emptied one. Lists are ascending slots.
    const SlotList* exactBugIDs(const QString& key) const { return exactBugIDs_.find(key); }
    const SlotList* exactNames(const QString& key) const {
        return exactNames_.find(key, [&](const SlotList& list) { return nameHolding(list, key); });
    }
    const SlotList* exactAliases(const QString& key) const { return exactAliases_.find(key); }
    const SlotList* tagTopicIDs(const QString& key) const { return tagTopicIDs_.find(key); }

    // What a posting of this index stands for.
    const PostingKind& kind(const IndexPosting& posting) const { return kinds_[posting.kind()]; }
    const PostingKind& kind(const DecodedPosting& posting) const { return kinds_[posting.kind()]; }
    // Distinct kinds of posting ever filed here.
    std::size_t postingKindCount() const { return kinds_.size(); }

    // Postings of one index token, in insertion order; an empty list for a token not indexed.
    const PostingList& tokenPostings(QStringView token) const;
    // Visits `visit(const DecodedPosting&)` for every posting filed under this prefix of 2 to 24
    // characters: the postings of every token that begins with it, token by token in code-point order.
    template <typename Visit> void forEachPrefixPosting(QStringView prefix, Visit&& visit) const {
        if (!isPrefixKey(prefix))
            return;
        forEachTokenStartingWith(prefix, [&](const Token& token) { token.postings.forEach(visit); });
    }
    // Visits `visit(const DecodedPosting&)` for every posting of every token that begins with `start`
    // on a character boundary, whatever the length of `start`.
    template <typename Visit>
    void forEachPostingOfTokensStartingWith(QStringView start, Visit&& visit) const {
        if (start.isEmpty())
            return;
        forEachTokenStartingWith(start, [&](const Token& token) { token.postings.forEach(visit); });
    }
    // Visits `visit(const PostingList&)` with the postings of every token whose folded text
    // (case and diacritics removed) contains `foldedWord`.
    template <typename Visit> void forEachTokenContainingFolded(QStringView foldedWord, Visit&& visit) const {
        forEachTokenHoldingFolded(
            foldedWord, [](const Token&) { return true; }, visit);
    }
    // The same for a word that the units `joiners` ("-", "_") follow: only tokens that hold the word
    // followed by them, or end with it and were cut from a run that went on with a joiner. A text
    // that folds within its tokens holds the word followed by joiners only in such a token.
    template <typename Visit>
    void forEachTokenContainingFoldedBeforeJoiners(QStringView foldedWord, QStringView joiners,
                                                   Visit&& visit) const {
        const QString followed = foldedWord.toString() + joiners.toString();
        forEachTokenHoldingFolded(
            foldedWord,
            [&](const Token& token) {
                const QStringView folded(token.folded.isNull() ? token.text : token.folded);
                return folded.contains(followed) || (token.cutBeforeJoiner && folded.endsWith(foldedWord));
            },
            visit);
    }
    // Visits `visit(QStringView text, const PostingList&)` for every index token of
    // `shortest` to `longest` characters whose characterMask() `admits(mask)`, in no given order.
    template <typename Admits, typename Visit>
    void forEachTokenByShape(qsizetype shortest, qsizetype longest, Admits&& admits, Visit&& visit) const {
        // Lengths first, from a table of their own: most tokens are turned away by them alone.
        for (TokenNumber number = 0; number < shapeLengths_.size(); ++number) {
            const qsizetype length = shapeLength(number);
            if (length < shortest || length > longest || !admits(shapeMasks_[number]))
                continue;
            const Token& token = tokens_[number];
            visit(QStringView(token.text), token.postings);
        }
    }
    // Entries with a text in which folding puts letters or digits outside its tokens (see
    // SearchTokenizer::foldsWithinTokens): the tokens cannot tell where a folded word stands there.
    const ItemSlotSet& foldUnsureIDs() const { return foldUnsure_; }

    // Slots that have this 3- or 4-character window in one of their tokens, ascending. Gathered
    // from the postings of the tokens that hold the window, so an entry costs no memory per n-gram.
    std::vector<ItemSlot> ngramPostings(QStringView ngram) const;
    // Visits `visit(ItemSlot)` for every posting of every token that holds this window; a slot can
    // come more than once.
    template <typename Visit> void forEachNgramPosting(QStringView ngram, Visit&& visit) const {
        if (const TokenNumbers* holders = ngramHolders(ngram))
            for (const TokenNumber number : *holders)
                tokens_[number].postings.forEach(
                    [&](const DecodedPosting& posting) { visit(posting.item()); });
    }
    // Visits `visit(std::uint32_t token)` with the number of every token that holds this window, in
    // ascending order; tokenPostingsByNumber() gives its postings.
    template <typename Visit> void forEachNgramHolder(QStringView ngram, Visit&& visit) const {
        if (const TokenNumbers* holders = ngramHolders(ngram))
            for (const TokenNumber number : *holders)
                visit(std::uint32_t{number});
    }
    const PostingList& tokenPostingsByNumber(std::uint32_t token) const { return tokens_[token].postings; }
    // Asks the processor to fetch a token, then, once it is here, the first bytes of its postings: a
    // scan of many short lists waits on these more than it decodes.
    void prefetchToken(std::uint32_t token) const { __builtin_prefetch(&tokens_[token]); }
    void prefetchPostings(std::uint32_t token) const { tokens_[token].postings.prefetch(); }
    // Visits `visit(QStringView token, qsizetype length)` for every index token of `shortest` to
    // `longest` characters whose first character is `initial` and whose characterMask() `admits`, in
    // code-point order; the others are turned away by a table, without reading their texts.
    template <typename Admits, typename Visit>
    void forEachFuzzyToken(qsizetype shortest, qsizetype longest, QStringView initial, Admits&& admits,
                           Visit&& visit) const {
        if (initial.isEmpty())
            return;
        const auto first = order_.begin() + static_cast<std::ptrdiff_t>(lowerBound(initial));
        const auto last = std::partition_point(first, order_.end(), [&](TokenNumber number) {
            return QStringView(tokens_[number].text).startsWith(initial);
        });
        for (auto at = first; at != last; ++at) {
            const qsizetype length = shapeLength(*at);
            if (length < shortest || length > longest || !admits(shapeMasks_[*at]))
                continue;
            const Token& token = tokens_[*at];
            if (text::hasCharacterPrefix(token.text, initial))
                visit(QStringView(token.text), length);
        }
    }
    // Every index token, code-point order.
    qsizetype tokenCount() const { return static_cast<qsizetype>(tokens_.size()); }

    // Prefixes of 2, 3, ..., min(length, 24) characters, shortest first.
    static QStringList prefixes(QStringView token);
    // Every window of 3 and of 4 characters of a text of at least 4 characters (ngrams(in:)).
    static QStringList ngramsIn(QStringView text);
    // The n-grams of the text's tokens of at least 4 characters, as a query looks them up (ngrams(for:)).
    static QStringList ngramsFor(QStringView text);

private:
    using Postings = std::vector<IndexPosting>; // as they are filed, before they are coded
    // Tokens are numbered in the order they first appear; a number never changes.
    using TokenNumber = std::uint32_t;
    struct Token {
        QString text;             // NFC, lower-cased
        QString folded;           // null when it equals the text (always for ASCII)
        std::uint32_t length = 0; // characters
        // Whether a run it was cut from went on with "-" or "_" after it; never cleared.
        bool cutBeforeJoiner = false;
        // Shared with copies of the index; a list is cloned before it changes while shared.
        PostingList postings;
    };
    // A token's length in characters as a scan for near words reads it: from shapeLengths_, or for the
    // rare token too long for it, from the token.
    static constexpr std::uint16_t longShape = 0xFFFF;
    qsizetype shapeLength(TokenNumber number) const {
        const std::uint16_t length = shapeLengths_[number];
        return length == longShape ? static_cast<qsizetype>(tokens_[number].length) : length;
    }
    using SlotMap = ShardedHash<QString, SlotList>;
    // Names are told apart by the entries' own names, not kept again as keys.
    using NameMap = HashedTextMap<SlotList>;
    NameMap::Holding nameHolding(const SlotList& list, QStringView key) const;
    SlotList& listToEdit(SlotMap& map, const QString& key) { return map[key]; }
    SlotList& listToEdit(NameMap& map, const QString& key) {
        return map.edit(key, [&](const SlotList& list) { return nameHolding(list, key); });
    }
    SlotList* listToChange(SlotMap& map, const QString& key) { return map.findToEdit(key); }
    SlotList* listToChange(NameMap& map, const QString& key);
    static std::size_t shardOf(const SlotMap&, const QString& key) { return SlotMap::shardOf(key); }
    static std::size_t shardOf(const NameMap&, const QString& key) { return NameMap::shardOf(key); }
    int compareIDTexts(ItemSlot a, ItemSlot b) const;
    using TokenNumbers = std::vector<TokenNumber>; // ascending
    const TokenNumbers* ngramHolders(QStringView ngram) const;

    static bool isPrefixKey(QStringView prefix);
    // How far ahead a scan of tokens in order fetches a token, then its text and postings.
    static constexpr size_t tokenPrefetchFar = 16;
    static constexpr size_t tokenPrefetchNear = 8;

    static std::optional<quint64> packed(QStringView ngram);
    // Position in order_ of the first token not below `text` in code-point order.
    size_t lowerBound(QStringView text) const;
    template <typename Visit> void forEachTokenStartingWith(QStringView start, Visit&& visit) const {
        const qsizetype n = start.size();
        const char16_t* const units = start.utf16();
        for (size_t i = lowerBound(start); i < order_.size(); ++i) {
            // Tokens lie in the order they came; what the next ones hold is fetched meanwhile.
            if (i + tokenPrefetchFar < order_.size())
                __builtin_prefetch(&tokens_[order_[i + tokenPrefetchFar]]);
            if (i + tokenPrefetchNear < order_.size()) {
                const Token& ahead = tokens_[order_[i + tokenPrefetchNear]];
                __builtin_prefetch(ahead.text.constData());
                ahead.postings.prefetch();
            }
            const Token& token = tokens_[order_[i]];
            // Compared in place: a short prefix begins thousands of tokens, each read here.
            const char16_t* const text = QStringView(token.text).utf16();
            if (token.text.size() < n || !std::equal(units, units + n, text))
                break;
            // Between units below U+0300 there is a character boundary, unless they are CR LF.
            if (n == 0 || token.text.size() == n ||
                (text[n - 1] < 0x300 && text[n] < 0x300 && text[n - 1] != u'\r') ||
                text::hasCharacterPrefix(token.text, start))
                visit(token);
        }
    }

    // Visits the postings of every token whose folded text contains `foldedWord` and that `accepts`.
    template <typename Accepts, typename Visit>
    void forEachTokenHoldingFolded(QStringView foldedWord, Accepts&& accepts, Visit&& visit) const {
        const auto holds = [&](const Token& token) {
            return QStringView(token.folded.isNull() ? token.text : token.folded).contains(foldedWord) &&
                   accepts(token);
        };
        if (foldedWord.isEmpty())
            return;
        if (!text::isAscii(foldedWord)) {
            // Only a token beyond ASCII folds to something beyond ASCII.
            for (const TokenNumber number : nonAsciiTokens_)
                if (holds(tokens_[number]))
                    visit(tokens_[number].postings);
            return;
        }
        if (foldedWord.size() < 3) {
            for (const TokenNumber number : order_)
                if (holds(tokens_[number]))
                    visit(tokens_[number].postings);
            return;
        }
        // An ASCII token holding the word is the word itself or holds its first three or four
        // characters as a window; a token beyond ASCII may fold into it without holding that window.
        if (foldedWord.size() == 3)
            if (const size_t at = lowerBound(foldedWord);
                at < order_.size() && tokens_[order_[at]].text == foldedWord && accepts(tokens_[order_[at]]))
                visit(tokens_[order_[at]].postings);
        if (const TokenNumbers* holders = packedNgramTokens_.find(*packed(foldedWord.left(4))))
            for (const TokenNumber number : *holders)
                if (tokens_[number].folded.isNull() && holds(tokens_[number]))
                    visit(tokens_[number].postings);
        for (const TokenNumber number : nonAsciiTokens_)
            if (holds(tokens_[number]))
                visit(tokens_[number].postings);
    }

    struct Batch;
    // How one preparer's numbers become the index's; unnumbered until its entries are filed.
    struct PreparerNumbers {
        std::vector<TokenNumber> tokens;  // to the batch's
        std::vector<std::uint32_t> kinds; // to kinds_
    };
    // Prepares `count` entries, `take(i)` giving the i-th, on several threads when there are many,
    // and files them in order.
    template <typename Take> void build(std::size_t count, const QueryNormalizer& normalizer, Take&& take);
    // Files an entry under its ID, all but its postings, and gives its slot. `numbers` turns the
    // preparer's token and kind numbers into the batch's and the index's; the entry's tokens new to
    // the batch and kinds new to the index are numbered. Throws, having changed nothing, when the
    // kinds or a new slot do not fit.
    ItemSlot file(PreparedIndexEntry& prepared, const IndexEntryPreparer& preparer, PreparerNumbers& numbers,
                  Batch& batch);
    void numberKinds(const PreparedIndexEntry& prepared, const IndexEntryPreparer& preparer,
                     std::vector<std::uint32_t>& kinds);
    // Files the entry's postings and exact keys that fall to `part` of `parts`: tokens by batch
    // number, keys by shard, so that calls for different parts touch different lists.
    void filePart(const PreparedIndexEntry& prepared, const IndexEntryPreparer& preparer,
                  const PreparerNumbers& numbers, ItemSlot slot, Batch& batch, std::size_t part,
                  std::size_t parts);
    void commit(Batch& batch);
    // Calls `visit(map, key)` for each exact map the keys file the entry under, and each key.
    template <typename Visit> void forEachExactKey(const ExactKeys& keys, Visit&& visit) {
        visit(exactNames_, keys.name);
        for (const QString& key : keys.aliases)
            visit(exactAliases_, key);
        for (const QString& key : keys.bugIDs)
            visit(exactBugIDs_, key);
        for (const QString& key : keys.tagsAndTopics)
            visit(tagTopicIDs_, key);
    }
    void fileNgrams(TokenNumber number);
    // Gives a slot to an ID that has none.
    ItemSlot newSlot(const CompactText& itemID, QStringView text);
    HashedTextMap<ItemSlot>::Holding idHolding(ItemSlot slot, QStringView itemID) const;

    // Per-entry and per-token tables are chunked or sharded, so that a copy shares nearly all of them.
    SharedChunks<CompactText> slotIDs_;      // shared with the entries
    SharedChunks<std::uint64_t> idPrefixes_; // text::codePointOrderPrefix of each slot's ID
    HashedTextMap<ItemSlot> slotsByID_;
    SharedChunks<std::shared_ptr<const TavrineItem>> items_; // per slot; null while not indexed
    SharedChunks<EntryShape> entryShapes_;                   // per slot
    WordPairFilters wordPairs_;                              // per slot
    SharedChunks<std::optional<QCollatorSortKey>> nameKeys_; // text::localizedCaseInsensitiveKey(name)
    SharedChunks<std::uint64_t> namePrefixes_;               // text::caseFoldedOrderPrefix(name)
    std::optional<QLocale> nameKeyLocale_; // of every name key; none when they were made in several
    ItemSlotSet allIDs_;
    SharedChunks<Token> tokens_;
    std::vector<TokenNumber> order_; // tokens_ in code-point order of their text
    // What a scan for near words reads first, by token number, apart from the tokens.
    std::vector<std::uint16_t> shapeLengths_; // characters, longShape from there on
    std::vector<std::uint64_t> shapeMasks_;   // characterMask(text)
    std::vector<TokenNumber> nonAsciiTokens_;
    PostingKinds kinds_;
    ItemSlotSet foldUnsure_;
    // The tokens holding each n-gram. N-grams of at most four UTF-16 units (nearly all of them) are
    // packed into one integer each; tokens never hold a zero unit, so the packing is unambiguous.
    ShardedHash<quint64, TokenNumbers> packedNgramTokens_;
    ShardedHash<QString, TokenNumbers> ngramTokens_; // the longer ones
    SlotMap exactBugIDs_;
    NameMap exactNames_;
    SlotMap exactAliases_;
    SlotMap tagTopicIDs_;
};

} // namespace tavrine
