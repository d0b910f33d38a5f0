/*
 * Checks the creator's fixed rules that need no draft: the cards for choosing a type, the number
 * of card columns for a width, the section headings, and the colours and corner radii of its
 * controls. Titles and icons are compared with literal tables, so a change to one has to be made
 * here too. The column and radius rules compute their result and are tested around the values
 * where it changes. Fills and strokes are compared with the tokens each theme resolves to.
 */
#include "core/appearance/CreatorControlStyle.h"
#include "model/creator/CreatorControls.h"
#include "model/creator/CreatorTypeOption.h"

#include "QtPrinters.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

TEST(CreatorTypeOptionTest, FiveCardsInTypeOrder) {
    const auto& options = creatorTypeOptions();
    const std::vector<std::tuple<TavrineItemType, QString, QString, QString, SystemColor>> expected{
        {TavrineItemType::command, u"Command"_qs, u"One quick copyable command"_qs, u"terminal"_qs,
         SystemColor::green},
        {TavrineItemType::commandGroup, u"Group"_qs, u"Related command variants"_qs, u"square.stack.3d.up"_qs,
         SystemColor::blue},
        {TavrineItemType::bug, u"Bug"_qs, u"Known issue reference"_qs, u"number"_qs, SystemColor::orange},
        {TavrineItemType::script, u"Script"_qs, u"Longer reusable snippet"_qs, u"curlybraces"_qs,
         SystemColor::purple},
        {TavrineItemType::note, u"Note"_qs, u"Plain Markdown reference"_qs, u"note.text"_qs,
         SystemColor::pink},
    };
    // Stops the test on a size mismatch, since the loop below reads both lists by the same index.
    ASSERT_EQ(options.size(), expected.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto& [type, title, subtitle, icon, color] = expected[i];
        // The list and the lookup by type must agree, so each card is checked through both.
        EXPECT_EQ(options[i], (CreatorTypeOption{type, title, subtitle, icon, color}));
        EXPECT_EQ(creatorTypeOption(type), options[i]);
    }
}

TEST(CreatorTypeOptionTest, ColumnsFitTheWidth) {
    // Five columns need five minimum widths and four gaps: 622.
    EXPECT_EQ(creatorTypePickerColumns(622), 5);
    // Each further column takes 126, a minimum width of 118 and a gap of 8. Fifteen columns need
    // 1882, and a sixteenth would need 2008.
    EXPECT_EQ(creatorTypePickerColumns(2000), 15);
    EXPECT_EQ(creatorTypePickerColumns(621), 4);
    EXPECT_EQ(creatorTypePickerColumns(244), 2);
    EXPECT_EQ(creatorTypePickerColumns(243), 1);
    EXPECT_EQ(creatorTypePickerColumns(118), 1);
    // One column is the least, even where the width is below a single card's minimum.
    EXPECT_EQ(creatorTypePickerColumns(40), 1);
    EXPECT_EQ(creatorTypePickerColumns(0), 1);
}

TEST(CreatorTypeOptionTest, SectionHeadingsPerType) {
    EXPECT_EQ(creatorTypeSectionHeading(TavrineItemType::command),
              (CreatorSectionHeading{u"Command"_qs, u"terminal"_qs}));
    EXPECT_EQ(creatorTypeSectionHeading(TavrineItemType::commandGroup),
              (CreatorSectionHeading{u"Command Variants"_qs, u"square.stack.3d.up"_qs}));
    EXPECT_EQ(creatorTypeSectionHeading(TavrineItemType::bug),
              (CreatorSectionHeading{u"Known Issue"_qs, u"number"_qs}));
    EXPECT_EQ(creatorTypeSectionHeading(TavrineItemType::script),
              (CreatorSectionHeading{u"Script"_qs, u"curlybraces"_qs}));
    EXPECT_EQ(creatorTypeSectionHeading(TavrineItemType::note),
              (CreatorSectionHeading{u"Markdown Note"_qs, u"note.text"_qs}));
}

struct RadiusCase {
    double token;
    double field;
    double editor;
    double variant;
};

void PrintTo(const RadiusCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "token", c.token);
}

class CornerRadiusTest : public ::testing::TestWithParam<RadiusCase> {};

TEST_P(CornerRadiusTest, FollowTheThemesRadiiWithinTheirBounds) {
    const RadiusCase& c = GetParam();
    // In these rows the field radius is the token but at least 6, except that 999 gives 9. The
    // editor takes the token less 4, at least 6, so 11 gives 7 and 10 gives 6. The variant takes
    // the token, at least 8.
    EXPECT_EQ(CreatorControlStyle::fieldCornerRadius(c.token), c.field);
    EXPECT_EQ(CreatorControlStyle::editorCornerRadius(c.token), c.editor);
    EXPECT_EQ(CreatorControlStyle::variantCornerRadius(c.token), c.variant);
}

INSTANTIATE_TEST_SUITE_P(Radii, CornerRadiusTest,
                         ::testing::Values(RadiusCase{999, 9, 995, 999}, RadiusCase{998, 998, 994, 998},
                                           RadiusCase{5, 6, 6, 8}, RadiusCase{6, 6, 6, 8},
                                           RadiusCase{8, 8, 6, 8}, RadiusCase{10, 10, 6, 10},
                                           RadiusCase{11, 11, 7, 11}, RadiusCase{14, 14, 10, 14},
                                           RadiusCase{0, 6, 6, 8}));

TEST(CreatorControlStyleTest, FieldsTakeTheRowFillOnlyUnderPixelArt) {
    // Going through the whole preset list holds a theme added to it to these rules as well. Pixel
    // art differs twice, in the fill its fields take and in the opacity of its editor; the stroke
    // rule is shared.
    for (AppThemePreset preset : allAppThemePresets) {
        const ThemeTokens tokens = AppThemeResolver::tokens(preset);
        const AppearanceColor expected =
            (preset == AppThemePreset::pixelArt ? tokens.rowFill : tokens.controlFill).opacity(0.78);
        EXPECT_EQ(CreatorControlStyle::fieldFill(tokens), expected) << rawValue(preset).toStdString();
        EXPECT_EQ(CreatorControlStyle::fieldStroke(tokens), tokens.rowStroke.opacity(0.72));
        EXPECT_EQ(CreatorControlStyle::editorFill(tokens),
                  tokens.commandFill.opacity(preset == AppThemePreset::pixelArt ? 0.68 : 0.55));
    }
}

TEST(CreatorControlStyleTest, EditorAndFieldTextColoursPerTheme) {
    using CreatorControlStyle::editorTextColor;
    using CreatorControlStyle::fieldTextColor;
    const AppearanceColor primary = AppearanceColor::system(SystemColor::primary);
    EXPECT_EQ(editorTextColor(AppThemePreset::nativeGlass), primary);
    for (AppThemePreset preset : {AppThemePreset::terminalAscii, AppThemePreset::medievalScroll,
                                  AppThemePreset::pixelArt, AppThemePreset::blueprintLab})
        EXPECT_EQ(editorTextColor(preset), AppearanceColor::white(0.94));
    EXPECT_EQ(editorTextColor(AppThemePreset::sakuraArchive), AppearanceColor::rgb(0.3, 0.08, 0.16));
    // The medieval scroll's fields are dark leather: its text is light there.
    EXPECT_EQ(fieldTextColor(AppThemePreset::medievalScroll), AppearanceColor::white(0.94));
    // Field and editor text are separate choices: under pixel art an editor has light text while a
    // field keeps the primary colour.
    EXPECT_EQ(fieldTextColor(AppThemePreset::pixelArt), primary);
    EXPECT_EQ(fieldTextColor(AppThemePreset::sakuraArchive), primary);
}

TEST(CreatorControlStyleTest, LanguageButtonsLightForTheLowerCasedSelection) {
    using CreatorControls::languageLit;
    EXPECT_EQ(CreatorControls::scriptLanguages(),
              (QStringList{u"bash"_qs, u"python"_qs, u"javascript"_qs, u"swift"_qs}));
    EXPECT_TRUE(languageLit(u"bash"_qs, u"bash"_qs));
    // Only the selection, the first argument, is lower-cased. PYTHON becomes python and matches,
    // while an entry written Bash is compared as it stands and cannot equal bash. Nothing is
    // trimmed, so a leading space prevents a match.
    EXPECT_TRUE(languageLit(u"Bash"_qs, u"bash"_qs));
    EXPECT_TRUE(languageLit(u"PYTHON"_qs, u"python"_qs));
    // An entry with capitals never lights; a selection matching nothing lights nothing.
    EXPECT_FALSE(languageLit(u"bash"_qs, u"Bash"_qs));
    EXPECT_FALSE(languageLit(u"Bash"_qs, u"Bash"_qs));
    EXPECT_FALSE(languageLit(u"bas"_qs, u"bash"_qs));
    EXPECT_FALSE(languageLit(u" bash"_qs, u"bash"_qs));
    EXPECT_FALSE(languageLit(QString(), u"bash"_qs));
}

TEST(CreatorControlStyleTest, VariantsAreNumberedFromOne) {
    // The index counts from 0 and the title from 1, so index 99 is titled Variant 100.
    EXPECT_EQ(CreatorControls::variantTitle(0), u"Variant 1"_qs);
    EXPECT_EQ(CreatorControls::variantTitle(2), u"Variant 3"_qs);
    EXPECT_EQ(CreatorControls::variantTitle(99), u"Variant 100"_qs);
}

} // namespace
