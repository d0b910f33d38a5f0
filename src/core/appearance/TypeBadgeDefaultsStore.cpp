/*
 * Keeps one badge per item type as JSON in the QSettings the caller passes, and falls back to the
 * playful preset when a stored value cannot be used. Writing goes through normalized(), which
 * repairs a badge field by field; reading goes through isValid(), which accepts or rejects it
 * whole. Presets are put together from two tables, the shared labels with colours and the icons,
 * both indexed by the type's number. No badge is cached, so resolved() reads the settings on every
 * call.
 */
#include "core/appearance/TypeBadgeDefaultsStore.h"

#include "core/Error.h"
#include "core/appearance/AppearanceSettingsStore.h"
#include "core/appearance/BadgeThemeIcon.h"
#include "core/appearance/SettingsValues.h"
#include "core/text/Text.h"

#include <QJsonDocument>

#include <array>

namespace tavrine::TypeBadgeDefaultsStore {
namespace {

// The number indexes five-entry tables without a bounds check, so the types must count from 0 in
// the order of the rows, and a new type needs a row in each table.
size_t index(TavrineItemType type) {
    return static_cast<size_t>(type);
}

// Per type, in declaration order: the label and colour every preset shares.
constexpr std::array<std::pair<QStringView, QStringView>, 5> labelsAndColors{{
    {u"Command", u"green"},
    {u"Group", u"blue"},
    {u"Bug", u"orange"},
    {u"Script", u"cyan"},
    {u"Note", u"purple"},
}};

// The icons of each preset per type; the minimal preset's are lettering.
std::array<QStringView, 5> presetIcons(TypeBadgePreset preset) {
    switch (preset) {
    case TypeBadgePreset::playful:
        return {u"terminal.fill", u"square.stack.3d.up.fill", u"exclamationmark.triangle.fill",
                u"curlybraces.square.fill", u"note.text"};
    case TypeBadgePreset::minimal:
        return {u">", u"\u25A3", u"#", u"{}", u"\u00B6"};
    case TypeBadgePreset::utility:
    case TypeBadgePreset::pixel:
    case TypeBadgePreset::cyber:
    case TypeBadgePreset::gothic:
        break;
    }
    // Four presets end here with the same icons, so only the image path can tell their badges
    // apart.
    return {u"terminal", u"square.stack.3d.up", u"number", u"curlybraces", u"doc.text"};
}

QList<BadgeIconSuggestion> suggestions(std::initializer_list<std::pair<QStringView, QStringView>> rows) {
    QList<BadgeIconSuggestion> list;
    for (const auto& [title, icon] : rows)
        list.append(BadgeIconSuggestion{title.toString(), icon.toString()});
    return list;
}

} // namespace

const QStringList& supportedColors() {
    // Built on the first call and shared afterwards. The lookup is case-sensitive, which is why
    // callers lower-case a colour first.
    static const QStringList colors{u"green"_qs, u"blue"_qs, u"orange"_qs, u"red"_qs,   u"purple"_qs,
                                    u"pink"_qs,  u"cyan"_qs, u"gray"_qs,   u"yellow"_qs};
    return colors;
}

// The raw value is part of the stored key: changing it would leave a saved badge unfound.
QString key(TavrineItemType type) {
    return u"tavrine.badgeDefault."_qs + rawValue(type);
}

// Taken from the table and not from the saved badge, so a custom label does not rename the row.
QString settingsTitle(TavrineItemType type) {
    return labelsAndColors[index(type)].first.toString();
}

std::map<TavrineItemType, TypeBadgeDefault> presetDefaults(TypeBadgePreset preset) {
    const std::array<QStringView, 5> icons = presetIcons(preset);
    std::map<TavrineItemType, TypeBadgeDefault> badges;
    for (const TavrineItemType type : allTavrineItemTypes) {
        // With the minimal preset, index 2 gives the label "Bug", the colour "orange" and the icon
        // "#".
        const auto& [label, color] = labelsAndColors[index(type)];
        badges.emplace(type,
                       TypeBadgeDefault{label.toString(), icons[index(type)].toString(), color.toString(),
                                        BadgeThemeIcon::presetImagePath(preset, type)});
    }
    return badges;
}

TypeBadgeDefault builtIn(TavrineItemType type) {
    // Builds all five badges to take one; at() throws std::out_of_range for a type that
    // allTavrineItemTypes does not list.
    return presetDefaults(TypeBadgePreset::playful).at(type);
}

QList<BadgeIconSuggestion> pickerIcons(TavrineItemType type) {
    QList<BadgeIconSuggestion> icons;
    switch (type) {
    case TavrineItemType::command:
        icons = suggestions({{u"Terminal", u"terminal"},
                             {u"Prompt", u"chevron.left.forwardslash.chevron.right"},
                             {u"Command", u"command"},
                             {u"Keyboard", u"keyboard"},
                             {u"Play", u"play.fill"},
                             {u"Wrench", u"wrench.and.screwdriver"}});
        break;
    case TavrineItemType::commandGroup:
        icons = suggestions({{u"Stack", u"square.stack.3d.up"},
                             {u"Folder", u"folder"},
                             {u"Tray", u"tray.full"},
                             {u"Grid", u"square.grid.2x2"},
                             {u"List", u"list.bullet.rectangle"},
                             {u"Layers", u"square.3.layers.3d"}});
        break;
    case TavrineItemType::bug:
        icons = suggestions({{u"#", u"#"},
                             {u"Number", u"number"},
                             {u"Warning", u"exclamationmark.triangle.fill"},
                             {u"Bandage", u"bandage.fill"},
                             {u"Flame", u"flame.fill"},
                             {u"Shield", u"shield.lefthalf.filled"}});
        break;
    case TavrineItemType::script:
        icons = suggestions({{u"Script", u"curlybraces"},
                             {u"Code", u"chevron.left.forwardslash.chevron.right"},
                             {u"Terminal", u"terminal"},
                             {u"Scroll", u"scroll"},
                             {u"Document", u"doc.text"},
                             {u"Function", u"function"},
                             {u"Brackets", u"square.brackets"}});
        break;
    case TavrineItemType::note:
        icons = suggestions({{u"Note", u"note.text"},
                             {u"Document", u"doc.text"},
                             {u"Book", u"book.closed"},
                             {u"Bookmark", u"bookmark"},
                             {u"Paragraph", u"paragraphsign"},
                             {u"Text", u"text.alignleft"}});
        break;
    }
    // The general icons follow the type's own, which makes eleven choices for a script and ten for
    // the other types.
    icons += suggestions(
        {{u"Tag", u"tag"}, {u"Star", u"star.fill"}, {u"Bolt", u"bolt.fill"}, {u"Flag", u"flag.fill"}});
    return icons;
}

TypeBadgeDefault normalized(const TypeBadgeDefault& badge, TavrineItemType type) {
    // Starting from the built-in badge lets each unusable field fall back on its own: for a bug,
    // the label " Fix ", a blank icon and the colour "RED" become "Fix",
    // "exclamationmark.triangle.fill" and "red".
    TypeBadgeDefault normal = builtIn(type);
    if (QString label = text::trimmed(badge.label); !label.isEmpty())
        normal.label = std::move(label);
    if (QString icon = text::trimmed(badge.icon); !icon.isEmpty())
        normal.icon = std::move(icon);
    if (QString color = text::lower(text::trimmed(badge.color)); supportedColors().contains(color))
        normal.color = std::move(color);
    // The built-in badge may bring the preset's image, which must not appear on a badge given
    // without one.
    normal.imageIcon.reset();
    if (badge.imageIcon)
        if (QString path = text::trimmed(*badge.imageIcon); !path.isEmpty())
            normal.imageIcon = std::move(path);
    return normal;
}

bool isValid(const TypeBadgeDefault& badge) {
    // The colour is lower-cased only for the comparison, and the badge itself stays as it was.
    return !text::isBlank(badge.label) && !text::isBlank(badge.icon) &&
           supportedColors().contains(text::lower(badge.color));
}

TypeBadgeDefault resolved(TavrineItemType type, const QSettings& settings) {
    const std::optional<QByteArray> data = settingsData(settings, key(type));
    if (!data)
        return builtIn(type);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    // A JSON array parses without error too, hence the separate test for an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return builtIn(type);
    try {
        TypeBadgeDefault stored = TypeBadgeDefault::fromJson(document.object());
        return isValid(stored) ? stored : builtIn(type);
    } catch (const DecodingError&) {
        // Only a decoding error counts as no saved badge; other exceptions reach the caller.
        return builtIn(type);
    }
}

void save(const TypeBadgeDefault& badge, TavrineItemType type, QSettings& settings) {
    QByteArray json;
    normalized(badge, type).appendJson(json);
    // QSettings writes to disk later, so a failed write is not reported here.
    settings.setValue(key(type), json);
}

void reset(TavrineItemType type, QSettings& settings) {
    // Saving the built-in badge instead would leave isCustomized() true.
    settings.remove(key(type));
}

void resetAll(QSettings& settings) {
    // The preset recorded by applyPreset() is not changed.
    for (const TavrineItemType type : allTavrineItemTypes)
        reset(type, settings);
}

bool isCustomized(TavrineItemType type, const QSettings& settings) {
    return settingsData(settings, key(type)).has_value();
}

void applyPreset(TypeBadgePreset preset, QSettings& settings) {
    // This overwrites custom badges, and afterwards isCustomized() is true for the five types,
    // even with the playful preset.
    for (const auto& [type, badge] : presetDefaults(preset))
        save(badge, type, settings);
    AppearanceSettingsStore::saveBadgePreset(preset, settings);
}

} // namespace tavrine::TypeBadgeDefaultsStore
