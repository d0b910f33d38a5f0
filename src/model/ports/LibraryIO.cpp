/*
 * Carries out the library port by handing each call to a Markdown importer, parser or writer built
 * for that call, so nothing is remembered between calls.
 */
#include "model/ports/LibraryIO.h"

#include "core/library/MarkdownEntryWriter.h"
#include "core/library/MarkdownImporter.h"
#include "core/library/MarkdownParser.h"

namespace tavrine {

ImportSummary MarkdownLibraryIO::importDirectory(const QString& rootPath,
                                                 const std::shared_ptr<SearchEngine>& engine) {
    return MarkdownImporter(MarkdownParser(), engine).importDirectory(rootPath);
}

TavrineItem MarkdownLibraryIO::parse(const QString& filePath, const QString& rootPath) {
    return MarkdownParser().parse(filePath, rootPath);
}

QString MarkdownLibraryIO::write(const TavrineEntryDraft& draft, const QString& rootPath) {
    return MarkdownEntryWriter().write(draft, rootPath);
}

// If MarkdownParser::version were 4, this would give "markdown-4"; raising the version changes the
// name.
QString MarkdownLibraryIO::parserVersion() const {
    return u"markdown-"_qs + QString::number(MarkdownParser::version);
}

} // namespace tavrine
