#include "model/library/LibraryChanges.h"

#include "core/Error.h"
#include "core/library/MarkdownImporter.h"
#include "core/text/Text.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>

namespace tavrine {
namespace {

// The path of a line "<path>:<time>:<size>"; none when the line is not of that form.
std::optional<QStringView> pathOf(QStringView line) {
    const qsizetype sizeColon = line.lastIndexOf(u':');
    const qsizetype timeColon = sizeColon > 0 ? line.lastIndexOf(u':', sizeColon - 1) : -1;
    if (timeColon <= 0)
        return std::nullopt;
    return line.left(timeColon);
}

QList<QStringView> linesOf(const QString& fingerprint) {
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
    const auto ordered = [](const QList<QStringView>& lines, qsizetype i) {
        return i == 0 || text::compareCodePoints(lines[i - 1], lines[i]) < 0;
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < old.size() || j < now.size()) {
        if ((i < old.size() && !ordered(old, i)) || (j < now.size() && !ordered(now, j)))
            return std::nullopt;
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

constexpr qsizetype stampNumbersSize = 3 * sizeof(std::uint64_t);

// Reads a list of stamps record by record, checking that it is whole and in order.
class StampReader {
public:
    explicit StampReader(const QByteArray& stamps)
        : stamps_(stamps) {
        advance();
    }
    bool atEnd() const { return at_ >= stamps_.size(); }
    bool broken() const { return broken_; }
    QByteArrayView path() const { return path_; }
    QByteArrayView numbers() const { return numbers_; }
    void next() {
        at_ = end_;
        advance();
    }

private:
    void advance() {
        if (atEnd())
            return;
        const qsizetype nul = stamps_.indexOf('\0', at_);
        if (nul < 0 || stamps_.size() - (nul + 1) < stampNumbersSize) {
            broken_ = true;
            at_ = stamps_.size();
            return;
        }
        const QByteArrayView path = QByteArrayView(stamps_).sliced(at_, nul - at_);
        broken_ = broken_ || (!path_.isNull() && !(path_ < path));
        path_ = path;
        numbers_ = QByteArrayView(stamps_).sliced(nul + 1, stampNumbersSize);
        end_ = nul + 1 + stampNumbersSize;
    }

    const QByteArray& stamps_;
    qsizetype at_ = 0;
    qsizetype end_ = 0;
    QByteArrayView path_;
    QByteArrayView numbers_;
    bool broken_ = false;
};

} // namespace

bool addRestampedFiles(LibraryChanges& changes, const QByteArray& before, const QByteArray& now) {
    // Both lists are in the order of their paths: the files whose stamps differ come out of one merge.
    QStringList restamped;
    StampReader old(before);
    for (StampReader current(now); !current.atEnd(); current.next()) {
        while (!old.atEnd() && old.path() < current.path())
            old.next();
        if (old.atEnd() || old.path() != current.path() || old.numbers() != current.numbers())
            restamped.append(QFile::decodeName(current.path().toByteArray()));
        if (current.broken() || old.broken())
            return false;
    }
    while (!old.atEnd())
        old.next();
    if (old.broken())
        return false;
    if (restamped.isEmpty())
        return true;
    QSet<QString> listed(changes.added.cbegin(), changes.added.cend());
    listed.unite(QSet<QString>(changes.changed.cbegin(), changes.changed.cend()));
    for (QString& path : restamped) {
        if (!listed.contains(path))
            changes.changed.append(std::move(path));
    }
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
            try {
                parsed.push_back(library.parse(path, rootPath));
                ++count;
            } catch (const Error& error) {
                newIssues.push_back({path, error.description()});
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
    std::vector<QString> order(issues.keyBegin(), issues.keyEnd());
    MarkdownImporter::sortPaths(order, 1);

    ImportSummary summary;
    summary.importedCount = count;
    for (const QString& path : order)
        summary.issues.push_back(issues.value(path));
    return summary;
}

} // namespace tavrine
