#pragma once

#include "core/library/CompactList.h"
#include "core/library/HeapOptional.h"
#include "core/library/HeapVector.h"
#include "core/library/TavrineCommand.h"
#include "core/library/TavrineDisplay.h"
#include "core/library/TavrineItemType.h"
#include "core/text/CompactText.h"
#include "core/text/OptionalCompactText.h"
#include "core/text/Timestamp.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrine {

// One library entry, parsed from one Markdown file or rebuilt from the metadata database. Its long
// texts, paths, schema and the texts and lists only some types have are compact: a large library
// holds many megabytes of them, and a hundred thousand of the entry itself.
struct TavrineItem {
    CompactText id;
    CompactText schema;
    TavrineItemType type = TavrineItemType::command;
    CompactText sourcePath;   // the file's path as the parser received it
    CompactText relativePath; // below the library folder, no leading or trailing "/"
    CompactText name;
    CompactText description;
    OptionalCompactText bugID;           // bug entries only
    OptionalCompactText command;         // command entries only
    HeapVector<TavrineCommand> commands; // command groups only
    CompactText scriptLanguage;
    CompactText script;
    CompactText expectedOutput;
    CompactText workaround;
    CompactText resolution;
    HeapOptional<TavrineDisplay> display; // few entries have one
    CompactList<QString> tags;
    CompactList<QString> aliases;
    CompactList<QString> topics; // folders between the library folder and the file, outermost first
    CompactText notes;           // the trimmed Markdown body
    Timestamp modifiedAt = 0;

    friend bool operator==(const TavrineItem&, const TavrineItem&) = default;

    // What copying the entry puts on the clipboard: the bug ID, command, script, note body,
    // first variant's command or, failing all of those, the name.
    QString primaryCopyText() const;
    // The same text as it is kept, not decoded yet (a note may be megabytes).
    CompactText primaryCopySource() const;
};

} // namespace tavrine
