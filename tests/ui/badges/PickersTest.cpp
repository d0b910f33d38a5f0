/*
 * Drives the badge pickers and pills as real widgets: colour swatches, icon tiles, the identity
 * picker with its extra custom tile, and the preset pill. Each picker starts from a selection, is
 * changed by clicks, key events or setters, and is then read back through its selection, its
 * signals and the state of its tiles. The colour picker and the plain icon picker take a click as
 * their new selection, while the identity picker just reports it and waits for setState. The pill
 * test also reads rendered pixels.
 */
#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "ui/badges/BadgeColorPicker.h"
#include "ui/badges/BadgeIconPicker.h"
#include "ui/badges/BadgeIconTile.h"
#include "ui/badges/IdentityBadgePill.h"

#include "support/TableRows.h"
#include "ui/theme/UiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavrine {
namespace {

// Sends the events straight to the given widget, whatever has the focus, so a caller walking with
// the arrows must name the next widget itself. The release matters too: a Qt button acts on Space
// when the key comes up.
void press(QWidget* widget, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

// Returns a list rather than one name, so that no checked swatch and two checked at once both show
// up in a comparison.
QStringList checkedSwatches(const BadgeColorPicker& picker) {
    QStringList names;
    for (const BadgeColorSwatch* swatch : picker.swatches())
        if (swatch->isChecked())
            names << swatch->name();
    return names;
}

TEST(BadgeColorPickerTest, NineSwatchesInOrderAndAWell) {
    const BadgeColorPicker picker(u"blue"_qs, true);
    QStringList names;
    for (const BadgeColorSwatch* swatch : picker.swatches())
        names << swatch->name();
    // Comparing whole lists pins the number of swatches and their order to the store's.
    EXPECT_EQ(names, TypeBadgeDefaultsStore::supportedColors());
    EXPECT_EQ(picker.swatches().front()->toolTip(), u"Green");
    ASSERT_NE(picker.colorWell(), nullptr);
    EXPECT_EQ(picker.colorWell()->toolTip(), u"Custom color");
    // The second argument decides whether there is a well. With false the accessor returns null,
    // so code using it has to check first.
    EXPECT_EQ(BadgeColorPicker(u"blue"_qs, false).colorWell(), nullptr);
}

// One starting selection, the swatches it must check and whether the well must show its ring.
struct SelectionRow {
    const char16_t* selection;
    QStringList checked;
    bool ring;
};

// GoogleTest finds this by the argument's namespace and prints the selection when a case fails,
// instead of the struct's raw bytes.
void PrintTo(const SelectionRow& c, std::ostream* out) {
    tavrine::testing::printFields(out, "selection", c.selection);
}

class ColorSelectionTest : public ::testing::TestWithParam<SelectionRow> {};

TEST_P(ColorSelectionTest, SwatchesMatchExactlyAndTheRingMarksCustomColours) {
    const BadgeColorPicker picker(QString::fromUtf16(GetParam().selection), true);
    EXPECT_EQ(checkedSwatches(picker), GetParam().checked);
    EXPECT_EQ(picker.colorWell()->ringShown(), GetParam().ring);
}

// A swatch matches by exact spelling, but the ring ignores case: "Blue" checks nothing and still
// shows no ring. "teal" and "#FF8000" name no swatch in any spelling, so they count as custom.
INSTANTIATE_TEST_SUITE_P(Selections, ColorSelectionTest,
                         ::testing::Values(SelectionRow{u"blue", {u"blue"_qs}, false},
                                           SelectionRow{u"Blue", {}, false},
                                           SelectionRow{u"#FF8000", {}, true}, SelectionRow{u"", {}, true},
                                           SelectionRow{u"teal", {}, true}));

TEST(BadgeColorPickerTest, ClickingASwatchSelectsItsNameOnce) {
    BadgeColorPicker picker(u"blue"_qs, true);
    QStringList changes;
    QObject::connect(&picker, &BadgeColorPicker::selectionChanged,
                     [&](const QString& name) { changes << name; });
    // Index 3 is red. The click must also uncheck blue, which the one-name list below proves.
    picker.swatches()[3]->click();
    EXPECT_EQ(changes, QStringList{u"red"_qs});
    EXPECT_EQ(checkedSwatches(picker), QStringList{u"red"_qs});
    picker.swatches()[3]->click(); // again: stays selected, no second change
    EXPECT_EQ(changes.size(), 1);
    // An ordinary checkable Qt button comes unchecked on a second click; this catches a picker
    // that lets its swatch do so.
    EXPECT_EQ(checkedSwatches(picker), QStringList{u"red"_qs});
}

TEST(BadgeColorPickerTest, APickedColourIsStoredAsItsHexString) {
    BadgeColorPicker picker(u"blue"_qs, true);
    // Half of 255 is 127.5, which has to round up to 128, hex 80. Cutting it off would give 7F.
    picker.chooseCustomColor(QColor::fromRgbF(1, 0.5f, 0));
    EXPECT_EQ(picker.selection(), u"#FF8000");
    EXPECT_TRUE(picker.colorWell()->ringShown());
    EXPECT_TRUE(checkedSwatches(picker).isEmpty());
    // A default QColor is invalid, which is also what Qt's colour dialog returns on cancel. Stored
    // without a check it would read as black.
    picker.chooseCustomColor(QColor()); // cancelled: unchanged
    EXPECT_EQ(picker.selection(), u"#FF8000");
}

TEST(BadgeColorPickerTest, ArrowsWalkTheSwatchesAndReturnChooses) {
    // The window owns the picker and remembers its focused child even if the platform never
    // activates it, so the test asks the window and not the application.
    QWidget window;
    auto* picker = new BadgeColorPicker(u"green"_qs, true, &window);
    window.show();
    const QList<BadgeColorSwatch*> swatches = picker->swatches();
    swatches[0]->setFocus();
    press(swatches[0], Qt::Key_Left); // the first stays first
    EXPECT_EQ(window.focusWidget(), swatches[0]);
    press(swatches[0], Qt::Key_Right);
    // Goes to the swatch the press before has focused, since press does not look at the focus.
    press(swatches[1], Qt::Key_Right);
    ASSERT_EQ(window.focusWidget(), swatches[2]);
    press(swatches[2], Qt::Key_Return);
    EXPECT_EQ(picker->selection(), u"orange");
    press(swatches[2], Qt::Key_Right);
    // Space chooses as Return does; the arrow has just moved from orange at 2 to red at 3.
    press(swatches[3], Qt::Key_Space);
    EXPECT_EQ(picker->selection(), u"red");
}

TEST(BadgeIconPickerTest, ExactlyTheTileOfTheSelectedIconIsSelected) {
    const QList<BadgeIconSuggestion> icons = TypeBadgeDefaultsStore::pickerIcons(TavrineItemType::command);
    BadgeIconPicker picker(icons, u"keyboard"_qs, AppearanceColor::system(SystemColor::accent));
    const QList<BadgeIconTile*> tiles = picker.tiles();
    // Stops the test here if the count is wrong, because tiles[3] below would run past a short
    // list.
    ASSERT_EQ(tiles.size(), 10);
    for (int i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(tiles[i]->selected(), i == 3) << i;
    EXPECT_EQ(tiles[3]->toolTip(), u"Keyboard");
    // A name no tile offers must clear the old selection. The tiles were fetched before this call,
    // so they have to be updated in place, not rebuilt.
    picker.setSelection(u"zzz"_qs);
    for (const BadgeIconTile* tile : tiles)
        EXPECT_FALSE(tile->selected());
}

TEST(BadgeIconPickerTest, AClickOrReturnSelectsATilesIcon) {
    QWidget window;
    auto* picker = new BadgeIconPicker(TypeBadgeDefaultsStore::pickerIcons(TavrineItemType::command),
                                       u"terminal"_qs, AppearanceColor::system(SystemColor::accent), &window);
    window.show();
    QStringList changes;
    QObject::connect(picker, &BadgeIconPicker::selectionChanged,
                     [&](const QString& icon) { changes << icon; });
    picker->tiles()[6]->click();
    EXPECT_EQ(changes, QStringList{u"tag"_qs});
    picker->tiles()[6]->setFocus();
    press(picker->tiles()[6], Qt::Key_Right);
    ASSERT_EQ(window.focusWidget(), picker->tiles()[7]);
    // Key_Enter is the keypad's key and has a different code from Key_Return, so a tile that
    // handles Return alone fails here.
    press(picker->tiles()[7], Qt::Key_Enter);
    EXPECT_EQ(picker->selection(), u"star.fill");
    EXPECT_TRUE(picker->tiles()[7]->selected());
    EXPECT_FALSE(picker->tiles()[6]->selected());
}

TEST(IdentityBadgeIconPickerTest, WhileACustomImageIsSetOnlyTheCustomTileIsSelected) {
    const QList<BadgeIconSuggestion> icons = TypeBadgeDefaultsStore::pickerIcons(TavrineItemType::note);
    // Both an icon and an image are given; the image must win although "tag" is among the tiles.
    IdentityBadgeIconPicker picker(icons, u"tag"_qs, u"/missing/badge.png"_qs,
                                   AppearanceColor::system(SystemColor::accent));
    int selectedTiles = 0;
    for (const BadgeIconTile* tile : picker.tiles())
        selectedTiles += tile->selected() ? 1 : 0;
    EXPECT_EQ(selectedTiles, 1);
    EXPECT_TRUE(picker.customTile()->selected()); // even though the image does not load
    EXPECT_EQ(picker.customTile()->toolTip(), u"Upload a custom image");
    EXPECT_EQ(picker.customTile()->title(), u"Custom");

    // Icon and image are set in one call, so dropping the image hands the selection back to the
    // icon's tile at once.
    picker.setState(u"tag"_qs, std::nullopt);
    EXPECT_FALSE(picker.customTile()->selected());
    EXPECT_TRUE(picker.tiles()[6]->selected()); // "Tag" follows the note's six suggestions
}

TEST(IdentityBadgeIconPickerTest, ClicksReportAndChangeNothingByThemselves) {
    const QList<BadgeIconSuggestion> icons = TypeBadgeDefaultsStore::pickerIcons(TavrineItemType::note);
    IdentityBadgeIconPicker picker(icons, u"seal"_qs, std::nullopt,
                                   AppearanceColor::system(SystemColor::accent));
    QStringList selected;
    int customRequests = 0;
    QObject::connect(&picker, &IdentityBadgeIconPicker::iconSelected,
                     [&](const QString& icon) { selected << icon; });
    QObject::connect(&picker, &IdentityBadgeIconPicker::customImageRequested, [&] { ++customRequests; });
    picker.tiles()[6]->click();
    EXPECT_EQ(selected, QStringList{u"tag"_qs});
    EXPECT_FALSE(picker.tiles()[6]->selected()); // the caller decides
    picker.customTile()->click();
    EXPECT_EQ(customRequests, 1);
    EXPECT_FALSE(picker.customTile()->selected());
}

TEST(IdentityBadgePillTest, ColoursImagesAndTheChoiceRing) {
    const IdentityBadgePreset teal{u"A"_qs, u"Teal"_qs, u"tag"_qs, std::nullopt, u"teal"_qs};
    const IdentityBadgePreset hex{u"B"_qs, u"Hex"_qs, u"tag"_qs, std::nullopt, u"#1e90ff"_qs};
    // "teal" is not a supported name, so it falls back to the secondary colour.
    EXPECT_EQ(identityBadgeColor(teal), AppearanceColor::system(SystemColor::secondary));
    // Hex 1e is 30, 90 is 144 and ff is 255, and lower-case digits are accepted.
    EXPECT_EQ(identityBadgeColor(hex), AppearanceColor::rgb(30 / 255.0, 144 / 255.0, 1));

    QTemporaryDir folder;
    const QString image = folder.path() + u"/logo.png"_qs;
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // Qt picks the PNG format from the file's ending. Without a written file the image checks
    // below would mean nothing.
    ASSERT_TRUE(picture.save(image));
    // showsImage tells whether a picture was loaded, not whether a path was given.
    EXPECT_FALSE(IdentityBadgePill(teal, folder.path() + u"/missing.png"_qs).showsImage());
    const IdentityBadgePill withImage(teal, image);
    EXPECT_TRUE(withImage.showsImage());

    testing::ScopedFrame frame(AppThemePreset::nativeGlass);
    auto* chosen = new IdentityBadgePillChoice(hex, std::nullopt, true);
    auto* plain = new IdentityBadgePillChoice(hex, std::nullopt, false);
    EXPECT_GT(chosen->sizeHint().width(), plain->sizeHint().width()); // the check mark
    EXPECT_EQ(chosen->sizeHint().height(), plain->sizeHint().height());
    const QImage ring = frame.render(chosen);
    // The middle of the top edge is clear of the rounded corners, so the ring is the thing painted
    // there; without it the same pixel stays fully transparent.
    EXPECT_GT(qAlpha(ring.pixel(ring.width() / 2, 0)), 100); // the ring along the top edge
    const QImage none = frame.render(plain);
    EXPECT_EQ(qAlpha(none.pixel(none.width() / 2, 0)), 0);
}

} // namespace
} // namespace tavrine
