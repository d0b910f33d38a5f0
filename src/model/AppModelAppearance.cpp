// AppModel: the appearance actions of the settings window.

#include "model/AppModel.h"

#include "core/appearance/AppearanceSettingsStore.h"
#include "core/appearance/IdentityBadgeSettingsStore.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"

namespace tavrine {

// Writes theme, font and badge choices to the settings through the stores, then brings the model's
// own copies and revision counters into line. The preset setters save first and emit a change
// signal only when the held value differs, but raise the revisions regardless. Identity badges
// take a second path: the list a store call returns goes into the model, and checkIdentityBadges
// keeps identityBadgesProblem_ in step with whether the saved list can be read.
void AppModel::applyThemePreset(AppThemePreset preset) {
    AppearanceSettingsStore::saveTheme(preset, *settings_);
    if (themePreset_ != preset) {
        themePreset_ = preset;
        emit themePresetChanged();
    }
    bumpThemeRevision();
    // A theme brings its recommended font and badge preset along, replacing the ones chosen
    // before. Both calls raise the appearance revision themselves, so one theme change raises it
    // three times.
    updateFontPreset(recommendedFont(preset));
    applyBadgePreset(recommendedBadgePreset(preset));
    bumpAppearanceRevision();
}

void AppModel::updateFontPreset(AppFontPreset preset) {
    AppearanceSettingsStore::saveFont(preset, *settings_);
    if (fontPreset_ != preset) {
        fontPreset_ = preset;
        emit fontPresetChanged();
    }
    bumpAppearanceRevision();
}

void AppModel::applyBadgePreset(TypeBadgePreset preset) {
    TypeBadgeDefaultsStore::applyPreset(preset, *settings_);
    if (badgePreset_ != preset) {
        badgePreset_ = preset;
        emit badgePresetChanged();
    }
    // Raised even for the preset already held: updateTypeBadgeDefault saves a single badge without
    // touching badgePreset_, so an equal preset does not mean equal badges.
    bumpBadgeDefaultsRevision();
    bumpAppearanceRevision();
}

void AppModel::updateTypeBadgeDefault(const TypeBadgeDefault& badge, TavrineItemType type) {
    TypeBadgeDefaultsStore::save(badge, type, *settings_);
    bumpBadgeDefaultsRevision();
    bumpAppearanceRevision();
}

void AppModel::resetTypeBadgeDefault(TavrineItemType type) {
    TypeBadgeDefaultsStore::reset(type, *settings_);
    bumpBadgeDefaultsRevision();
    bumpAppearanceRevision();
}

bool AppModel::addIdentityBadge(const IdentityBadgePreset& badge) {
    // The store leaves a list it cannot read as it is: that the badge was not kept is said here.
    checkIdentityBadges();
    // Worked out before the store is called, from the problem state just refreshed and whether the
    // badge can be normalized.
    const bool stored = !identityBadgesProblem_ && IdentityBadgeSettingsStore::normalized(badge);
    setIdentityBadges(IdentityBadgeSettingsStore::add(badge, *settings_));
    bumpAppearanceRevision();
    return stored;
}

void AppModel::removeIdentityBadge(const QString& id) {
    setIdentityBadges(IdentityBadgeSettingsStore::remove(id, *settings_));
    checkIdentityBadges();
    bumpAppearanceRevision();
}

void AppModel::startIdentityBadgesAfresh() {
    IdentityBadgeSettingsStore::startAfresh(*settings_);
    setIdentityBadges(IdentityBadgeSettingsStore::load(*settings_));
    checkIdentityBadges();
    bumpAppearanceRevision();
}

void AppModel::checkIdentityBadges() {
    std::optional<QString> problem;
    if (IdentityBadgeSettingsStore::isDamaged(*settings_))
        problem = u"The identity badges saved in “"_qs + settings_->fileName() +
                  u"” cannot be read, so badges can be neither added nor removed. Start a new list to "
                  u"replace them with an empty one."_qs;
    // Two empty optionals compare equal, so a list that stays readable emits nothing.
    if (problem == identityBadgesProblem_)
        return;
    identityBadgesProblem_ = std::move(problem);
    emit identityBadgesProblemChanged();
}

TypeBadgeDefault AppModel::typeBadgeDefault(TavrineItemType type) const {
    return TypeBadgeDefaultsStore::resolved(type, *settings_);
}

bool AppModel::isTypeBadgeCustomized(TavrineItemType type) const {
    return TypeBadgeDefaultsStore::isCustomized(type, *settings_);
}

} // namespace tavrine
