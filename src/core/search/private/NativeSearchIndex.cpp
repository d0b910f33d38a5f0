/*
 * Turns library entries into the searchable index, changes it entry by entry, and answers lookups
 * by ID, token, n-gram and exact key. Every entry passes through file(), which settles its slot
 * and numbers, and then filePart(), which appends its postings and exact keys to a Batch and the
 * key maps. Once the batch's postings are coded, commit() merges them into the token tables.
 * Loading a library does this in rounds with one commit at the end; insert() does it for a single
 * entry. Text lookups binary-search order_, so a new token is out of their reach until commit()
 * has rebuilt that order.
 */
#include "core/search/private/NativeSearchIndex.h"

#include "core/text/TextSlabs.h"

#include "core/search/private/CharacterDistance.h"
#include "core/search/private/SearchTokenizer.h"
#include "core/search/private/WorkerPool.h"
#include "core/text/FoldedSearch.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <QThread>

#include <algorithm>
#include <limits>
#include <utility>

namespace tavrine {
namespace {

// Counted in characters, and shared by isPrefixKey() and prefixes() so that the prefixes listed
// are ones the lookup accepts.
constexpr qsizetype longestPrefix = 24;
// A token of three characters gets no n-grams, although one window would fit. Searches for a
// three-unit word therefore have to look that token up by its text as well.
constexpr qsizetype shortestNgramToken = 4;
constexpr std::array<qsizetype, 2> ngramSizes{3, 4};

} // namespace

// The first unit lands in the highest 16 bits and short windows are padded with zeros on the
// right, so "abc" becomes 0x0061006200630000. The limit is on UTF-16 units, not characters: four
// characters of which one is a surrogate pair make five units and get no key.
std::optional<quint64> NativeSearchIndex::packed(QStringView ngram) {
    if (ngram.size() > 4)
        return std::nullopt;
    quint64 key = 0;
    for (qsizetype i = 0; i < 4; ++i)
        key = key << 16 | (i < ngram.size() ? ngram[i].unicode() : 0u);
    return key;
}

namespace {

// Calls `visit(window)` for every window of 3 and of 4 characters of a text of at least 4.
template <typename Visit> void forEachNgram(QStringView text, Visit&& visit) {
    // Windows are cut between graphemes, so a letter is not parted from its combining marks.
    const text::Graphemes graphemes(text);
    const qsizetype count = graphemes.count();
    if (count < shortestNgramToken)
        return;
    // Five characters, "abcde", give abc, bcd, cde and then abcd, bcde.
    for (const qsizetype size : ngramSizes) {
        for (qsizetype start = 0; start + size <= count; ++start)
            visit(graphemes.mid(start, size));
    }
}

// std::unique drops neighbouring repeats alone, so the sort has to come first.
QStringList sortedUnique(QStringList list) {
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return text::codePointLess(a, b); });
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

} // namespace

// The entries filed since the last commit, their tokens numbered in the order they first appear.
struct NativeSearchIndex::Batch {
    QHash<QString, TokenNumber> numbers; // text to batch number
    std::vector<QString> texts;          // by batch number
    std::vector<Postings> postings;      // by batch number, in insertion order
    std::vector<PostingList> lists;      // by batch number: the postings coded, once filing is done
    std::vector<char> cutBeforeJoiner;   // by batch number: Token::cutBeforeJoiner

    // A batch number is a position in texts, so texts, postings and cutBeforeJoiner must grow
    // together here. The lists are left out, as code() sizes them once the number of tokens is
    // final.
    TokenNumber number(const QString& text) {
        const auto it = numbers.constFind(text);
        if (it != numbers.cend())
            return it.value();
        const auto created = static_cast<TokenNumber>(texts.size());
        numbers.insert(text, created);
        texts.push_back(text);
        postings.emplace_back();
        cutBeforeJoiner.push_back(0);
        return created;
    }

    // Codes every list, with the kind numbers `renumbered` gives when it is not empty, and frees the
    // plain ones.
    void code(WorkerPool* threads, std::span<const PostingKindNumber> renumbered) {
        // Sized before the threads start: each of them then writes to its own elements and nothing
        // is reallocated under another.
        lists.resize(postings.size());
        WorkerPool::forChunksOn(
            threads, postings.size(), 1024, 0, [&](std::size_t first, std::size_t last, int) {
                for (std::size_t i = first; i < last; ++i) {
                    // The kind number is part of what gets coded, so it has to be replaced before
                    // the list is made.
                    if (!renumbered.empty())
                        for (IndexPosting& posting : postings[i])
                            posting = IndexPosting(posting.item(), renumbered[posting.kind()]);
                    lists[i] = PostingList(postings[i]);
                    // Swapping with a temporary gives the memory back, which clear() would not, so
                    // plain and coded postings of a whole library are not held side by side.
                    Postings().swap(postings[i]);
                }
            });
    }
};

namespace {

// A large library is prepared on several threads, a round of entries at a time so that little of it
// is held prepared at once. A short list is prepared on the calling thread alone: threads would cost
// it more than they save.
constexpr std::size_t parallelFrom = 2048;
// Includes the calling thread.
constexpr int mostWorkers = 8;
constexpr std::size_t roundSize = 4096;
constexpr std::size_t chunkSize = 64;

// The two highest values serve as marks in the translation tables, so a real token or kind number
// must stay below both.
constexpr std::uint32_t unnumbered = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t pending = unnumbered - 1;

// A prepared entry knows its postings by position in the buffer of the preparer that made it. The
// span must be taken from that same preparer and before its clearPostings().
std::span<const IndexEntryPreparer::TokenPosting> postingsOf(const PreparedIndexEntry& prepared,
                                                             const IndexEntryPreparer& preparer) {
    return std::span(preparer.postings()).subspan(prepared.firstPosting, prepared.postingCount);
}

// An entry as the index holds it: beside its texts while a library is taken in whole.
template <typename Item> std::shared_ptr<const TavrineItem> sharedEntry(Item&& item) {
    // Forwarding decides the cost: a const entry is copied, an rvalue is moved from.
    return std::allocate_shared<const TavrineItem>(text::TextSlabs::Allocator<TavrineItem>(),
                                                   std::forward<Item>(item));
}

} // namespace

// Each round has three passes: preparing on the threads, file() on this thread, filePart() on the
// threads. The batch lives through all rounds, so a token met in several of them keeps one number
// and one list of postings.
template <typename Take>
void NativeSearchIndex::build(std::size_t count, const QueryNormalizer& normalizer, Take&& take) {
    Q_ASSERT(kinds_.size() == 0); // built afresh only, as kinds are renumbered below
    // With 5000 entries and 16 hardware threads this gives 8 workers; with 2047 entries it gives
    // 1, whatever the machine.
    const int workers = count >= parallelFrom ? std::clamp(QThread::idealThreadCount(), 1, mostWorkers) : 1;
    std::optional<WorkerPool> pool;
    if (workers > 1)
        pool.emplace(workers - 1);
    WorkerPool* const threads = pool ? &*pool : nullptr;
    // One preparer per worker, so that preparing needs no lock. Each numbers tokens and kinds in
    // its own way, hence a translation table beside each; the tables last through all rounds, so a
    // token already translated needs no second lookup by text.
    std::vector<IndexEntryPreparer> preparers(static_cast<std::size_t>(workers));
    std::vector<PreparerNumbers> numbers(preparers.size());
    // The entries, taken on this thread, lie with their texts.
    const text::TextSlabs::Scope together;
    std::vector<std::shared_ptr<const TavrineItem>> taken;
    std::vector<PreparedIndexEntry> round;
    std::vector<int> preparedBy;
    std::vector<ItemSlot> filedSlots;
    Batch batch;
    for (std::size_t begin = 0; begin < count; begin += roundSize) {
        // 5000 entries make a round of 4096 and one of 904.
        const std::size_t size = std::min(roundSize, count - begin);
        round.resize(size); // each is replaced on the thread that prepares the next, which frees the old
        preparedBy.assign(size, 0);
        filedSlots.assign(size, 0);
        taken.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            taken[i] = take(begin + i);
        WorkerPool::forChunksOn(threads, size, chunkSize, 0,
                                [&](std::size_t first, std::size_t last, int worker) {
                                    for (std::size_t i = first; i < last; ++i) {
                                        round[i] = preparers[worker].prepare(std::move(taken[i]), normalizer);
                                        // The numbers in an entry's postings mean something only
                                        // to the preparer that gave them, so the filing passes
                                        // must know which one it was.
                                        preparedBy[i] = worker;
                                    }
                                });
        // In entry order, so that slots and token numbers come out as one thread makes them.
        for (std::size_t i = 0; i < size; ++i)
            filedSlots[i] = file(round[i], preparers[preparedBy[i]], numbers[preparedBy[i]], batch);
        // Each thread takes a share of the tokens and keys and goes through the entries in order, so
        // that every list keeps the entry order.
        const auto parts = static_cast<std::size_t>(workers);
        // Chunks of one, so each part is handed out by itself. The translation tables are complete
        // for this round by now and are merely read here.
        WorkerPool::forChunksOn(threads, parts, 1, 0, [&](std::size_t first, std::size_t last, int) {
            for (std::size_t part = first; part < last; ++part)
                for (std::size_t i = 0; i < size; ++i)
                    filePart(round[i], preparers[preparedBy[i]], numbers[preparedBy[i]], filedSlots[i], batch,
                             part, parts);
        });
        // Not before both filing passes are done, as the entries of the round still point into
        // these buffers by position.
        for (IndexEntryPreparer& preparer : preparers)
            preparer.clearPostings();
    }
    // The index was empty, so these postings are all that refer to kinds: the kinds are numbered
    // by use before the lists are coded, which then hold the common ones in their first byte.
    std::vector<std::size_t> uses(kinds_.size(), 0);
    for (const Postings& postings : batch.postings)
        for (const IndexPosting& posting : postings)
            ++uses[posting.kind()];
    // The argument is evaluated first: the kinds take their new numbers, and code() then rewrites
    // the postings to match before it codes them.
    batch.code(threads, kinds_.renumberByUse(uses));
    wordPairs_.shrinkToFit();
    commit(batch);
}

NativeSearchIndex::NativeSearchIndex(const std::vector<TavrineItem>& items,
                                     const QueryNormalizer& normalizer) {
    build(items.size(), normalizer, [&](std::size_t i) { return sharedEntry(items[i]); });
}

NativeSearchIndex::NativeSearchIndex(std::vector<TavrineItem>&& items, const QueryNormalizer& normalizer) {
    build(items.size(), normalizer, [&](std::size_t i) { return sharedEntry(std::move(items[i])); });
    std::vector<TavrineItem>().swap(items); // the emptied shells are a large block of their own
}

// To replace an entry, call remove() first: file() overwrites what the slot holds, but the earlier
// version's names, aliases and tags would keep the slot in their lists.
void NativeSearchIndex::insert(const TavrineItem& item, const QueryNormalizer& normalizer) {
    IndexEntryPreparer preparer;
    PreparedIndexEntry prepared = preparer.prepare(sharedEntry(item), normalizer);
    PreparerNumbers numbers;
    Batch batch;
    const ItemSlot slot = file(prepared, preparer, numbers, batch);
    filePart(prepared, preparer, numbers, slot, batch, 0, 1);
    // No renumbering here, as lists coded earlier already refer to the present kind numbers.
    batch.code(nullptr, {});
    commit(batch);
}

// Every table indexed by slot must gain its element here, or the slot would stand for different
// entries in different tables. Most elements are placeholders that file() fills in directly
// afterwards.
ItemSlot NativeSearchIndex::newSlot(const CompactText& itemID, QStringView text) {
    const auto slot = static_cast<ItemSlot>(slotIDs_.size());
    slotIDs_.push_back(itemID);
    idPrefixes_.push_back(text::codePointOrderPrefix(text));
    slotsByID_.edit(text, [&](ItemSlot filed) { return idHolding(filed, text); }) = slot;
    items_.push_back(nullptr);
    entryShapes_.push_back({});
    wordPairs_.push_back();
    nameKeys_.push_back({});
    namePrefixes_.push_back(0);
    return slot;
}

// Works in two passes, first collecting the kinds the index lacks and then numbering them, so that
// room for all of them is checked before the first is added.
void NativeSearchIndex::numberKinds(const PreparedIndexEntry& prepared, const IndexEntryPreparer& preparer,
                                    std::vector<std::uint32_t>& kinds) {
    const PostingKinds& theirs = preparer.kinds();
    // Growing keeps the translations found with earlier entries and marks just the added places as
    // unnumbered.
    kinds.resize(theirs.size(), unnumbered);
    std::vector<PostingKindNumber> fresh; // the preparer's numbers of kinds new to the index
    for (const IndexEntryPreparer::TokenPosting& token : postingsOf(prepared, preparer)) {
        std::uint32_t& number = kinds[token.kind];
        if (number != unnumbered)
            continue;
        if (const auto known = kinds_.find(theirs[token.kind])) {
            number = *known;
        } else {
            // Marks the kind as collected. Postings of kinds 5, 7, 5, all new, then put 5 and 7 in
            // the list once each.
            number = pending;
            fresh.push_back(token.kind);
        }
    }
    if (fresh.empty())
        return;
    kinds_.ensureRoomFor(fresh.size());
    for (const PostingKindNumber kind : fresh)
        kinds[kind] = kinds_.number(theirs[kind]);
}

ItemSlot NativeSearchIndex::file(PreparedIndexEntry& prepared, const IndexEntryPreparer& preparer,
                                 PreparerNumbers& numbers, Batch& batch) {
    const TavrineItem& item = *prepared.item;
    QString idBuffer;
    const QStringView id = item.id.view(idBuffer);
    // An ID indexed before, even if removed since, gets its old slot back and adds no row to the
    // tables.
    const std::optional<ItemSlot> known = slot(id);
    // First, as they may refuse the entry.
    if (!known)
        IndexPosting::ensureRoomForSlots(slotIDs_.size(), 1);
    numberKinds(prepared, preparer, numbers.kinds);
    const ItemSlot slot = known ? *known : newSlot(item.id, id);
    entryShapes_.edit(slot) = {prepared.present, item.type};
    wordPairs_.set(slot, prepared.wordPairs);
    nameKeys_.edit(slot) = std::move(prepared.nameKey);
    namePrefixes_.edit(slot) = prepared.namePrefix;
    // Leaves prepared.item null, so filePart() has to manage with the keys and the posting range.
    // The reference `item` stays good, as the table now owns the same object.
    items_.edit(slot) = std::move(prepared.item);
    // The insertion comes before the count is tested: a count of 1 means no other live entry, so
    // the key locale starts afresh. Once reset for a mixture, it stays unset until that happens
    // again.
    allIDs_.insert(slot);
    // Keys made in two locales do not compare.
    if (allIDs_.size() == 1)
        nameKeyLocale_ = QLocale();
    else if (nameKeyLocale_ && *nameKeyLocale_ != QLocale())
        nameKeyLocale_.reset();
    // Set either way, because a reused slot may still carry the mark of its former texts.
    if (prepared.foldsWithinTokens)
        foldUnsure_.erase(slot);
    else
        foldUnsure_.insert(slot);

    // The preparer goes on numbering tokens from entry to entry, so the table is extended and not
    // refilled.
    numbers.tokens.resize(preparer.tokenCount(), unnumbered);
    for (const IndexEntryPreparer::TokenPosting& token : postingsOf(prepared, preparer)) {
        TokenNumber& number = numbers.tokens[token.token];
        if (number == unnumbered)
            number = batch.number(preparer.tokenText(token.token));
        // Checked for tokens already numbered too, since a later entry may be the first to have
        // the token cut before a joiner.
        if (preparer.cutBeforeJoiner(token.token))
            batch.cutBeforeJoiner[number] = 1;
    }
    return slot;
}

void NativeSearchIndex::filePart(const PreparedIndexEntry& prepared, const IndexEntryPreparer& preparer,
                                 const PreparerNumbers& numbers, ItemSlot slot, Batch& batch,
                                 std::size_t part, std::size_t parts) {
    // A key belongs to the part its shard number leaves as remainder: of 8 parts, part 5 takes
    // shards 5, 13, 21 and so on. Threads therefore never edit the same shard. With a single part
    // the shard is not worked out at all.
    const auto fileKey = [&](auto& map, const QString& key) {
        if (parts == 1 || shardOf(map, key) % parts == part)
            listToEdit(map, key).insert(slot);
    };
    forEachExactKey(prepared.keys, fileKey);

    for (const IndexEntryPreparer::TokenPosting& token : postingsOf(prepared, preparer)) {
        const TokenNumber number = numbers.tokens[token.token];
        // Tokens are shared out the same way by batch number, so each postings vector is appended
        // to by one thread. The outer vector has its final size for the round since file().
        if (number % parts != part)
            continue;
        batch.postings[number].emplace_back(slot, static_cast<PostingKindNumber>(numbers.kinds[token.kind]));
    }
}

// Tokens the index knows get their postings appended; the others get the next number and a row in
// each token table. order_ is brought up to date once, at the end.
void NativeSearchIndex::commit(Batch& batch) {
    std::vector<TokenNumber> fresh;
    for (size_t local = 0; local < batch.texts.size(); ++local) {
        const QString& text = batch.texts[local];
        PostingList& added = batch.lists[local];
        if (added.empty())
            continue;
        // order_ does not yet hold the tokens added in this loop, which does no harm: the batch
        // lists each text once, so none of them is looked for again.
        const size_t at = lowerBound(text);
        if (at < order_.size() && tokens_[order_[at]].text == text) {
            Token& token = tokens_.edit(order_[at]);
            token.cutBeforeJoiner = token.cutBeforeJoiner || batch.cutBeforeJoiner[local] != 0;
            // Copies of the index may be reading this list: it clones itself first when shared.
            token.postings.append(added);
        } else {
            // The number is the position in tokens_, shapeLengths_ and shapeMasks_ alike, so all
            // three must be extended for each new token.
            const auto number = static_cast<TokenNumber>(tokens_.size());
            QString folded;
            if (!text::isAscii(text)) {
                nonAsciiTokens_.push_back(number);
                if (QString foldedText = text::foldForSearch(text); foldedText != text)
                    folded = std::move(foldedText);
            }
            const qsizetype length = text::Graphemes::count(text);
            tokens_.push_back({text, std::move(folded), static_cast<std::uint32_t>(length),
                               batch.cutBeforeJoiner[local] != 0, std::move(added)});
            // Lengths from 65535 up are stored as longShape, which sends shapeLength() to the full
            // count in the token.
            shapeLengths_.push_back(static_cast<std::uint16_t>(std::min<qsizetype>(length, longShape)));
            shapeMasks_.push_back(characterMask(text));
            // Has to follow the push into tokens_, as it reads the text from there by number.
            fileNgrams(number);
            fresh.push_back(number);
        }
    }
    // Appending postings to known tokens does not change their order.
    if (fresh.empty())
        return;
    const auto less = [&](TokenNumber a, TokenNumber b) {
        return text::codePointLess(tokens_[a].text, tokens_[b].text);
    };
    // Sorting the new numbers alone and merging takes one pass over the old order. With "bug" as
    // 0, "log" as 1 and a new "crash" as 2, merging {0, 1} with {2} gives {0, 2, 1}.
    std::sort(fresh.begin(), fresh.end(), less);
    std::vector<TokenNumber> combined;
    combined.reserve(order_.size() + fresh.size());
    std::merge(order_.begin(), order_.end(), fresh.begin(), fresh.end(), std::back_inserter(combined), less);
    order_ = std::move(combined);
}

void NativeSearchIndex::fileNgrams(TokenNumber number) {
    // A token may repeat a window ("aaaaa"); numbers only grow, so a repeat is the last one filed.
    const auto file = [&](TokenNumbers& holders) {
        if (holders.empty() || holders.back() != number)
            holders.push_back(number);
    };
    // The windows come from the text as it stands, not the folded form, which is why folded
    // searches go through the tokens beyond ASCII separately.
    forEachNgram(tokens_[number].text, [&](QStringView ngram) {
        if (const auto key = packed(ngram))
            file(packedNgramTokens_[*key]);
        else
            file(ngramTokens_[ngram.toString()]);
    });
}

NativeSearchIndex::NameOrder NativeSearchIndex::nameOrder() const {
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return NameOrder(*this, NameOrder::By::foldedPrefixes);
    // Without a single locale for the keys, the names themselves are compared, which is slower but
    // follows the present locale.
    return NameOrder(*this, nameKeyLocale_ && *nameKeyLocale_ == locale ? NameOrder::By::keys
                                                                        : NameOrder::By::names);
}

// Keys or prefixes settle the order where they can; a missing key or two equal prefixes lead on to
// the full names. Both slots must hold an indexed entry, as the names are read from it unchecked.
int NativeSearchIndex::NameOrder::compare(ItemSlot a, ItemSlot b) const {
    if (by_ == By::keys) {
        const std::optional<QCollatorSortKey>& first = index_->nameKeys_[a];
        const std::optional<QCollatorSortKey>& second = index_->nameKeys_[b];
        if (first && second)
            return first->compare(*second);
    } else if (by_ == By::foldedPrefixes) {
        const std::uint64_t first = index_->namePrefixes_[a];
        const std::uint64_t second = index_->namePrefixes_[b];
        if (first != second)
            return first < second ? -1 : 1;
    }
    // Two buffers, because both views are in use at once; kept per thread so that a sort need not
    // allocate for each comparison.
    thread_local QString first, second;
    return text::compareLocalizedCaseInsensitive(index_->items_[a]->name.view(first),
                                                 index_->items_[b]->name.view(second));
}

// Reads the slot's own copy of the ID, so it also works for a slot whose entry was removed.
int NativeSearchIndex::compareIDTexts(ItemSlot a, ItemSlot b) const {
    thread_local QString first, second;
    return text::compareCodePoints(slotIDs_[a].view(first), slotIDs_[b].view(second));
}

// Does not answer `nothing`, unlike nameHolding(): a filed slot has an ID for good.
HashedTextMap<ItemSlot>::Holding NativeSearchIndex::idHolding(ItemSlot slot, QStringView itemID) const {
    thread_local QString buffer;
    return slotIDs_[slot].view(buffer) == itemID ? HashedTextMap<ItemSlot>::Holding::text
                                                 : HashedTextMap<ItemSlot>::Holding::other;
}

// Tells whose list this is by the names of the live entries in it. An entry must therefore be in
// items_ before its name is filed and stay there until the name is unfiled.
NativeSearchIndex::NameMap::Holding NativeSearchIndex::nameHolding(const SlotList& list,
                                                                   QStringView key) const {
    // With no slot left there is no name to compare, so the list counts as free and can pass to
    // another name.
    if (list.empty())
        return NameMap::Holding::nothing;
    // Every entry of a list has its name; a list is another name's only when two names share a hash.
    for (const ItemSlot slot : list)
        if (const TavrineItem* entry = item(slot); entry && exactKey(entry->name) == key)
            return NameMap::Holding::text;
    return NameMap::Holding::other;
}

SlotList* NativeSearchIndex::listToChange(NameMap& map, const QString& key) {
    return map.findToEdit(key, [&](const SlotList& list) { return nameHolding(list, key); });
}

void NativeSearchIndex::remove(const QString& itemID) {
    // A removed ID still finds its slot, so the entry has to be tested too; a second removal then
    // does nothing.
    const auto found = slot(itemID);
    if (!found || !items_[*found])
        return;
    const ItemSlot slot = *found;
    // Keys that exist lose the slot; no key is created, an emptied one stays. While the entry is still
    // indexed, as its name tells its list apart.
    const auto unfile = [&](auto& map, const QString& key) {
        if (SlotList* members = listToChange(map, key))
            members->erase(slot);
    };
    // The keys are not kept with the entry but worked out again from it, so they must come out as
    // they were filed, or a list would keep the slot.
    forEachExactKey(exactKeys(*items_[slot], QueryNormalizer()), unfile);
    items_.edit(slot) = nullptr;
    // The shape, name key and fold mark stay behind unused; file() overwrites them if the ID comes
    // back.
    allIDs_.erase(slot);
    wordPairs_.clear(slot);
}

ItemSlotSet NativeSearchIndex::itemIDs(const QStringList& filters) const {
    if (filters.isEmpty())
        return allIDs_;
    ItemSlotSet result;
    // Filters holding slots {1, 4, 7} and {4, 9} leave {4}. The first one seeds the result, since
    // intersecting with the empty starting set would give nothing; a filter nobody carries empties
    // it and ends the loop.
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const SlotList* members = tagTopicIDs_.find(exactKey(filters[i]));
        const ItemSlotSet set = members ? ItemSlotSet::fromSlots(*members) : ItemSlotSet();
        if (i == 0)
            result = set;
        else
            result.intersect(set);
        if (result.isEmpty())
            break;
    }
    return result;
}

std::optional<ItemSlot> NativeSearchIndex::slot(QStringView itemID) const {
    const ItemSlot* found = slotsByID_.find(itemID, [&](ItemSlot filed) { return idHolding(filed, itemID); });
    return found ? std::optional(*found) : std::nullopt;
}

const TavrineItem* NativeSearchIndex::item(const QString& itemID) const {
    const auto found = slot(itemID);
    return found ? item(*found) : nullptr;
}

std::optional<SearchDocument> NativeSearchIndex::document(ItemSlot slot,
                                                          std::optional<qsizetype> textsUpTo) const {
    const TavrineItem* indexed = item(slot);
    if (indexed == nullptr)
        return std::nullopt;
    // Made anew from the entry at every call, so a caller that needs it repeatedly should hold on
    // to it.
    return SearchDocument(*indexed, QueryNormalizer(), textsUpTo);
}

std::optional<SearchDocument> NativeSearchIndex::document(const QString& itemID) const {
    const auto found = slot(itemID);
    return found ? document(*found) : std::nullopt;
}

// Over "bug", "crash", "log", the text "c" gives 1 and "zoo" gives 3, which is order_.size():
// callers must test for that before reading. The comparison has to be the one commit() sorts by.
size_t NativeSearchIndex::lowerBound(QStringView text) const {
    const auto it =
        std::lower_bound(order_.begin(), order_.end(), text, [&](TokenNumber number, QStringView value) {
            return text::codePointLess(tokens_[number].text, value);
        });
    return static_cast<size_t>(it - order_.begin());
}

const PostingList& NativeSearchIndex::tokenPostings(QStringView token) const {
    // Static, as the function returns a reference that must outlive the call.
    static const PostingList none;
    const size_t at = lowerBound(token);
    if (at < order_.size() && tokens_[order_[at]].text == token)
        return tokens_[order_[at]].postings;
    return none;
}

// Chooses between the two maps by the same test as fileNgrams(); if the two differed, windows
// would be filed where no lookup finds them.
const NativeSearchIndex::TokenNumbers* NativeSearchIndex::ngramHolders(QStringView ngram) const {
    if (const auto key = packed(ngram))
        return packedNgramTokens_.find(*key);
    return ngramTokens_.find(ngram.toString());
}

// An entry can hold the window in several tokens or fields; the set drops the repeats and puts the
// slots in order. Slots of removed entries can be among them.
std::vector<ItemSlot> NativeSearchIndex::ngramPostings(QStringView ngram) const {
    ItemSlotSet holding;
    forEachNgramPosting(ngram, [&](ItemSlot slot) { holding.insert(slot); });
    return holding.toVector();
}

// Counts characters, so a letter with a combining mark is one and too short by itself.
bool NativeSearchIndex::isPrefixKey(QStringView prefix) {
    const qsizetype count = text::Graphemes::count(prefix);
    return count >= 2 && count <= longestPrefix;
}

// "crash" gives cr, cra, cras, crash; a token of one character gives an empty list.
QStringList NativeSearchIndex::prefixes(QStringView token) {
    const text::Graphemes graphemes(token);
    QStringList out;
    for (qsizetype length = 2; length <= std::min(graphemes.count(), longestPrefix); ++length)
        out.append(graphemes.mid(0, length).toString());
    return out;
}

// Takes the text as one run, spaces included: "ab cd" yields "b c" among others.
QStringList NativeSearchIndex::ngramsIn(QStringView text) {
    QStringList out;
    forEachNgram(text, [&](QStringView ngram) { out.append(ngram.toString()); });
    return sortedUnique(std::move(out));
}

// Cuts the text into tokens first, so no window spans two words, matching how the index files them
// token by token.
QStringList NativeSearchIndex::ngramsFor(QStringView text) {
    QStringList out;
    for (const QString& token : SearchTokenizer::tokens(text, 2)) {
        if (text::Graphemes::count(token) >= shortestNgramToken)
            forEachNgram(token, [&](QStringView ngram) { out.append(ngram.toString()); });
    }
    return sortedUnique(std::move(out));
}

} // namespace tavrine
