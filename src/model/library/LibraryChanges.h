#pragma once

#include "core/library/ImportSummary.h"
#include "core/search/SearchEngine.h"
#include "model/ports/LibraryIO.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tavrine {

// The Markdown files that differ between two fingerprints of one library folder.
struct LibraryChanges {
    QStringList added;
    QStringList changed; // another time or size
    QStringList removed;

    qsizetype size() const { return added.size() + changed.size() + removed.size(); }
    friend bool operator==(const LibraryChanges&, const LibraryChanges&) = default;
};

// None when a fingerprint cannot be read back line by line, or its lines are out of order. Linear in the
// fingerprints' length: their lines are compared in place, in the order they share.
std::optional<LibraryChanges> libraryChanges(const QString& before, const QString& after);

// Adds to `changes.changed` every file of `now` whose stamp (LibraryWalkOptions::stamps) differs from the one
// in `before`, or that `before` has none for, unless `changes` holds it as added or changed already: a file
// that changed without a change to its line of the fingerprint. `fingerprint` is of the walk that gave `now`,
// and names the files. False, and `changes` as it was, when a list cannot be read.
bool addRestampedFiles(LibraryChanges& changes, const QByteArray& before, const QByteArray& now,
                       const QString& fingerprint);

// Whether the fingerprint names exactly the files of the entries and of the summary's issues, each once,
// and the summary counts the entries: then the entries can be what an import that took this fingerprint
// left, and not, say, an entry written from a file the fingerprint never saw.
bool fingerprintNamesEntries(const QString& fingerprint, const ImportSummary& summary,
                             const std::vector<std::shared_ptr<const TavrineItem>>& entries);

// Brings the engine from an import of the library that gave `previous` to the library as it is after
// `changes`, parsing only the added and changed files: they replace their entries, and the entries of
// removed files and of changed files that no longer parse go. Returns the summary a whole import would give
// now, issues in the importer's order. Throws what the engine throws, and errors other than a file's own.
ImportSummary importChanges(LibraryIO& library, const std::shared_ptr<SearchEngine>& engine,
                            const QString& rootPath, const LibraryChanges& changes,
                            const ImportSummary& previous);

} // namespace tavrine
