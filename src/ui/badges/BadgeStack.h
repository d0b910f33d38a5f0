#pragma once

// An entry's badges beside its name: the identity pill over the behaviour pill, 4 apart, in a
// column 84 wide. The behaviour badge comes from the badge defaults the model publishes, resolved
// again only when the type or the defaults' revision changes.

#include "core/appearance/AppFontResolver.h"
#include "core/appearance/ResolvedBadgeStack.h"
#include "core/appearance/TypeBadgeDefaults.h"
#include "core/library/TavrineItem.h"

#include <QWidget>

#include <array>
#include <optional>

class QVBoxLayout;

namespace tavrine {

class BadgePill;

class BadgeStack : public QWidget {
public:
    BadgeStack(const TavrineItem& item, const TypeBadgeDefaults& badgeDefaults, AppFontPreset fontPreset,
               QWidget* parent = nullptr);

    void setItem(const TavrineItem& item);
    // Defaults of a new revision rebuild the pills.
    void setBadgeDefaults(const TypeBadgeDefaults& badgeDefaults);
    void setFontPreset(AppFontPreset fontPreset);

    const ResolvedBadgeStack& badges() const { return badges_; }
    QList<BadgePill*> pills() const;

private:
    void rebuild();

    TavrineItem item_;
    TypeBadgeDefaults defaults_;
    AppFontPreset fontPreset_;
    ResolvedBadgeStack badges_;
    // Each type's behaviour badge as resolved at `behaviorRevision_`.
    std::array<std::optional<ResolvedBadge>, allTavrineItemTypes.size()> behaviors_;
    std::optional<qint64> behaviorRevision_;
    QVBoxLayout* layout_;
};

} // namespace tavrine
