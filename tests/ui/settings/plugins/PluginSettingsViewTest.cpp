// The Plugins page on a real model and plugin manager: the engine switch and its confirmation, the
// panels of each engine state, the message line, removal through its dialog, the overview's chips
// and the recent runs list.

#include "PluginPageTestSupport.h"

#include "ui/kit/KeyedList.h"
#include "ui/kit/MetricPill.h"
#include "ui/kit/PlainLabel.h"
#include "ui/settings/SettingsPanel.h"
#include "ui/settings/ToggleSwitch.h"
#include "ui/settings/plugins/PluginRow.h"
#include "ui/theme/ThemedGlassPanel.h"

namespace tavrine::testing {
namespace {

// Checks the page as a whole: which panels each engine state shows, what its dialogs do with an
// answer, and what its lists, chips and message line say afterwards. The tests change things
// either by clicking on the page or by calling the model directly, and then compare the page with
// the manager. simplePlugin() gives them a plugin with two commands and no automations. Runs are
// held by the fixture, so a command is still under way while removal or counting is tested; the
// test of recent runs switches to immediate completion before it starts the page.
QJsonObject simplePlugin(const QString& id) {
    return manifest(id, {command(u"go"_qs, u"Go"_qs), command(u"more"_qs, u"More"_qs)});
}

// Adds nothing to the fixture; GoogleTest takes the suite name from the class, so these tests get
// their own.
class PluginSettingsViewTest : public PluginPageTest {};

TEST_F(PluginSettingsViewTest, EngineOffShowsThePausedPanelAndTheSavedPlugins) {
    start(false);
    // Titles are compared as a whole list, so a panel too many or in the wrong place fails too.
    // With nothing installed there is no "Saved Plugins" panel yet.
    EXPECT_EQ(page->shownPanelTitles(), (QStringList{u"Plugin Engine"_qs, u"Plugins Paused"_qs}));
    EXPECT_EQ(labelText(find(u"pausedHeadline"_qs)), u"No plugins installed"_qs);
    EXPECT_EQ(labelText(find(u"engineHeadline"_qs)), u"Plugin execution is off"_qs);

    model->plugins().setPluginEngineEnabled(true);
    // Read without turning the event loop: the panels change within the call that switches the
    // engine.
    EXPECT_EQ(page->shownPanelTitles(),
              (QStringList{u"Plugin Engine"_qs, u"Plugins & Automations"_qs, u"Automations"_qs,
                           u"Installed Plugins"_qs, u"Recent Runs"_qs}));
    install(simplePlugin(u"one"_qs));
    model->plugins().setPluginEngineEnabled(false);
    EXPECT_EQ(page->shownPanelTitles(),
              (QStringList{u"Plugin Engine"_qs, u"Plugins Paused"_qs, u"Saved Plugins"_qs}));
    EXPECT_EQ(labelText(find(u"pausedHeadline"_qs)), u"1 plugin saved and inactive"_qs);
    model->plugins().setPluginEngineEnabled(true);
    install(simplePlugin(u"two"_qs));
    install(simplePlugin(u"three"_qs));
    model->plugins().setPluginEngineEnabled(false);
    EXPECT_EQ(labelText(find(u"pausedHeadline"_qs)), u"3 plugins saved and inactive"_qs);
    // The saved list has to follow the manager's own order, whatever that is, so the expected ids
    // are taken from there instead of being written out.
    QStringList registryOrder;
    for (const InstalledPlugin& plugin : manager().plugins())
        registryOrder.append(plugin.manifest.id);
    EXPECT_EQ(find<KeyedList>(u"savedList"_qs)->ids(), registryOrder);
    // Dividers stand between rows only: three plugins, two dividers.
    EXPECT_EQ(find<KeyedList>(u"savedList"_qs)->dividerCount(), 2);
    // Nothing on the saved list runs, enables or configures a plugin.
    EXPECT_EQ(find(u"savedPlugin:one"_qs)->findChildren<QAbstractButton*>().size(), 1);
}

// The rows of `area` that hold ink: a pixel unlike the one left of the area on its row.
std::pair<int, int> inkRows(const QImage& picture, const QRect& area) {
    // -1 for both rows means that no ink was found; the caller has to check for it.
    int first = -1;
    int last = -1;
    // bottom() and right() of a QRect are the last row and column inside it, hence <= in both
    // loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // The ground is taken anew for each row, so a background that changes from top to bottom
        // is not mistaken for ink. The area must start at column 1 or later, as the pixel left of
        // it is read.
        const QColor ground = picture.pixelColor(area.left() - 1, y);
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // The differences of the three channels are added up and must exceed 90: 30 + 30 + 30
            // is still ground, 31 + 30 + 30 is ink. Faint shades at the edge of the letters do not
            // count.
            if (std::abs(pixel.red() - ground.red()) + std::abs(pixel.green() - ground.green()) +
                    std::abs(pixel.blue() - ground.blue()) >
                90) {
                // The first row is set once, while the last moves down with each row that has ink.
                // One such pixel settles a row, so the rest of it is skipped.
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// The paused panel's two lines stand in the middle of its card, beside the symbol and the button, whether
// the message takes one line or wraps onto more.
TEST_F(PluginSettingsViewTest, ThePausedPanelsTextIsCentredInItsCard) {
    start(false);
    // From wide to narrow, so that the message is measured at different wrappings.
    for (const int pageWidth : {600, 420, 300}) {
        SCOPED_TRACE(pageWidth);
        page->resize(pageWidth, 1400);
        turnEventLoop();
        QWidget* card = find<SettingsPanel>(u"settingsPanel:Plugins Paused"_qs)->glass();
        // Gives a widget's rectangle in the card's coordinates, the same ones the picture below
        // uses.
        const auto inCard = [&](const QString& name) {
            const QWidget* widget = find(name);
            return QRect(widget->mapTo(card, QPoint(0, 0)), widget->size());
        };
        const QRect texts = inCard(u"pausedHeadline"_qs).united(inCard(u"pausedMessage"_qs));
        const QImage picture = card->grab().toImage();
        // On a display with a pixel ratio other than 1 the picture would be larger than the card,
        // and the rectangles would point at the wrong pixels.
        ASSERT_EQ(picture.size(), card->size());
        const auto [top, bottom] = inkRows(picture, texts);
        // Stops here when inkRows() found nothing, because the middle of -1 and -1 would mean
        // nothing.
        ASSERT_GE(top, 0) << "no text drawn";
        // Taken through QRectF because QRect's own centre is rounded to whole pixels.
        const qreal middle = QRectF(card->rect()).center().y();
        // The ink is measured, not the labels, whose rectangles include empty space around the
        // letters. Both rows are inclusive, hence the + 1: ink from row 10 to row 19 covers 10 to
        // 20, and (10 + 19 + 1) / 2 is 15.
        EXPECT_NEAR((top + bottom + 1) / 2.0, middle, 3) << "text from " << top << " to " << bottom;
        EXPECT_NEAR(QRectF(inCard(u"turnOnButton"_qs)).center().y(), middle, 2);
    }
}

TEST_F(PluginSettingsViewTest, TurningTheEngineOnAsksFirstAndOffDoesNot) {
    start(false);
    auto* engineSwitch = find<ToggleSwitch>(u"pluginEngineSwitch"_qs);
    click(engineSwitch);
    ASSERT_NE(page->enableDialog(), nullptr);
    EXPECT_TRUE(page->engineEnablePending());
    EXPECT_EQ(page->enableDialog()->text(), u"Enable the Plugin Engine?"_qs);
    // Until the dialog is answered, the engine stays off and the switch goes on showing that,
    // although it was clicked.
    EXPECT_FALSE(manager().engineEnabled());
    EXPECT_FALSE(engineSwitch->isOn());
    click(dialogButton(page->enableDialog(), u"Cancel"_qs));
    EXPECT_FALSE(page->engineEnablePending());
    EXPECT_FALSE(manager().engineEnabled());
    EXPECT_FALSE(engineSwitch->isOn());

    // "Turn On…" asks the same; confirming switches the engine on.
    click(find<QAbstractButton>(u"turnOnButton"_qs));
    ASSERT_NE(page->enableDialog(), nullptr);
    click(dialogButton(page->enableDialog(), u"Enable Plugin Engine"_qs));
    EXPECT_FALSE(page->engineEnablePending());
    EXPECT_TRUE(manager().engineEnabled());
    EXPECT_TRUE(engineSwitch->isOn());
    EXPECT_EQ(messageLine(), u"Plugin Engine is on. Only enabled, trusted plugins can run."_qs);

    click(engineSwitch);
    EXPECT_EQ(page->enableDialog(), nullptr);
    EXPECT_FALSE(manager().engineEnabled());
    EXPECT_FALSE(engineSwitch->isOn());
    // The engine state must be stored as well as shown, so the settings are synchronised and the
    // stored key is read.
    settings->sync();
    EXPECT_FALSE(settings->value(PluginsModel::pluginEngineEnabledKey).toBool());
}

TEST_F(PluginSettingsViewTest, TheMessageLineShowsTheErrorBeforeTheNotice) {
    start();
    // A hidden line is reported as nullopt, so "no message" is not confused with an empty one.
    EXPECT_EQ(messageLine(), std::nullopt);
    install(simplePlugin(u"one"_qs));
    EXPECT_EQ(messageLine(), u"Installed Plugin one. Review its access before enabling it."_qs);
    EXPECT_EQ(find<PlainLabel>(u"pluginMessageText"_qs)->color(),
              AppearanceColor::system(SystemColor::green));
    // The notice of the installation is still the last one given; the error takes its place on the
    // line and turns it from green to red.
    manager().setLastError(u"<b>Broken</b> plugin"_qs);
    turnEventLoop();
    EXPECT_EQ(messageLine(), u"<b>Broken</b> plugin"_qs);
    // The text can hold markup, as it does here. As plain text the tags are shown as they are
    // written and not interpreted.
    EXPECT_EQ(find<QLabel>(u"pluginMessageText"_qs)->textFormat(), Qt::PlainText);
    EXPECT_TRUE(find<QLabel>(u"pluginMessageText"_qs)->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(find<PlainLabel>(u"pluginMessageText"_qs)->color(), AppearanceColor::system(SystemColor::red));
}

TEST_F(PluginSettingsViewTest, RemovalAsksAndAFailureClosesTheDialogWithTheError) {
    start();
    installApproved(simplePlugin(u"one"_qs));
    auto* row = find<PluginRow>(u"pluginRow:one"_qs);
    ASSERT_NE(row, nullptr);
    row->setExpanded(true);
    // A run under way makes the manager refuse.
    model->plugins().runPlugin(u"one"_qs, u"go"_qs);
    // The fixture's runner holds the command, so it is still running when the removal is confirmed
    // below.
    turnEventLoop();
    click(find<QAbstractButton>(u"removeButton:one"_qs));
    ASSERT_NE(page->removeDialog(), nullptr);
    EXPECT_EQ(page->removeDialog()->text(), u"Remove Plugin one?"_qs);
    EXPECT_EQ(page->pluginPendingRemoval()->manifest.id, u"one"_qs);
    click(dialogButton(page->removeDialog(), u"Remove Plugin"_qs));
    // A refused removal also closes the request; the plugin stays, and the reason goes to the
    // message line.
    EXPECT_EQ(page->pluginPendingRemoval(), std::nullopt);
    EXPECT_EQ(manager().plugins().size(), 1);
    EXPECT_EQ(messageLine(), u"Cancel this plugin's running commands before removing it."_qs);

    // The block is lifted by ending the run. The manager learns of that later, so the test waits
    // before it asks again.
    runner->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !manager().hasRunningCommands(); }));
    click(find<QAbstractButton>(u"removeButton:one"_qs));
    // Cancel, now that the removal would succeed, must leave the plugin in place.
    click(dialogButton(page->removeDialog(), u"Cancel"_qs));
    EXPECT_EQ(page->pluginPendingRemoval(), std::nullopt);
    EXPECT_EQ(manager().plugins().size(), 1);
    click(find<QAbstractButton>(u"removeButton:one"_qs));
    click(dialogButton(page->removeDialog(), u"Remove Plugin"_qs));
    EXPECT_TRUE(manager().plugins().isEmpty());
    EXPECT_EQ(messageLine(), u"Plugin removed. Its original source folder was not changed."_qs);
    EXPECT_TRUE(find<KeyedList>(u"installedList"_qs)->ids().isEmpty());
}

// What a key does in the page's confirmation dialogs, sent as a user sends it: to the focused button
// after the dialog opened and after as many Tabs as the row says. Return and Enter press the dialog's
// default button wherever the focus is; Space presses the focused button.
TEST_F(PluginSettingsViewTest, ReturnPressesADialogsDefaultButtonWhereverTheFocusIs) {
    start();
    installApproved(simplePlugin(u"one"_qs));
    enum class Dialog { enableEngine, removePlugin };
    struct Case {
        const char* name;
        Dialog dialog;
        int tabs;
        QString focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool confirmed;
    };
    // The order matters: the plugin is installed once, and the last case is the only one that
    // removes it, so the removal cases before it still find it. The two dialogs have opposite
    // defaults: Return confirms when enabling the engine, even with the focus on Cancel, and
    // cancels a removal, even with the focus on Remove.
    const Case cases[] = {
        {"enable: Return on Enable",
         Dialog::enableEngine,
         0,
         u"Enable Plugin Engine"_qs,
         Qt::Key_Return,
         {},
         true},
        {"enable: keypad Enter on Enable", Dialog::enableEngine, 0, u"Enable Plugin Engine"_qs, Qt::Key_Enter,
         Qt::KeypadModifier, true},
        {"enable: Return on Cancel", Dialog::enableEngine, 1, u"Cancel"_qs, Qt::Key_Return, {}, true},
        {"enable: Space on Cancel", Dialog::enableEngine, 1, u"Cancel"_qs, Qt::Key_Space, {}, false},
        {"remove: Return on Cancel", Dialog::removePlugin, 0, u"Cancel"_qs, Qt::Key_Return, {}, false},
        {"remove: Return on Remove", Dialog::removePlugin, 1, u"Remove Plugin"_qs, Qt::Key_Return, {}, false},
        {"remove: keypad Enter on Remove", Dialog::removePlugin, 1, u"Remove Plugin"_qs, Qt::Key_Enter,
         Qt::KeypadModifier, false},
        {"remove: Space on Remove", Dialog::removePlugin, 1, u"Remove Plugin"_qs, Qt::Key_Space, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMessageBox* dialog = nullptr;
        if (c.dialog == Dialog::enableEngine) {
            // "Turn On…" belongs to the paused panel, so the engine has to be off first; the case
            // before may have left it on.
            model->plugins().setPluginEngineEnabled(false);
            turnEventLoop();
            click(find<QAbstractButton>(u"turnOnButton"_qs));
            dialog = page->enableDialog();
        } else {
            // The installed plugin's card is reached with the engine on, and has to be open for
            // its Remove button.
            model->plugins().setPluginEngineEnabled(true);
            turnEventLoop();
            find<PluginRow>(u"pluginRow:one"_qs)->setExpanded(true);
            turnEventLoop();
            click(find<QAbstractButton>(u"removeButton:one"_qs));
            dialog = page->removeDialog();
        }
        ASSERT_NE(dialog, nullptr);
        // Without an active dialog, focusWidget() would not give the button that a user's key
        // press goes to.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // The focus is asked for again on each round, as every Tab has to go to the button the one
        // before it reached.
        for (int tab = 0; tab < c.tabs; ++tab)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        ASSERT_EQ(focused->window(), dialog);
        // With no Tab this is the button that has the focus on opening: "Enable Plugin Engine" in
        // one dialog, "Cancel" in the other.
        EXPECT_EQ(focused->text(), c.focus);

        QTest::keyClick(focused, c.key, c.modifiers);
        // Either answer closes the dialog. Waiting for that makes the result final and leaves no
        // dialog open for the next case.
        ASSERT_TRUE(waitUntil([&] { return !page->enableDialog() && !page->removeDialog(); }));
        if (c.dialog == Dialog::enableEngine)
            EXPECT_EQ(manager().engineEnabled(), c.confirmed);
        else
            EXPECT_EQ(manager().plugins().isEmpty(), c.confirmed);
    }
}

TEST_F(PluginSettingsViewTest, SavedPluginsCanBeRemovedWithTheEngineOff) {
    start();
    install(simplePlugin(u"one"_qs));
    install(simplePlugin(u"two"_qs));
    model->plugins().setPluginEngineEnabled(false);
    // Searched for inside the saved row, so that a button of the same name in another list cannot
    // be taken for it.
    click(find(u"savedPlugin:two"_qs)->findChild<QAbstractButton*>(u"removeButton:two"_qs));
    ASSERT_NE(page->removeDialog(), nullptr);
    EXPECT_EQ(page->removeDialog()->text(), u"Remove Plugin two?"_qs);
    click(dialogButton(page->removeDialog(), u"Remove Plugin"_qs));
    ASSERT_EQ(manager().plugins().size(), 1);
    EXPECT_EQ(manager().plugins()[0].manifest.id, u"one"_qs);
    EXPECT_EQ(find<KeyedList>(u"savedList"_qs)->ids(), QStringList{u"one"_qs});
}

TEST_F(PluginSettingsViewTest, OverviewChipsCountPluginsAutomationsAndRunningCommands) {
    start();
    // Finds a chip by its fixed plural label; its text follows the count, so the chip
    // "automations" can read "1 automation".
    auto chip = [&](const QString& label) { return find<MetricPill>(u"metric:"_qs + label)->text(); };
    EXPECT_EQ(chip(u"installed"_qs), u"0 installed"_qs);
    EXPECT_EQ(chip(u"automations"_qs), u"0 automations"_qs);
    EXPECT_EQ(chip(u"running"_qs), u"0 running"_qs);
    EXPECT_TRUE(find<KeyedList>(u"installedList"_qs)->ids().isEmpty());
    EXPECT_TRUE(find<KeyedList>(u"automationList"_qs)->ids().isEmpty());

    // Two commands, so that two runs can be under way at once, and one automation to count.
    installApproved(manifest(u"one"_qs, {command(u"go"_qs), command(u"more"_qs)}, {u"automation"_qs},
                             {appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)}));
    // "Install Plugin…" asks the model's folder chooser.
    choosers->folder = writePackageFolder(home.filePath(u"sources/two"_qs), simplePlugin(u"two"_qs));
    click(find<QAbstractButton>(u"installPluginButton"_qs));
    EXPECT_EQ(choosers->requests.last(), u"Choose Plugin Folder/Install"_qs);
    model->plugins().setPluginAutomationEnabled(u"one"_qs, u"auto"_qs, true);
    // Neither run ends by itself, so both still count as running when the chips are read.
    model->plugins().runPlugin(u"one"_qs, u"go"_qs);
    model->plugins().runPlugin(u"one"_qs, u"more"_qs);
    turnEventLoop();
    EXPECT_EQ(chip(u"installed"_qs), u"2 installed"_qs);
    EXPECT_EQ(chip(u"automations"_qs), u"1 automation"_qs);
    EXPECT_EQ(chip(u"running"_qs), u"2 running"_qs);
    // Two installed plugins, one divider between them.
    EXPECT_EQ(find<KeyedList>(u"installedList"_qs)->dividerCount(), 1);
}

TEST_F(PluginSettingsViewTest, RecentRunsShowTheNewestTwenty) {
    // Replaces the fixture's held runs, because this test needs finished ones to fill the history.
    runner->setCompletion(ScriptedPluginRunner::Completion::immediately);
    start();
    EXPECT_TRUE(find<KeyedList>(u"runList"_qs)->ids().isEmpty());
    installApproved(simplePlugin(u"one"_qs));
    model->plugins().runPlugin(u"one"_qs, u"go"_qs);
    ASSERT_TRUE(waitUntil([&] { return manager().history().size() == 1; }));
    turnEventLoop();
    EXPECT_EQ(find<KeyedList>(u"runList"_qs)->ids().size(), 1);
    EXPECT_EQ(find<KeyedList>(u"runList"_qs)->dividerCount(), 0);
    // Adds 22 runs to the first, 23 in all. Waiting for each one to reach the history (2 entries
    // after i = 1, 23 after i = 22) keeps their order certain.
    for (int i = 1; i < 23; ++i) {
        model->plugins().runPlugin(u"one"_qs, u"go"_qs);
        ASSERT_TRUE(waitUntil([&] { return manager().history().size() == i + 1; }));
    }
    turnEventLoop();
    const QStringList shown = find<KeyedList>(u"runList"_qs)->ids();
    ASSERT_EQ(shown.size(), 20);
    EXPECT_EQ(shown.first(), manager().history().first().id);
    // Index 19 is the twentieth run from the newest, so the three oldest of the 23 are the ones
    // left out.
    EXPECT_EQ(shown.last(), manager().history()[19].id);
    EXPECT_EQ(find<KeyedList>(u"runList"_qs)->dividerCount(), 19);
}

} // namespace
} // namespace tavrine::testing
