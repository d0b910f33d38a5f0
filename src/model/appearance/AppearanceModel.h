#pragma once

#include "core/appearance/AppearancePresets.h"
#include "core/appearance/IdentityBadgePreset.h"
#include "core/appearance/TypeBadgeDefault.h"
#include "core/appearance/TypeBadgeDefaults.h"
#include "core/library/TavrineItemType.h"

#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace tavrine {

// The look the user chose: theme, font, behaviour badges and identity badges, kept in the application's
// settings. Each action writes the settings, publishes the change and raises its revision counters.
class AppearanceModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavrine::AppThemePreset themePreset READ themePreset NOTIFY themePresetChanged)
    Q_PROPERTY(tavrine::AppFontPreset fontPreset READ fontPreset NOTIFY fontPresetChanged)
    Q_PROPERTY(tavrine::TypeBadgePreset badgePreset READ badgePreset NOTIFY badgePresetChanged)
    Q_PROPERTY(
        QList<tavrine::IdentityBadgePreset> identityBadges READ identityBadges NOTIFY identityBadgesChanged)
    Q_PROPERTY(std::optional<QString> identityBadgesProblem READ identityBadgesProblem NOTIFY
                   identityBadgesProblemChanged)
    Q_PROPERTY(qint64 badgeDefaultsRevision READ badgeDefaultsRevision NOTIFY badgeDefaultsRevisionChanged)
    Q_PROPERTY(qint64 themeRevision READ themeRevision NOTIFY themeRevisionChanged)
    Q_PROPERTY(qint64 appearanceRevision READ appearanceRevision NOTIFY appearanceRevisionChanged)

public:
    // Reads the presets and the identity badges from `settings`.
    explicit AppearanceModel(std::shared_ptr<QSettings> settings, QObject* parent = nullptr);

    AppThemePreset themePreset() const { return themePreset_; }
    AppFontPreset fontPreset() const { return fontPreset_; }
    TypeBadgePreset badgePreset() const { return badgePreset_; }
    const QList<IdentityBadgePreset>& identityBadges() const { return identityBadges_; }
    // Why identity badges cannot be added or removed: the stored list cannot be read. None while
    // they can.
    const std::optional<QString>& identityBadgesProblem() const { return identityBadgesProblem_; }
    qint64 badgeDefaultsRevision() const { return badgeDefaultsRevision_; }
    qint64 themeRevision() const { return themeRevision_; }
    qint64 appearanceRevision() const { return appearanceRevision_; }
    // Every type's behaviour badge at badgeDefaultsRevision, for the views that draw badges.
    const TypeBadgeDefaults& badgeDefaults() const { return badgeDefaults_; }

    // Also applies the theme's font and badge presets; the badge preset replaces customised badges.
    void applyThemePreset(AppThemePreset preset);
    void updateFontPreset(AppFontPreset preset);
    void applyBadgePreset(TypeBadgePreset preset);
    void updateTypeBadgeDefault(const TypeBadgeDefault& badge, TavrineItemType type);
    void resetTypeBadgeDefault(TavrineItemType type);
    // Publish the list the store keeps after the change. Adding is false, storing nothing, for a badge
    // without a label or while the stored list cannot be read (identityBadgesProblem). A badge without
    // an id is given a new one.
    bool addIdentityBadge(const IdentityBadgePreset& badge);
    void removeIdentityBadge(const QString& id);
    // Replaces a stored list that cannot be read with an empty one, so badges can be added again.
    void startIdentityBadgesAfresh();
    // A type's behaviour badge as the settings hold it (its built-in badge when none is stored or the
    // stored one is unusable), and whether anything is stored for it.
    TypeBadgeDefault typeBadgeDefault(TavrineItemType type) const;
    bool isTypeBadgeCustomized(TavrineItemType type) const;

    // A new identity badge's id.
    static QString newIdentityBadgeID();

signals:
    void themePresetChanged();
    void fontPresetChanged();
    void badgePresetChanged();
    void identityBadgesChanged();
    void identityBadgesProblemChanged();
    void badgeDefaultsRevisionChanged();
    void themeRevisionChanged();
    void appearanceRevisionChanged();

private:
    void setIdentityBadges(QList<IdentityBadgePreset> badges);
    // Reads whether the stored identity badges can be changed.
    void checkIdentityBadges();
    void bumpThemeRevision();
    void bumpBadgeDefaultsRevision();
    void bumpAppearanceRevision();

    std::shared_ptr<QSettings> settings_;
    AppThemePreset themePreset_;
    AppFontPreset fontPreset_;
    TypeBadgePreset badgePreset_;
    QList<IdentityBadgePreset> identityBadges_;
    std::optional<QString> identityBadgesProblem_;
    qint64 badgeDefaultsRevision_ = 0;
    qint64 themeRevision_ = 0;
    qint64 appearanceRevision_ = 0;
    TypeBadgeDefaults badgeDefaults_;
};

} // namespace tavrine
