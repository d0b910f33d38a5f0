// Builds the in-memory search index over a generated library and measures the build, its memory,
// and the copy a store makes before each change.
// Usage: bench-index [--entries N] [--runs K]   (defaults 10000 and 3)

#include "core/library/MarkdownImporter.h"
#include "core/library/MarkdownParser.h"
#include "core/search/private/NativeSearchIndex.h"
#include "support/LibraryGenerator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <unistd.h>
#include <vector>

using namespace tavrine;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bytes in use from the heap, the large blocks malloc maps on their own included.
double heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double residentBytes() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    long pages = 0;
    long resident = 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A new entry like the generated ones, under an ID the library does not hold.
TavrineItem freshEntry(const TavrineItem& model) {
    TavrineItem item = model;
    item.id = u"bench-index-fresh-entry"_qs;
    item.sourcePath = u"bench/fresh.md"_qs;
    item.name = u"Freshly added entry "_qs + model.name;
    return item;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long long entries = 10000;
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--entries") == 0)
            entries = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }

    QTemporaryDir scratch;
    const QString root = scratch.path() + u"/library"_qs;
    const bench::GeneratedLibrary library = bench::generateLibrary(root, entries);
    const std::vector<TavrineItem> items =
        MarkdownImporter(MarkdownParser(), nullptr).parseDirectory(root).entries;
    if (items.empty()) {
        std::fprintf(stderr, "bench-index: the generated library parsed to nothing\n");
        return 1;
    }
    const auto count = static_cast<double>(items.size());
    std::printf("bench-index: %zu entries, %.1f MB of Markdown\n", items.size(),
                static_cast<double>(library.bytes) / 1e6);

    // What the entries themselves take when copied, which the index does once.
    malloc_trim(0);
    double itemBytes = 0;
    {
        const double before = heapBytes();
        const std::vector<TavrineItem> copy = items;
        itemBytes = heapBytes() - before;
    }

    const QueryNormalizer normalizer;
    std::vector<double> buildTimes;
    double heapGrowth = 0;
    double residentGrowth = 0;
    std::optional<NativeSearchIndex> index;
    for (int run = 0; run < runs; ++run) {
        index.reset();
        malloc_trim(0);
        const double heapBefore = heapBytes();
        const double residentBefore = residentBytes();
        const auto start = Clock::now();
        index.emplace(items, normalizer);
        buildTimes.push_back(secondsSince(start));
        heapGrowth = heapBytes() - heapBefore;
        residentGrowth = residentBytes() - residentBefore;
    }
    std::printf("build      : %8.3f s median of %d (%.1f us per entry), %lld tokens\n", median(buildTimes),
                runs, median(buildTimes) / count * 1e6, static_cast<long long>(index->tokenCount()));
    std::printf(
        "memory     : heap %.1f MB (%.0f B per entry), of which entry copies %.1f MB; index alone %.0f B "
        "per entry; RSS +%.1f MB\n",
        heapGrowth / 1e6, heapGrowth / count, itemBytes / 1e6, (heapGrowth - itemBytes) / count,
        residentGrowth / 1e6);

    const TavrineItem fresh = freshEntry(items[items.size() / 2]);
    const QString removedID = items[items.size() / 3].id;
    std::vector<double> copyTimes, insertTimes, removeTimes;
    for (int run = 0; run < std::max(runs, 5); ++run) {
        auto start = Clock::now();
        NativeSearchIndex copy = *index;
        copyTimes.push_back(secondsSince(start));

        start = Clock::now();
        NativeSearchIndex inserted = *index;
        inserted.insert(fresh, normalizer);
        insertTimes.push_back(secondsSince(start));

        start = Clock::now();
        NativeSearchIndex removed = *index;
        removed.remove(removedID);
        removeTimes.push_back(secondsSince(start));
        if (inserted.count() != index->count() + 1 || removed.count() != index->count() - 1) {
            std::fprintf(stderr, "bench-index: a change did not take\n");
            return 1;
        }
    }
    // The n-gram stage of a query gathers its sets from token postings; time it for sample names.
    std::vector<double> ngramTimes;
    std::size_t ngramSlots = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(library.names.size(), 50); ++i) {
        const auto start = Clock::now();
        for (const QString& ngram : NativeSearchIndex::ngramsFor(library.names[i]))
            ngramSlots += index->ngramPostings(ngram).size();
        ngramTimes.push_back(secondsSince(start));
    }
    if (!ngramTimes.empty())
        std::printf("n-grams    : %8.2f ms median per query of %zu sample names (%zu slots in all)\n",
                    median(ngramTimes) * 1e3, ngramTimes.size(), ngramSlots);
    // How often an entry's word-pair filter lets through a pair it does not hold. Pair keys are
    // hashes, so random keys stand for pairs of other texts.
    std::mt19937_64 random(7);
    std::size_t probed = 0, passed = 0;
    index->forEachItem([&](ItemSlot slot, const TavrineItem&) {
        for (int probe = 0; probe < 64; ++probe, ++probed)
            passed += index->wordPairs(slot).mayHold(random()) ? 1 : 0;
    });
    std::printf("word pairs : %8.3f %% of absent pairs pass an entry's filter\n",
                100.0 * static_cast<double>(passed) / static_cast<double>(std::max<std::size_t>(probed, 1)));
    std::printf("copy       : %8.2f ms median\n", median(copyTimes) * 1e3);
    std::printf("copy+insert: %8.2f ms median\n", median(insertTimes) * 1e3);
    std::printf("copy+remove: %8.2f ms median\n", median(removeTimes) * 1e3);
    return 0;
}
