/*
 * Keeps library entries searchable in memory by numbering each with a slot and filing that slot
 * under normalized names, aliases, bug IDs, tags, tokens and n-grams. Adding runs in two steps:
 * add() files the exact keys and n-grams at once but gathers token postings in a Batch, and
 * commit() then works the batch into the sorted vocabulary. Lookups binary-search that vocabulary
 * or read the hash maps, so they see an entry's tokens only after the commit. Slot lists stay
 * ascending and free of duplicates, which both filing and unfiling rely on.
 */
#include "core/search/NativeSearchIndex.h"

#include "core/search/SearchTokenizer.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <algorithm>
#include <limits>

namespace tavrine {
namespace {

// Counted in graphemes, like the other lengths here, and not in UTF-16 units.
constexpr qsizetype longestPrefix = 24;
constexpr qsizetype shortestNgramToken = 4;
constexpr std::array<qsizetype, 2> ngramSizes{3, 4};

// Filing and filter lookup both go through this, so a filter finds a tag despite differences in
// case, outer spaces or composed accents. Changing it on one side alone would make keys miss each
// other.
QString exactKey(const QString& text) {
    return text::nfc(text::lower(text::trimmed(text)));
}

// Packs up to four UTF-16 units into one integer, 16 bits each, first unit highest. Shorter
// n-grams are padded with zeros at the end: "abc" gives 0x0061006200630000, which stays apart from
// "abcd". The limit is in units while n-grams are cut by graphemes, so three characters outside
// the basic plane take six units and give nullopt; those are kept in the string-keyed map instead.
std::optional<quint64> packed(QStringView ngram) {
    if (ngram.size() > 4)
        return std::nullopt;
    quint64 key = 0;
    for (qsizetype i = 0; i < 4; ++i)
        key = key << 16 | (i < ngram.size() ? ngram[i].unicode() : 0u);
    return key;
}

// Adds a slot to an ascending list; usually the newest slot, so it goes at the end.
void fileSlot(std::vector<ItemSlot>& members, ItemSlot slot) {
    if (members.empty() || members.back() < slot) {
        members.push_back(slot);
        return;
    }
    // Reached when an entry is filed again under its older slot, or when the slot is already last
    // because a key came up twice; a slot already present is not added again.
    const auto it = std::lower_bound(members.begin(), members.end(), slot);
    if (it == members.end() || *it != slot)
        members.insert(it, slot);
}

// A slot that is not in the list is ignored, so an entry whose tag and topic share a key can be
// unfiled from it twice.
void unfileSlot(std::vector<ItemSlot>& members, ItemSlot slot) {
    const auto it = std::lower_bound(members.begin(), members.end(), slot);
    if (it != members.end() && *it == slot)
        members.erase(it);
}

// Calls `visit(window)` for every window of 3 and of 4 characters of a text of at least 4.
template <typename Visit> void forEachNgram(QStringView text, Visit&& visit) {
    // "abcde" gives abc, bcd, cde, then abcd, bcde. A three-character text gives nothing, although
    // a window of 3 would fit.
    const text::Graphemes graphemes(text);
    const qsizetype count = graphemes.count();
    if (count < shortestNgramToken)
        return;
    for (const qsizetype size : ngramSizes) {
        for (qsizetype start = 0; start + size <= count; ++start)
            visit(graphemes.mid(start, size));
    }
}

QStringList sortedUnique(QStringList list) {
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return text::codePointLess(a, b); });
    // std::unique only drops neighbours, so the sort has to come first.
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// The keys an entry is filed under in the exact maps and the filter map.
struct ExactKeys {
    QString name;
    QStringList aliases; // the display label first
    QStringList bugIDs;
    QStringList tagsAndTopics;
};

// remove() works the keys out again from the stored entry instead of remembering them, so this
// must give the same keys then as when the entry was filed; a key that differs would leave the
// slot behind.
ExactKeys exactKeys(const TavrineItem& item, const QueryNormalizer& normalizer) {
    ExactKeys keys;
    keys.name = exactKey(item.name);
    if (item.display && item.display->label)
        keys.aliases.append(exactKey(*item.display->label));
    for (const QString& alias : item.aliases)
        keys.aliases.append(exactKey(alias));
    if (item.bugID) {
        // One bug ID can be written in several ways, and the entry is filed under the compact key
        // of each variant.
        for (const QString& variant : normalizer.normalizedBugIDVariants(*item.bugID))
            keys.bugIDs.append(compactBugIDKey(variant));
    }
    for (const QString& tag : item.tags)
        keys.tagsAndTopics.append(exactKey(tag));
    for (const QString& topic : item.topics)
        keys.tagsAndTopics.append(exactKey(topic));
    return keys;
}

} // namespace

// Postings of the entries added since the last commit, by token, in insertion order.
struct NativeSearchIndex::Batch {
    QHash<QString, std::vector<IndexPosting>> postings;
};

NativeSearchIndex::NativeSearchIndex(const std::vector<TavrineItem>& items,
                                     const QueryNormalizer& normalizer) {
    // One batch for the whole library, so the vocabulary is sorted once and not merged anew for
    // each entry.
    Batch batch;
    for (const TavrineItem& item : items)
        add(item, normalizer, batch);
    commit(batch);
}

void NativeSearchIndex::insert(const TavrineItem& item, const QueryNormalizer& normalizer) {
    Batch batch;
    add(item, normalizer, batch);
    commit(batch);
}

// A slot is the entry's position in slotIDs_ and items_, so both grow together. remove() does not
// free it: an ID added again gets its former slot back, which may then be lower than slots already
// filed.
ItemSlot NativeSearchIndex::slotFor(const QString& itemID) {
    const auto it = slotsByID_.constFind(itemID);
    if (it != slotsByID_.cend())
        return it.value();
    const auto slot = static_cast<ItemSlot>(slotIDs_.size());
    slotIDs_.push_back(itemID);
    slotsByID_.insert(itemID, slot);
    items_.emplace_back();
    return slot;
}

void NativeSearchIndex::add(const TavrineItem& item, const QueryNormalizer& normalizer, Batch& batch) {
    const ItemSlot slot = slotFor(item.id);
    // Copies of the index share this object, so a changed entry gets a new one and the old is
    // never altered under a reader.
    items_[slot] = std::make_shared<const TavrineItem>(item);
    allIDs_.insert(slot);

    const ExactKeys keys = exactKeys(item, normalizer);
    fileSlot(exactNames_[keys.name], slot);
    for (const QString& key : keys.aliases)
        fileSlot(exactAliases_[key], slot);
    for (const QString& key : keys.bugIDs)
        fileSlot(exactBugIDs_[key], slot);
    for (const QString& key : keys.tagsAndTopics)
        fileSlot(tagTopicIDs_[key], slot);

    // Each token keeps its strongest field; among equal weights the earlier record.
    const SearchDocument document(item, normalizer);
    QHash<QString, IndexPosting> best;
    for (const SearchFieldRecord& record : document.fields) {
        // The fraction is cut off before weights are compared: 2.1 and 2.9 both become 2 and count
        // as equal, so the earlier record keeps the token.
        const auto weight = static_cast<std::uint16_t>(std::clamp(record.weight, 0.0, 65535.0));
        for (const QString& token : SearchTokenizer::tokens(record.text, 2)) {
            const auto it = best.find(token);
            if (it == best.end())
                best.insert(token, {slot, weight, record.field});
            else if (it->weight < weight)
                *it = {slot, weight, record.field};
        }
    }
    // Tokens of one entry share most of their n-grams: file each distinct one once.
    thread_local std::vector<quint64> packedNgrams;
    // The buffer outlives the call to reuse its memory; without clearing, the previous entry's
    // n-grams would be filed under this slot.
    packedNgrams.clear();
    for (auto it = best.cbegin(); it != best.cend(); ++it) {
        batch.postings[it.key()].push_back(it.value());
        // N-grams too long to pack are filed straight away, repeats included, since fileSlot()
        // ignores a slot it already holds.
        forEachNgram(it.key(), [&](QStringView ngram) {
            if (const auto key = packed(ngram))
                packedNgrams.push_back(*key);
            else
                fileSlot(ngramPostings_[ngram.toString()], slot);
        });
    }
    std::sort(packedNgrams.begin(), packedNgrams.end());
    packedNgrams.erase(std::unique(packedNgrams.begin(), packedNgrams.end()), packedNgrams.end());
    for (const quint64 key : packedNgrams)
        fileSlot(packedNgramPostings_[key], slot);
}

// Known tokens get their new postings appended in place. New ones wait in `fresh`, because
// lowerBound() needs the vocabulary to stay sorted while the loop still searches it.
void NativeSearchIndex::commit(Batch& batch) {
    std::vector<Token> fresh;
    for (auto it = batch.postings.begin(); it != batch.postings.end(); ++it) {
        const size_t at = lowerBound(it.key());
        if (at < vocabulary_.size() && vocabulary_[at].text == it.key()) {
            std::vector<IndexPosting>& postings = vocabulary_[at].postings;
            postings.insert(postings.end(), it->begin(), it->end());
        } else {
            // Moves the list out of the batch, which is why the batch is cleared after the loop
            // and not read again.
            std::vector<IndexPosting> postings = std::move(*it);
            postings.shrink_to_fit();
            fresh.push_back({it.key(), static_cast<std::uint32_t>(text::Graphemes::count(it.key())),
                             std::move(postings)});
        }
    }
    batch.postings.clear();
    if (fresh.empty())
        return;
    const auto less = [](const Token& a, const Token& b) { return text::codePointLess(a.text, b.text); };
    std::sort(fresh.begin(), fresh.end(), less);
    if (vocabulary_.empty()) {
        vocabulary_ = std::move(fresh);
        return;
    }
    std::vector<Token> combined;
    combined.reserve(vocabulary_.size() + fresh.size());
    // Both sides are sorted by the same order and share no token, so one linear pass keeps the
    // vocabulary sorted and unique. Texts and postings are moved, leaving the old vector hollow
    // until it is replaced.
    std::merge(std::make_move_iterator(vocabulary_.begin()), std::make_move_iterator(vocabulary_.end()),
               std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()),
               std::back_inserter(combined), less);
    vocabulary_ = std::move(combined);
}

// An unknown or already removed ID changes nothing. Token and n-gram postings are not touched
// here; the empty place in items_ and the absence from allIDs_ mark the slot as gone.
void NativeSearchIndex::remove(const QString& itemID) {
    const auto found = slot(itemID);
    if (!found || !items_[*found])
        return;
    const ItemSlot slot = *found;
    // Kept alive locally, as the keys to unfile are read from it after its place is emptied.
    const std::shared_ptr<const TavrineItem> item = std::move(items_[slot]);
    items_[slot].reset();
    allIDs_.erase(slot);

    // Keys that exist lose the slot; no key is created, an emptied one stays.
    const auto unfile = [&](SlotMap& map, const QString& key) {
        const auto it = map.find(key);
        if (it != map.end())
            unfileSlot(*it, slot);
    };
    const ExactKeys keys = exactKeys(*item, QueryNormalizer());
    unfile(exactNames_, keys.name);
    for (const QString& key : keys.aliases)
        unfile(exactAliases_, key);
    for (const QString& key : keys.bugIDs)
        unfile(exactBugIDs_, key);
    for (const QString& key : keys.tagsAndTopics)
        unfile(tagTopicIDs_, key);
}

// Entries must carry all the filters: slots {1, 3, 5} and {3, 5, 8} leave {3, 5}. A filter no
// entry has gives an empty set, which ends the loop early. No filters means the whole index.
ItemSlotSet NativeSearchIndex::itemIDs(const QStringList& filters) const {
    if (filters.isEmpty())
        return allIDs_;
    ItemSlotSet result;
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const std::vector<ItemSlot>* members = find(tagTopicIDs_, exactKey(filters[i]));
        const ItemSlotSet set = members ? ItemSlotSet::fromSlots(*members) : ItemSlotSet();
        // The first set is taken as it is, since intersecting with the still empty result would
        // leave nothing.
        if (i == 0)
            result = set;
        else
            result.intersect(set);
        if (result.isEmpty())
            break;
    }
    return result;
}

// Still answers for a removed entry, whose ID keeps its slot, so having a slot does not prove that
// there is an item.
std::optional<ItemSlot> NativeSearchIndex::slot(const QString& itemID) const {
    const auto it = slotsByID_.constFind(itemID);
    if (it == slotsByID_.cend())
        return std::nullopt;
    return it.value();
}

const TavrineItem* NativeSearchIndex::item(const QString& itemID) const {
    const auto found = slot(itemID);
    return found ? item(*found) : nullptr;
}

std::optional<SearchDocument> NativeSearchIndex::document(ItemSlot slot) const {
    const TavrineItem* indexed = item(slot);
    if (indexed == nullptr)
        return std::nullopt;
    // Built anew on each call from the stored entry; the index does not keep documents.
    return SearchDocument(*indexed, QueryNormalizer());
}

std::optional<SearchDocument> NativeSearchIndex::document(const QString& itemID) const {
    const auto found = slot(itemID);
    return found ? document(*found) : std::nullopt;
}

// Gives the first token not less than `text`, or the vocabulary's size if there is none, so
// callers check the range and then the text. With "car", "card" and "dog", "care" gives 2, which
// is "dog" and no match. The comparison must be the one commit() sorts by.
size_t NativeSearchIndex::lowerBound(QStringView text) const {
    const auto it = std::lower_bound(
        vocabulary_.begin(), vocabulary_.end(), text,
        [](const Token& token, QStringView value) { return text::codePointLess(token.text, value); });
    return static_cast<size_t>(it - vocabulary_.begin());
}

// The span points into the vocabulary, so it must not be used after a later commit on this index.
std::span<const IndexPosting> NativeSearchIndex::tokenPostings(QStringView token) const {
    const size_t at = lowerBound(token);
    if (at < vocabulary_.size() && vocabulary_[at].text == token)
        return vocabulary_[at].postings;
    return {};
}

std::span<const ItemSlot> NativeSearchIndex::ngramPostings(QStringView ngram) const {
    // Picks the map by the same test as add(), so an n-gram is looked up where it was filed.
    if (const auto key = packed(ngram)) {
        const auto it = packedNgramPostings_.constFind(*key);
        return it == packedNgramPostings_.cend() ? std::span<const ItemSlot>() : std::span(it.value());
    }
    const auto it = ngramPostings_.constFind(ngram.toString());
    return it == ngramPostings_.cend() ? std::span<const ItemSlot>() : std::span(it.value());
}

bool NativeSearchIndex::isPrefixKey(QStringView prefix) {
    const qsizetype count = text::Graphemes::count(prefix);
    return count >= 2 && count <= longestPrefix;
}

// "card" gives "ca", "car" and "card". A single character gives none, and a long token stops at
// longestPrefix, matching what isPrefixKey() accepts.
QStringList NativeSearchIndex::prefixes(QStringView token) {
    const text::Graphemes graphemes(token);
    QStringList out;
    for (qsizetype length = 2; length <= std::min(graphemes.count(), longestPrefix); ++length)
        out.append(graphemes.mid(0, length).toString());
    return out;
}

// Cuts the text as a whole, so windows may run across spaces, unlike in ngramsFor().
QStringList NativeSearchIndex::ngramsIn(QStringView text) {
    QStringList out;
    forEachNgram(text, [&](QStringView ngram) { out.append(ngram.toString()); });
    return sortedUnique(std::move(out));
}

// Splits the text with the same tokenizer call as add(), so the n-grams are cut within tokens just
// as the filed ones were.
QStringList NativeSearchIndex::ngramsFor(QStringView text) {
    QStringList out;
    for (const QString& token : SearchTokenizer::tokens(text, 2)) {
        if (text::Graphemes::count(token) >= shortestNgramToken)
            forEachNgram(token, [&](QStringView ngram) { out.append(ngram.toString()); });
    }
    return sortedUnique(std::move(out));
}

} // namespace tavrine
