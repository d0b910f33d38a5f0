/*
 * Moves badge edits between the settings window's form, the appearance model and the library, as
 * free functions that work on what they are given. An identity badge is built up in
 * SettingsViewState, previewed from there and stored by saveIdentityBadge, which empties the form
 * only after the model has accepted the badge. An icon and an image can both be set on one badge,
 * so picking an icon or editing a behaviour badge also drops the image.
 */
#include "model/settings/BadgeEditing.h"

#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "model/StatusTexts.h"
#include "model/appearance/AppearanceModel.h"
#include "model/library/LibraryModel.h"

#include <algorithm>

namespace tavrine {

const QList<BadgeIconSuggestion>& identityIconChoices() {
    static const QList<BadgeIconSuggestion> choices{
        {u"Seal"_qs, u"seal"_qs},     {u"Network"_qs, u"network"_qs},     {u"Server"_qs, u"server.rack"_qs},
        {u"Cloud"_qs, u"cloud"_qs},   {u"Building"_qs, u"building.2"_qs}, {u"Cube"_qs, u"cube"_qs},
        {u"Shield"_qs, u"shield"_qs}, {u"Star"_qs, u"star.fill"_qs},
    };
    return choices;
}

IdentityBadgePreset identityDraftBadge(const SettingsViewState& form) {
    IdentityBadgePreset badge;
    // The id is asked for on each call and not written back to the form, so a draft's id is not
    // the one the saved badge gets.
    badge.id = AppearanceModel::newIdentityBadgeID();
    // Trimming only decides whether the label counts as blank; a label such as " Work " is
    // previewed with its spaces.
    badge.label = form.identityLabel.trimmed().isEmpty() ? u"Preview"_qs : form.identityLabel;
    badge.icon = form.identityIcon;
    badge.imageIcon = form.identityImageIcon;
    badge.color = form.identityColor;
    return badge;
}

bool canSaveIdentityBadge(const SettingsViewState& form, const AppearanceModel& appearance) {
    return !form.identityLabel.trimmed().isEmpty() && !appearance.identityBadgesProblem();
}

void selectIdentityIcon(SettingsViewState& form, const QString& icon) {
    form.identityIcon = icon;
    form.identityImageIcon.reset();
}

void chooseIdentityImage(SettingsViewState& form, LibraryModel& library) {
    form.identityImageError.reset();
    try {
        // Cancelling or failing leaves the image chosen earlier in place, since only a returned
        // path is assigned.
        if (const std::optional<QString> path = library.chooseIdentityBadgeImage())
            form.identityImageIcon = path;
    } catch (const std::exception& error) {
        form.identityImageError = status::describe(error);
    }
}

void saveIdentityBadge(SettingsViewState& form, AppearanceModel& appearance) {
    IdentityBadgePreset badge; // the model gives it its id
    badge.label = form.identityLabel;
    badge.icon = form.identityIcon;
    badge.imageIcon = form.identityImageIcon;
    badge.color = form.identityColor;
    if (!appearance.addIdentityBadge(badge))
        return;
    // These values repeat the initial ones in SettingsViewState, so a change to the default icon
    // or color there has to be made here too.
    form.identityLabel.clear();
    form.identityIcon = u"seal"_qs;
    form.identityColor = u"blue"_qs;
    form.identityImageIcon.reset();
    form.identityImageError.reset();
}

TypeBadgeDefault editedTypeBadge(const TypeBadgeDefault& badge, TypeBadgeField field, const QString& value) {
    TypeBadgeDefault edited = badge;
    switch (field) {
    case TypeBadgeField::label:
        edited.label = value;
        break;
    case TypeBadgeField::icon:
        edited.icon = value;
        break;
    case TypeBadgeField::color:
        edited.color = value;
        break;
    }
    edited.imageIcon.reset();
    return edited;
}

QList<BadgeIconSuggestion> typeBadgeIconChoices(TavrineItemType type, const QString& currentIcon) {
    QList<BadgeIconSuggestion> choices = TypeBadgeDefaultsStore::pickerIcons(type);
    // Icons are compared by symbol and not by title, so an icon already offered under its own
    // title is not listed twice.
    const bool offered =
        std::any_of(choices.cbegin(), choices.cend(),
                    [&](const BadgeIconSuggestion& choice) { return choice.icon == currentIcon; });
    if (!offered)
        choices.prepend({u"Current"_qs, currentIcon});
    return choices;
}

} // namespace tavrine
