#pragma once

#include "core/library/ImportDestination.h"
#include "core/library/ImportSummary.h"
#include "core/library/MarkdownParser.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

namespace tavrine {

// Imports a library folder in one pass: every Markdown file beneath it is parsed, and the entries
// replace the destination's whole content in one call. A new importer is made for each rescan.
// Hidden items and symbolic links are passed over (LibraryFolder.h). A library read only in part must
// not look like a smaller library, which would drop the missed entries and their copy counters: so a
// folder that cannot be listed, or goes while its files are read, fails the whole import.
class MarkdownImporter {
public:
    // The store may be null for an importer that only walks and parses (parseDirectory).
    MarkdownImporter(MarkdownParser parser, std::shared_ptr<ImportDestination> store);

    // Files the parser rejects become issues (full path and message) and the rest still import; so
    // do files deleted while the import runs. Throws IoError, leaving the destination untouched, when
    // the library folder is missing or unreadable, when one of its folders cannot be listed, or when
    // the folder was moved, removed, replaced or made unreadable before the import ends; the
    // destination's own errors pass through.
    ImportSummary importDirectory(const QString& rootPath);

    struct ParsedLibrary {
        std::vector<TavrineItem> entries; // in file order
        std::vector<ImportIssue> issues;
    };
    // The walk and the parse of importDirectory, without storing anything.
    ParsedLibrary parseDirectory(const QString& rootPath) const;

    // The Markdown files beneath the folder, in the user's locale's case-insensitive path order.
    // Throws IoError when the folder is missing or unreadable, when one of its folders cannot be
    // listed, or when the folder is no longer the same one (or unreadable) at the end of the walk.
    std::vector<QString> scanMarkdownFiles(const QString& rootPath) const;

    // Sorts paths as scanMarkdownFiles orders them, stably, on up to `threads` threads.
    static void sortPaths(std::vector<QString>& paths, std::size_t threads);

    // How many threads parseDirectory uses for this many files: one per CPU the process may run
    // on, fewer for small libraries.
    static std::size_t parseThreadCount(std::size_t fileCount);

private:
    MarkdownParser parser_;
    std::shared_ptr<ImportDestination> store_;
};

} // namespace tavrine
