#include "core/library/TavrineItem.h"

namespace tavrine {

QString TavrineItem::primaryCopyText() const {
    if (bugID && !bugID->isEmpty())
        return *bugID;
    if (command && !command->isEmpty())
        return *command;
    if (!script.isEmpty())
        return script;
    if (type == TavrineItemType::note && !notes.isEmpty())
        return notes;
    if (!commands.empty())
        return commands.front().command;
    return name;
}

} // namespace tavrine
