/*
 * Builds a repeatable typing workload out of a library's own contents. typedQueries draws whole
 * queries with a seeded generator, and typedSearches turns such a list into the successive
 * prefixes that reach the engine.
 */
#include "support/TypedQueries.h"

#include "support/LibraryGenerator.h"

#include <QSet>

#include <random>

namespace tavrine::bench {

QStringList typedQueries(const std::vector<TavrineItem>& items, std::uint32_t seed) {
    std::mt19937 random(seed);
    QStringList names, tags, bugIDs;
    QSet<QString> seenTags;
    for (const TavrineItem& item : items) {
        names << item.name;
        if (item.bugID)
            bugIDs << *item.bugID;
        for (const QString& tag : item.tags)
            if (!seenTags.contains(tag)) {
                seenTags.insert(tag);
                tags << tag.toLower();
            }
    }
    // The list must not be empty, or the range would end at -1: tags and bug IDs are checked
    // before each draw, while names rely on `items` holding at least one.
    const auto pick = [&](const QStringList& list) {
        return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random)];
    };
    const QStringList& words = generatorVocabulary();
    QStringList queries;
    for (int i = 0; i < 2000; ++i) {
        switch (i % 4) {
        case 0:
            queries << pick(names).toLower().left(12).trimmed();
            break;
        case 1:
            queries << pick(words) + u' ' + pick(words).left(3);
            break;
        case 2:
            queries << (tags.isEmpty() ? pick(words) : u"@"_qs + pick(tags) + u' ' + pick(words).left(4));
            break;
        default:
            queries << (bugIDs.isEmpty() ? pick(words) : pick(bugIDs));
            break;
        }
    }
    return queries;
}

QStringList typedSearches(const QStringList& queries, std::int64_t keystrokes) {
    QStringList searches;
    std::int64_t typed = 0;
    // Queries repeat from the start when the keystrokes outlast them, for 20 rounds at most. An
    // empty list ends the loop before the modulo could divide by zero.
    for (qsizetype q = 0; typed < keystrokes && q < 20 * queries.size(); ++q) {
        const QString& query = queries[q % queries.size()];
        for (qsizetype length = 1; length <= query.size() && typed < keystrokes; ++length, ++typed) {
            const QString sofar = query.left(length);
            // A skipped key still counts as typed: "@ui fix" takes seven keys but gives four
            // searches, from "@ui " on.
            if (sofar.startsWith(u'@') && !sofar.contains(u' '))
                continue;
            searches << sofar;
        }
    }
    return searches;
}

} // namespace tavrine::bench
