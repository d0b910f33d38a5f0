#include "core/search/SearchCandidateStages.h"

#include "core/search/CharacterDistance.h"
#include "core/text/FoldedSearch.h"

#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tavrine::SearchCandidateStages {

namespace {

// Tokens of this many characters can also match inside other words or within an edit or two.
constexpr qsizetype substringMinimumLength = 4;

// Letters, digits, "-" and "_" only, beginning and ending with a letter or digit: a text made of
// these that is found in a folded text stands within one of its tokens.
bool isFoldedWord(QStringView folded) {
    const QList<uint> codePoints = folded.toString().toUcs4();
    const auto isAlphanumeric = [](uint c) {
        return c < 0x80 ? (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                        : QChar::isLetterOrNumber(c);
    };
    return !codePoints.isEmpty() && isAlphanumeric(codePoints.front()) && isAlphanumeric(codePoints.back()) &&
           std::all_of(codePoints.begin(), codePoints.end(),
                       [&](uint c) { return isAlphanumeric(c) || c == '-' || c == '_'; });
}

bool longEnough(QStringView word) {
    // Two UTF-16 units may still be one character, so only shorter texts are settled cheaply.
    return word.size() >= shortestLookup && text::Graphemes::count(word) >= shortestLookup;
}

void creditSlots(SearchCandidateSet& candidates, const std::vector<ItemSlot>* matching,
                 const ItemSlotSet& allowed, double credit) {
    if (!matching)
        return;
    for (const ItemSlot slot : *matching)
        if (allowed.contains(slot))
            candidates.credit(slot, credit, CandidateSource::exact);
}

} // namespace

void addExactCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                        const SearchQueryPlan& plan, const ItemSlotSet& allowed) {
    for (const QString& key : plan.bugIDVariants)
        creditSlots(candidates, index.exactBugIDs(key), allowed, bugIDCredit);

    QStringList words{text::nfc(plan.lowerText)};
    QSet<QString> seen{words.first()};
    for (const SearchQueryPlan::Token& token : plan.tokens)
        for (const QString& variant : token.variants)
            if (!seen.contains(variant)) {
                seen.insert(variant);
                words.append(variant);
            }
    for (const QString& word : words) {
        if (!longEnough(word))
            continue;
        creditSlots(candidates, index.exactNames(word), allowed, nameCredit);
        creditSlots(candidates, index.exactAliases(word), allowed, aliasCredit);
    }
}

void addTokenCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                        const SearchQueryPlan& plan, const ItemSlotSet& allowed) {
    if (plan.tokens.empty())
        return;
    std::unordered_map<ItemSlot, qsizetype> tokensHit;
    ItemSlotSet hitByToken;
    for (const SearchQueryPlan::Token& token : plan.tokens) {
        hitByToken = ItemSlotSet();
        for (const QString& variant : token.variants) {
            if (!longEnough(variant))
                continue;
            for (const IndexPosting& posting : index.tokenPostings(variant)) {
                if (!allowed.contains(posting.item))
                    continue;
                hitByToken.insert(posting.item);
                candidates.credit(posting.item, posting.weight, CandidateSource::token);
            }
            index.forEachPrefixPosting(variant, [&](const IndexPosting& posting) {
                if (!allowed.contains(posting.item))
                    return;
                hitByToken.insert(posting.item);
                candidates.credit(posting.item, posting.weight * prefixFactor, CandidateSource::prefix);
            });
        }
        hitByToken.forEach([&](ItemSlot slot) { ++tokensHit[slot]; });
    }
    const auto tokenCount = static_cast<qsizetype>(plan.tokens.size());
    const double coverage = coverageCreditPerToken * static_cast<double>(tokenCount);
    // In slot order, so that candidates enter the set in a repeatable order.
    std::vector<ItemSlot> covered;
    for (const auto& [slot, hits] : tokensHit)
        if (hits == tokenCount)
            covered.push_back(slot);
    std::sort(covered.begin(), covered.end());
    for (const ItemSlot slot : covered)
        candidates.credit(slot, coverage, CandidateSource::token);
}

void addNgramCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                        const SearchQueryPlan& plan, const ItemSlotSet& allowed) {
    const QStringList ngrams = NativeSearchIndex::ngramsFor(plan.rawText);
    if (ngrams.isEmpty())
        return;
    std::unordered_map<ItemSlot, qsizetype> hits;
    for (const QString& ngram : ngrams)
        for (const ItemSlot slot : index.ngramPostings(ngram))
            if (allowed.contains(slot))
                ++hits[slot];
    const auto count = static_cast<qsizetype>(ngrams.size());
    const auto required = std::clamp<qsizetype>(
        static_cast<qsizetype>(std::ceil(ngramShare * static_cast<double>(count))), 1, count);
    std::vector<std::pair<ItemSlot, qsizetype>> reached;
    for (const auto& [slot, hit] : hits)
        if (hit >= required)
            reached.emplace_back(slot, hit);
    std::sort(reached.begin(), reached.end());
    for (const auto& [slot, hit] : reached)
        candidates.credit(
            slot, ngramBaseCredit + ngramShareCredit * static_cast<double>(hit) / static_cast<double>(count),
            CandidateSource::ngram);
}

std::optional<ItemSlotSet> coverableEntries(const NativeSearchIndex& index, const SearchQueryPlan& plan) {
    const auto n = static_cast<qsizetype>(plan.tokens.size());
    if (n == 0)
        return std::nullopt;
    // As the ranking requires: one token of up to two, then half of them and at least two.
    const qsizetype required = n < 3 ? 1 : std::max<qsizetype>(2, (n + 1) / 2);

    std::unordered_map<ItemSlot, qsizetype> hits;
    qsizetype everywhere = 0; // tokens that may match in any entry
    ItemSlotSet hitByToken;
    std::vector<std::int64_t> rows;
    for (const SearchQueryPlan::Token& token : plan.tokens) {
        hitByToken = ItemSlotSet();
        const auto hitAll = [&](std::span<const IndexPosting> postings) {
            for (const IndexPosting& posting : postings)
                hitByToken.insert(posting.item);
        };
        // As a word of the text, or as the beginning of one by a longer variant.
        hitAll(index.tokenPostings(token.text));
        for (const QString& variant : token.variants)
            if (variant != token.text && text::Graphemes::count(variant) >= 3)
                index.forEachPostingOfTokensStartingWith(
                    variant, [&](const IndexPosting& posting) { hitByToken.insert(posting.item); });
        const NearWord near(token.text);
        if (near.characters() >= substringMinimumLength) {
            // Inside a word: the folded token stands within one folded word, where the text allows
            // telling (foldUnsureIDs() are added below).
            const QString folded = text::foldForSearch(token.text);
            if (!isFoldedWord(folded)) {
                ++everywhere;
                continue;
            }
            index.forEachTokenContainingFolded(folded, hitAll);
            // Within the edit allowance of a word.
            index.forEachToken(
                [&](QStringView word, qsizetype length, std::span<const IndexPosting> postings) {
                    if (std::abs(length - near.characters()) > near.allowance())
                        return;
                    const bool isNear = text::isAscii(word) ? near.isNearAscii(word, {0, word.size()}, rows)
                                                            : near.isNear(word);
                    if (isNear)
                        hitAll(postings);
                });
        }
        hitByToken.forEach([&](ItemSlot slot) { ++hits[slot]; });
    }
    if (everywhere >= required)
        return std::nullopt;
    ItemSlotSet coverable = index.foldUnsureIDs();
    for (const auto& [slot, count] : hits)
        if (count + everywhere >= required)
            coverable.insert(slot);
    return coverable;
}

double usageScore(const std::optional<SearchUsageSnapshot>& usage, Timestamp now) {
    if (!usage)
        return 0;
    // A damaged counter below zero counts as no copies.
    double score = std::clamp(usagePerCopy * static_cast<double>(usage->copyCount), 0.0, usageCopiesCap);
    if (usage->lastCopiedAt) {
        // A copy time in the future counts as now.
        const double days = std::max(0.0, (now - *usage->lastCopiedAt) / secondsPerDay);
        score += std::max(0.0, usageRecency - usageRecencyPerDay * days);
    }
    return score;
}

} // namespace tavrine::SearchCandidateStages
