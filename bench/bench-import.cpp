// Imports a generated library into a fresh metadata database and compares the time with merely
// walking, reading and YAML-parsing the same files.
// Usage: bench-import [--entries N] [--runs K]   (defaults 10000 and 3)
// Each measured pass runs in a child process of its own, so peak memory is that pass's alone.

#include "core/library/MarkdownImporter.h"
#include "core/library/MarkdownParser.h"
#include "core/library/SQLiteMetadataStore.h"
#include "support/LibraryGenerator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tavrine;

namespace {

struct Pass {
    double seconds = 0;
    double storeSeconds = 0; // the import's SQLite transaction
    long peakKilobytes = 0;
};

long peakResidentKilobytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kilobytes = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kilobytes = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return kilobytes;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `work` in a child process and returns its timing and peak memory.
Pass inChild(const std::function<Pass()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Pass pass = work();
        pass.peakKilobytes = peakResidentKilobytes();
        const ssize_t written = ::write(fds[1], &pass, sizeof pass);
        ::_exit(written == sizeof pass ? 0 : 1);
    }
    ::close(fds[1]);
    Pass pass;
    const ssize_t got = ::read(fds[0], &pass, sizeof pass);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (got != sizeof pass || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench-import: a measured pass failed\n");
        std::exit(1);
    }
    return pass;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    std::printf("bench-import: %lld entries, %.1f MB of Markdown\n", static_cast<long long>(library.entries),
                static_cast<double>(library.bytes) / 1e6);

    const auto readAndParse = [&] {
        const auto start = std::chrono::steady_clock::now();
        const MarkdownImporter walker(MarkdownParser(), nullptr);
        std::size_t documents = 0;
        for (const QString& file : walker.scanMarkdownFiles(root)) {
            try {
                MarkdownParser::loadFrontMatter(file);
                ++documents;
            } catch (const Error&) {
            }
        }
        if (documents != static_cast<std::size_t>(library.entries))
            std::fprintf(stderr, "bench-import: parsed %zu of %lld files\n", documents, entries);
        return Pass{secondsSince(start), 0, 0};
    };
    int databaseNumber = 0;
    const auto import = [&] {
        // Opening and migrating the database is not part of an import.
        SQLiteMetadataStore store(scratch.path() + u"/tavrine-"_qs + QString::number(databaseNumber) + u".sqlite"_qs);
        const auto start = std::chrono::steady_clock::now();
        const MarkdownImporter importer(MarkdownParser(), nullptr);
        const MarkdownImporter::ParsedLibrary parsed = importer.parseDirectory(root);
        const auto storeStart = std::chrono::steady_clock::now();
        store.replaceAll(parsed.entries);
        return Pass{secondsSince(start), secondsSince(storeStart), 0};
    };

    inChild(readAndParse); // warms the page cache for both
    std::vector<double> parseTimes, importTimes, storeTimes;
    long parsePeak = 0, importPeak = 0;
    for (int run = 0; run < runs; ++run) {
        const Pass parse = inChild(readAndParse);
        ++databaseNumber;
        const Pass stored = inChild(import);
        parseTimes.push_back(parse.seconds);
        importTimes.push_back(stored.seconds);
        storeTimes.push_back(stored.storeSeconds);
        parsePeak = std::max(parsePeak, parse.peakKilobytes);
        importPeak = std::max(importPeak, stored.peakKilobytes);
    }

    const double parseSeconds = median(parseTimes);
    const double importSeconds = median(importTimes);
    std::printf("read+parse : %8.3f s median of %d   peak RSS %7.1f MB\n", parseSeconds, runs, parsePeak / 1024.0);
    std::printf("import     : %8.3f s median of %d   peak RSS %7.1f MB (%.1f KB per entry); SQLite transaction %.3f s\n",
                importSeconds, runs, importPeak / 1024.0, static_cast<double>(importPeak) / static_cast<double>(entries),
                median(storeTimes));
    std::printf("import-vs-parse: %.2f at %lld entries\n", importSeconds / parseSeconds, entries);
    return 0;
}
