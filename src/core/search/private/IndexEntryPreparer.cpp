/*
 * Turns a library item into what the index files for it: exact keys, a word-pair filter, sort keys
 * for the name and one posting per distinct token. Each field's text is cut into raw runs, each
 * run becomes token numbers through a cache, and the strongest use of each number becomes its
 * posting. Token numbers, the cache and the kinds carry over from entry to entry, while a stamp
 * tells which of the per-token records belong to the current one.
 */
#include "core/search/private/IndexEntryPreparer.h"

#include "core/search/private/SearchDocument.h"
#include "core/search/private/SearchTokenizer.h"
#include "core/text/FoldedSearch.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <algorithm>
#include <utility>

namespace tavrine {

// NFC comes last because changing case can leave a text that is no longer normalized. A lookup
// must build its key the same way to meet the filed one.
QString exactKey(const QString& text) {
    return text::nfc(text::lower(text::trimmed(text)));
}

// A bug ID is filed under each of its normalized variants, and tags and topics share one list.
// Texts that give equal keys are not merged here.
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

// Numbers run from 0 without gaps and index all four per-token vectors, so those must grow
// together. A stamp of 0 means never used, as prepare() counts from 1.
std::uint32_t IndexEntryPreparer::number(const QString& text) {
    const auto it = numbers_.constFind(text);
    if (it != numbers_.cend())
        return it.value();
    const auto created = static_cast<std::uint32_t>(texts_.size());
    numbers_.insert(text, created);
    texts_.push_back(text);
    cutBeforeJoiner_.push_back(0);
    bestStamps_.push_back(0);
    best_.emplace_back();
    return created;
}

// The variants of the token a raw run gives, none when it gives none; the token itself (the first
// variant) carries directMark.
const std::vector<std::uint32_t>& IndexEntryPreparer::variantNumbers(QStringView run) {
    // Looked up without copying the run; only a run seen for the first time is copied.
    auto it = widened_.find(QString::fromRawData(run.data(), run.size()));
    // A run that gives no tokens is cached too, with an empty list, so it is not cut again.
    if (it == widened_.end()) {
        std::vector<std::uint32_t> found;
        for (const SearchTokenizer::TokenRange& range : SearchTokenizer::tokenRanges(run)) {
            const QStringList variants = SearchTokenizer::variants(range.token);
            const bool endsJoined = range.range.upper > range.range.lower &&
                                    SearchTokenizer::isJoiner(run[range.range.upper - 1].unicode());
            for (qsizetype v = 0; v < variants.size(); ++v) {
                // One-character variants are dropped. The position v is still that of the full
                // list, so when the token itself is dropped, no other variant takes its
                // directMark.
                if (text::Graphemes::count(variants[v]) >= 2) {
                    const std::uint32_t numbered = number(variants[v]);
                    // Set once and never cleared: one such run marks the token for the preparer's
                    // whole life.
                    if (v == 0 && endsJoined)
                        cutBeforeJoiner_[numbered] = 1;
                    found.push_back(numbered | (v == 0 ? directMark : 0));
                }
            }
        }
        it = widened_.insert(run.toString(), std::move(found));
    }
    // Refers into widened_, where a later insertion may move it; prepare() finishes with the list
    // before asking for the next run.
    return it.value();
}

PreparedIndexEntry IndexEntryPreparer::prepare(std::shared_ptr<const TavrineItem> entry,
                                               const QueryNormalizer& normalizer) {
    const TavrineItem& item = *entry;
    PreparedIndexEntry prepared;
    prepared.keys = exactKeys(item, normalizer);

    const SearchDocument document(item, normalizer);
    {
        std::vector<QString> foldedTexts;
        foldedTexts.reserve(document.fields.size());
        for (const SearchFieldRecord& record : document.fields)
            foldedTexts.push_back(text::foldForSearch(record.text));
        prepared.wordPairs = WordPairFilter(foldedTexts);
    }
    prepared.present = presentFields(item);
    const QString name = item.name;
    prepared.nameKey = text::localizedCaseInsensitiveKey(name);
    prepared.namePrefix = text::caseFoldedOrderPrefix(name);
    // One text that fails makes this false for the entry; an entry without fields gives true.
    prepared.foldsWithinTokens =
        std::all_of(document.fields.begin(), document.fields.end(),
                    [](const auto& record) { return SearchTokenizer::foldsWithinTokens(record.text); });

    // Each token keeps its strongest field; among equal weights the earlier record.
    const std::size_t stamp = ++stamp_;
    // Stamps spare a reset of best_ over every token ever met: a record counts only when its stamp
    // is this entry's.
    touched_.clear();
    for (const SearchFieldRecord& record : document.fields) {
        // Cut to 0 to 511 and stripped of its fraction: 600 becomes 511 and 72.9 becomes 72.
        const auto weight =
            static_cast<std::uint16_t>(std::clamp(record.weight, 0.0, double{PostingKind::heaviest}));
        SearchTokenizer::tokenRuns(record.text, runs_);
        for (const text::TextRange run : runs_) {
            for (const std::uint32_t marked :
                 variantNumbers(QStringView(record.text).mid(run.lower, run.length()))) {
                const std::uint32_t number = marked & ~directMark;
                const bool direct = (marked & directMark) != 0;
                PostingKind& best = best_[number];
                // The first sighting in this entry overwrites everything an earlier entry left.
                if (bestStamps_[number] != stamp) {
                    bestStamps_[number] = stamp;
                    best.weight = weight;
                    best.field = record.field;
                    best.fields = fieldBit(record.field);
                    best.direct = direct;
                    touched_.push_back(number);
                } else {
                    if (best.weight < weight) {
                        best.weight = weight;
                        best.field = record.field;
                    }
                    // Gathered from every sighting, whichever weight wins: a token in tags at 90
                    // and then in the name at 120 takes the name's weight and field but keeps both
                    // bits.
                    best.fields = static_cast<SearchFieldSet>(best.fields | fieldBit(record.field));
                    best.direct = best.direct || direct;
                }
            }
        }
    }
    // An offset into postings_, so it holds only until clearPostings().
    prepared.firstPosting = postings_.size();
    prepared.postingCount = touched_.size();
    // Kinds are numbered only now that they are final, so passing states take no number.
    for (const std::uint32_t number : touched_)
        postings_.push_back({number, kinds_.number(best_[number])});
    prepared.item = std::move(entry);
    return prepared;
}

} // namespace tavrine
