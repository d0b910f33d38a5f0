#include "core/search/private/SearchCandidateStages.h"

#include "core/search/private/BitCount.h"
#include "core/search/private/MatchBounds.h"
#include "core/search/private/SearchTokenizer.h"
#include "core/text/FoldedSearch.h"

#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tavrine::SearchCandidateStages {

namespace {

bool longEnough(QStringView word) {
    // Two UTF-16 units may still be one character, so only shorter texts are settled cheaply.
    return word.size() >= shortestLookup && text::Graphemes::count(word) >= shortestLookup;
}

// How far ahead the n-gram holders' tokens, then their postings, are fetched.
constexpr std::size_t holderPrefetchFar = 16;
constexpr std::size_t holderPrefetchNear = 8;

void creditSlots(SearchCandidateSet& candidates, const SlotList* matching, const ItemSlotSet& allowed,
                 double credit) {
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

namespace {

// Without `kept`, every allowed entry is credited.
void creditTokens(SearchCandidateSet& candidates, const NativeSearchIndex& index, const SearchQueryPlan& plan,
                  const ItemSlotSet& allowed, KeptCandidates* kept) {
    if (plan.tokens.empty())
        return;
    // By slot, how many of the first tokens all hit it: tokens are read one after the other, so a slot
    // that every token hits reaches their count, and one that a token misses stays behind for good.
    std::vector<std::uint16_t> hitSoFar(index.slotCount(), 0);
    std::uint16_t tokenNumber = 0;
    const auto hit = [&](ItemSlot slot) {
        if (hitSoFar[slot] == tokenNumber - 1)
            hitSoFar[slot] = tokenNumber;
    };
    for (const SearchQueryPlan::Token& token : plan.tokens) {
        ++tokenNumber;
        for (const QString& variant : token.variants) {
            if (!longEnough(variant))
                continue;
            index.tokenPostings(variant).forEach([&](const DecodedPosting& posting) {
                const ItemSlot slot = posting.item();
                if (!allowed.contains(slot) || (kept && !kept->keeps(slot)))
                    return;
                hit(slot);
                candidates.credit(slot, index.kind(posting).weight, CandidateSource::token);
            });
            index.forEachPrefixPosting(variant, [&](const DecodedPosting& posting) {
                const ItemSlot slot = posting.item();
                if (!allowed.contains(slot) || (kept && !kept->keeps(slot)))
                    return;
                hit(slot);
                candidates.credit(slot, index.kind(posting).weight * prefixFactor, CandidateSource::prefix);
            });
        }
    }
    const auto tokenCount = static_cast<qsizetype>(plan.tokens.size());
    const double coverage = coverageCreditPerToken * static_cast<double>(tokenCount);
    // In slot order, so that candidates enter the set in a repeatable order.
    for (std::size_t slot = 0; slot < hitSoFar.size(); ++slot)
        if (hitSoFar[slot] == tokenCount)
            candidates.credit(static_cast<ItemSlot>(slot), coverage, CandidateSource::token);
}

void creditNgrams(SearchCandidateSet& candidates, const NgramHits& hits, KeptCandidates* kept) {
    for (const auto& [slot, hit] : hits.reached)
        if (!kept || kept->keeps(slot))
            candidates.credit(slot,
                              ngramBaseCredit + ngramShareCredit * static_cast<double>(hit) /
                                                    static_cast<double>(hits.ngramCount),
                              CandidateSource::ngram);
}

// Per slot, which of the query's n-grams its tokens hold, so each counts once per slot; then the slots
// holding at least `required` of them, in ascending order.
template <typename Mask>
void reachHolders(const NativeSearchIndex& index,
                  const std::vector<std::pair<std::uint32_t, std::uint64_t>>& holders,
                  const ItemSlotSet& allowed, qsizetype required, NgramHits& found) {
    std::vector<Mask> heldBySlot(index.slotCount(), 0);
    for (std::size_t at = 0; at < holders.size(); ++at) {
        if (at + holderPrefetchFar < holders.size())
            index.prefetchToken(holders[at + holderPrefetchFar].first);
        if (at + holderPrefetchNear < holders.size())
            index.prefetchPostings(holders[at + holderPrefetchNear].first);
        const auto mask = static_cast<Mask>(holders[at].second);
        index.tokenPostingsByNumber(holders[at].first).forEach([&](const DecodedPosting& posting) {
            heldBySlot[posting.item()] |= mask;
        });
    }
    // Counted and judged in one pass: most slots hold none. At most one each, so the list never
    // grows by copying itself.
    found.reached.reserve(heldBySlot.size());
    for (std::size_t slot = 0; slot < heldBySlot.size(); ++slot) {
        const Mask mask = heldBySlot[slot];
        if (mask == 0 || !allowed.contains(static_cast<ItemSlot>(slot)))
            continue;
        if (const int hit = bitCount(mask); hit >= required)
            found.reached.emplace_back(static_cast<ItemSlot>(slot), hit);
    }
}

} // namespace

void addTokenCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                        const SearchQueryPlan& plan, const ItemSlotSet& allowed) {
    creditTokens(candidates, index, plan, allowed, nullptr);
}

void addKeptTokenCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                            const SearchQueryPlan& plan, const ItemSlotSet& allowed, KeptCandidates& kept) {
    creditTokens(candidates, index, plan, allowed, &kept);
}

NgramHits ngramHits(const NativeSearchIndex& index, const SearchQueryPlan& plan, const ItemSlotSet& allowed) {
    const QStringList ngrams = NativeSearchIndex::ngramsFor(plan.rawText);
    if (ngrams.isEmpty())
        return {};
    const auto count = static_cast<qsizetype>(ngrams.size());
    const auto required = std::clamp<qsizetype>(
        static_cast<qsizetype>(std::ceil(ngramShare * static_cast<double>(count))), 1, count);
    NgramHits found;
    found.ngramCount = count;
    if (ngrams.size() <= 64) {
        // A token holding several of the n-grams is read once, with the set of those it holds.
        // Each n-gram's holders come in ascending token order, so merging the lists one by one
        // brings a token's n-grams together; thousands of holders make a hash map the slower way.
        std::vector<std::uint64_t> held; // token << 6 | n-gram
        for (qsizetype n = 0; n < ngrams.size(); ++n) {
            const auto middle = static_cast<std::ptrdiff_t>(held.size());
            index.forEachNgramHolder(ngrams[n], [&](std::uint32_t token) {
                held.push_back(std::uint64_t{token} << 6 | static_cast<std::uint64_t>(n));
            });
            std::inplace_merge(held.begin(), held.begin() + middle, held.end());
        }
        std::vector<std::pair<std::uint32_t, std::uint64_t>> holders; // token, n-grams held
        for (const std::uint64_t entry : held) {
            const auto token = static_cast<std::uint32_t>(entry >> 6);
            if (holders.empty() || holders.back().first != token)
                holders.emplace_back(token, 0);
            holders.back().second |= std::uint64_t{1} << (entry & 63);
        }
        // Masks as narrow as the n-grams allow: the table spans the library and is written at random.
        if (count <= 8)
            reachHolders<std::uint8_t>(index, holders, allowed, required, found);
        else if (count <= 16)
            reachHolders<std::uint16_t>(index, holders, allowed, required, found);
        else if (count <= 32)
            reachHolders<std::uint32_t>(index, holders, allowed, required, found);
        else
            reachHolders<std::uint64_t>(index, holders, allowed, required, found);
        return found;
    }
    // Per slot, how many of the query's n-grams its tokens hold; each n-gram counts once per slot.
    std::vector<std::uint16_t> hits(index.slotCount(), 0);
    std::vector<std::uint16_t> lastNgram(index.slotCount(), 0);
    std::uint16_t ngramNumber = 0;
    for (const QString& ngram : ngrams) {
        ++ngramNumber;
        index.forEachNgramPosting(ngram, [&](ItemSlot slot) {
            if (lastNgram[slot] != ngramNumber && allowed.contains(slot)) {
                lastNgram[slot] = ngramNumber;
                ++hits[slot];
            }
        });
    }
    for (std::size_t slot = 0; slot < hits.size(); ++slot)
        if (hits[slot] >= required)
            found.reached.emplace_back(static_cast<ItemSlot>(slot), hits[slot]);
    return found;
}

void creditNgramHits(SearchCandidateSet& candidates, const NgramHits& hits) {
    creditNgrams(candidates, hits, nullptr);
}

void creditKeptNgramHits(SearchCandidateSet& candidates, const NgramHits& hits, KeptCandidates& kept) {
    creditNgrams(candidates, hits, &kept);
}

void addNgramCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                        const SearchQueryPlan& plan, const ItemSlotSet& allowed) {
    creditNgramHits(candidates, ngramHits(index, plan, allowed));
}

std::optional<ItemSlotSet> coverableEntries(const NativeSearchIndex& index, const SearchQueryPlan& plan) {
    if (plan.tokens.empty())
        return std::nullopt;
    const MatchBounds bounds(index, plan);
    if (!bounds.narrows())
        return std::nullopt;
    return bounds.coverable();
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
