/*
 * Checks the default badge of each item type at two levels. The first two tests compare constant
 * tables (presets, built-in badges, colours and picker icons) and need no settings. The fixture
 * tests put badges into QSettings, through applyPreset, save or a raw setValue, and look at them
 * again through resolved, isCustomized and the stored bytes. Together they fix an asymmetry:
 * saving repairs a badge before storing it, while reading takes the stored bytes strictly and
 * falls back to the built-in badge.
 */
#include "core/appearance/TypeBadgeDefaultsStore.h"

#include "core/appearance/AppearanceSettingsStore.h"
#include "core/appearance/AppearanceTestSupport.h"
#include "core/appearance/BadgeGlyph.h"
#include "core/appearance/SettingsFixture.h"

#include <gtest/gtest.h>

using namespace tavrine;
namespace typeStore = tavrine::TypeBadgeDefaultsStore;

namespace {

using T = TavrineItemType;
using TypeBadgeDefaultsStoreTest = tavrine::testing::SettingsFixture;

// Leaving out the image expects a badge with no image at all, which is how presets without an
// image folder are compared.
TypeBadgeDefault typeBadge(const QString& label, const QString& icon, const QString& color,
                           std::optional<QString> image = std::nullopt) {
    return TypeBadgeDefault{label, icon, color, std::move(image)};
}

// Splits the expected tables in two: icons and the image folder differ by preset, while label,
// colour and image suffix belong to the type and are the same in every preset.
TEST(TypeBadgeDefaultsTablesTest, EveryPresetGivesEveryTypeItsLabelColourIconAndImage) {
    struct Row {
        TypeBadgePreset preset;
        // Position is the type's enum value, so the order has to stay command, group, bug, script,
        // note, as in `shared`.
        std::array<const char16_t*, 5> icons;
        const char16_t* imageFolder; // null: no images
    };
    const Row rows[] = {
        {TypeBadgePreset::playful,
         {u"terminal.fill", u"square.stack.3d.up.fill", u"exclamationmark.triangle.fill",
          u"curlybraces.square.fill", u"note.text"},
         nullptr},
        {TypeBadgePreset::utility,
         {u"terminal", u"square.stack.3d.up", u"number", u"curlybraces", u"doc.text"},
         nullptr},
        {TypeBadgePreset::minimal, {u">", u"\u25A3", u"#", u"{}", u"\u00B6"}, nullptr},
        {TypeBadgePreset::pixel,
         {u"terminal", u"square.stack.3d.up", u"number", u"curlybraces", u"doc.text"},
         u"Pixel"},
        {TypeBadgePreset::cyber,
         {u"terminal", u"square.stack.3d.up", u"number", u"curlybraces", u"doc.text"},
         u"Cyber"},
        {TypeBadgePreset::gothic,
         {u"terminal", u"square.stack.3d.up", u"number", u"curlybraces", u"doc.text"},
         u"Gothic"},
    };
    // Columns are label, colour and the last part of the image file name; rows follow the same
    // enum order as Row::icons.
    const std::array<std::array<const char16_t*, 3>, 5> shared{{{u"Command", u"green", u"command"},
                                                                {u"Group", u"blue", u"group"},
                                                                {u"Bug", u"orange", u"bug"},
                                                                {u"Script", u"cyan", u"script"},
                                                                {u"Note", u"purple", u"note"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.preset).toStdString());
        const auto badges = typeStore::presetDefaults(row.preset);
        // Ends the test here on a short table, because the loop below looks up every type with
        // at().
        ASSERT_EQ(badges.size(), 5u);
        for (const T type : allTavrineItemTypes) {
            // Relies on the enum values running from 0 to 4; reordering the enum means reordering
            // `icons` and `shared` too.
            const size_t i = static_cast<size_t>(type);
            std::optional<QString> image;
            if (row.imageFolder) {
                const QString folder = QString::fromUtf16(row.imageFolder);
                // For pixel and the command type this gives "BadgeThemes/Pixel/pixel-command.svg":
                // the folder keeps its capital, the file name is lower case.
                image = u"BadgeThemes/"_qs + folder + u'/' + folder.toLower() + u'-' +
                        QString::fromUtf16(shared[i][2]) + u".svg"_qs;
            }
            EXPECT_EQ(badges.at(type),
                      typeBadge(QString::fromUtf16(shared[i][0]), QString::fromUtf16(row.icons[i]),
                                QString::fromUtf16(shared[i][1]), image));
            EXPECT_EQ(typeStore::settingsTitle(type), QString::fromUtf16(shared[i][0]));
            // The minimal preset's icons are lettering; every other preset names symbols the
            // interface ships.
            EXPECT_EQ(BadgeGlyph::kind(badges.at(type).icon).isSymbol(),
                      row.preset != TypeBadgePreset::minimal)
                << badges.at(type).icon.toStdString();
        }
    }
    // The built-in bug badge is the same as the playful preset's: filled triangle, orange, no
    // image.
    EXPECT_EQ(typeStore::builtIn(T::bug),
              typeBadge(u"Bug"_qs, u"exclamationmark.triangle.fill"_qs, u"orange"_qs));
    // List equality covers the order as well as the members, so moving a colour fails here.
    EXPECT_EQ(typeStore::supportedColors(),
              (QStringList{u"green"_qs, u"blue"_qs, u"orange"_qs, u"red"_qs, u"purple"_qs, u"pink"_qs,
                           u"cyan"_qs, u"gray"_qs, u"yellow"_qs}));
}

// A group has six icons of its own before Tag, Star, Bolt and Flag, which makes ten. By the same
// sum a total of ten means six own icons for commands, and eleven means seven for scripts.
TEST(TypeBadgeDefaultsTablesTest, PickerIconsAreTheTypesOwnThenFourCommonOnes) {
    QStringList titles;
    for (const BadgeIconSuggestion& suggestion : typeStore::pickerIcons(T::commandGroup))
        titles.append(suggestion.title);
    EXPECT_EQ(titles, (QStringList{u"Stack"_qs, u"Folder"_qs, u"Tray"_qs, u"Grid"_qs, u"List"_qs,
                                   u"Layers"_qs, u"Tag"_qs, u"Star"_qs, u"Bolt"_qs, u"Flag"_qs}));
    EXPECT_EQ(typeStore::pickerIcons(T::command).size(), 10);
    EXPECT_EQ(typeStore::pickerIcons(T::script).size(), 11);
    EXPECT_EQ(typeStore::pickerIcons(T::bug).first(), (BadgeIconSuggestion{u"#"_qs, u"#"_qs}));
    EXPECT_EQ(typeStore::pickerIcons(T::note).last(), (BadgeIconSuggestion{u"Flag"_qs, u"flag.fill"_qs}));
    for (const T type : allTavrineItemTypes) {
        for (const BadgeIconSuggestion& suggestion : typeStore::pickerIcons(type)) {
            // "#" is lettering, so it is the one suggestion that must not be classed as a symbol;
            // any other name that BadgeGlyph does not know as a symbol fails here.
            EXPECT_EQ(BadgeGlyph::kind(suggestion.icon).isSymbol(), suggestion.icon != u"#")
                << suggestion.icon.toStdString();
        }
    }
}

TEST_F(TypeBadgeDefaultsStoreTest, FreshSettingsResolveToTheBuiltInBadges) {
    for (const T type : allTavrineItemTypes) {
        EXPECT_EQ(typeStore::resolved(type, settings()), typeStore::builtIn(type));
        EXPECT_FALSE(typeStore::isCustomized(type, settings()));
    }
    // The key ends in the type's raw text, "command-group", not in its label "Group". Changing
    // either part would orphan badges already stored.
    EXPECT_EQ(typeStore::key(T::commandGroup), u"tavrine.badgeDefault.command-group"_qs);
}

TEST_F(TypeBadgeDefaultsStoreTest, ApplyingAPresetStoresItsFiveBadgesThenThePreset) {
    typeStore::applyPreset(TypeBadgePreset::gothic, settings());
    QSettings& next = reopened();
    for (const T type : allTavrineItemTypes) {
        EXPECT_TRUE(typeStore::isCustomized(type, next));
        EXPECT_EQ(typeStore::resolved(type, next),
                  typeStore::presetDefaults(TypeBadgePreset::gothic).at(type));
    }
    // Compares the exact bytes: compact JSON with label, icon, color and imageIcon in that order.
    EXPECT_EQ(
        next.value(typeStore::key(T::commandGroup)).toByteArray(),
        R"({"label":"Group","icon":"square.stack.3d.up","color":"blue","imageIcon":"BadgeThemes/Gothic/gothic-group.svg"})");
    EXPECT_EQ(AppearanceSettingsStore::selectedBadgePreset(next), TypeBadgePreset::gothic);

    typeStore::applyPreset(TypeBadgePreset::minimal, next);
    // The second preset replaces the whole badge. The gothic image must not survive, since minimal
    // has none.
    EXPECT_EQ(typeStore::resolved(T::note, next), typeBadge(u"Note"_qs, u"\u00B6"_qs, u"purple"_qs));

    // Resetting returns to the built-in badge whatever preset is chosen.
    typeStore::reset(T::note, next);
    EXPECT_FALSE(typeStore::isCustomized(T::note, next));
    EXPECT_EQ(typeStore::resolved(T::note, next), typeStore::builtIn(T::note));
    // Only the note was reset, so the bug badge still holds what the minimal preset stored.
    EXPECT_TRUE(typeStore::isCustomized(T::bug, next));
    typeStore::resetAll(next);
    for (const T type : allTavrineItemTypes)
        EXPECT_FALSE(next.contains(typeStore::key(type)));
}

// One save: the type it is stored under, the badge as handed in, and the exact bytes expected in
// the settings.
struct SaveCase {
    T type;
    TypeBadgeDefault given;
    QByteArray stored;
};

// Text is trimmed; a blank label or icon becomes the type's own, and a blank image is left out of
// the JSON. Colours are trimmed and lower-cased before the check against the supported list: " RED
// " is stored as "red", but "#00ffff" and "grey" are not in the list, so script falls back to cyan
// and note to purple.
TEST_F(TypeBadgeDefaultsStoreTest, SavingNormalisesBlankOrUnsupportedFieldsToTheBuiltInOnes) {
    const SaveCase cases[] = {
        {T::bug, typeBadge(u"  "_qs, u"flame.fill"_qs, u" RED "_qs),
         R"({"label":"Bug","icon":"flame.fill","color":"red"})"},
        {T::script, typeBadge(u"Py"_qs, u" "_qs, u"#00ffff"_qs),
         R"({"label":"Py","icon":"curlybraces.square.fill","color":"cyan"})"},
        {T::note, typeBadge(u" N "_qs, u" tag "_qs, u"grey"_qs, u"  "_qs),
         R"({"label":"N","icon":"tag","color":"purple"})"},
        {T::command, typeBadge(u"C"_qs, u"x"_qs, u"Gray"_qs, u" a/b.svg "_qs),
         R"({"label":"C","icon":"x","color":"gray","imageIcon":"a/b.svg"})"},
    };
    for (const SaveCase& c : cases) {
        typeStore::save(c.given, c.type, settings());
        EXPECT_EQ(settings().value(typeStore::key(c.type)).toByteArray(), c.stored);
        // The type matters as much as the content, because resolved() ignores the same JSON held
        // as a string.
        EXPECT_EQ(settings().value(typeStore::key(c.type)).typeId(), QMetaType::QByteArray);
        // What is stored always resolves as stored.
        EXPECT_EQ(typeStore::resolved(c.type, settings()), typeStore::normalized(c.given, c.type));
    }
}

// The values fail in different ways: broken JSON, an array instead of an object, a missing colour,
// an empty icon, a colour with a leading space, and an image that is a number. save() would have
// repaired the blank icon and the padded colour; reading does not.
TEST_F(TypeBadgeDefaultsStoreTest, StoredBadgesThatDoNotReadOrAreInvalidResolveToTheBuiltInAndStayStored) {
    const QVariant values[] = {
        QVariant(QByteArray("{")),
        QVariant(QByteArray(R"(["label"])")),
        QVariant(QByteArray(R"({"label":"N","icon":"tag"})")),
        QVariant(QByteArray(R"({"label":"N","icon":"","color":"red"})")),
        QVariant(QByteArray(R"({"label":"N","icon":"tag","color":" red"})")),
        QVariant(QByteArray(R"({"label":"N","icon":"tag","color":"red","imageIcon":5})")),
    };
    for (const QVariant& value : values) {
        SCOPED_TRACE(value.toByteArray().toStdString());
        settings().setValue(typeStore::key(T::note), value);
        EXPECT_EQ(typeStore::resolved(T::note, settings()), typeStore::builtIn(T::note));
        // Being customized here means that bytes are stored under the key, even when they cannot
        // be used.
        EXPECT_TRUE(typeStore::isCustomized(T::note, settings()));
        // Reading must not rewrite or drop a value it cannot use.
        EXPECT_EQ(settings().value(typeStore::key(T::note)), value);
    }
    // A valid stored badge is returned as stored: its colour lower-cased only for the check.
    settings().setValue(typeStore::key(T::note),
                        QByteArray(R"({"imageIcon":null,"color":"RED","icon":" tag","label":"N"})"));
    // The space in " tag" and the capitals in "RED" come back untouched, and a null imageIcon
    // reads as no image.
    EXPECT_EQ(typeStore::resolved(T::note, settings()), typeBadge(u"N"_qs, u" tag"_qs, u"RED"_qs));
    // Text is not data.
    settings().setValue(typeStore::key(T::note), u"{\"label\":\"N\",\"icon\":\"tag\",\"color\":\"red\"}"_qs);
    EXPECT_EQ(typeStore::resolved(T::note, settings()), typeStore::builtIn(T::note));
    // Unlike the unusable bytes above, a string under the key does not even count as customized.
    EXPECT_FALSE(typeStore::isCustomized(T::note, settings()));
}

} // namespace
