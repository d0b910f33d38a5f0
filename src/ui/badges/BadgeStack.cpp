#include "ui/badges/BadgeStack.h"

#include "ui/badges/BadgePill.h"
#include "ui/theme/ResourceLocator.h"

#include <QVBoxLayout>

namespace tavrine {

BadgeStack::BadgeStack(const TavrineItem& item, int badgeDefaultsRevision, AppFontPreset fontPreset,
                       const QSettings* settings, QWidget* parent)
    : QWidget(parent)
    , item_(item)
    , revision_(badgeDefaultsRevision)
    , fontPreset_(fontPreset)
    , settings_(settings)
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

void BadgeStack::setBadgeDefaultsRevision(int revision) {
    revision_ = revision;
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
    // showing entry after entry reads the settings file once per type and revision.
    if (behaviorRevision_ != revision_) {
        behaviors_ = {};
        behaviorRevision_ = revision_;
    }
    std::optional<ResolvedBadge>& behavior = behaviors_[size_t(item_.type)];
    if (!behavior) {
        if (settings_) {
            behavior = ResolvedBadgeStack::behaviorFor(item_.type, *settings_, ResourceLocator::root());
        } else {
            const QSettings standard;
            behavior = ResolvedBadgeStack::behaviorFor(item_.type, standard, ResourceLocator::root());
        }
    }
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
