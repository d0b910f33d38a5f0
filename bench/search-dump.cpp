// Prints the ranked results of many queries over the fixture libraries and a generated one: names,
// paths, exact scores, matched texts and ranges. Two builds that rank alike print the same bytes, so
// a change meant to keep the ranking is checked with `cmp` on two dumps.
// Usage: search-dump [--entries N] [--seed S] [--long-notes 0|1] [--repeat Q] > dump.txt
//   (defaults 3000 generated entries, seed 20261212; N 0 leaves the generated library out; 1 adds four
//   long notes of 1 to 5 MB to it; Q asks only that query, many times)

#include "core/library/MarkdownImporter.h"
#include "core/library/MarkdownParser.h"
#include "core/search/NativeSearchStore.h"
#include "core/search/private/SearchStoreProbe.h"
#include "support/LibraryGenerator.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using namespace tavrine;

namespace {

// The same ID for the same file on every run, so that ID order breaks ties alike.
QString stableID(const QString& relativePath) {
    // The MD5 digest in hex has 32 digits, cut below into groups of 8, 4, 4, 4 and 12, the layout
    // of a UUID. The digest serves as a stable name here, not as protection.
    const QByteArray hash = QCryptographicHash::hash(relativePath.toUtf8(), QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(hash.left(8) + '-' + hash.mid(8, 4) + '-' + hash.mid(12, 4) + '-' +
                               hash.mid(16, 4) + '-' + hash.mid(20, 12));
}

// Parses a folder and replaces the IDs of its entries with ones derived from label and relative
// path. The root stays out of the hash, because the generated library lives in a temporary folder
// whose path differs from run to run.
std::vector<TavrineItem> parsed(const QString& root, const QString& label) {
    const MarkdownImporter walker(MarkdownParser(), nullptr);
    std::vector<TavrineItem> items = walker.parseDirectory(root).entries;
    // The label keeps files with the same relative path in two fixture folders apart; without it
    // they would share one ID.
    for (TavrineItem& item : items)
        item.id = stableID(label + u'/' + item.relativePath);
    return items;
}

// Copies long ago: a count that lifts an entry, and no recency, so the score does not move with the clock.
void addCopies(NativeSearchStore& store, const std::vector<TavrineItem>& items) {
    SearchStoreProbe::metadataStore(store).database().write([&](SqliteTransaction& tx) {
        SqliteStatement insert =
            tx.prepare("INSERT INTO usage_events(item_id, copy_count, last_copied_at) VALUES (?, ?, ?)");
        // Every seventh entry gets a row, with a count from 1 to 23 that follows from its index:
        // entry 0 gets 1, entry 7 gets 8, entry 21 gets 22, entry 28 gets 6. The order of the
        // items therefore decides which entries are lifted, and by how much.
        for (std::size_t i = 0; i < items.size(); i += 7)
            insert.run({SqliteValue(items[i].id.toString()),
                        SqliteValue(static_cast<std::int64_t>(1 + i % 23)), SqliteValue(1.5e9)});
    });
}

QStringList wordsOf(const QString& text) {
    // Letters and digits of any script, underscores and hyphens stay inside a word, so "git push
    // --force" gives "git", "push" and "--force". A combining accent is neither letter nor digit
    // and ends the word.
    static const QRegularExpression separators(u"[^\\p{L}\\p{N}_-]+"_qs);
    return text.split(separators, Qt::SkipEmptyParts);
}

// Every prefix of every name, each word of the entries' short texts, typos of them, pairs and
// triples of words, filters with and without text, bug IDs in several spellings, odd texts.
QStringList fixtureQueries(const std::vector<TavrineItem>& items) {
    // The edge cases come first: empty and blank texts, lone signs, "café" both composed and
    // decomposed, a capital letter whose lowercase form is special, and a character that takes two
    // UTF-16 units.
    QStringList queries{QString(),
                        u" "_qs,
                        u"a"_qs,
                        u"@"_qs,
                        u"--"_qs,
                        u"caf\u00e9"_qs,
                        u"cafe\u0301"_qs,
                        u"\u0130stanbul"_qs,
                        u"\U0001F600"_qs,
                        u"k8s"_qs,
                        u"git push --force"_qs};
    QStringList words;
    QStringList tags;
    for (const TavrineItem& item : items) {
        const QString name = item.name.toString().toLower();
        // Imitates typing the name letter by letter: "deploy" gives "d", "de" and so on up to the
        // whole word. Prefixes end at 24 units, and the name as written is added after them.
        for (qsizetype length = 1; length <= std::min<qsizetype>(name.size(), 24); ++length)
            queries << name.left(length);
        queries << item.name;
        // Tags and topics go into the words as well as into their own list, so words cannot be
        // empty when tags is not. The tag loop below relies on this when it picks a word.
        words << wordsOf(item.name) << wordsOf(item.description) << item.aliases.toList()
              << item.tags.toList() << item.topics.toList();
        tags << item.tags.toList() << item.topics.toList();
        // An ID such as "AB-12" is asked for as "AB-12", "ab-12", "AB12" and "AB 12". The copies
        // are needed because remove and replace change the string they are called on.
        if (item.bugID)
            queries << *item.bugID << item.bugID->toLower() << QString(*item.bugID).remove(u'-')
                    << QString(*item.bugID).replace(u'-', u' ');
        for (const TavrineCommand& command : item.commands)
            words << wordsOf(command.name) << wordsOf(command.command).mid(0, 3);
        if (item.command)
            words << wordsOf(*item.command).mid(0, 4);
        words << wordsOf(item.notes).mid(0, 6) << wordsOf(item.workaround).mid(0, 4);
    }
    // The first occurrence of a word stays in place, so the order is the same on every run. This
    // has to come before the random picks, which choose by index.
    words.removeDuplicates();
    tags.removeDuplicates();
    // A fixed seed repeats the same draws. The standard fixes the engine's output but not the
    // distribution's, so dumps are comparable between builds that use the same standard library.
    std::mt19937 random(7);
    // The list must not be empty, or the upper bound would be -1.
    const auto pick = [&](const QStringList& list) {
        return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random)];
    };
    for (const QString& word : words) {
        queries << word << word.toUpper();
        // Three misspellings per word: "deploy" gives "dpeloy" (swapped), "depoy" (middle letter
        // gone) and "deployx" (one too many). Shorter words are left out.
        if (word.size() >= 4) {
            QString typo = word;
            std::swap(typo[1], typo[2]);
            queries << typo << QString(word).remove(word.size() / 2, 1) << word + u"x"_qs;
        }
    }
    for (int i = 0; i < 400 && !words.isEmpty(); ++i) {
        QStringList parts;
        // The number of words cycles through two, three and four.
        for (int w = 0; w < 2 + i % 3; ++w)
            parts << pick(words);
        queries << parts.join(u' ');
    }
    for (const QString& tag : tags)
        queries << u"@"_qs + tag << u"@"_qs + tag + u" "_qs + pick(words) << tag;
    queries.removeDuplicates();
    return queries;
}

// Queries like those bench-search times.
QStringList generatedQueries(const bench::GeneratedLibrary& library, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto pick = [&](const QStringList& list) {
        return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random)];
    };
    const QStringList& vocabulary = bench::generatorVocabulary();
    QStringList queries{QString()};
    // Names are drawn with replacement, so one may come up twice; its repeated prefixes go at the
    // end. The size test keeps pick away from an empty list.
    for (int i = 0; i < 30 && !library.names.isEmpty(); ++i) {
        const QString name = pick(library.names).toLower();
        for (qsizetype length = 1; length <= std::min<qsizetype>(name.size(), 18); ++length)
            queries << name.left(length);
    }
    for (int i = 0; i < 150; ++i)
        queries << pick(vocabulary);
    for (int i = 0; i < 40 && !library.bugIDs.isEmpty(); ++i) {
        const QString id = pick(library.bugIDs);
        queries << id << id.toLower() << QString(id).remove(u'-');
    }
    for (int i = 0; i < 150; ++i) {
        QString word = pick(vocabulary);
        if (word.size() < 4)
            continue;
        // The position is never 0, so replacing and removing spare the first letter, while a swap
        // at 1 exchanges the first two.
        const auto at = std::uniform_int_distribution<qsizetype>(1, word.size() - 1)(random);
        // The kinds of typo take turns by i. The first moves a lowercase letter one on in the
        // alphabet, "c" to "d", with "z" wrapping round to "a".
        if (i % 3 == 0)
            word[at] = QChar(u'a' + (word[at].unicode() - u'a' + 1) % 26);
        else if (i % 3 == 1)
            std::swap(word[at - 1], word[at]);
        else
            word.remove(at, 1);
        queries << word;
    }
    for (int i = 0; i < 150; ++i) {
        QStringList parts;
        for (int w = 0; w < 2 + i % 3; ++w)
            parts << pick(vocabulary);
        queries << parts.join(u' ');
    }
    for (int i = 0; i < 40 && !library.tags.isEmpty(); ++i)
        queries << u"@"_qs + pick(library.tags) + (i % 2 ? u" "_qs + pick(vocabulary) : QString());
    queries.removeDuplicates();
    return queries;
}

// Runs the queries in order and prints what the store returns, without sorting anything itself, so
// a change in rank shows up as moved lines.
void dump(const char* title, NativeSearchStore& store, const QStringList& queries) {
    std::printf("### %s: %zu queries\n", title, static_cast<std::size_t>(queries.size()));
    for (qsizetype q = 0; q < queries.size(); ++q) {
        // The limit depends on the query's position: queries 0, 5, 10 and so on ask for 5 results,
        // the others for 20. Inserting a query in the middle of a list shifts the limits of those
        // after it and changes the dump.
        const std::int64_t limit = q % 5 == 0 ? 5 : 20;
        const std::vector<SearchResult> results = store.search(queries[q], limit);
        std::printf("? '%s' limit %lld: %zu\n", queries[q].toUtf8().constData(),
                    static_cast<long long>(limit), results.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            const SearchResult& result = results[i];
            // %a prints the score in hexadecimal without rounding, 0.5 as 0x1p-1, so even a
            // difference in the last bit is visible.
            std::printf("  %2zu %a %s [%s] | %s\n", i, result.score,
                        result.item.name.toString().toUtf8().constData(),
                        result.item.relativePath.toString().toUtf8().constData(),
                        result.matchedText.toUtf8().constData());
            for (const SearchMatch& match : result.matches) {
                QString ranges;
                // A range of 4 units starting at 3 prints as "3+4". Ranges are printed in full
                // even where they lie beyond the 200 units of text shown.
                for (const SearchTextRange& range : match.ranges)
                    ranges += u" %1+%2"_qs.arg(range.location).arg(range.length);
                std::printf("     %s (%s):%s | %s\n", match.label.toUtf8().constData(),
                            rawValue(match.field).toUtf8().constData(), ranges.toUtf8().constData(),
                            match.text.left(200).toUtf8().constData());
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Set before any parsing or searching, so that code using the default locale does not follow
    // the settings of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    long long entries = 3000;
    std::uint32_t seed = 20261212;
    QString repeated; // --repeat Q: only this query, many times, over the generated library
    bool longNotes = false;
    // Advances by one, so unknown arguments are skipped, and stops before the last argument, which
    // could have no value after it.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--entries") == 0)
            entries = std::max(0LL, std::atoll(argv[i + 1]));
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeated = QString::fromUtf8(argv[i + 1]);
        else if (std::strcmp(argv[i], "--long-notes") == 0)
            longNotes = std::atoi(argv[i + 1]) != 0;
    }
    // The path is compiled in, so the fixtures come from that source tree whatever the working
    // directory is.
    const QString source = QStringLiteral(TAVRINE_SOURCE_DIR);
    // Deletes the folder when main returns. The stores live in inner blocks and are gone by then.
    QTemporaryDir scratch;

    std::vector<TavrineItem> fixtures;
    for (const QString& folder : {u"tests/data/library"_qs, u"tests/data/panel-library"_qs,
                                  u"examples/library"_qs, u"tests/e2e/library"_qs}) {
        std::vector<TavrineItem> items = parsed(source + u'/' + folder, folder);
        fixtures.insert(fixtures.end(), items.begin(), items.end());
    }
    if (repeated.isEmpty()) {
        NativeSearchStore store(scratch.path() + u"/fixtures.sqlite"_qs);
        store.replaceAll(fixtures);
        addCopies(store, fixtures);
        dump("fixture libraries", store, fixtureQueries(fixtures));
    }
    if (entries > 0) {
        const QString root = scratch.path() + u"/generated"_qs;
        const bench::GeneratedLibrary library = bench::generateLibrary(root, entries, seed);
        // Must come before the folder is parsed, or the long notes would not be among the items.
        if (longNotes)
            bench::writeLongNotes(root);
        const std::vector<TavrineItem> items = parsed(root, u"generated"_qs);
        NativeSearchStore store(scratch.path() + u"/generated.sqlite"_qs);
        store.replaceAll(items);
        addCopies(store, items);
        if (repeated.isEmpty()) {
            dump("generated library", store, generatedQueries(library, seed));
        } else {
            // Each round asks for one more result, so that none is answered from the cache.
            for (int round = 0; round < 40; ++round) {
                // The limits run from 20 to 59, yet at most the first 20 results are printed in
                // each round.
                const std::vector<SearchResult> results = store.search(repeated, 20 + round);
                for (std::size_t i = 0; i < 20 && i < results.size(); ++i)
                    std::printf("%2zu %a %s\n", i, results[i].score,
                                results[i].item.name.toString().toUtf8().constData());
            }
        }
    }
    return 0;
}
