#pragma once

#include "core/appearance/IdentityBadgePreset.h"

#include <QList>
#include <QSettings>
#include <QString>

#include <optional>

namespace tavrine::IdentityBadgeSettingsStore {

// The user's identity badges, in list order, as one compact JSON array stored as data.
inline const QString key = u"tavrine.appearance.identityBadges"_qs;

// The stored badges, normalised, without the invalid ones. Each element is read on its own: one
// that cannot be read is skipped and the others still load. Data that is not a JSON array loads as
// an empty list.
QList<IdentityBadgePreset> load(const QSettings& settings);

// Stores the list, normalised and without invalid badges, replacing what was stored.
void save(const QList<IdentityBadgePreset>& badges, QSettings& settings);

// Adds a badge, or replaces the one with its id and moves it to the end; returns the new list. A
// badge without a label is not added. Stored elements that cannot be read are kept as they are,
// and a stored value that cannot be read at all is never written over: then nothing is stored and
// the list is returned as loading gives it.
QList<IdentityBadgePreset> add(const IdentityBadgePreset& badge, QSettings& settings);

// Removes the badges with this id (compared exactly) and returns the new list; the list is stored
// again even when no badge had the id. Unreadable data is kept as add() keeps it.
QList<IdentityBadgePreset> remove(const QString& id, QSettings& settings);

// Whether the stored value cannot be read as a list at all (it is not data, not JSON, or JSON that is
// not an array): then add() and remove() change nothing, and only startAfresh() lets badges be
// saved again. Nothing stored is not damage.
bool isDamaged(const QSettings& settings);

// Replaces whatever is stored, a damaged value included, with an empty list.
void startAfresh(QSettings& settings);

// The badge trimmed, with a fresh id when it had none, "seal" for no icon, no blank image path and
// a colour that is a badge colour name, six hex digits (with or without "#"), or else "blue".
// None when the label is blank.
std::optional<IdentityBadgePreset> normalized(const IdentityBadgePreset& badge);

} // namespace tavrine::IdentityBadgeSettingsStore
