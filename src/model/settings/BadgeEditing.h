#pragma once

// The rules of the Appearance page's badge editors, apart from their widgets: the new identity
// badge's form (kept in the window's state) and what editing a behaviour badge stores.

#include "core/appearance/IdentityBadgePreset.h"
#include "core/appearance/TypeBadgeDefault.h"
#include "core/library/TavrineItemType.h"
#include "model/settings/SettingsViewState.h"

#include <QList>

namespace tavrine {

class AppearanceModel;
class LibraryModel;

// The icons offered for new identity badges, in order.
const QList<BadgeIconSuggestion>& identityIconChoices();

// The badge the form would save, for its live preview: the label as typed, or "Preview" while it is
// blank.
IdentityBadgePreset identityDraftBadge(const SettingsViewState& form);
// A label with more than white space in it, while the badges can be stored.
bool canSaveIdentityBadge(const SettingsViewState& form, const AppearanceModel& appearance);
// A picked icon replaces a chosen image.
void selectIdentityIcon(SettingsViewState& form, const QString& icon);
// Asks the library for an image: its path on success, its error's text on failure, nothing more when
// the user cancelled; an earlier error is cleared first.
void chooseIdentityImage(SettingsViewState& form, LibraryModel& library);
// Saves the form as a new badge (the store trims and checks it) and empties the form once the badge
// is kept; a badge that could not be kept stays in the form.
void saveIdentityBadge(SettingsViewState& form, AppearanceModel& appearance);

enum class TypeBadgeField { label, icon, color };

// A behaviour badge with one field changed; any edit drops the badge's image, so the glyph shows.
TypeBadgeDefault editedTypeBadge(const TypeBadgeDefault& badge, TypeBadgeField field, const QString& value);
// The type's picker icons, with the badge's own icon first, titled "Current", when it is not among them.
QList<BadgeIconSuggestion> typeBadgeIconChoices(TavrineItemType type, const QString& currentIcon);

} // namespace tavrine
