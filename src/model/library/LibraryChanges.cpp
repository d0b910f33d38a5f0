/*
 * Works out which files of a library changed and patches a search engine with those alone. Two
 * fingerprints, read as sorted lines joined by "|", are merged into added, changed and removed
 * paths; a second merge, over binary stamp lists, can then add files whose line stayed the same.
 * importChanges() takes the resulting lists, parses the added and changed files and adjusts the
 * previous summary instead of counting afresh. Input that cannot be read back yields none or
 * false, not a partial result.
 */
#include "model/library/LibraryChanges.h"

#include "core/Error.h"
#include "core/library/MarkdownImporter.h"
#include "core/text/Text.h"
#include "model/library/LibraryFingerprint.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrine {
namespace {

// The path of a line "<path>:<time>:<size>"; none when the line is not of that form.
std::optional<QStringView> pathOf(QStringView line) {
    // Searched from the end, because a path may hold colons itself: "/n/a:b.md:12.5:300" gives
    // "/n/a:b.md".
    const qsizetype sizeColon = line.lastIndexOf(u':');
    const qsizetype timeColon = sizeColon > 0 ? line.lastIndexOf(u':', sizeColon - 1) : -1;
    if (timeColon <= 0)
        return std::nullopt;
    return line.left(timeColon);
}

QList<QStringView> linesOf(const QString& fingerprint) {
    // Splitting an empty string would give one empty line, which pathOf() refuses; an empty
    // fingerprint has no lines.
    if (fingerprint.isEmpty())
        return {};
    return QStringView(fingerprint).split(u'|');
}

} // namespace

std::optional<LibraryChanges> libraryChanges(const QString& before, const QString& after) {
    const QList<QStringView> old = linesOf(before);
    const QList<QStringView> now = linesOf(after);
    // Both are sorted the same way, so the lines only one of them holds come out of one merge.
    QSet<QString> onlyOld;
    QSet<QString> onlyNow;
    const auto keep = [](QSet<QString>& paths, QStringView line) {
        const std::optional<QStringView> path = pathOf(line);
        if (!path)
            return false;
        paths.insert(path->toString());
        return true;
    };
    // Strictly increasing, so a repeated line is refused as well.
    const auto ordered = [](const QList<QStringView>& lines, qsizetype i) {
        return i == 0 || text::compareCodePoints(lines[i - 1], lines[i]) < 0;
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < old.size() || j < now.size()) {
        // Checked as the merge goes: out of order, a line both lists hold could be taken for a
        // difference.
        if ((i < old.size() && !ordered(old, i)) || (j < now.size() && !ordered(now, j)))
            return std::nullopt;
        // A list that has run out counts as the greater, so the rest of the other is taken as its
        // own.
        const int order = i == old.size()   ? 1
                          : j == now.size() ? -1
                                            : text::compareCodePoints(old[i], now[j]);
        if (order == 0) {
            ++i;
            ++j;
        } else if (order < 0) {
            if (!keep(onlyOld, old[i++]))
                return std::nullopt;
        } else if (!keep(onlyNow, now[j++])) {
            return std::nullopt;
        }
    }
    LibraryChanges changes;
    // A changed file leaves a different line in each list, as "/n/a.md:1.0:5" and "/n/a.md:2.0:7",
    // so its path is in both sets.
    for (const QString& path : onlyNow)
        (onlyOld.contains(path) ? changes.changed : changes.added).append(path);
    for (const QString& path : onlyOld) {
        if (!onlyNow.contains(path))
            changes.removed.append(path);
    }
    changes.added.sort();
    changes.changed.sort();
    changes.removed.sort();
    return changes;
}

namespace {

using StampRecord = std::array<std::uint64_t, 2>; // a file's stampKey() and its stamp

// The records of a list of stamps; none when it is not whole records in increasing order of their keys.
std::optional<std::vector<StampRecord>> stampRecords(const QByteArray& stamps) {
    // A record is 16 bytes: 32 bytes give two records, 40 are refused.
    if (stamps.size() % qsizetype(sizeof(StampRecord)) != 0)
        return std::nullopt;
    std::vector<StampRecord> records(std::size_t(stamps.size()) / sizeof(StampRecord));
    if (!records.empty())
        std::memcpy(records.data(), stamps.constData(), std::size_t(stamps.size()));
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (!(records[i - 1][0] < records[i][0]))
            return std::nullopt; // two paths of one key cannot be told apart
    }
    return records;
}

} // namespace

bool addRestampedFiles(LibraryChanges& changes, const QByteArray& before, const QByteArray& now,
                       const QString& fingerprint) {
    const std::optional<std::vector<StampRecord>> old = stampRecords(before);
    const std::optional<std::vector<StampRecord>> current = stampRecords(now);
    if (!old || !current)
        return false;
    // Both in the order of their keys: the files whose stamps differ come out of one merge.
    QSet<std::uint64_t> restamped;
    auto known = old->begin();
    for (const StampRecord& record : *current) {
        while (known != old->end() && (*known)[0] < record[0])
            ++known;
        // Either the old list lacks the key or its stamp differs. With old keys 3 and 7 and
        // current keys 3, 5 and 7, 5 is restamped, and 7 too if its stamp moved. Old keys with no
        // current record are passed over, as removals are not looked for here.
        if (known == old->end() || *known != record)
            restamped.insert(record[0]);
    }
    if (restamped.isEmpty())
        return true;
    // Named by the walk's lines, whose files the stamps are.
    QSet<QString> listed(changes.added.cbegin(), changes.added.cend());
    listed.unite(QSet<QString>(changes.changed.cbegin(), changes.changed.cend()));
    // Gathered apart, so that an unreadable line further on leaves `changes` untouched.
    QStringList named;
    for (const QStringView line : linesOf(fingerprint)) {
        const std::optional<QStringView> path = pathOf(line);
        if (!path)
            return false;
        QString file = path->toString();
        // The keys were hashed from the path's encoded bytes, so the name must be encoded before
        // it is looked up.
        const QByteArray encoded = QFile::encodeName(file);
        if (restamped.contains(
                stampKey(std::string_view(encoded.constData(), std::size_t(encoded.size())))) &&
            !listed.contains(file))
            named.append(std::move(file));
    }
    changes.changed.append(named);
    changes.changed.sort();
    return true;
}

bool fingerprintNamesEntries(const QString& fingerprint, const ImportSummary& summary,
                             const std::vector<std::shared_ptr<const TavrineItem>>& entries) {
    if (summary.importedCount != static_cast<std::int64_t>(entries.size()))
        return false;
    QSet<QStringView> files;
    for (const QStringView line : linesOf(fingerprint)) {
        const std::optional<QStringView> path = pathOf(line);
        if (!path)
            return false;
        files.insert(*path);
    }
    // Three files with two entries and one issue pass; a file that is neither makes the sizes
    // differ.
    if (files.size() != static_cast<qsizetype>(entries.size() + summary.issues.size()))
        return false;
    // As many files as paths below, each of them among the files and none twice: the same paths.
    QSet<QString> named;
    for (const auto& entry : entries) {
        QString path = entry->sourcePath.toString();
        if (!files.contains(path) || named.contains(path))
            return false;
        named.insert(std::move(path));
    }
    for (const ImportIssue& issue : summary.issues) {
        if (!files.contains(issue.path) || named.contains(issue.path))
            return false;
        named.insert(issue.path);
    }
    return true;
}

ImportSummary importChanges(LibraryIO& library, const std::shared_ptr<SearchEngine>& engine,
                            const QString& rootPath, const LibraryChanges& changes,
                            const ImportSummary& previous) {
    QSet<QString> failedBefore;
    for (const ImportIssue& issue : previous.issues)
        failedBefore.insert(issue.path);

    // Starts from the old count, takes off the changed and removed files that had been imported,
    // and adds those that parse now. From 10, with one imported and one failed file changed and
    // one imported file removed, it falls to 8 and returns to 10 if both changed files parse.
    std::int64_t count = previous.importedCount;
    // Changed and removed files were imported before unless they were issues.
    for (const QStringList* before : {&changes.changed, &changes.removed}) {
        for (const QString& path : *before)
            count -= failedBefore.contains(path) ? 0 : 1;
    }
    std::vector<TavrineItem> parsed;
    std::vector<ImportIssue> newIssues;
    QStringList gone = changes.removed;
    for (const QStringList* now : {&changes.added, &changes.changed}) {
        for (const QString& path : *now) {
            // All parsing comes before the first write to the engine, so an exception other than
            // Error leaves before the engine is patched.
            try {
                parsed.push_back(library.parse(path, rootPath));
                ++count;
            } catch (const Error& error) {
                newIssues.push_back({path, error.description()});
                // A changed file's old entry must go too, or the engine would still find what the
                // file no longer gives.
                gone.append(path);
            }
        }
    }

    if (!gone.isEmpty())
        engine->deleteSourcePaths(gone);
    for (const TavrineItem& item : parsed)
        engine->upsert(item);

    // The issues of untouched files stay; those of changed and removed files are replaced.
    QSet<QString> touched(changes.changed.cbegin(), changes.changed.cend());
    touched.unite(QSet<QString>(changes.removed.cbegin(), changes.removed.cend()));
    QHash<QString, ImportIssue> issues;
    for (const ImportIssue& issue : previous.issues) {
        if (!touched.contains(issue.path))
            issues.insert(issue.path, issue);
    }
    for (const ImportIssue& issue : newIssues)
        issues.insert(issue.path, issue);
    // The hash's own order is arbitrary, so the paths are sorted before the issues are listed.
    std::vector<QString> order(issues.keyBegin(), issues.keyEnd());
    MarkdownImporter::sortPaths(order, 1);

    ImportSummary summary;
    summary.importedCount = count;
    for (const QString& path : order)
        summary.issues.push_back(issues.value(path));
    return summary;
}

} // namespace tavrine
