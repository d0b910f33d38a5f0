#include "ui/badges/BadgeStack.h"

#include "ui/badges/BadgePill.h"
#include "ui/theme/ResourceLocator.h"

#include <QVBoxLayout>

namespace tavrine {

BadgeStack::BadgeStack(const TavrineItem& item, const TypeBadgeDefaults& badgeDefaults,
                       AppFontPreset fontPreset, QWidget* parent)
    : QWidget(parent)
    , item_(item)
    , defaults_(badgeDefaults)
    , fontPreset_(fontPreset)
    , layout_(new QVBoxLayout(this)) {
    setObjectName(u"badgeStack"_qs);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    layout_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    setFixedWidth(int(badgePillWidth));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    rebuild();
}

void BadgeStack::setItem(const TavrineItem& item) {
    item_ = item;
    rebuild();
}

void BadgeStack::setBadgeDefaults(const TypeBadgeDefaults& badgeDefaults) {
    defaults_ = badgeDefaults;
    rebuild();
}

void BadgeStack::setFontPreset(AppFontPreset fontPreset) {
    fontPreset_ = fontPreset;
    for (BadgePill* pill : pills())
        pill->setFontPreset(fontPreset);
}

QList<BadgePill*> BadgeStack::pills() const {
    return findChildren<BadgePill*>(Qt::FindDirectChildrenOnly);
}

void BadgeStack::rebuild() {
    // The behaviour badge changes only with the type or the badge defaults (a new revision): a row
    // showing entry after entry looks for its shipped image once per type and revision.
    if (behaviorRevision_ != defaults_.revision) {
        behaviors_ = {};
        behaviorRevision_ = defaults_.revision;
    }
    std::optional<ResolvedBadge>& behavior = behaviors_[size_t(item_.type)];
    if (!behavior)
        behavior = ResolvedBadgeStack::behaviorFor(defaults_.of(item_.type), ResourceLocator::root());
    ResolvedBadgeStack badges = ResolvedBadgeStack::forItem(item_, *behavior);
    // A result row shows entry after entry in one stack: the same type's badge keeps its pill. An
    // identity image lies in the library, where it may have changed since: that pill is made anew.
    const QList<BadgePill*> shown = pills();
    if (badges == badges_ && !badges.identity && !shown.isEmpty())
        return;
    badges_ = std::move(badges);
    for (BadgePill* pill : shown)
        delete pill;
    if (badges_.identity)
        layout_->addWidget(new BadgePill(*badges_.identity, fontPreset_, this), 0, Qt::AlignHCenter);
    layout_->addWidget(new BadgePill(badges_.behavior, fontPreset_, this), 0, Qt::AlignHCenter);
}

} // namespace tavrine
