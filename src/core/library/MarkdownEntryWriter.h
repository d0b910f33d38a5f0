#pragma once

#include "core/library/TavrineEntryDraft.h"
#include "core/store/YamlWriter.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrine {

// Turns a valid draft into a new entry file: <library>/<type folder>/<topics>/<slug>.md.
// Stateless; never replaces an existing file.
class MarkdownEntryWriter {
public:
    // The whole file text: "---", the front matter, "---" and the trimmed body when there is one.
    // Throws TavrineError::database with the draft's validation message when it is invalid.
    QString markdown(const TavrineEntryDraft& draft) const;

    // Where write() would put the entry now: the first of slug.md, slug-2.md, ... that does not
    // exist in the entry's folder. Creates nothing.
    QString destinationPath(const TavrineEntryDraft& draft, const QString& rootPath) const;

    // Validates and renders the draft, creates its type and topic folders in the library folder and
    // publishes the file under the first free name, never replacing a file that appeared meanwhile.
    // Returns the file's path. Throws TavrineError for an invalid draft (before any folder is made),
    // and IoError when the library folder is missing (it is never made), when a topic is hidden or a
    // folder on the way is a symbolic link (the import would skip the entry; LibraryFolder.h), or when
    // a folder or the file cannot be created.
    QString write(const TavrineEntryDraft& draft, const QString& rootPath) const;

    // The file-name stem of a text: lower-cased letters, marks and digits, other runs as one "-";
    // "entry" when nothing is left.
    static QString slug(const QString& text);

private:
    static QString folderPath(const TavrineEntryDraft& draft, const QString& rootPath);
    // The topic path's folder names: trimmed, without empty, "." and ".." pieces, ":" and "\" as "-",
    // each cut after a whole character so that it fits in a file name.
    static QStringList topicComponents(const QString& topicPath);
    static QStringList trimmedArray(const QStringList& texts);
    static std::optional<yaml::Value> displayDictionary(const std::optional<TavrineDisplay>& display);
    // The slug of the bug ID or the name, cut after a whole character so that its names fit in a
    // file name with any "-N" suffix.
    static QString fileStem(const TavrineEntryDraft& draft);
};

} // namespace tavrine
