#include "model/library/LibraryChanges.h"

#include "core/Error.h"
#include "core/library/MarkdownImporter.h"

#include <QHash>
#include <QSet>

namespace tavrine {
namespace {

// Each line's path and the rest ("<time>:<size>"); none when a line is not of that form.
std::optional<QHash<QString, QStringView>> linesByPath(const QString& fingerprint) {
    QHash<QString, QStringView> lines;
    if (fingerprint.isEmpty())
        return lines;
    for (QStringView line : QStringView(fingerprint).split(u'|')) {
        const qsizetype sizeColon = line.lastIndexOf(u':');
        const qsizetype timeColon = sizeColon > 0 ? line.lastIndexOf(u':', sizeColon - 1) : -1;
        if (timeColon <= 0)
            return std::nullopt;
        lines.insert(line.left(timeColon).toString(), line.mid(timeColon + 1));
    }
    return lines;
}

} // namespace

std::optional<LibraryChanges> libraryChanges(const QString& before, const QString& after) {
    const auto old = linesByPath(before);
    const auto now = linesByPath(after);
    if (!old || !now)
        return std::nullopt;
    LibraryChanges changes;
    for (auto line = now->cbegin(); line != now->cend(); ++line) {
        const auto earlier = old->constFind(line.key());
        if (earlier == old->cend() || *earlier != line.value())
            changes.changed.append(line.key());
    }
    for (auto line = old->cbegin(); line != old->cend(); ++line) {
        if (!now->contains(line.key()))
            changes.removed.append(line.key());
    }
    changes.changed.sort();
    changes.removed.sort();
    return changes;
}

ImportSummary importChanges(LibraryIO& library, const std::shared_ptr<SearchEngine>& engine,
                            const QString& rootPath, const LibraryChanges& changes,
                            const ImportSummary& previous, const QString& before) {
    QSet<QString> failedBefore;
    for (const ImportIssue& issue : previous.issues)
        failedBefore.insert(issue.path);
    const std::optional<QHash<QString, QStringView>> listedBefore = linesByPath(before);
    const auto wasImported = [&](const QString& path) {
        return listedBefore && listedBefore->contains(path) && !failedBefore.contains(path);
    };

    std::int64_t count = previous.importedCount;
    std::vector<TavrineItem> parsed;
    std::vector<ImportIssue> newIssues;
    QStringList gone = changes.removed;
    for (const QString& path : changes.changed) {
        count -= wasImported(path) ? 1 : 0;
        try {
            parsed.push_back(library.parse(path, rootPath));
            ++count;
        } catch (const Error& error) {
            newIssues.push_back({path, error.description()});
            gone.append(path);
        }
    }
    for (const QString& path : changes.removed)
        count -= wasImported(path) ? 1 : 0;

    if (!gone.isEmpty())
        engine->deleteSourcePaths(gone);
    for (const TavrineItem& item : parsed)
        engine->upsert(item);

    // The issues of untouched files stay; those of changed and removed files are replaced.
    const QSet<QString> touched(changes.changed.cbegin(), changes.changed.cend());
    const QSet<QString> removed(changes.removed.cbegin(), changes.removed.cend());
    QHash<QString, ImportIssue> issues;
    for (const ImportIssue& issue : previous.issues) {
        if (!touched.contains(issue.path) && !removed.contains(issue.path))
            issues.insert(issue.path, issue);
    }
    for (const ImportIssue& issue : newIssues)
        issues.insert(issue.path, issue);
    std::vector<QString> order(issues.keyBegin(), issues.keyEnd());
    MarkdownImporter::sortPaths(order, 1);

    ImportSummary summary;
    summary.importedCount = count;
    for (const QString& path : order)
        summary.issues.push_back(issues.value(path));
    return summary;
}

} // namespace tavrine
