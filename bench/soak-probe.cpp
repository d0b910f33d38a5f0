// The soak run's helper (bench/soak drives it); not a benchmark of its own.
//   soak-probe generate ROOT ENTRIES [SEED] [long-notes]
//     writes a generated library below ROOT and prints, as one JSON object, what queries can be built
//     from: a sample of names, bug IDs, tags and the generator's words. With "long-notes", four long
//     notes (1, 2, 3.5 and 5 MB) besides.
//   soak-probe serve DATABASE
//     opens a copy of the app's database (taken while the app ran) with the same engine the app uses,
//     and answers one JSON request a line on standard input with one JSON line:
//       {"search": QUERY}  ->  {"rows": [{"id", "copy", "score"}, ...]}, the app's 20 results for QUERY
//       {"copy": ID}       ->  {"ok": true}, after counting a copy of the entry as the app does
//     so the rows it gives are those the app shows for a query, as long as both saw the same copies.

#include "core/search/NativeSearchStore.h"
#include "support/LibraryGenerator.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace tavrine;

namespace {

// What the panel asks of the engine for one query.
constexpr std::int64_t panelResultLimit = 20;

void printJson(const QJsonObject& object) {
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int generate(const QString& root, std::int64_t entries, std::uint32_t seed, bool longNotes) {
    bench::GeneratedLibrary library = bench::generateLibrary(root, entries, seed);
    if (longNotes) {
        bench::writeLongNotes(root);
        library.entries += 4;
    }
    printJson({{u"entries"_qs, qint64(library.entries)},
               {u"names"_qs, QJsonArray::fromStringList(library.names)},
               {u"bugIDs"_qs, QJsonArray::fromStringList(library.bugIDs)},
               {u"tags"_qs, QJsonArray::fromStringList(library.tags)},
               {u"vocabulary"_qs, QJsonArray::fromStringList(bench::generatorVocabulary())}});
    return 0;
}

int serve(const QString& database) {
    NativeSearchStore store(database);
    printJson({{u"ready"_qs, qint64(store.countItems())}});
    std::string line;
    while (std::getline(std::cin, line)) {
        const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (request.contains(u"search"_qs)) {
            QJsonArray rows;
            for (const SearchResult& result :
                 store.search(request[u"search"_qs].toString(), panelResultLimit))
                rows.append(QJsonObject{{u"id"_qs, result.id},
                                        {u"copy"_qs, result.item.primaryCopyText()},
                                        {u"score"_qs, result.score}});
            printJson({{u"rows"_qs, rows}});
        } else if (request.contains(u"copy"_qs)) {
            store.recordCopy(request[u"copy"_qs].toString());
            printJson({{u"ok"_qs, true}});
        } else {
            printJson({{u"error"_qs, u"unknown request"_qs}});
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    try {
        if (arguments.size() >= 4 && arguments[1] == u"generate")
            return generate(arguments[2], arguments[3].toLongLong(),
                            arguments.size() > 4 ? arguments[4].toUInt() : 20261212u,
                            arguments.size() > 5 && arguments[5] == u"long-notes");
        if (arguments.size() == 3 && arguments[1] == u"serve")
            return serve(arguments[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "soak-probe: %s\n", error.what());
        return 1;
    }
    std::fputs("usage: soak-probe generate ROOT ENTRIES [SEED] [long-notes] | soak-probe serve DATABASE\n",
               stderr);
    return 2;
}
