#pragma once

// The rules of the Appearance page's badge editors, apart from their widgets: the new identity
// badge's form (kept in the window's state) and what editing a behaviour badge stores.

#include "core/appearance/IdentityBadgePreset.h"
#include "core/appearance/ResolvedBadge.h"
#include "core/appearance/TypeBadgeDefault.h"
#include "core/library/TavrineItemType.h"
#include "ui/settings/SettingsViewState.h"

#include <QList>

namespace tavrine {

class AppModel;

// The icons offered for new identity badges, in order.
const QList<BadgeIconSuggestion>& identityIconChoices();

// The badge the form would save, for its live preview: the label as typed, or "Preview" while it is
// blank.
IdentityBadgePreset identityDraftBadge(const SettingsViewState& form);
// A label with more than white space in it, while the model can store badges.
bool canSaveIdentityBadge(const SettingsViewState& form, const AppModel& model);
// A picked icon replaces a chosen image.
void selectIdentityIcon(SettingsViewState& form, const QString& icon);
// Asks the model for an image: its path on success, its error's text on failure, nothing more when
// the user cancelled; an earlier error is cleared first.
void chooseIdentityImage(SettingsViewState& form, AppModel& model);
// Saves the form as a new badge (the store trims and checks it) and empties the form once the badge
// is kept; a badge that could not be kept stays in the form.
void saveIdentityBadge(SettingsViewState& form, AppModel& model);

enum class TypeBadgeField { label, icon, color };

// A behaviour badge with one field changed; any edit drops the badge's image, so the glyph shows.
TypeBadgeDefault editedTypeBadge(const TypeBadgeDefault& badge, TypeBadgeField field, const QString& value);
// The type's picker icons, with the badge's own icon first, titled "Current", when it is not among them.
QList<BadgeIconSuggestion> typeBadgeIconChoices(TavrineItemType type, const QString& currentIcon);
// The badge as its row's preview pill draws it: a shipped image (tinted) when it has one, its colour or
// the secondary style.
ResolvedBadge typeBadgePreview(const TypeBadgeDefault& badge, const QString& resourceRoot);

} // namespace tavrine
