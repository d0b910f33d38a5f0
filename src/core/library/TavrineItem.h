#pragma once

#include "core/library/HeapOptional.h"
#include "core/library/TavrineCommand.h"
#include "core/library/TavrineDisplay.h"
#include "core/library/TavrineItemType.h"
#include "core/text/Timestamp.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavrine {

// One library entry, parsed from one Markdown file or rebuilt from the metadata database.
struct TavrineItem {
    QString id;
    QString schema;
    TavrineItemType type = TavrineItemType::command;
    QString sourcePath;   // the file's path as the parser received it
    QString relativePath; // below the library folder, no leading or trailing "/"
    QString name;
    QString description;
    std::optional<QString> bugID;   // bug entries only
    std::optional<QString> command; // command entries only
    std::vector<TavrineCommand> commands;
    QString scriptLanguage;
    QString script;
    QString expectedOutput;
    QString workaround;
    QString resolution;
    HeapOptional<TavrineDisplay> display; // few entries have one
    QStringList tags;
    QStringList aliases;
    QStringList topics; // folders between the library folder and the file, outermost first
    QString notes;      // the trimmed Markdown body
    Timestamp modifiedAt = 0;

    friend bool operator==(const TavrineItem&, const TavrineItem&) = default;

    // What copying the entry puts on the clipboard: the bug ID, command, script, note body,
    // first variant's command or, failing all of those, the name.
    QString primaryCopyText() const;
};

} // namespace tavrine
