/*
 * Checks a draft before it is saved: the name first, for every type, then the fields its type
 * needs, stopping at the first failure. Fields of other types are ignored, whatever they hold.
 */
#include "core/library/TavrineEntryDraft.h"

#include "core/text/Text.h"

#include <algorithm>

namespace tavrine {

std::optional<QString> TavrineEntryDraft::validationMessage() const {
    if (text::isBlank(name))
        return u"Name is required."_qs;
    switch (type) {
    case TavrineItemType::command:
        if (text::isBlank(command))
            return u"Command is required."_qs;
        break;
    case TavrineItemType::commandGroup:
        // Variant names are optional; one usable command is enough.
        if (std::none_of(commands.begin(), commands.end(), [](const TavrineCommand& variant) {
                // Blank variants may stand beside a usable one: commands "" and "ls" pass, while
                // an empty list fails because none_of is true for it.
                return !text::isBlank(variant.command.toString());
            }))
            return u"At least one command variant is required."_qs;
        break;
    case TavrineItemType::bug:
        if (text::isBlank(bugID))
            return u"Bug ID is required."_qs;
        break;
    case TavrineItemType::script:
        // A script draft lacking both fields reports the language first.
        if (text::isBlank(scriptLanguage))
            return u"Language is required."_qs;
        if (text::isBlank(script))
            return u"Script is required."_qs;
        break;
    case TavrineItemType::note:
        if (text::isBlank(notes))
            return u"Markdown content is required."_qs;
        break;
    }
    return std::nullopt;
}

} // namespace tavrine
