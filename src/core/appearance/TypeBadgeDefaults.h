#pragma once

#include "core/appearance/TypeBadgeDefault.h"
#include "core/library/TavrineItemType.h"

#include <QSettings>
#include <QtGlobal>

#include <array>
#include <cstddef>

namespace tavrine {

// Every type's behaviour badge as the settings held it at one revision of the badge defaults: what
// the badge views draw, read once per revision instead of once per row.
struct TypeBadgeDefaults {
    std::array<TypeBadgeDefault, allTavrineItemTypes.size()> badges;
    // The model's badgeDefaultsRevision when read; the built-in badges have none (-1).
    qint64 revision = -1;

    const TypeBadgeDefault& of(TavrineItemType type) const { return badges[std::size_t(type)]; }

    friend bool operator==(const TypeBadgeDefaults&, const TypeBadgeDefaults&) = default;

    static TypeBadgeDefaults builtIn();
    // Each type's badge as TypeBadgeDefaultsStore::resolved() reads it.
    static TypeBadgeDefaults read(const QSettings& settings, qint64 revision);
};

} // namespace tavrine
