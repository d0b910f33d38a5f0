#include "core/search/private/MatchBounds.h"

#include "core/search/private/CharacterDistance.h"
#include "core/search/private/RankingWeights.h"
#include "core/search/private/SearchTokenizer.h"
#include "core/search/private/WordPairFilter.h"
#include "core/text/FoldedSearch.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cstdlib>

namespace tavrine {
namespace {

using RankingWeights::insideMinimumLength;
using RankingWeights::phraseMinimumLength;
using RankingWeights::variantMinimumLength;

// The folded query text's words of at least 3 units, without leading and trailing "-" and "_":
// wherever the text is found, each of them stands inside one word of it. Shorter words would
// narrow little and cost a look at every token.
QStringList phraseWords(QStringView folded) {
    QStringList found;
    for (const QStringView word : WordPairFilter::words(folded))
        if (word.size() >= 3 && SearchTokenizer::isFoldedWord(word))
            found.append(word.toString());
    return found;
}

} // namespace

MatchBounds::MatchBounds(const NativeSearchIndex& index, const SearchQueryPlan& plan, WorkerPool* pool)
    : index_(index) {
    const auto n = static_cast<qsizetype>(plan.tokens.size());
    required_ = RankingWeights::requiredTokens(n);
    const std::size_t slotTotal = index.slotCount();
    // The ranking reads the words of a text as they stand; a token that is only a variant of an
    // entry's words ("log" of "logs") is not one of them there.
    const auto file = [&index](std::vector<SearchFieldSet>& fields, const DecodedPosting& posting) {
        if (const PostingKind& kind = index.kind(posting); kind.direct)
            fields[posting.item()] |= kind.fields;
    };
    const auto fileAll = [&](std::vector<SearchFieldSet>& fields, const PostingList& postings) {
        postings.forEach([&](const DecodedPosting& posting) { file(fields, posting); });
    };

    // Whether each token could be placed; chars, not bits, as tokens are placed on several threads.
    std::vector<char> placed(static_cast<std::size_t>(n), true);
    // Where each token may match: every token reads postings of its own, so tokens are placed side by
    // side, and so are the words of the phrase.
    const auto placeToken = [&](qsizetype i) {
        const SearchQueryPlan::Token& token = plan.tokens[static_cast<size_t>(i)];
        std::vector<SearchFieldSet>& fields = tokenFields_[static_cast<size_t>(i)];
        fields.assign(slotTotal, 0);
        // As a word of the text.
        fileAll(fields, index.tokenPostings(token.text));
        tokenWords_[static_cast<size_t>(i)] = fields;
        // As the beginning of a word, by a longer variant.
        for (const QString& variant : token.variants)
            if (variant != token.text && text::Graphemes::count(variant) >= variantMinimumLength)
                index.forEachPostingOfTokensStartingWith(
                    variant, [&](const DecodedPosting& posting) { file(fields, posting); });
        const NearWord near(token.text);
        if (near.characters() < insideMinimumLength)
            return;
        const QString folded = text::foldForSearch(token.text);
        if (!SearchTokenizer::isFoldedWord(folded)) {
            fields.clear(); // could stand anywhere
            placed[static_cast<size_t>(i)] = false;
            return;
        }
        // Inside a word, folded.
        index.forEachTokenContainingFolded(folded,
                                           [&](const PostingList& postings) { fileAll(fields, postings); });
        // Within the edit allowance of a word.
        std::vector<qsizetype> rows;
        index.forEachTokenByShape(
            near.characters() - near.allowance(), near.characters() + near.allowance(),
            [&](std::uint64_t mask) { return near.mayBeNear(mask); },
            [&](QStringView word, const PostingList& postings) {
                if (text::isAscii(word) ? near.isNearAscii(word, {0, word.size()}, rows) : near.isNear(word))
                    fileAll(fields, postings);
            });
    };

    // The phrase: every word of it stands inside a word of the field.
    const bool phraseSought = text::Graphemes::count(plan.lowerText) >= phraseMinimumLength;
    QStringList words;
    // The joiners that end the query text right after its last word ("CORE-"): that word stands
    // before them.
    QString lastJoiners;
    if (phraseSought) {
        const QString folded = text::foldForSearch(plan.lowerText);
        phrasePairs_ = WordPairFilter::pairKeys(folded);
        words = phraseWords(folded);
        qsizetype end = folded.size();
        while (end > 0 && SearchTokenizer::isJoiner(folded[end - 1].unicode()))
            --end;
        if (end < folded.size() && !words.isEmpty() && QStringView(folded).left(end).endsWith(words.back()))
            lastJoiners = folded.mid(end);
    }
    std::vector<std::vector<SearchFieldSet>> wordFields(static_cast<std::size_t>(words.size()));
    const auto placeWord = [&](qsizetype w) {
        std::vector<SearchFieldSet>& fields = wordFields[static_cast<std::size_t>(w)];
        fields.assign(slotTotal, 0);
        const auto fileHolders = [&](const PostingList& postings) { fileAll(fields, postings); };
        if (w == words.size() - 1 && !lastJoiners.isEmpty())
            index.forEachTokenContainingFoldedBeforeJoiners(words[w], lastJoiners, fileHolders);
        else
            index.forEachTokenContainingFolded(words[w], fileHolders);
    };

    tokenFields_.resize(static_cast<std::size_t>(n));
    tokenWords_.resize(static_cast<std::size_t>(n));
    const std::size_t jobs = static_cast<std::size_t>(n + words.size());
    const auto work = [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t job = begin; job < end; ++job) {
            const auto at = static_cast<qsizetype>(job);
            if (at < n)
                placeToken(at);
            else
                placeWord(at - n);
        }
    };
    WorkerPool::forChunksOn(pool, jobs, 1, 2, work);
    narrows_ = std::find(placed.begin(), placed.end(), true) != placed.end();

    // Whatever equals the query is filed under its key, as the bug ID is under its compact form.
    const auto addIdentities = [&](const SlotList* filed) {
        if (filed)
            identities_.insert(identities_.end(), filed->begin(), filed->end());
    };
    addIdentities(index.exactNames(plan.lowerText));
    addIdentities(index.exactAliases(plan.lowerText));
    addIdentities(index.tagTopicIDs(plan.lowerText));
    for (const QString& key : plan.bugIDVariants)
        addIdentities(index.exactBugIDs(key));
    std::sort(identities_.begin(), identities_.end());

    if (!phraseSought) {
        phraseFields_.assign(slotTotal, 0); // no phrase is looked for
    } else if (!wordFields.empty()) {
        phraseFields_ = std::move(wordFields.front());
        for (std::size_t w = 1; w < wordFields.size(); ++w)
            for (std::size_t slot = 0; slot < slotTotal; ++slot)
                phraseFields_[slot] &= wordFields[w][slot];
    }
}

bool MatchBounds::mayCover(ItemSlot slot) const {
    if (index_.foldUnsureIDs().contains(slot))
        return true;
    qsizetype covered = 0;
    for (const std::vector<SearchFieldSet>& fields : tokenFields_)
        if (fields.empty() || at(fields, slot) != 0)
            ++covered;
    return covered >= required_;
}

ItemSlotSet MatchBounds::coverable() const {
    // mayCover() for every slot, a token at a time, so that each list is read straight through.
    const std::size_t slotTotal = index_.slotCount();
    std::vector<std::uint16_t> covered(slotTotal, 0);
    for (const std::vector<SearchFieldSet>& fields : tokenFields_) {
        if (fields.empty()) {
            for (std::uint16_t& count : covered)
                ++count;
            continue;
        }
        for (std::size_t slot = 0; slot < std::min(slotTotal, fields.size()); ++slot)
            covered[slot] = static_cast<std::uint16_t>(covered[slot] + (fields[slot] != 0 ? 1 : 0));
    }
    ItemSlotSet found;
    for (std::size_t slot = 0; slot < slotTotal; ++slot)
        if (covered[slot] >= required_ || index_.foldUnsureIDs().contains(static_cast<ItemSlot>(slot)))
            found.insert(static_cast<ItemSlot>(slot));
    return found;
}

void MatchBounds::prefetch(ItemSlot slot, bool early) const {
    if (slot >= index_.slotCount())
        return;
    if (early) {
        index_.prefetchWordPairs(slot);
        __builtin_prefetch(&index_.entryShape(slot));
        return;
    }
    if (!phrasePairs_.empty() && (phraseFields_.empty() || phraseFields_[slot] != 0))
        index_.wordPairs(slot).prefetch(phrasePairs_.front());
}

bool MatchBounds::fieldsOf(ItemSlot slot, EntryFields& out) const {
    if (index_.foldUnsureIDs().contains(slot))
        return false;
    out.tokens.clear();
    for (const std::vector<SearchFieldSet>& fields : tokenFields_)
        out.tokens.push_back(fields.empty() ? allSearchFieldBits : at(fields, slot));
    out.words.clear();
    for (const std::vector<SearchFieldSet>& fields : tokenWords_)
        out.words.push_back(at(fields, slot));
    out.phrase = phraseFields_.empty() ? allSearchFieldBits : at(phraseFields_, slot);
    out.identity = std::binary_search(identities_.begin(), identities_.end(), slot);
    const NativeSearchIndex::EntryShape shape = index_.entryShape(slot);
    out.present = shape.present;
    out.type = shape.type;
    // Only a field that has text can hold the phrase; the word pairs need not be read otherwise.
    if ((out.phrase & out.present) == 0)
        out.phrase = 0;
    else if (!std::all_of(phrasePairs_.begin(), phrasePairs_.end(),
                          [&](std::uint64_t key) { return index_.wordPairs(slot).mayHold(key); }))
        out.phrase = 0;
    return true;
}

} // namespace tavrine
