/*
 * Collects the badge defaults of all entry types in one value, either as built in or as resolved
 * from the settings.
 */
#include "core/appearance/TypeBadgeDefaults.h"

#include "core/appearance/TypeBadgeDefaultsStore.h"

namespace tavrine {

TypeBadgeDefaults TypeBadgeDefaults::builtIn() {
    TypeBadgeDefaults defaults;
    // The type's enum value is the index, so `badges` needs a slot for every listed type.
    for (TavrineItemType type : allTavrineItemTypes)
        defaults.badges[std::size_t(type)] = TypeBadgeDefaultsStore::builtIn(type);
    return defaults;
}

TypeBadgeDefaults TypeBadgeDefaults::read(const QSettings& settings, qint64 revision) {
    TypeBadgeDefaults defaults;
    for (TavrineItemType type : allTavrineItemTypes)
        defaults.badges[std::size_t(type)] = TypeBadgeDefaultsStore::resolved(type, settings);
    defaults.revision = revision;
    return defaults;
}

} // namespace tavrine
