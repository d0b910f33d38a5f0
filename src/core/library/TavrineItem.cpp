/*
 * Picks the text an entry copies by taking the first filled field in a fixed order, decoding it
 * only in primaryCopyText().
 */
#include "core/library/TavrineItem.h"

namespace tavrine {

QString TavrineItem::primaryCopyText() const {
    return primaryCopySource().toString();
}

CompactText TavrineItem::primaryCopySource() const {
    if (bugID && !bugID.compact().isEmpty())
        return bugID.compact();
    if (command && !command.compact().isEmpty())
        return command.compact();
    if (!script.isEmpty())
        return script;
    // Notes need the type check because entries of other types may have a body too.
    if (type == TavrineItemType::note && !notes.isEmpty())
        return notes;
    if (!commands.empty())
        return commands.front().command;
    return name;
}

} // namespace tavrine
