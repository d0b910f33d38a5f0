#pragma once

#include "core/library/TavrineCommand.h"
#include "core/library/TavrineDisplay.h"
#include "core/library/TavrineItemType.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavrine {

// The editable form of a new entry: the union of every type's fields; `type` decides which count.
struct TavrineEntryDraft {
    TavrineItemType type = TavrineItemType::command;
    QString topicPath; // folders below the type folder, separated by "/"
    QString name;
    QString description;
    QStringList tags;
    QStringList aliases;
    QString notes; // the Markdown body, for every type
    std::optional<TavrineDisplay> display;
    QString command;
    std::vector<TavrineCommand> commands;
    QString scriptLanguage;
    QString script;
    QString expectedOutput;
    QString bugID;
    QString workaround;
    QString resolution;

    friend bool operator==(const TavrineEntryDraft&, const TavrineEntryDraft&) = default;

    // The first reason the draft cannot be saved, as a sentence for the user, or none.
    std::optional<QString> validationMessage() const;
};

} // namespace tavrine
