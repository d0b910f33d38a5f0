// The Appearance page: theme and font cards and their marks, and the badge editors (identity badges
// made, previewed and deleted; behaviour badges edited, reset one by one or all to the theme's).

#include "SettingsTestSupport.h"

#include "core/appearance/IdentityBadgeSettingsStore.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "support/FocusedKeys.h"
#include "ui/badges/BadgeColorPicker.h"
#include "ui/badges/BadgeIconPicker.h"
#include "ui/badges/BadgeIconTile.h"
#include "ui/kit/Button.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/AppearancePage.h"
#include "ui/settings/BadgePreviewPill.h"
#include "ui/settings/DisclosureRow.h"
#include "ui/settings/FontPresetCard.h"
#include "ui/settings/IdentityBadgeEditor.h"
#include "ui/settings/PlainToolTip.h"
#include "ui/settings/SettingsPagePicker.h"
#include "ui/settings/ThemePresetCard.h"
#include "ui/settings/TypeBadgeEditorRow.h"
#include "ui/theme/ThemeScope.h"

#include <QDir>
#include <QLineEdit>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Drives the Appearance page inside a complete settings view and compares what the widgets show
// with what the model and the settings hold. The fixture builds its harness from options and
// selects the page before a test looks up a card or a row. Clicks go through the harness to a
// card, swatch, tile or button, and the results are read on both sides, from the model's
// appearance() and from the marks and previews. The badge editors sit in sections that start
// closed, so tests on them call openSections() first. Two derived fixtures change nothing but the
// options, because a damaged stored list or a missing library has to be in place before the view
// exists.
class AppearanceTest : public ::testing::Test {
protected:
    // The harness is built in the initializer list, so the options are in force before this body
    // touches the view. Derived fixtures pass their own options through here.
    explicit AppearanceTest(SettingsOptions options = {})
        : harness(options) {
        harness.view().selectPage(SettingsPage::appearance);
        // Lets pending show and layout events run, so that visibility and sizes are settled before
        // the first click.
        QCoreApplication::processEvents();
    }
    // The cast is unchecked. It relies on the view keeping an AppearancePage under this key;
    // another widget there would be undefined behaviour, not a null that a test could catch.
    AppearancePage* page() const {
        return static_cast<AppearancePage*>(harness.view().page(SettingsPage::appearance));
    }
    // Cards are looked up by a string made of a prefix and the preset's raw value. A change to
    // either spelling still compiles and shows up when the lookup runs; fontCard() and row() work
    // the same way.
    ThemePresetCard* themeCard(AppThemePreset preset) const {
        return harness.find<ThemePresetCard>(u"themeCard:"_qs + rawValue(preset));
    }
    FontPresetCard* fontCard(AppFontPreset preset) const {
        return harness.find<FontPresetCard>(u"fontCard:"_qs + rawValue(preset));
    }
    // Returns a list and not one preset, so that comparing it with a one-element list proves two
    // things: the expected card is marked, and no other card is. No mark gives an empty list, and
    // a stale second mark gives two entries.
    QList<AppThemePreset> markedThemes() const {
        QList<AppThemePreset> marked;
        for (ThemePresetCard* card : page()->themeCards()) {
            if (card->selected())
                marked.append(card->preset());
        }
        return marked;
    }
    QList<AppFontPreset> markedFonts() const {
        QList<AppFontPreset> marked;
        for (FontPresetCard* card : page()->fontCards()) {
            if (card->selected())
                marked.append(card->preset());
        }
        return marked;
    }
    TypeBadgeEditorRow* row(TavrineItemType type) const {
        return harness.find<TypeBadgeEditorRow>(u"typeBadgeRow:"_qs + rawValue(type));
    }
    // A click on a header toggles its section, so this opens both from their closed start. A
    // second call in the same test would close them again.
    void openSections() {
        harness.click(page()->identitySection()->header());
        harness.click(page()->behaviourSection()->header());
    }

    // GoogleTest makes a new fixture object for each test, so a theme or badge chosen through one
    // harness is not carried over in the next test's model object.
    SettingsHarness harness;
};

TEST_F(AppearanceTest, ATheme_sCardMarksItAndMovesTheFontMarkToItsFont) {
    // These counts also support the arrow key test, which picks cards by their index in the same
    // lists.
    EXPECT_EQ(page()->themeCards().size(), 6);
    EXPECT_EQ(page()->fontCards().size(), 5);
    EXPECT_EQ(markedThemes(), QList<AppThemePreset>{AppThemePreset::nativeGlass});
    // The cases run one after another with no reset, so each click starts from the theme before
    // it. The second row therefore shows the font mark leaving the monospaced card that the first
    // row marked.
    const struct {
        AppThemePreset theme;
        AppFontPreset font;
    } cases[] = {
        {AppThemePreset::terminalAscii, AppFontPreset::monospacedUI},
        {AppThemePreset::blueprintLab, AppFontPreset::systemDefault},
        {AppThemePreset::medievalScroll, AppFontPreset::serif},
    };
    for (const auto& each : cases) {
        harness.click(themeCard(each.theme));
        EXPECT_EQ(harness.model().appearance().themePreset(), each.theme);
        EXPECT_EQ(markedThemes(), QList<AppThemePreset>{each.theme});
        EXPECT_EQ(markedFonts(), QList<AppFontPreset>{each.font});
        // The model and the marks could agree while the window kept its old look, so the theme is
        // also read from the scope that the view's widgets draw with.
        EXPECT_EQ(harness.view().scope()->context().preset(), each.theme)
            << "the whole window takes the theme";
    }
    EXPECT_EQ(themeCard(AppThemePreset::medievalScroll)->toolTip(),
              u"Use the Medieval / Scroll interface theme"_qs);
}

// A keyboard user moving down the theme grid lands on the card below, and picks nothing by moving.
TEST_F(AppearanceTest, ArrowKeysMoveThroughTheCardGridsByRowAndColumn) {
    // The six theme cards stand three to a row, so index 4 is row 1, column 1. Down adds 3 and Up
    // takes 3 away: 0 goes to 3, 2 to 5 and 4 to 1. From 4, Down would give 7, which is past the
    // last card, so the focus stays. Right simply goes to the next index, which takes 2 to 3
    // across the row's end.
    const QList<ThemePresetCard*> themes = page()->themeCards();
    const QList<FontPresetCard*> fonts = page()->fontCards();
    struct Case {
        const char* name;
        QWidget* from;
        Qt::Key key;
        QWidget* to;
    };
    const Case cases[] = {
        {"Down from Native Glass to Pixel Art", themes[0], Qt::Key_Down, themes[3]},
        {"Down from Medieval to Sakura", themes[2], Qt::Key_Down, themes[5]},
        {"Up from Blueprint to Terminal", themes[4], Qt::Key_Up, themes[1]},
        {"Right at a row's end to the next row", themes[2], Qt::Key_Right, themes[3]},
        {"Down on the last row stays", themes[4], Qt::Key_Down, themes[4]},
        {"Left on the first card stays", themes[0], Qt::Key_Left, themes[0]},
        // Three font cards to a row at the window's width.
        {"Down in the fonts' grid", fonts[0], Qt::Key_Down, fonts[3]},
    };
    // Keyboard focus needs a shown, active window. Without one QApplication::focusWidget() would
    // not report the card, so the test stops here.
    ASSERT_TRUE(showFocused(harness.view()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case places the focus itself, so a wrong landing in one case does not shift the
        // start of the next.
        c.from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.from, c.key);
        EXPECT_EQ(QApplication::focusWidget(), c.to)
            << QApplication::focusWidget()->objectName().toStdString();
    }
    // Checked after all the moves: had a card been chosen merely by taking the focus, the theme
    // would no longer be the one the window began with.
    EXPECT_EQ(harness.model().appearance().themePreset(), AppThemePreset::nativeGlass);
}

TEST_F(AppearanceTest, AFontCardChangesOnlyTheFont) {
    // The theme has to come first. Choosing a theme also sets the font, so in the other order the
    // compact font would be overwritten before it was checked.
    harness.click(themeCard(AppThemePreset::sakuraArchive));
    harness.click(fontCard(AppFontPreset::compact));
    EXPECT_EQ(harness.model().appearance().fontPreset(), AppFontPreset::compact);
    EXPECT_EQ(markedFonts(), QList<AppFontPreset>{AppFontPreset::compact});
    EXPECT_EQ(markedThemes(), QList<AppThemePreset>{AppThemePreset::sakuraArchive});
    EXPECT_EQ(fontCard(AppFontPreset::serif)->toolTip(), u"Use New York / Serif"_qs);
}

TEST_F(AppearanceTest, ReChoosingTheThemeResetsFontAndBadges) {
    // Native Glass is already the theme here, so the later click on its card changes no theme. It
    // must still apply the whole preset, or the compact font and the "Defect" label would survive.
    harness.click(fontCard(AppFontPreset::compact));
    harness.model().appearance().updateTypeBadgeDefault({u"Defect"_qs, u"flame"_qs, u"red"_qs, std::nullopt},
                                                        TavrineItemType::bug);
    harness.click(themeCard(AppThemePreset::nativeGlass));
    EXPECT_EQ(harness.model().appearance().fontPreset(), AppFontPreset::systemRounded);
    EXPECT_EQ(harness.model().appearance().typeBadgeDefault(TavrineItemType::bug).label, u"Bug"_qs);
    // isVisible() is false for a widget inside a closed section, so the sections are opened before
    // the reset buttons are checked.
    openSections();
    for (TypeBadgeEditorRow* each : page()->typeBadgeRows())
        EXPECT_TRUE(each->resetButton()->isVisible()) << "a preset stores every type's badge";
}

TEST_F(AppearanceTest, CardsDrawInTheirOwnThemeWhateverTheWindow) {
    // The window in the light scheme: Terminal and Blueprint cards stay dark, Medieval light.
    harness.view().scope()->setInheritedColorScheme(ColorScheme::light);
    // Native Glass takes the scheme inherited by the window, while Terminal and Blueprint keep
    // their own dark one. The second half turns the window dark to show the opposite pair:
    // Medieval stays light and Native Glass follows.
    EXPECT_EQ(themeCard(AppThemePreset::terminalAscii)->cardTheme().environment.scheme, ColorScheme::dark);
    EXPECT_EQ(themeCard(AppThemePreset::blueprintLab)->cardTheme().environment.scheme, ColorScheme::dark);
    EXPECT_EQ(themeCard(AppThemePreset::nativeGlass)->cardTheme().environment.scheme, ColorScheme::light);
    harness.view().scope()->setInheritedColorScheme(ColorScheme::dark);
    EXPECT_EQ(themeCard(AppThemePreset::medievalScroll)->cardTheme().environment.scheme, ColorScheme::light);
    EXPECT_EQ(themeCard(AppThemePreset::nativeGlass)->cardTheme().environment.scheme, ColorScheme::dark);
    // The checks above read the theme a card reports; this one reads what it paints. The sample
    // lies in the middle, 12 pixels above the bottom edge of the picture, and must be darker than
    // a lightness of 0.3.
    const QImage terminal = themeCard(AppThemePreset::terminalAscii)->grab().toImage();
    EXPECT_LT(terminal.pixelColor(terminal.width() / 2, terminal.height() - 12).lightnessF(), 0.3);
    for (ThemePresetCard* card : page()->themeCards())
        EXPECT_EQ(card->borderWidth(), card->preset() == AppThemePreset::pixelArt ? 1.5 : 1.0);
}

// ---- Identity badges ------------------------------------------------------------------------------

TEST_F(AppearanceTest, TheFormPreviewsSavesTrimmedAndResets) {
    openSections();
    IdentityBadgeEditor* editor = page()->identityEditor();
    // With no badge saved yet the grid of saved badges is hidden. It appears after the save below
    // and goes again with the last badge.
    EXPECT_FALSE(editor->savedGrid()->isVisible());
    EXPECT_EQ(editor->preview()->accessibleName(), u"Preview"_qs);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // Three spaces count as no label: the preview keeps its placeholder and saving stays off, just
    // as for an empty field.
    QTest::keyClicks(editor->labelField(), u"   "_qs);
    EXPECT_EQ(editor->preview()->accessibleName(), u"Preview"_qs);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // This text is added after the three spaces already typed, so the field holds "   Vendor  ".
    // The preview shows it with the spaces, while the saved label further down is the trimmed
    // "Vendor".
    QTest::keyClicks(editor->labelField(), u"Vendor  "_qs);
    EXPECT_EQ(editor->preview()->accessibleName(), u"   Vendor  "_qs) << "as typed";
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    harness.click(editor->colorPicker()->swatches().at(4)); // purple
    harness.click(editor->iconPicker()->tiles().at(2));     // server.rack
    harness.click(editor->saveButton());

    // A fatal check, because first() on an empty list is not allowed.
    ASSERT_EQ(harness.model().appearance().identityBadges().size(), 1);
    const IdentityBadgePreset saved = harness.model().appearance().identityBadges().first();
    EXPECT_EQ(saved.label, u"Vendor"_qs);
    EXPECT_EQ(saved.icon, u"server.rack"_qs);
    EXPECT_EQ(saved.color, u"purple"_qs);
    // Saving puts the form back to its starting values, an empty label with the blue seal, so the
    // next badge does not begin with the purple server rack.
    const SettingsViewState& state = harness.view().state();
    EXPECT_EQ(state.identityLabel, QString());
    EXPECT_EQ(state.identityIcon, u"seal"_qs);
    EXPECT_EQ(state.identityColor, u"blue"_qs);
    EXPECT_EQ(editor->labelField()->text(), QString());
    EXPECT_TRUE(editor->savedGrid()->isVisible());
    ASSERT_NE(harness.find(u"identityBadgeCard:"_qs + saved.id), nullptr);

    // The delete button's name carries no badge id, so it is searched for inside the card of this
    // one badge.
    auto* remove = harness.find(u"identityBadgeCard:"_qs + saved.id)
                       ->findChild<QAbstractButton*>(u"deleteIdentityBadge"_qs);
    EXPECT_EQ(remove->toolTip(), u"Delete Vendor"_qs);
    harness.click(remove);
    EXPECT_TRUE(harness.model().appearance().identityBadges().isEmpty());
    EXPECT_FALSE(editor->savedGrid()->isVisible());
}

// A stored list that cannot be read turns up at a save: the badge is not shown as saved, the form
// keeps it, the page says once what is wrong, and starting a new list lets it be saved.
TEST_F(AppearanceTest, ABadgeListThatCannotBeReadIsSaidOnceAndCanBeStartedAfresh) {
    openSections();
    IdentityBadgeEditor* editor = page()->identityEditor();
    EXPECT_FALSE(editor->problem()->isVisible());
    // Written straight into the settings after the page was built, so the page does not know of it
    // until the save reads the list. The value is well-formed JSON, but an object where a list
    // belongs.
    harness.settings().setValue(IdentityBadgeSettingsStore::key, QByteArray(R"({"id":"A"})"));
    QTest::keyClicks(editor->labelField(), u"Vendor"_qs);
    harness.click(editor->saveButton());

    EXPECT_TRUE(harness.model().appearance().identityBadges().isEmpty());
    EXPECT_EQ(editor->labelField()->text(), u"Vendor"_qs) << "the form keeps what was not saved";
    ASSERT_TRUE(editor->problem()->isVisible());
    ASSERT_TRUE(harness.model().appearance().identityBadgesProblem());
    // The page shows the model's own message, and that message names the settings file, so the
    // user can find the list that could not be read.
    EXPECT_EQ(editor->problemText()->text(), *harness.model().appearance().identityBadgesProblem());
    EXPECT_TRUE(editor->problemText()->text().contains(harness.settings().fileName()));
    // The label is filled in, which would normally allow saving. The unread list holds the button
    // back until a new list is started.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // Counts the labels with this message that can be seen. Hidden labels are left out, since they
    // may hold text without showing it.
    int shown = 0;
    for (TextLabel* text : page()->findChildren<TextLabel*>())
        shown += text->isVisible() && text->text().contains(u"cannot be read"_qs) ? 1 : 0;
    EXPECT_EQ(shown, 1);

    // Starting afresh clears the problem but does not save the waiting badge. The form still holds
    // "Vendor", so the button comes back and a second click on it does the saving.
    harness.click(editor->startAfreshButton());
    EXPECT_FALSE(editor->problem()->isVisible());
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    harness.click(editor->saveButton());
    ASSERT_EQ(harness.model().appearance().identityBadges().size(), 1);
    EXPECT_EQ(harness.model().appearance().identityBadges().first().label, u"Vendor"_qs);
    EXPECT_EQ(editor->labelField()->text(), QString());
    EXPECT_TRUE(editor->savedGrid()->isVisible());
}

// Puts an unreadable value into the settings through prepareSettings, so the problem is there from
// the start and not met first at a save.
class DamagedBadgesAppearanceTest : public AppearanceTest {
protected:
    DamagedBadgesAppearanceTest()
        : AppearanceTest({.prepareSettings = [](QSettings& settings) {
            settings.setValue(IdentityBadgeSettingsStore::key, u"not a list"_qs);
        }}) {}
};

TEST_F(DamagedBadgesAppearanceTest, AListThatCannotBeReadAtStartIsSaidBeforeAnyAttempt) {
    openSections();
    IdentityBadgeEditor* editor = page()->identityEditor();
    EXPECT_TRUE(editor->problem()->isVisible());
    EXPECT_TRUE(editor->startAfreshButton()->isVisible());
    // A filled label enables saving in an undamaged form, so the disabled button here is due to
    // the list and not to an empty field.
    QTest::keyClicks(editor->labelField(), u"Vendor"_qs);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    harness.click(editor->startAfreshButton());
    EXPECT_FALSE(editor->problem()->isVisible());
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    // The new empty list is written as soon as the button is clicked, before any badge is saved.
    // The stored text is replaced by the bytes "[]".
    EXPECT_EQ(harness.settings().value(IdentityBadgeSettingsStore::key), QVariant(QByteArray("[]")));
}

// Qt draws a tooltip as rich text when it looks like markup, and badge labels are typed by the
// user. Ordinary text must come back unchanged, since other tests compare whole tooltips; in text
// with tags the angle brackets are escaped, so "<b>" becomes "&lt;b&gt;".
TEST(PlainToolTipTest, TextThatLooksLikeMarkupIsShownAsItIs) {
    EXPECT_EQ(plainToolTip(u"Delete Vendor"_qs), u"Delete Vendor"_qs);
    const QString markup = plainToolTip(u"Delete <img src=\"file:///etc/passwd\"><b>x</b>"_qs);
    EXPECT_FALSE(markup.contains(u"<img"_qs));
    EXPECT_TRUE(markup.contains(u"&lt;b&gt;x&lt;/b&gt;"_qs));
}

TEST_F(AppearanceTest, TheFormSurvivesClosingTheSectionAndSwitchingPages) {
    openSections();
    QTest::keyClicks(page()->identityEditor()->labelField(), u"Half"_qs);
    // The section is closed before the page is left, so the typed text has to outlast both. The
    // two sections keep their own state: this one comes back closed, the other one open.
    harness.click(page()->identitySection()->header());
    harness.click(harness.view().pagePicker()->segment(SettingsPage::general));
    harness.click(harness.view().pagePicker()->segment(SettingsPage::appearance));
    EXPECT_FALSE(page()->identitySection()->expanded());
    EXPECT_TRUE(page()->behaviourSection()->expanded());
    harness.click(page()->identitySection()->header());
    EXPECT_EQ(page()->identityEditor()->labelField()->text(), u"Half"_qs);
}

TEST_F(AppearanceTest, ACustomImageIsCopiedIntoTheLibraryAndAnIconTileReplacesIt) {
    openSections();
    IdentityBadgeEditor* editor = page()->identityEditor();
    const QString image = harness.home() + u"/logo.png"_qs;
    QImage(8, 8, QImage::Format_ARGB32).save(image);
    // Sets the answer that the file chooser will give to the next click on the custom tile.
    harness.choosers().file = image;
    harness.click(editor->iconPicker()->customTile());
    // Held as a reference and read again after each later click, so the checks below see the
    // current state and not a copy taken here.
    const SettingsViewState& state = harness.view().state();
    ASSERT_TRUE(state.identityImageIcon);
    EXPECT_TRUE(state.identityImageIcon->startsWith(u"assets/identity-badges/badge-"_qs));
    // The state keeps a path relative to the library folder, so the folder has to be put in front
    // before the file can be looked for.
    const QString copied = harness.libraryFolder() + u'/' + *state.identityImageIcon;
    EXPECT_TRUE(QFileInfo::exists(copied));
    EXPECT_TRUE(harness.find(u"removeIdentityImage"_qs)->isVisible());

    // An icon and an image exclude each other: choosing a tile drops the image path from the
    // state, and with it the button that removes the image.
    harness.click(editor->iconPicker()->tiles().at(1)); // network
    EXPECT_EQ(state.identityImageIcon, std::nullopt);
    EXPECT_EQ(state.identityIcon, u"network"_qs);
    EXPECT_FALSE(harness.find(u"removeIdentityImage"_qs)->isVisible());
    EXPECT_TRUE(QFileInfo::exists(copied)) << "the copy stays in the library";

    harness.choosers().file = harness.home() + u"/notes.txt"_qs;
    harness.click(editor->iconPicker()->customTile());
    EXPECT_EQ(state.identityImageError, u"Choose a PNG, JPEG, SVG, TIFF, HEIC or WebP image."_qs);
    EXPECT_TRUE(harness.find(u"identityImageError"_qs)->isVisible());
    // An empty answer means the chooser was cancelled. It takes back the error of the attempt
    // before and leaves the chosen network icon alone.
    harness.choosers().file = std::nullopt;
    harness.click(editor->iconPicker()->customTile());
    EXPECT_EQ(state.identityImageError, std::nullopt) << "a cancelled chooser clears the old error";
    EXPECT_EQ(state.identityIcon, u"network"_qs);
}

class NoLibraryAppearanceTest : public AppearanceTest {
protected:
    NoLibraryAppearanceTest()
        : AppearanceTest({.library = false}) {}
};

TEST_F(NoLibraryAppearanceTest, WithoutALibraryTheHintShowsAndTheCustomTileSaysWhy) {
    openSections();
    EXPECT_TRUE(harness.find(u"identityLibraryHint"_qs)->isVisible());
    // No chooser answer is prepared. Without a library there is no folder to copy an image into,
    // so the click has to end in the reason.
    harness.click(page()->identityEditor()->iconPicker()->customTile());
    EXPECT_EQ(harness.view().state().identityImageError,
              u"Choose a library before uploading a badge image."_qs);
}

// ---- Behaviour badges -----------------------------------------------------------------------------

TEST_F(AppearanceTest, RowsStoreEveryEditShowWhatWasStoredAndReset) {
    openSections();
    TypeBadgeEditorRow* bug = row(TavrineItemType::bug);
    harness.click(themeCard(AppThemePreset::pixelArt)); // pixel badges carry images
    // Fatal, because the later check that the image is gone would prove nothing if the badge had
    // never shown one.
    ASSERT_TRUE(bug->preview()->showsImage());
    harness.click(bug->colorPicker()->swatches().at(3)); // red
    // A copy taken after the click. Choosing a colour also drops the stored image, since the
    // colour applies to the glyph that takes its place.
    TypeBadgeDefault stored = harness.model().appearance().typeBadgeDefault(TavrineItemType::bug);
    EXPECT_EQ(stored.color, u"red"_qs);
    EXPECT_EQ(stored.imageIcon, std::nullopt);
    EXPECT_FALSE(bug->preview()->showsImage()) << "the glyph replaces the image";

    // A space between words survives typing, though the store trims what it keeps.
    bug->labelField()->setFocus();
    bug->labelField()->selectAll();
    // After "Known " the store holds the trimmed "Known". If that were written back into the field
    // during typing, the space would vanish and the text would end as "Knownissue".
    QTest::keyClicks(bug->labelField(), u"Known issue"_qs);
    EXPECT_EQ(bug->labelField()->text(), u"Known issue"_qs);
    EXPECT_EQ(harness.model().appearance().typeBadgeDefault(TavrineItemType::bug).label, u"Known issue"_qs);
    // Emptied, the store keeps the built-in label, which the field shows once it is left.
    bug->labelField()->selectAll();
    QTest::keyClick(bug->labelField(), Qt::Key_Backspace);
    EXPECT_EQ(bug->labelField()->text(), QString());
    // Return ends the editing, and this is the moment the field takes over the stored label. Until
    // then it stays empty, so that the user can type a new one.
    QTest::keyClick(bug->labelField(), Qt::Key_Return);
    EXPECT_EQ(bug->labelField()->text(), TypeBadgeDefaultsStore::builtIn(TavrineItemType::bug).label);

    // Resetting one row removes its stored badge and goes back to the built-in one, which is why
    // the row's own reset button disappears.
    harness.click(bug->resetButton());
    EXPECT_FALSE(harness.model().appearance().isTypeBadgeCustomized(TavrineItemType::bug));
    EXPECT_FALSE(bug->resetButton()->isVisible());
    EXPECT_EQ(bug->preview()->badge().label, TypeBadgeDefaultsStore::builtIn(TavrineItemType::bug).label);
    EXPECT_FALSE(harness.model().appearance().isTypeBadgeCustomized(TavrineItemType::bug))
        << "showing the reset badge stores nothing";

    // Resetting all goes back to the theme's badges and not to the built-in ones. The pixel preset
    // stores a badge for each type, so the reset buttons show again, also on the bug row whose
    // button had just gone.
    harness.click(harness.find(u"resetAllBadgesButton"_qs));
    EXPECT_EQ(harness.model().appearance().badgePreset(), TypeBadgePreset::pixel);
    for (TypeBadgeEditorRow* each : page()->typeBadgeRows())
        EXPECT_TRUE(each->resetButton()->isVisible());
}

} // namespace
