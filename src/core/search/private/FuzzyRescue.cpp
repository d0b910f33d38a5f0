/*
 * Gives near-miss credit in two stages, with shouldRun as a separate test that addFuzzyCandidates
 * does not make for itself. The token stage credits entries filed under words close to a query
 * token, and the slots it returns join the candidates already there as the pool for the matcher.
 * The matcher stage cuts that pool to a fixed number in ID order and scores the fields of what is
 * left. Scoring writes only to storage kept per entry and per worker; the candidate set is changed
 * before and after it, on the calling thread.
 */
#include "core/search/private/FuzzyRescue.h"

#include <memory>

#include "core/search/private/CharacterDistance.h"
#include "core/search/private/RankingWeights.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

namespace tavrine {

namespace {

// The floor has to be no higher than the lowest acceptance, or the matcher would drop matches that
// the per-field test in addFuzzyCandidates accepts. The stricter bound for tags and topics is
// applied there.
sievemark::MatchConfig rescueConfig() {
    sievemark::MatchConfig config;
    config.minScore = FuzzyRescue::matcherMinScore;
    config.algorithm = sievemark::EditDistanceConfig::defaults();
    return config;
}

} // namespace

FuzzyRescue::FuzzyRescue()
    : sievemarker_(rescueConfig()) {}

bool FuzzyRescue::shouldRun(const SearchCandidateSet& candidates, std::int64_t limit) {
    if (candidates.containsExact())
        return false;
    // A limit of 1 gives a ceiling of 4, 6 gives 6 and 50 gives 8. The count must stay below it,
    // so with a limit of 1 three candidates still pass and four do not.
    const std::int64_t ceiling = std::clamp(limit, smallestCandidateCeiling, largestCandidateCeiling);
    const auto count = static_cast<std::int64_t>(candidates.size());
    if (count >= ceiling)
        return false;
    // Decided before the score test, so that maxScore() is not asked of an empty set.
    if (count == 0)
        return true;
    return candidates.maxScore() < strongScore;
}

ItemSlotSet FuzzyRescue::addFuzzyTokenCandidates(SearchCandidateSet& candidates,
                                                 const NativeSearchIndex& index, const SearchQueryPlan& plan,
                                                 const ItemSlotSet& allowed) {
    ItemSlotSet credited;
    for (const SearchQueryPlan::Token& token : plan.tokens) {
        const text::Graphemes graphemes(token.text);
        const qsizetype length = graphemes.count();
        if (length < shortestText)
            continue;
        // Tokens of 4 to 6 characters get one edit, longer ones two. The budget also bounds the
        // lengths worth visiting, as each edit changes the length by at most one: a token of 7
        // looks at words of 5 to 9.
        const qsizetype budget = length < twoEditLength ? 1 : 2;
        const QString initial = text::nfc(graphemes.at(0).toString());
        // Most words are turned away by their characters (maskDistance) before any distance is
        // worked out.
        const bool asciiToken = text::isAscii(token.text);
        const std::uint64_t tokenMask = characterMask(token.text);
        // One pass over the words with this initial finds the near ones of every length; they are
        // credited shortest first, in code-point order within a length.
        std::vector<std::pair<qsizetype, QStringView>> near; // length, word
        index.forEachFuzzyToken(
            std::max<qsizetype>(length - budget, 2), length + budget, initial,
            [&](std::uint64_t mask) { return !asciiToken || maskDistance(tokenMask, mask) <= budget; },
            [&](QStringView indexed, qsizetype indexedLength) {
                // The mask test only rules words out, so this decides. For a token that is not
                // pure ASCII the mask test lets every word through.
                if (boundedCharacterDistance(indexed, token.text, budget))
                    near.emplace_back(indexedLength, indexed);
            });
        // Compares lengths alone; being stable, it keeps the order in which the pass gave words of
        // equal length.
        std::stable_sort(near.begin(), near.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [wordLength, indexed] : near) {
            for (const DecodedPosting& posting : index.tokenPostings(indexed)) {
                const ItemSlot slot = posting.item();
                if (!allowed.contains(slot))
                    continue;
                // An entry reached through several near words is in the returned set once but is
                // credited for each of them. A posting of weight 100 gives 72.
                credited.insert(slot);
                candidates.credit(slot, index.kind(posting).weight * tokenFactor, CandidateSource::fuzzy);
            }
        }
    }
    return credited;
}

void FuzzyRescue::addFuzzyCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                                     const SearchQueryPlan& plan, const ItemSlotSet& allowed,
                                     WorkerPool* pool) const {
    if (text::Graphemes::count(plan.rawText) < shortestQuery)
        return;
    const ItemSlotSet tokenCredited = addFuzzyTokenCandidates(candidates, index, plan, allowed);

    // The whole query and its tokens are matched separately, and a field later takes the best of
    // their scores. "error logs" with the tokens "error" and "logs" gives three texts to prepare.
    QStringList texts{plan.rawText};
    for (const SearchQueryPlan::Token& token : plan.tokens)
        texts.append(token.text);
    std::vector<sievemark::FuzzyQuery> queries;
    QStringList prepared; // a one-word query is its own token: scored once
    for (const QString& text : texts) {
        const QString trimmed = text::trimmed(text);
        // The length is taken after trimming, so surrounding spaces cannot carry a short text over
        // the bound.
        if (text::Graphemes::count(trimmed) >= shortestText && !prepared.contains(trimmed)) {
            queries.push_back(sievemarker_.prepare(trimmed.toStdString()));
            prepared.append(trimmed);
        }
    }
    if (queries.empty())
        return;

    // A set, so an entry found by both the token stage and an earlier one is scored once.
    ItemSlotSet toScore = tokenCredited;
    for (const SearchCandidateSet::Entry& entry : candidates.entries())
        toScore.insert(entry.slot);
    if (toScore.isEmpty())
        return;
    // The first entries in ID order; only they are scored. Each ID's order prefix is copied next to
    // its slot, so that the sort reads one array.
    std::vector<std::pair<std::uint64_t, ItemSlot>> byPrefix;
    byPrefix.reserve(static_cast<std::size_t>(toScore.size()));
    toScore.forEach([&](ItemSlot slot) { byPrefix.emplace_back(index.idOrderPrefix(slot), slot); });
    // The prefix settles most comparisons without a look at the IDs; only equal prefixes need
    // compareIDs. This relies on the prefixes ordering entries as the full IDs do.
    const auto byID = [&](const std::pair<std::uint64_t, ItemSlot>& a,
                          const std::pair<std::uint64_t, ItemSlot>& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return index.compareIDs(a.second, b.second) < 0;
    };
    // With 1000 entries, nth_element moves the 600 smallest IDs to the front in no set order, and
    // only those are then sorted. With 600 or fewer, all are kept and sorted.
    const std::size_t kept = std::min(byPrefix.size(), scoredEntryCap);
    const auto keptEnd = byPrefix.begin() + static_cast<std::ptrdiff_t>(kept);
    if (keptEnd != byPrefix.end())
        std::nth_element(byPrefix.begin(), keptEnd, byPrefix.end(), byID);
    std::sort(byPrefix.begin(), keptEnd, byID);
    std::vector<ItemSlot> ordered;
    ordered.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i)
        ordered.push_back(byPrefix[i].second);

    // Scored on several threads when a pool is given; the credits are then given in ID order, so
    // candidates arrive as they would one by one.
    std::vector<std::vector<double>> credits(ordered.size());
    // One place per worker, filled by that worker on its first chunk, so no two threads share a
    // buffer and idle workers allocate none.
    std::vector<std::unique_ptr<sievemark::ScoringBuffer>> buffers(
        static_cast<std::size_t>(pool ? pool->workers() : 1));
    // Handles the entries from begin up to but not including end. Each index writes only its own
    // credits[i], so chunks that do not overlap need no lock.
    const auto score = [&](std::size_t begin, std::size_t end, int worker) {
        std::unique_ptr<sievemark::ScoringBuffer>& buffer = buffers[static_cast<std::size_t>(worker)];
        if (!buffer)
            buffer = std::make_unique<sievemark::ScoringBuffer>(64, 128);
        std::string fieldText;
        for (std::size_t i = begin; i < end; ++i) {
            const ItemSlot slot = ordered[i];
            // Candidates from earlier stages are in the pool as well, so the filter is applied
            // again here.
            if (!allowed.contains(slot))
                continue;
            // Of a long text, the part whose words the ranking reads: a note of megabytes would cost
            // every keystroke that comes here a scan of all of it.
            const std::optional<SearchDocument> document = index.document(slot, RankingWeights::longTextRead);
            if (!document)
                continue;
            for (const SearchFieldRecord& record : document->fields) {
                fieldText = record.text.toStdString();
                std::optional<double> best;
                // The first match sets the starting value and later ones can only raise it; best
                // stays empty when no query matches the field.
                for (const sievemark::FuzzyQuery& query : queries)
                    if (const std::optional<sievemark::ScoredMatch> match =
                            sievemarker_.score(fieldText, query, *buffer))
                        best = std::max(best.value_or(match->score), match->score);
                if (!best)
                    continue;
                const bool listField =
                    record.field == SearchField::tags || record.field == SearchField::topics;
                // A score of 0.65 is enough for a name but not for a tag, which needs 0.72.
                if (*best < (listField ? tagAcceptance : fieldAcceptance))
                    continue;
                // Each accepted field adds a credit of its own: weight 100 with a score of 0.8
                // gives 80.
                credits[i].push_back(record.weight * *best);
            }
        }
    };
    // The loop below reads credits, so every chunk must be finished when this call returns.
    WorkerPool::forChunksOn(pool, ordered.size(), 8, parallelScoringThreshold, score);
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (const double credit : credits[i])
            candidates.credit(ordered[i], credit, CandidateSource::fuzzy);
}

} // namespace tavrine
