#pragma once

// An entry's badges beside its name: the identity pill over the behaviour pill, 4 apart, in a
// column 84 wide. The behaviour badge is read from the settings when the type or the badge defaults'
// revision (the model's counter) changes, so a change of the defaults shows with the new revision.

#include "core/appearance/AppFontResolver.h"
#include "core/appearance/ResolvedBadgeStack.h"
#include "core/library/TavrineItem.h"

#include <QSettings>
#include <QWidget>

#include <array>
#include <optional>

class QVBoxLayout;

namespace tavrine {

class BadgePill;

class BadgeStack : public QWidget {
public:
    // `settings` is where the badge defaults are read; the application's own settings when null.
    BadgeStack(const TavrineItem& item, int badgeDefaultsRevision, AppFontPreset fontPreset,
               const QSettings* settings = nullptr, QWidget* parent = nullptr);

    void setItem(const TavrineItem& item);
    // A new revision rebuilds the pills from the settings.
    void setBadgeDefaultsRevision(int revision);
    void setFontPreset(AppFontPreset fontPreset);

    const ResolvedBadgeStack& badges() const { return badges_; }
    QList<BadgePill*> pills() const;

private:
    void rebuild();

    TavrineItem item_;
    int revision_;
    AppFontPreset fontPreset_;
    const QSettings* settings_;
    ResolvedBadgeStack badges_;
    // Each type's behaviour badge as read at `behaviorRevision_`.
    std::array<std::optional<ResolvedBadge>, allTavrineItemTypes.size()> behaviors_;
    int behaviorRevision_ = 0;
    QVBoxLayout* layout_;
};

} // namespace tavrine
