// The settings window's frame: pages and their picker, the header's status line, the Plugins tab
// from its factory, the legal documents' sheet, the logo tile and the clear-index
// confirmation.

#include "SettingsTestSupport.h"

#include "support/FocusedKeys.h"
#include "ui/kit/Button.h"
#include "ui/kit/MenuPicker.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/AppearancePage.h"
#include "ui/settings/DisclosureRow.h"
#include "ui/settings/LegalDocumentView.h"
#include "ui/settings/SettingsPagePicker.h"
#include "ui/settings/SettingsPanel.h"
#include "ui/settings/ShortcutRecorder.h"
#include "ui/settings/TavrineLogo.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/ResourceLocator.h"
#include "ui/theme/ThemeScope.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Tests the parts of the settings window that surround its pages: the page picker, the header,
// sheets, dialogs and the keys that close things. The tests click or press keys, then compare the
// view's state with the widgets that are really there, since an open sheet or dialog appears in
// both. Such windows close on a later turn of the event loop, so the tests wait until the view
// returns null for them. The legal text and logo tests move the resource root, which the whole
// process shares, and put it back. The keyboard tests reopen the view with a known focus before
// they press keys.
TEST(SettingsShellTest, ANewViewShowsTheGeneralPageWithNoDialogOrSheet) {
    SettingsHarness harness;
    SettingsView& view = harness.view();
    EXPECT_EQ(view.state(), SettingsViewState());
    EXPECT_TRUE(view.page(SettingsPage::general)->isVisible());
    EXPECT_EQ(view.clearIndexDialog(), nullptr);
    EXPECT_EQ(view.legalSheet(), nullptr);
    EXPECT_EQ(view.pages(), (QList<SettingsPage>{SettingsPage::general, SettingsPage::appearance}))
        << "no Plugins tab without its page";
    EXPECT_EQ(harness.find<TextLabel>(u"settingsHeaderStatus"_qs)->text(), harness.model().statusText());
    const QStringList panels{u"Library"_qs, u"Shortcut"_qs, u"Index"_qs};
    for (const QString& title : panels)
        EXPECT_TRUE(harness.find<SettingsPanel>(u"settingsPanel:"_qs + title)->isVisible())
            << title.toStdString();
}

TEST(SettingsShellTest, ThePluginsTabShowsThePageItsFactoryBuildsOnce) {
    // Declared before the harness because the factory holds a reference to it, so the counter
    // outlives the view that may call the factory.
    int built = 0;
    SettingsOptions options;
    options.pluginsPage = [&built] {
        ++built;
        // The widget is made without a parent, so the view that receives it has to take it over.
        auto* page = new QWidget;
        page->setMinimumHeight(40);
        return page;
    };
    SettingsHarness harness(options);
    SettingsView& view = harness.view();
    ASSERT_TRUE(view.pages().contains(SettingsPage::plugins));
    EXPECT_EQ(view.pages().last(), SettingsPage::plugins);
    // Having a factory is enough for the tab to be offered, last in the row. The page itself is
    // not built until the tab is first chosen.
    EXPECT_EQ(built, 0) << "built when first shown";
    harness.click(view.pagePicker()->segment(SettingsPage::plugins));
    EXPECT_EQ(view.state().selectedPage, SettingsPage::plugins);
    ASSERT_NE(view.page(SettingsPage::plugins), nullptr);
    EXPECT_TRUE(view.page(SettingsPage::plugins)->isVisible());
    EXPECT_FALSE(view.page(SettingsPage::general)->isVisible());
    // Leaves the page and returns to it. The count stays at 1, so the page was kept and not built
    // again.
    harness.click(view.pagePicker()->segment(SettingsPage::general));
    harness.click(view.pagePicker()->segment(SettingsPage::plugins));
    EXPECT_EQ(built, 1);
}

TEST(SettingsShellTest, AReopenedWindowShowsThePageLastChosen) {
    SettingsHarness harness;
    SettingsView& view = harness.view();
    harness.click(view.pagePicker()->segment(SettingsPage::appearance));
    // The same view is hidden and shown, as when the window is closed and reopened. The chosen
    // page lives in the view, and showing it must not go back to the General page.
    view.hide();
    view.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.pagePicker()->segment(SettingsPage::appearance)->isChecked());
    EXPECT_TRUE(view.page(SettingsPage::appearance)->isVisible());
    EXPECT_FALSE(view.page(SettingsPage::general)->isVisible());
}

// The label is fetched once and read again after the import, so the header has to follow the model
// by itself. An empty folder is still a successful import, with 0 items.
TEST(SettingsShellTest, TheHeaderFollowsTheModelsStatus) {
    SettingsHarness harness({.library = false});
    auto* status = harness.find<TextLabel>(u"settingsHeaderStatus"_qs);
    EXPECT_EQ(status->text(), u"No import directory selected"_qs);
    harness.choosers().folder = harness.libraryFolder();
    harness.model().library().chooseImportRoot();
    harness.settle();
    EXPECT_EQ(status->text(), u"Indexed 0 items"_qs);
}

// ---- Legal documents ---------------------------------------------------------------------------------

class LegalTextTest : public ::testing::Test {
protected:
    LegalTextTest() {
        // A copy of the resources whose legal texts a test may take away or spoil.
        const QString source = ResourceLocator::root();
        // QFile::copy() does not create folders, so the target folder has to exist before the
        // loop.
        QDir().mkpath(copy.path() + u"/legal"_qs);
        for (const QString& name : {u"PrivacyPolicy.txt"_qs, u"ThirdPartyNotices.txt"_qs})
            QFile::copy(source + u"/legal/"_qs + name, copy.path() + u"/legal/"_qs + name);
        // Kept before the root is changed, because it is what the destructor puts back.
        previous = source;
        ResourceLocator::setRoot(copy.path());
    }
    // The root is shared by the whole process. This body runs before the temporary folder is
    // removed, so later tests are not left with a root that no longer exists.
    ~LegalTextTest() override { ResourceLocator::setRoot(previous); }

    QTemporaryDir copy;
    QString previous;
};

TEST_F(LegalTextTest, TheFooterButtonsPresentTheSheetAndClosingItClearsTheState) {
    SettingsHarness harness;
    SettingsView& view = harness.view();
    harness.click(harness.find(u"legalButton:openSourceNotices"_qs));
    ASSERT_NE(view.legalSheet(), nullptr);
    EXPECT_EQ(view.state().legalDocument, LegalDocument::openSourceNotices);
    // The sheet is a frame around its content, so the document view is taken out of it with a
    // checked cast, and the sizes of both are compared.
    auto* sheet = qobject_cast<LegalDocumentView*>(view.legalSheet()->content());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(620, 560));
    EXPECT_EQ(view.legalSheet()->size(), QSize(620, 560)) << "the sheet takes its document's size";
    EXPECT_TRUE(sheet->textView()->toPlainText().contains(u"Phosphor"_qs));
    EXPECT_TRUE(sheet->textView()->isReadOnly());
    harness.click(sheet->closeButton());
    // The sheet does not vanish within the click. The state is read once the view has let go of
    // it, when both should be empty.
    ASSERT_TRUE(waitUntil([&] { return view.legalSheet() == nullptr; }));
    EXPECT_EQ(view.state().legalDocument, std::nullopt);

    // The file is taken away while the view is already running, so the text has to be read when
    // the sheet opens. The sheet still opens and says that the document could not be loaded.
    QFile::remove(copy.path() + u"/legal/PrivacyPolicy.txt"_qs);
    harness.click(harness.find(u"legalButton:privacyPolicy"_qs));
    ASSERT_NE(view.legalSheet(), nullptr);
    EXPECT_EQ(qobject_cast<LegalDocumentView*>(view.legalSheet()->content())->textView()->toPlainText(),
              u"Privacy Policy could not be loaded."_qs);
    // This sheet is closed with Escape and the first with its button; both ways have to clear the
    // state.
    QTest::keyClick(view.legalSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return view.legalSheet() == nullptr; }));
    EXPECT_EQ(view.state().legalDocument, std::nullopt);
}

// ---- Logo tile -------------------------------------------------------------------------------------

TEST(TavrineLogoTest, ColoursFollowTheTheme) {
    // The first theme has colours of its own. Terminal has none here and must give exactly the
    // same set as Native Glass.
    const auto pixel = tavrineLogoColors(AppThemePreset::pixelArt);
    EXPECT_EQ(pixel.logo, QColor::fromRgbF(0.04f, 0.22f, 0.48f));
    EXPECT_EQ(pixel.tileFill, QColor::fromRgbF(1.0f, 0.72f, 0.2f, 0.18f));
    const auto glass = tavrineLogoColors(AppThemePreset::nativeGlass);
    EXPECT_EQ(glass.logo, QColor(Qt::white));
    EXPECT_EQ(glass.tileFill, QColor::fromRgbF(1, 1, 1, 0.10f));
    EXPECT_EQ(tavrineLogoColors(AppThemePreset::terminalAscii), glass);
}

TEST(TavrineLogoTest, DrawsTheLogoImageInTheLogoColourOrTheSymbolWithoutIt) {
    QWidget host;
    // The theme is attached to the parent before the logo is made, so the logo finds the pixel
    // colours when it is drawn.
    ThemeScope::attach(&host)->setPreset(AppThemePreset::pixelArt);
    auto* logo = new TavrineLogo(64, &host);
    // Fatal, because without the image the search below would look at the symbol.
    ASSERT_TRUE(logo->showsImage());
    const QImage picture = logo->grab().toImage();
    // Somewhere in the middle the logo is drawn in its colour.
    bool found = false;
    // Searches the middle of the 64-pixel tile, from 16 to 47 both ways, and stops at the first
    // match. The exact shape of the logo does not matter.
    for (int y = 16; y < 48 && !found; ++y) {
        for (int x = 16; x < 48 && !found; ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // The logo's blue of 0.48 is about 122 of 255 and its red of 0.04 about 10. The
            // margins leave room for smoothing and rounding, and the alpha limit keeps out faint
            // edge pixels.
            found = pixel.alpha() > 200 && std::abs(pixel.blue() - 122) < 12 && pixel.red() < 30;
        }
    }
    EXPECT_TRUE(found) << "the logo in (0.04, 0.22, 0.48)";

    QTemporaryDir empty;
    const QString previous = ResourceLocator::root();
    // An empty folder as the root stands for missing resources. A second logo is made after the
    // change, and the root is put back once it has been checked.
    ResourceLocator::setRoot(empty.path());
    auto* fallback = new TavrineLogo(64, &host);
    EXPECT_FALSE(fallback->showsImage());
    ResourceLocator::setRoot(previous);
}

// ---- Clear-index confirmation ---------------------------------------------------------------------

TEST(SettingsShellTest, ClearIndexAsksFirstAndCancelLeavesTheIndex) {
    SettingsHarness harness(
        {.files = {{u"a.md"_qs, u"---\nschema: tavrine/v1\ntype: note\nname: Alpha\n---\nA\n"_qs}}});
    SettingsView& view = harness.view();
    // The clear button is disabled for an empty index, so the test needs one entry before it can
    // click.
    ASSERT_EQ(harness.model().library().itemCount(), 1);
    harness.click(harness.find(u"clearIndexButton"_qs));
    ASSERT_NE(view.clearIndexDialog(), nullptr);
    EXPECT_TRUE(view.state().showClearIndexConfirmation);
    EXPECT_EQ(view.clearIndexDialog()->text(), u"Clear the search index?"_qs);
    EXPECT_EQ(view.clearIndexDialog()->informativeText(),
              u"Removes all indexed items from tavrine. Your Markdown files are not changed."_qs);
    harness.click(view.clearIndexDialog()->findChild<QPushButton*>(u"cancelClearIndex"_qs));
    ASSERT_TRUE(waitUntil([&] { return view.clearIndexDialog() == nullptr; }));
    EXPECT_FALSE(view.state().showClearIndexConfirmation);
    // Gives a clear that was started in spite of Cancel the time to finish, so that it would show
    // in the count.
    harness.settle();
    EXPECT_EQ(harness.model().library().itemCount(), 1);

    harness.click(harness.find(u"clearIndexButton"_qs));
    // The dialog is asked for again, since the one that was cancelled is gone.
    harness.click(view.clearIndexDialog()->findChild<QPushButton*>(u"confirmClearIndex"_qs));
    ASSERT_TRUE(waitUntil([&] { return view.clearIndexDialog() == nullptr; }));
    harness.settle();
    EXPECT_EQ(harness.model().library().itemCount(), 0);
    EXPECT_EQ(harness.model().statusText(), u"Index cleared \u2014 rescan to re-import"_qs);
    EXPECT_FALSE(view.state().showClearIndexConfirmation);
}

// Keys in the confirmation as a user presses them, to the focused button after as many Tabs as the row
// says: Return presses the default button, Cancel, wherever the focus is; Space the focused button.
TEST(SettingsShellTest, ReturnInTheClearIndexConfirmationPressesCancelWhereverTheFocusIs) {
    SettingsHarness harness(
        {.files = {{u"a.md"_qs, u"---\nschema: tavrine/v1\ntype: note\nname: Alpha\n---\nA\n"_qs}}});
    SettingsView& view = harness.view();
    struct Case {
        const char* name;
        int tabs;
        QString focus;
        Qt::Key key;
        bool cleared;
    };
    // The rows share one harness, and the last one really clears the index. It has to stay last,
    // because each round starts by requiring one item.
    const Case cases[] = {
        {"Return on Cancel", 0, u"Cancel"_qs, Qt::Key_Return, false},
        {"Return on Clear Index", 1, u"Clear Index"_qs, Qt::Key_Return, false},
        {"Enter on Clear Index", 1, u"Clear Index"_qs, Qt::Key_Enter, false},
        {"Space on Clear Index", 1, u"Clear Index"_qs, Qt::Key_Space, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(harness.model().library().itemCount(), 1);
        harness.click(harness.find(u"clearIndexButton"_qs));
        QMessageBox* dialog = view.clearIndexDialog();
        ASSERT_NE(dialog, nullptr);
        // Tabs and focus work only in the active window, so the dialog has to be active before
        // keys are counted.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // The focus starts on Cancel, so no Tab leaves it there and one Tab takes it to Clear
        // Index. The name is checked before the key is pressed, so a changed tab order is reported
        // as such.
        QWidget* focused = tavrine::testing::focusAfterTabs(dialog, c.tabs);
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(tavrine::testing::focusName(focused), c.focus);
        QTest::keyClick(focused, c.key);
        // Whichever button was pressed the dialog closes, so the item count is what tells the two
        // apart.
        ASSERT_TRUE(waitUntil([&] { return view.clearIndexDialog() == nullptr; }));
        harness.settle();
        EXPECT_EQ(harness.model().library().itemCount(), c.cleared ? 0 : 1);
    }
}

// After Tab the default button (filled with the accent) and the focused one (ringed) look different, and
// neither looks like the desktop's button.
TEST(SettingsShellTest, InTheConfirmationTheDefaultButtonIsFilledAndTheFocusedOneRinged) {
    SettingsHarness harness(
        {.files = {{u"a.md"_qs, u"---\nschema: tavrine/v1\ntype: note\nname: Alpha\n---\nA\n"_qs}}});
    harness.click(harness.find(u"clearIndexButton"_qs));
    QMessageBox* dialog = harness.view().clearIndexDialog();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    // Waits until the focus has reached the default button, so that one Tab leads to the other
    // button and not to the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog->defaultButton(); }));
    QWidget* focused = tavrine::testing::focusAfterTabs(dialog, 1);
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(tavrine::testing::focusName(focused), u"Clear Index"_qs);
    auto* cancel = dialog->findChild<QPushButton*>(u"cancelClearIndex"_qs);
    ASSERT_TRUE(cancel->isDefault());
    // The accent, deepened where white text would not read on it.
    const ThemeContext theme = ThemeScope::context(dialog);
    // Works out the expected fill: the accent is laid over the backing used for text and then
    // turned into a button face. Comparing with the raw accent would fail wherever that face had
    // to be deepened.
    const QColor accent = filledFace(composited(theme.system(SystemColor::accent), textBacking(theme))).fill;
    // Inside each button, clear of its text and its ring.
    const auto inside = [](QWidget* button) {
        // Six pixels from the left edge at half the height, a point on the button's face.
        return button->grab().toImage().pixelColor(6, button->height() / 2);
    };
    EXPECT_EQ(inside(cancel).rgb(), accent.rgb());
    EXPECT_NE(inside(focused).rgb(), accent.rgb());
    // The focused button's edge changes when the focus leaves it; the default one's does not when it comes.
    const auto edge = [](QWidget* button) {
        return button->grab().toImage().pixelColor(button->width() / 2, 2);
    };
    // Both edges are sampled before the focus moves, because each button is compared with itself
    // afterwards and not with the other.
    const QColor focusedEdge = edge(focused), defaultEdge = edge(cancel);
    cancel->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // A contrast of at least 3 to 1 between the edge with and without focus, so the ring can be
    // told apart by more than a slight change of shade.
    EXPECT_GE(contrastRatio(focusedEdge, edge(focused)), 3.0);
    // Cancel is measured the other way round: its edge without the focus against its edge with it.
    // The filled button therefore has to change by the same 3 to 1 when the focus arrives.
    EXPECT_GE(contrastRatio(defaultEdge, edge(cancel)), 3.0);
    // Closes the dialog without clearing, before the harness and its view are destroyed.
    dialog->reject();
}

// ---- Closing from the keyboard -----------------------------------------------------------------------

class SettingsKeysTest : public ::testing::Test {
protected:
    SettingsView& view() const { return harness.view(); }
    // Shows the window again, active, with the keyboard in `focus` (the window itself by default).
    void reopen(QWidget* focus = nullptr) {
        // The order matters: a hidden window cannot be active, and a widget in an inactive window
        // does not get the keyboard. The events are handled last, so the focus has arrived on
        // return.
        view().show();
        QApplication::setActiveWindow(&view());
        (focus ? focus : &view())->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        // A fatal check in a helper leaves only the helper and not the test that called it. It
        // also requires the helper to return nothing.
        ASSERT_TRUE(view().isVisible());
    }
    // Handles the events after the keys, so that a close set off by them has happened by the time
    // the caller looks.
    static void press(QWidget* target, const QKeySequence& keys) {
        QTest::keySequence(target, keys);
        QCoreApplication::processEvents();
    }

    SettingsHarness harness;
};

TEST_F(SettingsKeysTest, CtrlWAndEscapeCloseTheWindow) {
    struct Case {
        const char* name;
        QKeySequence keys;
        bool inTextField;
    };
    // Each case ends with the window closed, so each begins by opening it again.
    for (const Case& c : {Case{"Ctrl+W", QKeySequence(QKeySequence::Close), false},
                          Case{"Escape", QKeySequence(Qt::Key_Escape), false},
                          Case{"Escape in a text field", QKeySequence(Qt::Key_Escape), true}}) {
        SCOPED_TRACE(c.name);
        reopen();
        view().selectPage(c.inTextField ? SettingsPage::appearance : SettingsPage::general);
        QWidget* field = nullptr;
        if (c.inTextField) {
            auto* page = static_cast<AppearancePage*>(view().page(SettingsPage::appearance));
            // The same view serves all the cases, and a click on an open section's header would
            // close it and hide the field.
            if (!page->identitySection()->expanded())
                harness.click(page->identitySection()->header());
            field = harness.find<QLineEdit>(u"identityLabel"_qs);
            ASSERT_TRUE(field->isVisible());
        }
        // Called a second time because the field was not known before. For the cases without one
        // it is null, and the focus goes to the window.
        reopen(field);
        // The keys go to the widget that has the focus, as a user's would, so a text field that
        // kept Escape for itself would fail the test.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &view();
        press(target, c.keys);
        EXPECT_FALSE(view().isVisible());
    }
}

// Escape in an open choice menu closes the menu alone; the window stays, and a second Escape closes it.
TEST_F(SettingsKeysTest, EscapeInAnOpenPickerClosesOnlyThePicker) {
    view().selectPage(SettingsPage::general);
    // A picker made just for this test. The page is its parent and therefore deletes it.
    auto* picker = new MenuPicker(view().page(SettingsPage::general));
    picker->addItems({u"Plugin default"_qs, u"Every 15 minutes"_qs});
    picker->show();
    reopen(picker);
    picker->showPopup();
    QCoreApplication::processEvents();
    // The open menu is taken from the application, since the picker does not hand it out here. It
    // is needed to tell the menu's closing from the window's.
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    press(QApplication::focusWidget() ? QApplication::focusWidget() : popup, QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(view().isVisible());
    // The focus is looked up again, because it may have moved when the menu closed.
    press(QApplication::focusWidget() ? QApplication::focusWidget() : &view(), QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(view().isVisible());
}

// Tab and Shift+Tab from the page picker reach controls out of view (the first one above a page
// scrolled down, the footer's "Privacy Policy" below the fold): the control the keyboard lands on is
// scrolled into view, on every page.
TEST_F(SettingsKeysTest, AControlTabLandsOnIsScrolledIntoView) {
    // Counts the rounds that really scrolled. Pages that fit are skipped, and without the count
    // the test could pass having checked nothing.
    int scrolled = 0;
    for (SettingsPage page : {SettingsPage::general, SettingsPage::appearance, SettingsPage::plugins}) {
        for (bool backwards : {false, true}) {
            SCOPED_TRACE(std::to_string(int(page)) + (backwards ? " backwards" : " forwards"));
            reopen();
            view().selectPage(page);
            QCoreApplication::processEvents();
            auto* scroll = harness.find<QScrollArea>(u"settingsScroll"_qs);
            QScrollBar* bar = scroll->verticalScrollBar();
            // A maximum of 0 means there is nothing to scroll, so no control can be out of view.
            if (bar->maximum() == 0)
                continue; // the page fits
            ++scrolled;
            // Forwards the first control lies above a page scrolled to its end; backwards the last
            // lies below a page at its top.
            bar->setValue(backwards ? 0 : bar->maximum());
            // The picker's first and last segments stand next to the page's last and first controls.
            const QList<QAbstractButton*> segments = view().pagePicker()->findChildren<QAbstractButton*>();
            ASSERT_FALSE(segments.isEmpty());
            QWidget* segment = backwards ? segments.front() : segments.back();
            segment->setFocus(Qt::TabFocusReason);
            // Qt reports Shift+Tab as the Backtab key with Shift held, so that is what has to be
            // sent to go backwards.
            press(segment, QKeySequence(backwards ? Qt::SHIFT | Qt::Key_Backtab : Qt::Key_Tab));
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            // The focus must have entered the scrolled page. On a control outside it the position
            // worked out below would mean nothing.
            ASSERT_TRUE(scroll->viewport()->isAncestorOf(focused)) << qPrintable(focused->objectName());
            // The control's rectangle in the coordinates of the visible area. With 400 pixels in
            // view, a control at y -30 lies above it, and one of height 30 at y 380 reaches 410
            // and is cut off; both fail the check.
            const QRect shown(focused->mapTo(scroll->viewport(), QPoint()), focused->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << qPrintable(focused->objectName());
        }
    }
    EXPECT_GE(scrolled, 2) << "no page was long enough to scroll";
}

// The recorder takes every key while it listens: Escape stops it and Ctrl+W becomes the shortcut,
// and the window stays.
TEST_F(SettingsKeysTest, TheListeningRecorderTakesEscapeAndCtrlW) {
    auto* recorder = harness.find<ShortcutRecorder>(u"shortcutRecorder"_qs);
    // The recorder gets the keyboard first, and the click then sets it listening. Focus alone
    // would not be enough.
    reopen(recorder);
    harness.click(recorder);
    ASSERT_TRUE(recorder->isRecording());
    press(recorder, QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(view().isVisible());

    harness.click(recorder);
    ASSERT_TRUE(recorder->isRecording());
    // Ctrl+W is also the window's close key, so this shows who gets it first. While the recorder
    // listens, the keys become the shortcut.
    press(recorder, QKeySequence(Qt::ControlModifier | Qt::Key_W));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(view().isVisible());
    EXPECT_EQ(harness.model().shell().searchShortcut(), QKeyCombination(Qt::ControlModifier, Qt::Key_W));

    // Not listening, the recorder leaves Escape to the window.
    press(recorder, QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(view().isVisible());
}

// A sheet, a dialog or a menu of the window takes Escape first: it closes, the window stays.
TEST_F(SettingsKeysTest, ASheetADialogOrAMenuTakesEscapeFirst) {
    reopen();
    view().presentLegalDocument(LegalDocument::privacyPolicy);
    ASSERT_NE(view().legalSheet(), nullptr);
    // Sent to the window itself and not to the sheet, so the window has to hold back its own
    // closing while a sheet is open.
    press(&view(), QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(view().isVisible()) << "Escape sent to the window while its sheet is open";
    press(view().legalSheet(), QKeySequence(Qt::Key_Escape));
    ASSERT_TRUE(waitUntil([&] { return view().legalSheet() == nullptr; }));
    EXPECT_TRUE(view().isVisible());

    reopen();
    view().requestClearIndex();
    ASSERT_NE(view().clearIndexDialog(), nullptr);
    // The same check with the other closing key and a dialog in place of the sheet.
    press(&view(), QKeySequence(QKeySequence::Close));
    EXPECT_TRUE(view().isVisible());
    press(view().clearIndexDialog(), QKeySequence(Qt::Key_Escape));
    // The dialog goes on a later turn of the event loop, and the window is looked at after that,
    // so a close passed on to it would be noticed.
    ASSERT_TRUE(waitUntil([&] { return view().clearIndexDialog() == nullptr; }));
    EXPECT_TRUE(view().isVisible());

    reopen();
    // The menu has the view as its parent but lives on the stack. It is destroyed at the end of
    // the test, before the fixture's view, and so takes itself off the parent's list in time.
    QMenu menu(&view());
    menu.addAction(u"One"_qs);
    menu.popup(view().mapToGlobal(QPoint(40, 40)));
    // The menu must be up before Escape is sent, or the key would not test which of the two closes
    // first.
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    press(&menu, QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(view().isVisible());
}

} // namespace
