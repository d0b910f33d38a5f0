#pragma once

#include "core/appearance/AppearancePresets.h"
#include "core/appearance/TypeBadgeDefault.h"
#include "core/library/TavrineItemType.h"

#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <map>

namespace tavrine::TypeBadgeDefaultsStore {

// "green", "blue", "orange", "red", "purple", "pink", "cyan", "gray", "yellow": the badge colour
// picker's swatches in order, and the names badges accept.
const QStringList& supportedColors();

// The settings key of a type's saved badge: "tavrine.badgeDefault." + the type's raw value. It
// holds one badge as compact JSON data; no key means the type is not customised.
QString key(TavrineItemType type);

// The caption of a type's row in the settings window.
QString settingsTitle(TavrineItemType type);

// The five badges of a preset: labels and colours are the same in all of them, icons and images
// differ.
std::map<TavrineItemType, TypeBadgeDefault> presetDefaults(TypeBadgePreset preset);
// What a type shows when nothing valid is saved: the playful preset's badge.
TypeBadgeDefault builtIn(TavrineItemType type);
// The type's own icon suggestions, then Tag, Star, Bolt and Flag.
QList<BadgeIconSuggestion> pickerIcons(TavrineItemType type);

// The saved badge as stored when it reads and is valid; otherwise the built-in badge (the stored
// value is left in place).
TypeBadgeDefault resolved(TavrineItemType type, const QSettings& settings);
// Stores the badge normalised for the type.
void save(const TypeBadgeDefault& badge, TavrineItemType type, QSettings& settings);
void reset(TavrineItemType type, QSettings& settings);
void resetAll(QSettings& settings);
// Whether data is stored under the type's key, readable or not.
bool isCustomized(TavrineItemType type, const QSettings& settings);
// Saves the preset's five badges in type order, then records the preset as the chosen one.
void applyPreset(TypeBadgePreset preset, QSettings& settings);

// Trimmed label and icon (blank: the built-in ones), a trimmed lower-cased supported colour name
// (anything else: the built-in colour) and a trimmed image path (blank: none).
TypeBadgeDefault normalized(const TypeBadgeDefault& badge, TavrineItemType type);
// Label and icon not blank, and the colour, lower-cased, a supported name.
bool isValid(const TypeBadgeDefault& badge);

} // namespace tavrine::TypeBadgeDefaultsStore
