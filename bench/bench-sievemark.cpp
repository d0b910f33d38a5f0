// Throughput of the fuzzy matcher over the generated one-million-line corpus, for each query class and both
// algorithms, with the share of candidates its prefilters reject and the heap allocations per candidate once
// the scoring buffer is warm (which must be 0).
// Usage: bench-sievemark [--lines N] [Google Benchmark's flags]   (default 1000000 lines; each benchmark
//   runs for the library's --benchmark_min_time, 0.5 s unless given)

#include "support/CandidateCorpus.h"

#include "sievemark/Prefilters.h"
#include "sievemark/Sievemarker.h"
#include "sievemark/Subsequences.h"
#include "sievemark/Trigrams.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<std::uint64_t> allocationCount{0};
std::size_t corpusLines = 1'000'000;

} // namespace

// Counts every heap allocation of the program.
void* operator new(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace sievemark;

const std::vector<std::string>& corpus() {
    static const std::vector<std::string> lines = tavrine::bench::generateCandidateCorpus(corpusLines).lines;
    return lines;
}

// Whether the cheap tests that run before any dynamic programming turn the candidate away: the character
// mask, the common subsequence with the query (for the default weights and floor) and the trigrams.
bool rejectedByPrefilters(const std::string& candidate, const FuzzyQuery& query) {
    const ByteSpan raw = utf8Bytes(candidate);
    const auto q = static_cast<std::int64_t>(query.lowercased().size());
    const CharBitmaskCheck check = computeCharBitmaskWithASCIICheck(raw);
    const std::uint64_t missing = query.charBitmask() & ~check.mask;
    std::vector<std::uint8_t> folded(raw.size());
    folded.resize(lowercaseUTF8(raw, folded, {}, check.isASCII));
    const bool unbounded = q > 64 || folded == query.lowercased(); // no bound for these
    if (std::holds_alternative<SmithWatermanConfig>(query.config().algorithm))
        return q > 0 && (raw.empty() || missing != 0 ||
                         (!unbounded && !holdsPiecesInOrder(folded, query.patternMasks(), query.pieceStarts(),
                                                            query.pieceEnds())));
    if (q <= 1)
        return false;
    if (raw.empty() || static_cast<std::int64_t>(raw.size()) < query.minCandidateLength())
        return true;
    if (std::popcount(missing) > query.bitmaskTolerance())
        return true;
    const std::int64_t needed = q - std::max<std::int64_t>(query.effectiveMaxEditDistance(), 0);
    if (!unbounded &&
        commonSubsequence(folded, query.patternMasks(), query.lowercased().size(), needed).length < needed)
        return true;
    if (q < 4)
        return false;
    const auto trigrams = static_cast<std::int64_t>(query.trigrams().size());
    const std::int64_t allowed = 3 * query.effectiveMaxEditDistance();
    return allowed < trigrams && countSharedTrigrams(folded, query.trigrams()) < trigrams - allowed;
}

void scoreCorpus(benchmark::State& state, MatchConfig config, std::string queryText) {
    const std::vector<std::string>& lines = corpus();
    const Sievemarker matcher(config);
    const FuzzyQuery query = matcher.prepare(queryText);
    ScoringBuffer buffer = matcher.makeBuffer();

    std::size_t rejected = 0;
    for (const std::string& line : lines)
        rejected += rejectedByPrefilters(line, query);
    // One pass warms the buffer to the longest candidate.
    for (const std::string& line : lines)
        benchmark::DoNotOptimize(matcher.score(line, query, buffer));

    std::size_t matched = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        matched = 0;
        const std::uint64_t before = allocationCount.load(std::memory_order_relaxed);
        for (const std::string& line : lines) {
            const std::optional<ScoredMatch> result = matcher.score(line, query, buffer);
            matched += result.has_value();
        }
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
    }
    const double candidates = static_cast<double>(lines.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(lines.size()));
    state.counters["matches"] = static_cast<double>(matched);
    state.counters["prefilter_rejects"] = static_cast<double>(rejected) / candidates;
    state.counters["allocs_per_candidate"] =
        static_cast<double>(allocations) / (candidates * static_cast<double>(state.iterations()));
}

void registerAll() {
    for (const tavrine::bench::CorpusQuery& query : tavrine::bench::corpusQueries()) {
        benchmark::RegisterBenchmark(("EditDistance/" + query.label).c_str(), scoreCorpus,
                                     MatchConfig::editDistance(), query.text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SmithWaterman/" + query.label).c_str(), scoreCorpus,
                                     MatchConfig::smithWaterman(), query.text)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv); // takes its own flags out of argv
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--lines") == 0)
            corpusLines = std::max<std::size_t>(1, std::strtoull(argv[i + 1], nullptr, 10));
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
