#pragma once

#include "core/library/ImportSummary.h"
#include "core/library/TavrineEntryDraft.h"
#include "core/library/TavrineItem.h"
#include "core/search/SearchEngine.h"

#include <QString>

#include <memory>

namespace tavrine {

// Reading and writing the library's entry files. Every operation is synchronous and safe to call from
// any thread; the model calls them from its thread pool.
class LibraryIO {
public:
    virtual ~LibraryIO() = default;

    // Parses every Markdown file under the folder and makes the entries the engine's whole content.
    // Files that do not parse become issues. Throws when the folder cannot be read or the engine
    // rejects the entries; the engine is then unchanged.
    virtual ImportSummary importDirectory(const QString& rootPath,
                                          const std::shared_ptr<SearchEngine>& engine) = 0;
    // Parses one entry file of the library. Throws the file's error.
    virtual TavrineItem parse(const QString& filePath, const QString& rootPath) = 0;
    // Writes a new entry file for the draft and returns its path. Throws the draft's validation error
    // or the file system's error; when it throws, no new file exists.
    virtual QString write(const TavrineEntryDraft& draft, const QString& rootPath) = 0;
    // Names the parser: entries another one stored are read again.
    virtual QString parserVersion() const { return {}; }
};

// The library's own Markdown importer, parser and writer.
class MarkdownLibraryIO final : public LibraryIO {
public:
    ImportSummary importDirectory(const QString& rootPath,
                                  const std::shared_ptr<SearchEngine>& engine) override;
    TavrineItem parse(const QString& filePath, const QString& rootPath) override;
    QString write(const TavrineEntryDraft& draft, const QString& rootPath) override;
    QString parserVersion() const override;
};

} // namespace tavrine
