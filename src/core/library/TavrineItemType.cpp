/*
 * Maps entry types to their text and back, with rawValue() as the one place that spells them.
 */
#include "core/library/TavrineItemType.h"

namespace tavrine {

QString rawValue(TavrineItemType type) {
    switch (type) {
    case TavrineItemType::command:
        return u"command"_qs;
    case TavrineItemType::commandGroup:
        return u"command-group"_qs;
    case TavrineItemType::bug:
        return u"bug"_qs;
    case TavrineItemType::script:
        return u"script"_qs;
    case TavrineItemType::note:
        return u"note"_qs;
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

std::optional<TavrineItemType> tavrineItemTypeFromRaw(QStringView raw) {
    // A type left out of allTavrineItemTypes would be written but not recognised here.
    for (const TavrineItemType type : allTavrineItemTypes)
        if (raw == rawValue(type))
            return type;
    return std::nullopt;
}

} // namespace tavrine
