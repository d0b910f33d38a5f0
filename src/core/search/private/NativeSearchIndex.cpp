#include "core/search/private/NativeSearchIndex.h"

#include "core/search/private/CharacterDistance.h"
#include "core/search/private/SearchTokenizer.h"
#include "core/text/FoldedSearch.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tavrine {
namespace {

constexpr qsizetype longestPrefix = 24;
constexpr qsizetype shortestNgramToken = 4;
constexpr std::array<qsizetype, 2> ngramSizes{3, 4};

QString exactKey(const QString& text) {
    return text::nfc(text::lower(text::trimmed(text)));
}

} // namespace

std::optional<quint64> NativeSearchIndex::packed(QStringView ngram) {
    if (ngram.size() > 4)
        return std::nullopt;
    quint64 key = 0;
    for (qsizetype i = 0; i < 4; ++i)
        key = key << 16 | (i < ngram.size() ? ngram[i].unicode() : 0u);
    return key;
}

namespace {

// Adds a slot to an ascending list; usually the newest slot, so it goes at the end.
void fileSlot(std::vector<ItemSlot>& members, ItemSlot slot) {
    if (members.empty() || members.back() < slot) {
        members.push_back(slot);
        return;
    }
    const auto it = std::lower_bound(members.begin(), members.end(), slot);
    if (it == members.end() || *it != slot)
        members.insert(it, slot);
}

void unfileSlot(std::vector<ItemSlot>& members, ItemSlot slot) {
    const auto it = std::lower_bound(members.begin(), members.end(), slot);
    if (it != members.end() && *it == slot)
        members.erase(it);
}

// Calls `visit(window)` for every window of 3 and of 4 characters of a text of at least 4.
template <typename Visit> void forEachNgram(QStringView text, Visit&& visit) {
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

ExactKeys exactKeys(const TavrineItem& item, const QueryNormalizer& normalizer) {
    ExactKeys keys;
    keys.name = exactKey(item.name);
    if (item.display && item.display->label)
        keys.aliases.append(exactKey(*item.display->label));
    for (const QString& alias : item.aliases)
        keys.aliases.append(exactKey(alias));
    if (item.bugID) {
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

// The entries added since the last commit. Tokens get batch numbers, and each distinct raw token
// of the batch is widened into its variants once: a library repeats its words many times.
struct NativeSearchIndex::Batch {
    QHash<QString, TokenNumber> numbers;              // variant text to batch number
    std::vector<QString> texts;                       // by batch number
    std::vector<Postings> postings;                   // by batch number, in insertion order
    QHash<QString, std::vector<TokenNumber>> widened; // raw run to its variants' batch numbers
    std::vector<text::TextRange> runs;
    // The strongest posting of each token of the entry being added.
    std::vector<std::size_t> bestStamps; // by batch number: the entry whose best is held
    std::vector<IndexPosting> best;      // by batch number
    std::vector<TokenNumber> touched;    // the entry's tokens
    std::size_t stamp = 0;

    TokenNumber number(const QString& text) {
        const auto it = numbers.constFind(text);
        if (it != numbers.cend())
            return it.value();
        const auto created = static_cast<TokenNumber>(texts.size());
        numbers.insert(text, created);
        texts.push_back(text);
        postings.emplace_back();
        bestStamps.push_back(0);
        best.emplace_back();
        return created;
    }

    // Marks a variant number as the token itself.
    static constexpr TokenNumber directMark = TokenNumber{1} << 31;

    // The variants of the token a raw run gives, none when it gives none; the token itself (the
    // first variant) carries directMark.
    const std::vector<TokenNumber>& variantNumbers(QStringView run) {
        // Looked up without copying the run; only a run seen for the first time is copied.
        auto it = widened.find(QString::fromRawData(run.data(), run.size()));
        if (it == widened.end()) {
            std::vector<TokenNumber> found;
            for (const SearchTokenizer::TokenRange& range : SearchTokenizer::tokenRanges(run)) {
                const QStringList variants = SearchTokenizer::variants(range.token);
                for (qsizetype v = 0; v < variants.size(); ++v) {
                    if (text::Graphemes::count(variants[v]) >= 2)
                        found.push_back(number(variants[v]) | (v == 0 ? directMark : 0));
                }
            }
            it = widened.insert(run.toString(), std::move(found));
        }
        return it.value();
    }
};

NativeSearchIndex::NativeSearchIndex(const std::vector<TavrineItem>& items,
                                     const QueryNormalizer& normalizer) {
    Batch batch;
    for (const TavrineItem& item : items)
        add(std::make_shared<const TavrineItem>(item), normalizer, batch);
    commit(batch);
}

NativeSearchIndex::NativeSearchIndex(std::vector<TavrineItem>&& items, const QueryNormalizer& normalizer) {
    Batch batch;
    for (TavrineItem& item : items)
        add(std::make_shared<const TavrineItem>(std::move(item)), normalizer, batch);
    std::vector<TavrineItem>().swap(items); // the emptied shells are a large block of their own
    commit(batch);
}

void NativeSearchIndex::insert(const TavrineItem& item, const QueryNormalizer& normalizer) {
    Batch batch;
    add(std::make_shared<const TavrineItem>(item), normalizer, batch);
    commit(batch);
}

ItemSlot NativeSearchIndex::slotFor(const QString& itemID) {
    if (const ItemSlot* known = slotsByID_.find(itemID))
        return *known;
    const auto slot = static_cast<ItemSlot>(slotIDs_.size());
    slotIDs_.push_back(itemID);
    idPrefixes_.push_back(text::codePointOrderPrefix(itemID));
    slotsByID_[itemID] = slot;
    items_.push_back(nullptr);
    entryShapes_.push_back({});
    wordPairs_.push_back({});
    nameKeys_.push_back({});
    namePrefixes_.push_back(0);
    return slot;
}

void NativeSearchIndex::add(std::shared_ptr<const TavrineItem> entry, const QueryNormalizer& normalizer,
                            Batch& batch) {
    const TavrineItem& item = *entry;
    const ItemSlot slot = slotFor(item.id);
    items_.edit(slot) = std::move(entry);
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
    std::vector<QString> foldedTexts;
    foldedTexts.reserve(document.fields.size());
    for (const SearchFieldRecord& record : document.fields)
        foldedTexts.push_back(text::foldForSearch(record.text));
    entryShapes_.edit(slot) = {presentFields(item), item.type};
    wordPairs_.edit(slot) = WordPairFilter(foldedTexts);
    nameKeys_.edit(slot) = text::localizedCaseInsensitiveKey(item.name);
    namePrefixes_.edit(slot) = text::caseFoldedOrderPrefix(item.name);
    // Keys made in two locales do not compare.
    if (allIDs_.size() == 1)
        nameKeyLocale_ = QLocale();
    else if (nameKeyLocale_ && *nameKeyLocale_ != QLocale())
        nameKeyLocale_.reset();
    const std::size_t stamp = ++batch.stamp;
    batch.touched.clear();
    const bool foldsWithinTokens =
        std::all_of(document.fields.begin(), document.fields.end(),
                    [](const auto& record) { return SearchTokenizer::foldsWithinTokens(record.text); });
    if (foldsWithinTokens)
        foldUnsure_.erase(slot);
    else
        foldUnsure_.insert(slot);
    for (const SearchFieldRecord& record : document.fields) {
        const auto weight =
            static_cast<std::uint32_t>(std::clamp(record.weight, 0.0, double{IndexPosting::heaviest}));
        SearchTokenizer::tokenRuns(record.text, batch.runs);
        for (const text::TextRange run : batch.runs) {
            for (const TokenNumber marked :
                 batch.variantNumbers(QStringView(record.text).mid(run.lower, run.length()))) {
                const TokenNumber number = marked & ~Batch::directMark;
                const bool direct = (marked & Batch::directMark) != 0;
                IndexPosting& best = batch.best[number];
                if (batch.bestStamps[number] != stamp) {
                    batch.bestStamps[number] = stamp;
                    best.item = slot;
                    best.weight = weight;
                    best.field = record.field;
                    best.fields = fieldBit(record.field);
                    best.direct = direct;
                    batch.touched.push_back(number);
                } else {
                    if (best.weight < weight) {
                        best.weight = weight;
                        best.field = record.field;
                    }
                    best.fields |= fieldBit(record.field);
                    best.direct = best.direct || direct;
                }
            }
        }
    }
    for (const TokenNumber number : batch.touched)
        batch.postings[number].push_back(batch.best[number]);
}

void NativeSearchIndex::commit(Batch& batch) {
    std::vector<TokenNumber> fresh;
    for (size_t local = 0; local < batch.texts.size(); ++local) {
        const QString& text = batch.texts[local];
        Postings& added = batch.postings[local];
        if (added.empty())
            continue;
        const size_t at = lowerBound(text);
        if (at < order_.size() && tokens_[order_[at]].text == text) {
            std::shared_ptr<Postings>& postings = tokens_.edit(order_[at]).postings;
            // Copies of the index may be reading this list: change a private clone.
            if (postings.use_count() > 1) {
                auto clone = std::make_shared<Postings>();
                clone->reserve(postings->size() + added.size());
                clone->assign(postings->begin(), postings->end());
                postings = std::move(clone);
            }
            postings->insert(postings->end(), added.begin(), added.end());
        } else {
            added.shrink_to_fit();
            const auto number = static_cast<TokenNumber>(tokens_.size());
            QString folded;
            if (!text::isAscii(text)) {
                nonAsciiTokens_.push_back(number);
                if (QString foldedText = text::foldForSearch(text); foldedText != text)
                    folded = std::move(foldedText);
            }
            const qsizetype length = text::Graphemes::count(text);
            tokens_.push_back({text, std::move(folded), static_cast<std::uint32_t>(length),
                               std::make_shared<Postings>(std::move(added))});
            shapes_.push_back({characterMask(text), length});
            fileNgrams(number);
            fresh.push_back(number);
        }
    }
    if (fresh.empty())
        return;
    const auto less = [&](TokenNumber a, TokenNumber b) {
        return text::codePointLess(tokens_[a].text, tokens_[b].text);
    };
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
    return NameOrder(*this, nameKeyLocale_ && *nameKeyLocale_ == locale ? NameOrder::By::keys
                                                                        : NameOrder::By::names);
}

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
    return text::compareLocalizedCaseInsensitive(index_->items_[a]->name, index_->items_[b]->name);
}

void NativeSearchIndex::remove(const QString& itemID) {
    const auto found = slot(itemID);
    if (!found || !items_[*found])
        return;
    const ItemSlot slot = *found;
    const std::shared_ptr<const TavrineItem> item = std::exchange(items_.edit(slot), nullptr);
    allIDs_.erase(slot);

    // Keys that exist lose the slot; no key is created, an emptied one stays.
    const auto unfile = [&](SlotMap& map, const QString& key) {
        if (std::vector<ItemSlot>* members = map.findToEdit(key))
            unfileSlot(*members, slot);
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

ItemSlotSet NativeSearchIndex::itemIDs(const QStringList& filters) const {
    if (filters.isEmpty())
        return allIDs_;
    ItemSlotSet result;
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const std::vector<ItemSlot>* members = tagTopicIDs_.find(exactKey(filters[i]));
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

std::optional<ItemSlot> NativeSearchIndex::slot(const QString& itemID) const {
    const ItemSlot* found = slotsByID_.find(itemID);
    return found ? std::optional(*found) : std::nullopt;
}

const TavrineItem* NativeSearchIndex::item(const QString& itemID) const {
    const auto found = slot(itemID);
    return found ? item(*found) : nullptr;
}

std::optional<SearchDocument> NativeSearchIndex::document(ItemSlot slot) const {
    const TavrineItem* indexed = item(slot);
    if (indexed == nullptr)
        return std::nullopt;
    return SearchDocument(*indexed, QueryNormalizer());
}

std::optional<SearchDocument> NativeSearchIndex::document(const QString& itemID) const {
    const auto found = slot(itemID);
    return found ? document(*found) : std::nullopt;
}

size_t NativeSearchIndex::lowerBound(QStringView text) const {
    const auto it =
        std::lower_bound(order_.begin(), order_.end(), text, [&](TokenNumber number, QStringView value) {
            return text::codePointLess(tokens_[number].text, value);
        });
    return static_cast<size_t>(it - order_.begin());
}

std::span<const IndexPosting> NativeSearchIndex::tokenPostings(QStringView token) const {
    const size_t at = lowerBound(token);
    if (at < order_.size() && tokens_[order_[at]].text == token)
        return *tokens_[order_[at]].postings;
    return {};
}

const NativeSearchIndex::TokenNumbers* NativeSearchIndex::ngramHolders(QStringView ngram) const {
    if (const auto key = packed(ngram))
        return packedNgramTokens_.find(*key);
    return ngramTokens_.find(ngram.toString());
}

std::vector<ItemSlot> NativeSearchIndex::ngramPostings(QStringView ngram) const {
    ItemSlotSet holding;
    forEachNgramPosting(ngram, [&](ItemSlot slot) { holding.insert(slot); });
    return holding.toVector();
}

bool NativeSearchIndex::isPrefixKey(QStringView prefix) {
    const qsizetype count = text::Graphemes::count(prefix);
    return count >= 2 && count <= longestPrefix;
}

QStringList NativeSearchIndex::prefixes(QStringView token) {
    const text::Graphemes graphemes(token);
    QStringList out;
    for (qsizetype length = 2; length <= std::min(graphemes.count(), longestPrefix); ++length)
        out.append(graphemes.mid(0, length).toString());
    return out;
}

QStringList NativeSearchIndex::ngramsIn(QStringView text) {
    QStringList out;
    forEachNgram(text, [&](QStringView ngram) { out.append(ngram.toString()); });
    return sortedUnique(std::move(out));
}

QStringList NativeSearchIndex::ngramsFor(QStringView text) {
    QStringList out;
    for (const QString& token : SearchTokenizer::tokens(text, 2)) {
        if (text::Graphemes::count(token) >= shortestNgramToken)
            forEachNgram(token, [&](QStringView ngram) { out.append(ngram.toString()); });
    }
    return sortedUnique(std::move(out));
}

} // namespace tavrine
