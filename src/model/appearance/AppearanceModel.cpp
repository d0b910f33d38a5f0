/*
 * Keeps the chosen theme, font and badges in memory and writes changes through to the settings. A
 * change goes to its store first, then into the member, and then out as signals. The signal of a
 * single value is sent only when that value differs, whereas the revision counters go up on every
 * call, so listeners can rely on them to know when to read again. Identity badges also carry a
 * problem text, set while their saved list cannot be read.
 */
#include "model/appearance/AppearanceModel.h"

#include "core/appearance/AppearanceSettingsStore.h"
#include "core/appearance/IdentityBadgeSettingsStore.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "core/text/Uuid.h"

namespace tavrine {

// Members are initialised in the order of their declaration, so settings_ has to be declared
// before those that read from it, and badgeDefaultsRevision_ before badgeDefaults_.
AppearanceModel::AppearanceModel(std::shared_ptr<QSettings> settings, QObject* parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , themePreset_(AppearanceSettingsStore::selectedTheme(*settings_))
    , fontPreset_(AppearanceSettingsStore::selectedFont(*settings_))
    , badgePreset_(AppearanceSettingsStore::selectedBadgePreset(*settings_))
    , identityBadges_(IdentityBadgeSettingsStore::load(*settings_))
    , badgeDefaults_(TypeBadgeDefaults::read(*settings_, badgeDefaultsRevision_)) {
    checkIdentityBadges();
}

QString AppearanceModel::newIdentityBadgeID() {
    return newUuidText();
}

// A theme brings its recommended font and badge preset along, replacing the current choices. One
// call raises the appearance revision three times: once each in the font and badge steps and once
// at the end.
void AppearanceModel::applyThemePreset(AppThemePreset preset) {
    AppearanceSettingsStore::saveTheme(preset, *settings_);
    if (themePreset_ != preset) {
        themePreset_ = preset;
        emit themePresetChanged();
    }
    bumpThemeRevision();
    updateFontPreset(recommendedFont(preset));
    applyBadgePreset(recommendedBadgePreset(preset));
    bumpAppearanceRevision();
}

void AppearanceModel::updateFontPreset(AppFontPreset preset) {
    AppearanceSettingsStore::saveFont(preset, *settings_);
    if (fontPreset_ != preset) {
        fontPreset_ = preset;
        emit fontPresetChanged();
    }
    bumpAppearanceRevision();
}

void AppearanceModel::applyBadgePreset(TypeBadgePreset preset) {
    TypeBadgeDefaultsStore::applyPreset(preset, *settings_);
    if (badgePreset_ != preset) {
        badgePreset_ = preset;
        emit badgePresetChanged();
    }
    // Raised even when the same preset is applied again: updateTypeBadgeDefault() can change
    // single defaults without touching badgePreset_, so the defaults may differ although the
    // preset does not.
    bumpBadgeDefaultsRevision();
    bumpAppearanceRevision();
}

void AppearanceModel::updateTypeBadgeDefault(const TypeBadgeDefault& badge, TavrineItemType type) {
    TypeBadgeDefaultsStore::save(badge, type, *settings_);
    bumpBadgeDefaultsRevision();
    bumpAppearanceRevision();
}

void AppearanceModel::resetTypeBadgeDefault(TavrineItemType type) {
    TypeBadgeDefaultsStore::reset(type, *settings_);
    bumpBadgeDefaultsRevision();
    bumpAppearanceRevision();
}

// Returns whether the badge was kept. A badge without an id gets a new one, on a copy, so the
// caller's badge stays as it was.
bool AppearanceModel::addIdentityBadge(const IdentityBadgePreset& badge) {
    IdentityBadgePreset added = badge;
    if (added.id.isEmpty())
        added.id = newIdentityBadgeID();
    // The store leaves a list it cannot read as it is: that the badge was not kept is said here.
    checkIdentityBadges();
    // Worked out before the store is called: the saved list must be readable and the badge must
    // pass normalisation.
    const bool stored = !identityBadgesProblem_ && IdentityBadgeSettingsStore::normalized(added);
    setIdentityBadges(IdentityBadgeSettingsStore::add(added, *settings_));
    bumpAppearanceRevision();
    return stored;
}

void AppearanceModel::removeIdentityBadge(const QString& id) {
    setIdentityBadges(IdentityBadgeSettingsStore::remove(id, *settings_));
    checkIdentityBadges();
    bumpAppearanceRevision();
}

// Reloads after the store has begun a new list, then checks again, so that the problem text goes
// away once the list can be read.
void AppearanceModel::startIdentityBadgesAfresh() {
    IdentityBadgeSettingsStore::startAfresh(*settings_);
    setIdentityBadges(IdentityBadgeSettingsStore::load(*settings_));
    checkIdentityBadges();
    bumpAppearanceRevision();
}

void AppearanceModel::checkIdentityBadges() {
    std::optional<QString> problem;
    if (IdentityBadgeSettingsStore::isDamaged(*settings_))
        problem = u"The identity badges saved in “"_qs + settings_->fileName() +
                  u"” cannot be read, so badges can be neither added nor removed. Start a new list to "
                  u"replace them with an empty one."_qs;
    // Announces a problem only when it appears, changes or goes away. The call from the
    // constructor signals nobody, since nothing can be connected yet.
    if (problem == identityBadgesProblem_)
        return;
    identityBadgesProblem_ = std::move(problem);
    emit identityBadgesProblemChanged();
}

TypeBadgeDefault AppearanceModel::typeBadgeDefault(TavrineItemType type) const {
    // Asks the settings on each call and does not use the snapshot in badgeDefaults_.
    return TypeBadgeDefaultsStore::resolved(type, *settings_);
}

bool AppearanceModel::isTypeBadgeCustomized(TavrineItemType type) const {
    return TypeBadgeDefaultsStore::isCustomized(type, *settings_);
}

void AppearanceModel::setIdentityBadges(QList<IdentityBadgePreset> badges) {
    if (identityBadges_ == badges)
        return;
    identityBadges_ = std::move(badges);
    emit identityBadgesChanged();
}

void AppearanceModel::bumpThemeRevision() {
    ++themeRevision_;
    emit themeRevisionChanged();
}

// The number goes up first because the new snapshot is read with it, and the signal comes last so
// that listeners find the new defaults in place.
void AppearanceModel::bumpBadgeDefaultsRevision() {
    ++badgeDefaultsRevision_;
    badgeDefaults_ = TypeBadgeDefaults::read(*settings_, badgeDefaultsRevision_);
    emit badgeDefaultsRevisionChanged();
}

void AppearanceModel::bumpAppearanceRevision() {
    ++appearanceRevision_;
    emit appearanceRevisionChanged();
}

} // namespace tavrine
