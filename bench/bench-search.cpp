// Search latency of the native search store over a generated library, beside an SQLite FTS5 table
// that holds the same searchable text and answers the same queries by bm25.
// Usage: bench-search [--entries N] [--seed S] [--queries K] [--rounds R] [--slowest L] [--typed T]
//   (defaults 10000 entries, seed 20261212, every generated query, 3 rounds; K keeps the first K of
//   the shuffled query set, for large libraries where each query takes long; R times every query
//   in R rounds and takes the median of each; L lists the L slowest queries of the native store,
//   at most 20; T > 0 asks instead what bench-panel's first T keystrokes ask the engine, each
//   distinct query once, and skips the FTS5 table)
// Each engine is measured in a child process of its own, so its memory is its own.

#include "core/ProcessMemory.h"
#include "core/library/MarkdownImporter.h"
#include "core/library/MarkdownParser.h"
#include "core/library/NameSort.h"
#include "core/search/NativeSearchStore.h"
#include "core/search/QueryNormalizer.h"
#include "core/search/private/NativeSearchIndex.h"
#include "core/store/SqliteDatabase.h"
#include "core/text/Text.h"
#include "support/LibraryGenerator.h"
#include "support/MeasuredChild.h"
#include "support/TypedQueries.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tavrine;

namespace {

using bench::secondsSince;

enum class QueryKind { prefix, word, bugID, typo, multiWord, filter, empty };
constexpr std::array<const char*, 7> kindNames{"typed prefix", "word",   "bug id", "typo",
                                               "multi-word",   "filter", "empty"};
constexpr std::size_t kindCount = kindNames.size();

struct Query {
    QString text;
    QueryKind kind = QueryKind::word;
};

struct Latencies {
    double p50 = 0, p90 = 0, p99 = 0;
    std::int64_t count = 0; // queries measured
};

// What a child reports back through its pipe: plain numbers only.
struct Report {
    double buildSeconds = 0;
    double bytesPerEntry = 0;
    long peakKilobytes = 0;
    std::int64_t queries = 0;
    std::int64_t emptyResults = 0;
    Latencies all;
    std::array<Latencies, kindCount> byKind{};
    // The slowest queries, slowest first: their positions in the query list and their times.
    static constexpr std::size_t slowestKept = 20;
    std::array<std::int64_t, slowestKept> slowest{};
    std::array<double, slowestKept> slowestMicroseconds{};
};

// Resident memory after handing freed pages back, so that a delta measures what is still held.
long residentKilobytes() {
    ProcessMemory::releaseFreed();
    return bench::statusKilobytes("VmRSS:");
}

Report inChild(const std::function<Report()>& work) {
    return bench::inChild<Report>("bench-search", [&] {
        Report report = work();
        report.peakKilobytes = bench::statusKilobytes("VmHWM:");
        return report;
    });
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

Latencies latencies(const std::vector<double>& values) {
    return {percentile(values, 0.5), percentile(values, 0.9), percentile(values, 0.99),
            static_cast<std::int64_t>(values.size())};
}

// Times every query once per round; each text is distinct, so no answer comes from a result cache,
// and `search(text, round)` must keep later rounds from one too. A query's time is the median of
// its rounds: on a busy machine a single run may take a pause that is not the search's.
Report measure(const std::vector<Query>& queries, int rounds,
               const std::function<bool(const QString&, int)>& search) {
    std::vector<std::vector<double>> times(queries.size());
    std::vector<bool> found(queries.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < queries.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            found[i] = search(queries[i].text, round);
            times[i].push_back(secondsSince(start) * 1e6);
        }
    }
    std::vector<double> all;
    std::array<std::vector<double>, kindCount> byKind;
    Report report;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        std::vector<double>& runs = times[i];
        std::nth_element(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2),
                         runs.end());
        const double microseconds = runs[runs.size() / 2];
        all.push_back(microseconds);
        byKind[static_cast<std::size_t>(queries[i].kind)].push_back(microseconds);
        if (!found[i])
            ++report.emptyResults;
    }
    report.queries = static_cast<std::int64_t>(queries.size());
    std::vector<std::int64_t> order(queries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::int64_t>(i);
    const std::size_t slowest = std::min(order.size(), Report::slowestKept);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(slowest), order.end(),
                      [&](std::int64_t a, std::int64_t b) {
                          return all[static_cast<std::size_t>(a)] > all[static_cast<std::size_t>(b)];
                      });
    for (std::size_t i = 0; i < slowest; ++i) {
        report.slowest[i] = order[i];
        report.slowestMicroseconds[i] = all[static_cast<std::size_t>(order[i])];
    }
    report.all = latencies(all);
    for (std::size_t kind = 0; kind < kindCount; ++kind)
        report.byKind[kind] = latencies(byKind[kind]);
    return report;
}

// Queries a user of such a library would type: every keystroke of a few names, single words, bug
// ids in the spellings people use, words with one typo, a few words at once, tag filters and the
// empty query. Duplicates are dropped, so each query is answered from scratch.
std::vector<Query> makeQueries(const bench::GeneratedLibrary& library, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto pick = [&](const QStringList& list) {
        return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random)];
    };
    const QStringList& vocabulary = bench::generatorVocabulary();
    std::vector<Query> queries;
    QSet<QString> seen;
    const auto add = [&](const QString& text, QueryKind kind) {
        if (!seen.contains(text)) {
            seen.insert(text);
            queries.push_back({text, kind});
        }
    };

    add(QString(), QueryKind::empty);
    for (int i = 0; i < 40 && !library.names.isEmpty(); ++i) {
        const QString name = pick(library.names).toLower();
        for (qsizetype length = 1; length <= std::min<qsizetype>(name.size(), 18); ++length)
            add(name.left(length), QueryKind::prefix);
    }
    for (int i = 0; i < 150; ++i)
        add(pick(vocabulary), QueryKind::word);
    for (int i = 0; i < 60 && !library.bugIDs.isEmpty(); ++i) {
        const QString id = pick(library.bugIDs);
        switch (i % 3) {
        case 0:
            add(id, QueryKind::bugID);
            break;
        case 1:
            add(id.toLower(), QueryKind::bugID);
            break;
        default:
            add(QString(id).remove(u'-'), QueryKind::bugID);
            break;
        }
    }
    for (int i = 0; i < 150; ++i) {
        QString word = pick(vocabulary);
        if (word.size() < 4)
            continue;
        const auto at = std::uniform_int_distribution<qsizetype>(1, word.size() - 1)(random);
        switch (i % 3) {
        case 0: // a neighbouring letter
            word[at] = QChar(u'a' + (word[at].unicode() - u'a' + 1) % 26);
            break;
        case 1: // two letters swapped
            std::swap(word[at - 1], word[at]);
            break;
        default: // one letter dropped
            word.remove(at, 1);
            break;
        }
        add(word, QueryKind::typo);
    }
    for (int i = 0; i < 100; ++i) {
        const int words = 2 + i % 3;
        QStringList parts;
        for (int w = 0; w < words; ++w)
            parts << pick(vocabulary);
        add(parts.join(u' '), QueryKind::multiWord);
    }
    for (int i = 0; i < 40 && !library.tags.isEmpty(); ++i)
        add(u"@"_qs + pick(library.tags) + (i % 2 ? u" "_qs + pick(vocabulary) : QString()),
            QueryKind::filter);
    std::shuffle(queries.begin(), queries.end(), random);
    return queries;
}

// What the panel asks while bench-panel types: its queries built from the entries in the store's
// listing order (names by code points), each distinct search once, the empty query first as the
// panel shows it on opening.
std::vector<Query> makeTypedQueries(const QString& root, std::uint32_t seed, long long keystrokes) {
    const MarkdownImporter walker(MarkdownParser(), nullptr);
    std::vector<TavrineItem> items = walker.parseDirectory(root).entries;
    stableSortByName(items, [](const TavrineItem& item) -> const CompactText& { return item.name; });
    std::vector<Query> queries{{QString(), QueryKind::empty}};
    QSet<QString> seen{QString()};
    for (const QString& text : bench::typedSearches(bench::typedQueries(items, seed), keystrokes)) {
        if (seen.contains(text))
            continue;
        seen.insert(text);
        QueryKind kind = QueryKind::prefix;
        if (text.startsWith(u'@'))
            kind = QueryKind::filter;
        else if (text.contains(u' '))
            kind = QueryKind::multiWord;
        else if (text != text.toLower())
            kind = QueryKind::bugID;
        queries.push_back({text, kind});
    }
    return queries;
}

// The FTS5 baseline: one row per entry with the same searchable text in a few columns.
constexpr const char* ftsSchema = "CREATE VIRTUAL TABLE entries USING fts5(name, aliases, bug_id, "
                                  "description, body, commands, script, tags, "
                                  "topics, tokenize = 'unicode61 remove_diacritics 2', prefix = '2 3 4')";
constexpr const char* ftsInsert =
    "INSERT INTO entries(rowid, name, aliases, bug_id, description, body, commands, "
    "script, tags, topics) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* ftsSearch =
    "SELECT rowid, name FROM entries WHERE entries MATCH ? ORDER BY bm25(entries, 10.0, 8.0, 10.0, 5.0, 3.0, "
    "6.0, 4.0, 5.0, 4.0) LIMIT 20";
constexpr const char* ftsEmpty = "SELECT rowid, name FROM entries ORDER BY name LIMIT 20";

void fillFts(SqliteDatabase& database, const std::vector<TavrineItem>& items) {
    database.write([&](SqliteTransaction& tx) {
        tx.execute(ftsSchema);
        SqliteStatement insert = tx.prepare(ftsInsert);
        std::int64_t rowid = 0;
        for (const TavrineItem& item : items) {
            QStringList aliases = item.aliases.toList();
            if (item.display && item.display->label)
                aliases << *item.display->label;
            QStringList commands;
            if (item.command)
                commands << *item.command;
            for (const TavrineCommand& variant : item.commands)
                commands << variant.name << variant.command << variant.expectedOutput;
            commands << item.expectedOutput.toString();
            QStringList tags;
            for (const QString& tag : item.tags)
                tags << u"@"_qs + tag;
            insert.run({SqliteValue(++rowid), SqliteValue(item.name.toString()),
                        SqliteValue(aliases.join(u' ')), SqliteValue(item.bugID.value_or(QString())),
                        SqliteValue(item.description.toString()),
                        SqliteValue(QStringList{item.workaround.toString(), item.resolution.toString(),
                                                item.notes.toString()}
                                        .join(u'\n')),
                        SqliteValue(commands.join(u'\n')),
                        SqliteValue(item.scriptLanguage + u'\n' + item.script.toString()),
                        SqliteValue(tags.join(u' ')), SqliteValue(item.topics.join(u" / "_qs))});
        }
    });
}

// The query in FTS5 syntax: leading "@" words restrict the tags column, every other word is a
// prefix term, all of them required.
QString ftsExpression(const QString& query) {
    static const QRegularExpression nonWord(u"[^\\p{L}\\p{N}]+"_qs,
                                            QRegularExpression::UseUnicodePropertiesOption);
    QStringList terms;
    bool leading = true;
    for (const QString& word : query.split(u' ', Qt::SkipEmptyParts)) {
        const bool filter = leading && word.startsWith(u'@');
        leading = filter;
        for (const QString& part : QString(word).replace(nonWord, u" "_qs).split(u' ', Qt::SkipEmptyParts))
            terms << (filter ? u"tags:\""_qs + part + u"\""_qs : u"\""_qs + part + u"\"*"_qs);
    }
    return terms.join(u' ');
}

Report measureNative(const QString& root, const QString& databasePath, const std::vector<Query>& queries,
                     int rounds) {
    const MarkdownImporter walker(MarkdownParser(), nullptr);
    std::vector<TavrineItem> items = walker.parseDirectory(root).entries;
    const auto entries = static_cast<double>(items.size());

    Report report;
    {
        const long before = residentKilobytes();
        const auto start = std::chrono::steady_clock::now();
        auto index = std::make_unique<NativeSearchIndex>(items, QueryNormalizer());
        report.buildSeconds = secondsSince(start);
        report.bytesPerEntry = static_cast<double>(residentKilobytes() - before) * 1024.0 / entries;
    }

    auto store = std::make_shared<NativeSearchStore>(databasePath);
    store->replaceAll(items);
    items.clear();
    for (int i = 0; i < 20; ++i) // warms the database's page cache and the code
        store->search(queries[static_cast<std::size_t>(i) % queries.size()].text + u" warm"_qs);

    const Report measured =
        // Each round asks for one more result, so that it is not answered from the result cache.
        measure(queries, rounds,
                [&](const QString& query, int round) { return !store->search(query, 20 + round).empty(); });
    report.queries = measured.queries;
    report.emptyResults = measured.emptyResults;
    report.all = measured.all;
    report.byKind = measured.byKind;
    report.slowest = measured.slowest;
    report.slowestMicroseconds = measured.slowestMicroseconds;
    return report;
}

Report measureFts(const QString& root, const QString& databasePath, const std::vector<Query>& queries,
                  int rounds) {
    const MarkdownImporter walker(MarkdownParser(), nullptr);
    std::vector<TavrineItem> items = walker.parseDirectory(root).entries;
    const auto entries = static_cast<double>(items.size());

    Report report;
    SqliteDatabase database(databasePath);
    const auto start = std::chrono::steady_clock::now();
    fillFts(database, items);
    report.buildSeconds = secondsSince(start);
    items.clear();
    // The table's share of the database file: its pages, the index structures included.
    database.read([&](SqliteTransaction& tx) {
        const std::optional<SqliteRow> pages =
            tx.fetchOne("SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'entries%'");
        if (pages && pages->value(0).type() == SqliteValue::Type::integer)
            report.bytesPerEntry =
                static_cast<double>(pages->value(0).toInt64()) / static_cast<double>(entries);
    });

    // One read transaction around all queries, so that each is one reused statement's run.
    database.read([&](SqliteTransaction& tx) {
        SqliteStatement search = tx.prepare(ftsSearch);
        SqliteStatement empty = tx.prepare(ftsEmpty);
        const auto run = [&](const QString& query) {
            const QString expression = ftsExpression(query);
            SqliteStatement& statement = expression.isEmpty() ? empty : search;
            statement.reset();
            if (!expression.isEmpty())
                statement.bind(1, SqliteValue(expression));
            int rows = 0;
            while (statement.step()) {
                statement.text(1); // the result row is read, as a caller would
                ++rows;
            }
            return rows > 0;
        };
        for (int i = 0; i < 20; ++i)
            run(queries[static_cast<std::size_t>(i) % queries.size()].text);
        const Report measured =
            measure(queries, rounds, [&](const QString& query, int) { return run(query); });
        report.queries = measured.queries;
        report.emptyResults = measured.emptyResults;
        report.all = measured.all;
        report.byKind = measured.byKind;
    });
    return report;
}

void printNative(const Report& native, const std::vector<Query>& queries, long long slowestShown) {
    std::printf("index build      : %8.3f s   memory %.0f bytes per entry   peak RSS %.1f MB\n",
                native.buildSeconds, native.bytesPerEntry,
                static_cast<double>(native.peakKilobytes) / 1024.0);
    std::printf("native search    : p50 %8.1f us   p90 %8.1f us   p99 %8.1f us   (%lld of %lld queries found "
                "nothing)\n",
                native.all.p50, native.all.p90, native.all.p99, static_cast<long long>(native.emptyResults),
                static_cast<long long>(native.queries));
    // Typed queries have no single words or typos of their own: a kind without queries has no line.
    for (std::size_t kind = 0; kind < kindCount; ++kind) {
        const Latencies& times = native.byKind[kind];
        if (times.count > 0)
            std::printf("  %-14s : p50 %8.1f us   p90 %8.1f us   p99 %8.1f us   (%lld queries)\n",
                        kindNames[kind], times.p50, times.p90, times.p99,
                        static_cast<long long>(times.count));
    }
    for (long long i = 0; i < std::min(slowestShown, static_cast<long long>(native.queries)); ++i) {
        const Query& query = queries[static_cast<std::size_t>(native.slowest[static_cast<std::size_t>(i)])];
        std::printf("  slow %2lld       : %8.1f us   %-12s '%s'\n", i + 1,
                    native.slowestMicroseconds[static_cast<std::size_t>(i)],
                    kindNames[static_cast<std::size_t>(query.kind)], query.text.toUtf8().constData());
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long long entries = 10000;
    std::uint32_t seed = 20261212;
    long long queryCount = 0;
    long long slowestShown = 0;
    int rounds = 3;
    long long typedKeystrokes = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--entries") == 0)
            entries = std::max(1LL, std::atoll(argv[i + 1]));
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--queries") == 0)
            queryCount = std::max(1LL, std::atoll(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = static_cast<int>(std::clamp(std::atoll(argv[i + 1]), 1LL, 15LL));
        else if (std::strcmp(argv[i], "--typed") == 0)
            typedKeystrokes = std::max(0LL, std::atoll(argv[i + 1]));
        else if (std::strcmp(argv[i], "--slowest") == 0)
            slowestShown =
                std::clamp(std::atoll(argv[i + 1]), 0LL, static_cast<long long>(Report::slowestKept));
    }

    QTemporaryDir scratch;
    const QString root = scratch.path() + u"/library"_qs;
    const bench::GeneratedLibrary library = bench::generateLibrary(root, entries, seed);
    std::vector<Query> queries =
        typedKeystrokes > 0 ? makeTypedQueries(root, seed, typedKeystrokes) : makeQueries(library, seed);
    if (queryCount > 0 && static_cast<std::size_t>(queryCount) < queries.size())
        queries.resize(static_cast<std::size_t>(queryCount));
    std::printf(
        "bench-search: %lld entries, %.1f MB of Markdown, %zu distinct queries, %d round%s (a query's "
        "time is the median of its rounds)\n",
        static_cast<long long>(library.entries), static_cast<double>(library.bytes) / 1e6, queries.size(),
        rounds, rounds == 1 ? "" : "s");

    const Report native =
        inChild([&] { return measureNative(root, scratch.path() + u"/native.sqlite"_qs, queries, rounds); });
    if (typedKeystrokes > 0) {
        printNative(native, queries, slowestShown);
        std::printf("typed search: p50 %.2f ms, p99 %.2f ms at %lld entries\n", native.all.p50 / 1000,
                    native.all.p99 / 1000, entries);
        return 0;
    }
    const Report fts =
        inChild([&] { return measureFts(root, scratch.path() + u"/fts5.sqlite"_qs, queries, rounds); });

    printNative(native, queries, slowestShown);
    std::printf("fts5 table build : %8.3f s   table %.0f bytes per entry   peak RSS %.1f MB\n",
                fts.buildSeconds, fts.bytesPerEntry, static_cast<double>(fts.peakKilobytes) / 1024.0);
    std::printf("fts5 bm25 search : p50 %8.1f us   p90 %8.1f us   p99 %8.1f us   (%lld of %lld queries found "
                "nothing)\n",
                fts.all.p50, fts.all.p90, fts.all.p99, static_cast<long long>(fts.emptyResults),
                static_cast<long long>(fts.queries));
    std::printf("native / fts5    : build %.2f   size %.2f   p50 %.2f   p90 %.2f   p99 %.2f\n",
                native.buildSeconds / fts.buildSeconds, native.bytesPerEntry / fts.bytesPerEntry,
                native.all.p50 / fts.all.p50, native.all.p90 / fts.all.p90, native.all.p99 / fts.all.p99);
    std::printf("search-vs-fts5: %.2f at %lld entries\n", native.all.p99 / fts.all.p50, entries);
    return 0;
}
