// Imports a generated library into a fresh metadata database and compares the time with merely
// walking, reading and YAML-parsing the same files.
// Usage: bench-import [--entries N] [--runs K] [--cpu C]   (defaults 10000, 3 and the last usable CPU)
// Each measured pass runs in a child process of its own, so peak memory is that pass's alone.
//
// Both passes are measured twice under equal conditions: pinned to the one CPU C, and on every
// usable CPU (there read+parse runs one thread per CPU, as the import's parse does). The one-CPU
// ratio compares the work itself, unaffected by how the machine's other load spreads over the
// cores; it is the ratio of the last line.

#include "core/library/MarkdownImporter.h"
#include "core/library/MarkdownParser.h"
#include "core/library/SQLiteMetadataStore.h"
#include "support/LibraryGenerator.h"
#include "support/MeasuredChild.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tavrine;

namespace {

using bench::secondsSince;

struct Pass {
    double seconds = 0;
    double cpuSeconds = 0;   // user and system time of all the pass's threads
    double storeSeconds = 0; // the import's SQLite transaction
    long peakKilobytes = 0;
    int cpus = 0; // CPUs the pass was allowed to run on
};

double cpuSecondsSoFar() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

cpu_set_t usableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        std::exit(1);
    return set;
}

// Runs `work` in a child process, pinned to `cpu` when it is not negative, and returns its timing
// and peak memory.
Pass inChild(int cpu, const std::function<Pass()>& work) {
    const auto pin = [cpu] {
        if (cpu < 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0)
            ::_exit(1);
    };
    const auto measured = [&] {
        const cpu_set_t allowed = usableCpus();
        const double cpuBefore = cpuSecondsSoFar();
        Pass pass = work();
        pass.cpuSeconds = cpuSecondsSoFar() - cpuBefore;
        pass.peakKilobytes = bench::statusKilobytes("VmHWM:");
        pass.cpus = CPU_COUNT(&allowed);
        return pass;
    };
    return bench::inChild<Pass>("bench-import", measured, pin);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Medians {
    Pass parse;  // read+parse
    Pass import; // the whole import
    long parsePeak = 0;
    long importPeak = 0;
};

// Alternates the two passes `runs` times under the same conditions and takes the medians.
Medians measure(int runs, int cpu, const std::function<Pass()>& readAndParse,
                const std::function<Pass()>& import) {
    std::vector<double> parseTimes, parseCpu, importTimes, importCpu, storeTimes;
    Medians result;
    for (int run = 0; run < runs; ++run) {
        const Pass parse = inChild(cpu, readAndParse);
        const Pass imported = inChild(cpu, import);
        parseTimes.push_back(parse.seconds);
        parseCpu.push_back(parse.cpuSeconds);
        importTimes.push_back(imported.seconds);
        importCpu.push_back(imported.cpuSeconds);
        storeTimes.push_back(imported.storeSeconds);
        result.parsePeak = std::max(result.parsePeak, parse.peakKilobytes);
        result.importPeak = std::max(result.importPeak, imported.peakKilobytes);
        result.parse.cpus = parse.cpus;
        result.import.cpus = imported.cpus;
    }
    result.parse.seconds = median(parseTimes);
    result.parse.cpuSeconds = median(parseCpu);
    result.import.seconds = median(importTimes);
    result.import.cpuSeconds = median(importCpu);
    result.import.storeSeconds = median(storeTimes);
    return result;
}

void report(const char* label, const Medians& m, int runs, long long entries) {
    std::printf("%s read+parse: %7.3f s (CPU %6.3f s) on %d CPU%s, peak RSS %6.1f MB\n", label,
                m.parse.seconds, m.parse.cpuSeconds, m.parse.cpus, m.parse.cpus == 1 ? "" : "s",
                m.parsePeak / 1024.0);
    std::printf("%s import    : %7.3f s (CPU %6.3f s) on %d CPU%s, peak RSS %6.1f MB (%.1f KB per entry); "
                "SQLite transaction %.3f s\n",
                label, m.import.seconds, m.import.cpuSeconds, m.import.cpus, m.import.cpus == 1 ? "" : "s",
                m.importPeak / 1024.0, static_cast<double>(m.importPeak) / static_cast<double>(entries),
                m.import.storeSeconds);
    std::printf("%s import / read+parse: %.2f (medians of %d)\n", label, m.import.seconds / m.parse.seconds,
                runs);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long long entries = 10000;
    int runs = 3;
    const cpu_set_t usable = usableCpus();
    int cpu = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &usable))
            cpu = c;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--entries") == 0)
            entries = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--cpu") == 0)
            cpu = std::atoi(argv[i + 1]);
    }
    if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &usable)) {
        std::fprintf(stderr, "bench-import: CPU %d is not usable\n", cpu);
        return 1;
    }

    QTemporaryDir scratch;
    const QString root = scratch.path() + u"/library"_qs;
    const bench::GeneratedLibrary library = bench::generateLibrary(root, entries);
    std::printf("bench-import: %lld entries, %.1f MB of Markdown\n", static_cast<long long>(library.entries),
                static_cast<double>(library.bytes) / 1e6);

    // The walk, the reads and the YAML parse of an import, one thread per usable CPU, as the
    // import's own parse.
    const auto readAndParse = [&] {
        const auto start = std::chrono::steady_clock::now();
        const MarkdownImporter walker(MarkdownParser(), nullptr);
        const std::vector<QString> files = walker.scanMarkdownFiles(root);
        std::atomic<std::size_t> next = 0;
        std::atomic<std::size_t> documents = 0;
        const auto work = [&] {
            for (std::size_t i = next++; i < files.size(); i = next++) {
                try {
                    MarkdownParser::loadFrontMatter(files[i]);
                    ++documents;
                } catch (const Error&) {
                }
            }
        };
        {
            std::vector<std::jthread> helpers;
            const std::size_t threads =
                std::max<std::size_t>(1, MarkdownImporter::parseThreadCount(files.size()));
            for (std::size_t t = 1; t < threads; ++t)
                helpers.emplace_back(work);
            work();
        }
        if (documents != static_cast<std::size_t>(library.entries))
            std::fprintf(stderr, "bench-import: parsed %zu of %lld files\n", documents.load(), entries);
        return Pass{secondsSince(start), 0, 0, 0, 0};
    };
    const auto import = [&] {
        // Opening and migrating the database is not part of an import.
        const QString path = scratch.path() + u"/tavrine-"_qs + QString::number(::getpid()) + u".sqlite"_qs;
        Pass pass;
        {
            SQLiteMetadataStore store(path);
            const auto start = std::chrono::steady_clock::now();
            const MarkdownImporter importer(MarkdownParser(), nullptr);
            const MarkdownImporter::ParsedLibrary parsed = importer.parseDirectory(root);
            const auto storeStart = std::chrono::steady_clock::now();
            store.replaceAll(parsed.entries);
            pass = Pass{secondsSince(start), 0, secondsSince(storeStart), 0, 0};
        }
        for (const QString& suffix : {QString(), u"-wal"_qs, u"-shm"_qs})
            QFile::remove(path + suffix);
        return pass;
    };

    inChild(-1, readAndParse); // warms the page cache for both
    const Medians all = measure(runs, -1, readAndParse, import);
    const Medians one = measure(runs, cpu, readAndParse, import);
    report("all CPUs:", all, runs, entries);
    report("one CPU: ", one, runs, entries);
    std::printf("(last line: both passes pinned to CPU %d)\n", cpu);
    std::printf("import-vs-parse: %.2f at %lld entries\n", one.import.seconds / one.parse.seconds, entries);
    return 0;
}
