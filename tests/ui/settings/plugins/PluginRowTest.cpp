// The installed plugin card and its setting controls on the real page: trust and approval, the
// enable switch, settings written as typed, Run and Stop, and the card of a plugin the manager
// no longer lists.

#include "PluginPageTestSupport.h"

#include "ui/settings/ToggleSwitch.h"
#include "ui/settings/plugins/PluginRow.h"
#include "ui/settings/plugins/PluginSettingControl.h"

#include <QComboBox>
#include <QLineEdit>

namespace tavrine::testing {
namespace {

// Works the card of an installed plugin on the page and checks the card's text, its controls and
// the manager's records against one another. A test starts the page, installs a plugin either
// unreviewed or approved, and opens its card with expanded() before it uses the controls inside.
// Changes go from a control through the model to the manager, and stored() reads them back there,
// past the control that made them. Two tests also build a card outside the page, from an altered
// copy of a record, to see how it behaves for a plugin the manager does not list.
class PluginRowTest : public PluginPageTest {
protected:
    PluginRow* row(const QString& id) const { return find<PluginRow>(u"pluginRow:"_qs + id); }
    // Opens the card and lets the page settle before its contents are looked up. The card is not
    // checked for null, so the plugin must be installed first.
    PluginRow* expanded(const QString& id) const {
        PluginRow* card = row(id);
        card->setExpanded(true);
        turnEventLoop();
        return card;
    }
    // Reads the value the manager holds, not the text in the control. The two placeholders keep a
    // key without a stored value apart from a plugin that is not listed.
    QString stored(const QString& id, const QString& key) const {
        for (const InstalledPlugin& plugin : manager().plugins())
            if (plugin.manifest.id == id)
                return plugin.configuration.value(key, u"(none)"_qs);
        return u"(no plugin)"_qs;
    }
};

TEST_F(PluginRowTest, ReviewingAPluginApprovesItsAccessAndEnablesIt) {
    start();
    install(manifest(u"px"_qs, {command(u"go"_qs)}, {u"library.read"_qs, u"network"_qs}));
    PluginRow* card = expanded(u"px"_qs);
    EXPECT_EQ(card->statusText(), u"Needs trust review"_qs);
    EXPECT_FALSE(card->enableSwitch()->isEnabled());
    EXPECT_EQ(card->enableSwitch()->toolTip(), u"Review access before enabling"_qs);
    // The label exists before the review and is only hidden, so it is tested with isHidden();
    // "noCapabilities" below is not created at all, so it is tested for null.
    EXPECT_TRUE(find(u"reviewedLabel"_qs)->isHidden());
    ASSERT_NE(find(u"capability:library.read"_qs), nullptr);
    ASSERT_NE(find(u"capability:network"_qs), nullptr);
    EXPECT_EQ(find(u"noCapabilities"_qs), nullptr);

    // One press does both steps: it approves the declared access and enables the plugin, which is
    // why the switch is usable and on afterwards.
    click(find<QAbstractButton>(u"trustAndEnableButton:px"_qs));
    EXPECT_EQ(card->statusText(), u"Enabled · 1 command"_qs);
    EXPECT_FALSE(find(u"reviewedLabel"_qs)->isHidden());
    EXPECT_TRUE(find(u"trustAndEnableButton:px"_qs)->isHidden());
    EXPECT_TRUE(card->enableSwitch()->isEnabled());
    EXPECT_TRUE(card->enableSwitch()->isOn());
    EXPECT_EQ(card->enableSwitch()->toolTip(), u"Enable plugin"_qs);

    click(card->enableSwitch());
    EXPECT_FALSE(card->currentPlugin().isEnabled);
    EXPECT_FALSE(card->enableSwitch()->isOn());
    EXPECT_EQ(card->statusText(), u"Disabled"_qs);
    // A disabled plugin keeps its Run button on the card, but the button cannot be pressed.
    EXPECT_FALSE(find<QAbstractButton>(u"commandRunButton:px:go"_qs)->isEnabled());
}

TEST_F(PluginRowTest, APluginWithoutCapabilitiesSaysSoAndIsReviewedOnceTrusted) {
    start();
    installApproved(manifest(u"px"_qs, {command(u"go"_qs)}));
    expanded(u"px"_qs);
    EXPECT_EQ(find<QLabel>(u"noCapabilities"_qs)->text(),
              u"No host capabilities declared. The plugin still runs local code as your user account."_qs);
    // With nothing declared the grid is left out, and the sentence above takes its place. The
    // plugin still needed its review, so the reviewed label shows.
    EXPECT_EQ(find(u"capabilityGrid"_qs), nullptr);
    EXPECT_FALSE(find(u"reviewedLabel"_qs)->isHidden());
    EXPECT_EQ(row(u"px"_qs)->statusText(), u"Enabled · 1 command"_qs);
    EXPECT_EQ(find(u"automationCount"_qs), nullptr);
}

TEST_F(PluginRowTest, SettingsShowTheirValueAndStoreEveryChangeAsTyped) {
    start();
    // One setting of each kind used here: string, number, boolean and choice. Only the first is
    // required and only the second has a detail text, so the title and detail checks below have a
    // case for and a case against.
    const QJsonArray declared{QJsonObject{{u"key"_qs, u"region"_qs},
                                          {u"title"_qs, u"Region"_qs},
                                          {u"kind"_qs, u"string"_qs},
                                          {u"isRequired"_qs, true},
                                          {u"defaultValue"_qs, u"eu"_qs}},
                              QJsonObject{{u"key"_qs, u"limit"_qs},
                                          {u"title"_qs, u"Limit"_qs},
                                          {u"kind"_qs, u"number"_qs},
                                          {u"detail"_qs, u"How many"_qs},
                                          {u"defaultValue"_qs, u"5"_qs}},
                              QJsonObject{{u"key"_qs, u"loud"_qs},
                                          {u"title"_qs, u"Loud"_qs},
                                          {u"kind"_qs, u"boolean"_qs},
                                          {u"defaultValue"_qs, u"TRUE"_qs}},
                              QJsonObject{{u"key"_qs, u"mode"_qs},
                                          {u"title"_qs, u"Mode"_qs},
                                          {u"kind"_qs, u"choice"_qs},
                                          {u"choices"_qs, QJsonArray{u"fast"_qs, u"slow"_qs}},
                                          {u"defaultValue"_qs, u"fast"_qs}}};
    install(manifest(u"px"_qs, {command(u"go"_qs)}, {}, {}, declared));
    // Fatal, because a setting missing from the manifest would leave control() returning null for
    // it below.
    ASSERT_EQ(manager().plugins().at(0).manifest.settings.size(), 4) << "the manifest's setting keys";
    expanded(u"px"_qs);
    auto control = [&](const QString& key) {
        return find<PluginSettingControl>(u"settingControl:px:"_qs + key);
    };
    // The star comes from isRequired; "Limit" has none.
    EXPECT_EQ(control(u"region"_qs)->titleText(), u"Region *"_qs);
    EXPECT_FALSE(control(u"region"_qs)->showsDetail());
    EXPECT_EQ(control(u"limit"_qs)->titleText(), u"Limit"_qs);
    EXPECT_TRUE(control(u"limit"_qs)->showsDetail());

    QLineEdit* region = control(u"region"_qs)->field();
    EXPECT_EQ(region->text(), u"eu"_qs);
    region->setFocus();
    // With the text selected, the first typed letter replaces "eu" instead of being added to it.
    region->selectAll();
    QTest::keyClicks(region, u"us west"_qs);
    turnEventLoop();
    EXPECT_EQ(stored(u"px"_qs, u"region"_qs), u"us west"_qs);
    EXPECT_EQ(region->text(), u"us west"_qs);
    // "us west" has 7 characters, so the cursor is still at the end: storing each key press and
    // refreshing the field must not move it while the user types.
    EXPECT_EQ(region->cursorPosition(), 7);

    // A value longer than a line edit keeps by default stays whole.
    const QString longValue(40000, u'r');
    // QLineEdit holds 32767 characters unless it is given another limit, so this value of 40000
    // would lose its end. It arrives through the model this time, with the focus out of the field.
    region->clearFocus();
    model->plugins().updatePluginSetting(u"px"_qs, u"region"_qs, longValue);
    turnEventLoop();
    EXPECT_EQ(region->text(), longValue);

    QLineEdit* limit = control(u"limit"_qs)->field();
    limit->setFocus();
    // The cursor stands after the default "5", so typing gives "5x". A number setting is stored as
    // typed, even when it is no number.
    QTest::keyClicks(limit, u"x"_qs);
    turnEventLoop();
    EXPECT_EQ(stored(u"px"_qs, u"limit"_qs), u"5x"_qs);

    ToggleSwitch* loud = control(u"loud"_qs)->toggle();
    // The default is written "TRUE" and still reads as on, so the case of the letters does not
    // matter. A click writes the lower case "false".
    EXPECT_TRUE(loud->isOn());
    click(loud);
    EXPECT_EQ(stored(u"px"_qs, u"loud"_qs), u"false"_qs);
    EXPECT_FALSE(loud->isOn());

    QComboBox* mode = control(u"mode"_qs)->picker();
    EXPECT_EQ(mode->currentText(), u"fast"_qs);
    // Stores a value that is not among the choices. The picker neither adds it nor falls back on
    // another entry: it keeps its two choices and selects none, index -1.
    model->plugins().updatePluginSetting(u"px"_qs, u"mode"_qs, u"medium"_qs);
    turnEventLoop();
    EXPECT_EQ(mode->count(), 2);
    EXPECT_EQ(mode->currentIndex(), -1);
    // Sends the signal of a user's choice; entry 1 is "slow", which replaces the unknown value.
    mode->activated(1);
    turnEventLoop();
    EXPECT_EQ(stored(u"px"_qs, u"mode"_qs), u"slow"_qs);
}

TEST_F(PluginRowTest, RunTurnsIntoStopWhileTheCommandRuns) {
    start();
    installApproved(manifest(u"px"_qs, {command(u"go"_qs, u"Go"_qs), command(u"other"_qs, u"Other"_qs)}));
    PluginRow* card = expanded(u"px"_qs);
    auto* run = find<QAbstractButton>(u"commandRunButton:px:go"_qs);
    auto* stop = find<QAbstractButton>(u"commandStopButton:px:go"_qs);
    EXPECT_TRUE(stop->isHidden());
    click(run);
    // The runner holds the command once it has started, so the Running state lasts until the test
    // ends it.
    ASSERT_TRUE(waitUntil([&] { return !runner->heldRunIDs().isEmpty(); }));
    EXPECT_EQ(card->statusText(), u"Running"_qs);
    EXPECT_TRUE(run->isHidden());
    EXPECT_FALSE(stop->isHidden());

    click(stop);
    // Stop asks for the cancellation and the held run gives in to it, with no release by the test.
    ASSERT_TRUE(waitUntil([&] { return !manager().hasRunningCommands(); }));
    turnEventLoop();
    // The history has its newest run first.
    EXPECT_EQ(manager().history().first().status, PluginRunStatus::cancelled);
    EXPECT_FALSE(run->isHidden());
    EXPECT_TRUE(stop->isHidden());

    // Disabling asks the run to stop; a run that keeps going still shows Stop, and the plugin's other
    // commands cannot start.
    runner->setHonoursCancellation(false);
    click(run);
    ASSERT_TRUE(waitUntil([&] { return !runner->heldRunIDs().isEmpty(); }));
    // The plugin is now disabled, yet its run ignores the request and goes on. The status says
    // "Running" rather than "Disabled", because the user still has something to stop.
    click(card->enableSwitch());
    EXPECT_EQ(card->statusText(), u"Running"_qs);
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(stop->isHidden());
    EXPECT_FALSE(find<QAbstractButton>(u"commandRunButton:px:other"_qs)->isEnabled());
    // The run no longer honours a cancellation, so releasing it is what ends it; only then does
    // the card say "Disabled".
    runner->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !manager().hasRunningCommands(); }));
    turnEventLoop();
    EXPECT_EQ(card->statusText(), u"Disabled"_qs);
    // Enabling again needs no second review: the approval outlasts the switch.
    click(card->enableSwitch());
    EXPECT_EQ(card->statusText(), u"Enabled · 2 commands"_qs);
}

TEST_F(PluginRowTest, TheCardCountsItsAutomationsAndFallsBackOnItsOwnCopy) {
    start();
    // Three triggers but a count of two, as the manual one is not counted as an automation.
    installApproved(
        manifest(u"px"_qs, {command(u"go"_qs)}, {u"automation"_qs},
                 {trigger(u"mm"_qs, u"manual"_qs, u"go"_qs), appLaunchTrigger(u"aa"_qs, u"go"_qs, 0),
                  libraryTrigger(u"ll"_qs, u"go"_qs, 30)}));
    expanded(u"px"_qs);
    EXPECT_EQ(labelText(find(u"automationCount"_qs)), u"2 automations"_qs);
    model->plugins().setPluginAutomationEnabled(u"px"_qs, u"aa"_qs, true);
    turnEventLoop();
    // The text is searched for among the labels of the details, as the test has no object name to
    // find it by.
    const QList<TextLabel*> labels = find(u"pluginDetails"_qs)->findChildren<TextLabel*>();
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(), [](const TextLabel* label) {
        return label->text() == u"· 1 enabled · Managed in the Automations panel above"_qs;
    }));

    // A copy of a real record under an id the manager does not know. The card cannot find its
    // plugin there and has to show the copy it was given.
    InstalledPlugin gone = manager().plugins().at(0);
    gone.manifest.id = u"gone"_qs;
    gone.manifest.name = u"Gone plugin"_qs;
    PluginRow orphan(model->plugins(), *fileManager, gone, [] {});
    EXPECT_EQ(orphan.currentPlugin(), gone);
    EXPECT_EQ(orphan.statusText(), u"Enabled · 1 command"_qs);
}

// "Reveal Installed Copy" asks the file manager to show the installed folder itself, selected (not to
// open it); a record whose folder is not inside the plugin root's Packages is not shown at all.
TEST_F(PluginRowTest, RevealShowsTheInstalledFolderSelectedInTheFileManager) {
    start();
    installApproved(manifest(u"px"_qs, {command(u"go"_qs)}));
    expanded(u"px"_qs);
    click(find<QAbstractButton>(u"revealButton:px"_qs));
    // The canonical path has links resolved, as a temporary folder's path may contain them. It is
    // empty for a path that does not exist, which the next check rules out.
    const QString installed = QFileInfo(manager().plugins().at(0).packagePath).canonicalFilePath();
    ASSERT_FALSE(installed.isEmpty());
    EXPECT_EQ(QFileInfo(installed).dir().dirName(), u"Packages"_qs);
    EXPECT_EQ(fileManager->shown, QStringList{installed});

    // The source folder does exist, since the plugin was installed from it. So the refusal below
    // is about where the folder lies, not about a missing one.
    InstalledPlugin elsewhere = manager().plugins().at(0);
    elsewhere.manifest.id = u"elsewhere"_qs;
    elsewhere.packagePath = home.filePath(u"sources/px"_qs);
    PluginRow orphan(model->plugins(), *fileManager, elsewhere, [] {});
    orphan.setExpanded(true);
    turnEventLoop();
    // This card is not on the page, so find() cannot reach its button; it is looked up in the card
    // itself.
    orphan.findChild<QAbstractButton*>(u"revealButton:elsewhere"_qs)->click();
    // Still the single path from the first click: the second one added nothing.
    EXPECT_EQ(fileManager->shown, QStringList{installed});
}

} // namespace
} // namespace tavrine::testing
