// The creator's save: a draft of any texts is either refused with an Error that has a description, or
// written to one new file below the library folder that the import finds and that parses back into the
// draft's type and name (and bug ID). A refused draft leaves no file behind, and nothing is ever
// written outside the library folder.
//
// Input: a type byte (its value modulo 5: command, command-group, bug, script, note), then the fields
// topic path, name, command, bug ID, script language, script, notes, description and tags (comma
// separated), each ended by a 0xFF byte (never part of UTF-8, so every other byte, NUL included, can
// be in a field; bytes that are not UTF-8 become replacement characters). Missing fields are empty.

#include "core/Error.h"
#include "core/library/MarkdownEntryWriter.h"
#include "core/library/MarkdownImporter.h"
#include "core/library/MarkdownParser.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavrine;

namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "creator round trip broken: %s\n", what);
        std::abort();
    }
}

TavrineEntryDraft draftFrom(const std::uint8_t* data, std::size_t size) {
    TavrineEntryDraft draft;
    draft.type = allTavrineItemTypes[data[0] % std::size(allTavrineItemTypes)];
    QStringList fields;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    for (const QByteArray& field : rest.split('\xff'))
        fields.append(QString::fromUtf8(field));
    fields.resize(9);
    draft.topicPath = fields[0];
    draft.name = fields[1];
    draft.command = fields[2];
    draft.commands = {{u"1"_qs, fields[1], fields[2], fields[3]}};
    draft.bugID = fields[3];
    draft.scriptLanguage = fields[4];
    draft.script = fields[5];
    draft.notes = fields[6];
    draft.description = fields[7];
    draft.tags = fields[8].split(u',');
    return draft;
}

// Every file (not folder) below `folder`, hidden ones and links included.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isDir() || info.isSymLink())
            files.append(info.filePath());
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const TavrineEntryDraft draft = draftFrom(data, size);
    // The library in a folder of its own, with a neighbour that must stay empty.
    QTemporaryDir place;
    require(place.isValid(), "no temporary folder");
    const QString base = QFileInfo(place.path()).canonicalFilePath();
    const QString root = base + u"/library"_qs;
    require(QDir().mkpath(root) && QDir().mkpath(base + u"/outside"_qs), "no library folder");

    QString path;
    try {
        path = MarkdownEntryWriter().write(draft, root);
    } catch (const Error& error) {
        require(!error.description().isEmpty(), "an error without a description");
        require(filesBelow(base).isEmpty(), "a refused draft left a file behind");
        return 0;
    }
    require(path.startsWith(root + u'/') && QDir::cleanPath(path) == path,
            "the file is not below the library");
    require(QFileInfo(path).canonicalFilePath() == path, "the file is reached through a link");
    require(filesBelow(base) == QStringList{path}, "not exactly one new file");

    const std::vector<QString> found = MarkdownImporter(MarkdownParser(), nullptr).scanMarkdownFiles(root);
    require(found == std::vector<QString>{path}, "the import does not find the file");
    TavrineItem item;
    try {
        item = MarkdownParser().parse(path, root);
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        require(false, "the written file does not parse");
    }
    require(item.type == draft.type, "the type does not read back");
    require(item.name.toString() == draft.name.trimmed(), "the name does not read back");
    if (draft.type == TavrineItemType::bug)
        require(item.bugID && *item.bugID == draft.bugID.trimmed(), "the bug ID does not read back");
    return 0;
}
