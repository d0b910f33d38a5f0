// The automation rows on the real page: switching on only through the consent sheet, off at once,
// the schedule picker and the custom schedule editor, Run Now and Stop, and a plugin that needs a
// library none is chosen for.

#include "PluginPageTestSupport.h"

#include "ui/kit/TextLabel.h"
#include "ui/settings/ToggleSwitch.h"
#include "ui/settings/plugins/AutomationConsentView.h"
#include "ui/settings/plugins/CustomAutomationScheduleView.h"
#include "ui/settings/plugins/PluginAutomationRow.h"

#include <QComboBox>
#include <QLineEdit>

namespace tavrine::testing {
namespace {

// Drives the row of an automation with clicks, keys and picker signals, then compares what the row
// and the page show with the state the plugin manager holds. start() has to come first, because
// find() searches the page that it creates; a plugin is then installed and its row opened, through
// automation() wherever one plugin is enough. The result is read back after turnEventLoop() or a
// wait. Runs stay held by the scripted runner until they are cancelled or released, which gives a
// test time to look at a row while its command runs.
class PluginAutomationRowTest : public PluginPageTest {
protected:
    // An approved plugin "px" with the automation "auto" (off), its row expanded.
    PluginAutomationRow* automation(const QJsonObject& trigger, const QStringList& extraCapabilities = {}) {
        // A failed ASSERT inside installApproved() returns from that helper only, so this function
        // goes on and the row may be missing.
        installApproved(automationManifest(u"px"_qs, trigger, extraCapabilities));
        PluginAutomationRow* row = find<PluginAutomationRow>(u"automationRow:px:auto"_qs);
        EXPECT_NE(row, nullptr);
        // This function returns a value, which rules out ASSERT here; the failure is recorded by
        // the EXPECT above and the null row is skipped instead of dereferenced.
        if (row)
            row->setExpanded(true);
        turnEventLoop();
        return row;
    }
    // The key, sent to whatever holds the focus in the shown sheet.
    static void pressInSheet(Sheet* sheet, Qt::Key key) {
        // Qt reports a focus widget only for the active window, so the sheet must be active before
        // the focus is read.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Without this check a key could land on the page behind the sheet and the test would say
        // nothing about the sheet.
        ASSERT_EQ(focused->window(), sheet);
        QTest::keyClick(focused, key);
    }
    // Reads the manager, not the switch, so that a test can compare the two. The state is
    // dereferenced unchecked: "px" has to be installed first.
    bool enabled() const { return manager().automationState(u"px"_qs, u"auto"_qs)->enabled; }
    // Looks the switch up on each call instead of keeping a pointer, and gives null when the page
    // has no such row.
    ToggleSwitch* automationSwitch() const { return find<ToggleSwitch>(u"automationSwitch:px:auto"_qs); }
};

TEST_F(PluginAutomationRowTest, SwitchingOnGoesThroughConsentAndOffIsImmediate) {
    start();
    automation(appLaunchTrigger(u"auto"_qs, u"go"_qs, 0));
    struct Answer {
        const char* name;
        std::function<void(Sheet*)> answer;
        bool switchedOn;
    };
    // The element type is spelled out because nested braces give the range-for nothing to deduce
    // it from.
    for (const Answer& c : std::initializer_list<Answer>{
             {"Cancel",
              [](Sheet* sheet) { click(sheet->findChild<AutomationConsentView*>()->cancelButton()); }, false},
             {"Escape", [](Sheet* sheet) { QTest::keyClick(sheet, Qt::Key_Escape); }, false},
             {"window closed", [](Sheet* sheet) { sheet->close(); }, false},
             // As the user presses them: to the sheet's focused button, Cancel when it opens.
             {"Space on the focused button", [](Sheet* sheet) { pressInSheet(sheet, Qt::Key_Space); }, false},
             {"Return", [](Sheet* sheet) { QTest::keyClick(sheet, Qt::Key_Return); }, true},
             {"Return on the focused button", [](Sheet* sheet) { pressInSheet(sheet, Qt::Key_Return); },
              true}}) {
        // Runs before the sixth answer only: the automation starts off, the first four answers
        // leave it off, and the fifth, Return, switches it on.
        if (enabled())
            click(automationSwitch()); // off at once, for the next answer
        click(automationSwitch());
        // Fatal, because the answer below dereferences the sheet.
        ASSERT_NE(page->consentSheet(), nullptr) << c.name;
        EXPECT_EQ(page->automationPendingEnable()->id(), u"px:auto"_qs);
        // Opening the sheet must change nothing yet: the manager still has the automation off, and
        // the switch shows that state although it was just clicked.
        EXPECT_FALSE(enabled()) << c.name;
        EXPECT_FALSE(automationSwitch()->isOn()) << c.name;
        c.answer(page->consentSheet());
        turnEventLoop();
        // Whatever the answer, the sheet and the pending request both go away, so the next round
        // starts from the same point.
        EXPECT_EQ(page->consentSheet(), nullptr) << c.name;
        EXPECT_EQ(page->automationPendingEnable(), std::nullopt) << c.name;
        // The manager and the switch are checked apart, since a switch could show a state that was
        // never stored.
        EXPECT_EQ(enabled(), c.switchedOn) << c.name;
        EXPECT_EQ(automationSwitch()->isOn(), c.switchedOn) << c.name;
    }
    // The last answer left the automation on, so the status names what it waits for.
    EXPECT_EQ(find<PluginAutomationRow>(u"automationRow:px:auto"_qs)->statusText(), u"Next app launch"_qs);

    click(automationSwitch());
    EXPECT_EQ(page->consentSheet(), nullptr);
    EXPECT_FALSE(enabled());
    EXPECT_EQ(find<PluginAutomationRow>(u"automationRow:px:auto"_qs)->statusText(), u"Off"_qs);
}

TEST_F(PluginAutomationRowTest, AllowAutomationSwitchesOnAndAFailureShowsOnThePage) {
    start();
    automation(appLaunchTrigger(u"auto"_qs, u"go"_qs, 0));
    click(automationSwitch());
    ASSERT_NE(page->consentSheet(), nullptr);
    // The plugin is disabled while the sheet is open: switching on is refused, and the sheet closes.
    model->plugins().setPluginEnabled(u"px"_qs, false);
    // click() asserts that its button is enabled, so the Allow button can still be pressed after
    // the plugin was disabled; the refusal comes after the press.
    click(page->consentSheet()->findChild<AutomationConsentView*>()->allowButton());
    EXPECT_EQ(page->consentSheet(), nullptr);
    EXPECT_FALSE(enabled());
    EXPECT_TRUE(messageLine().has_value());
}

TEST_F(PluginAutomationRowTest, TheSchedulePickerSetsAndClearsTheOverride) {
    start();
    PluginAutomationRow* row = automation(scheduledTrigger(u"auto"_qs, u"go"_qs, u"daily at 06:30"_qs));
    auto* picker = find<QComboBox>(u"schedulePicker:px:auto"_qs);
    ASSERT_NE(picker, nullptr);
    // The seven fixed entries. A custom schedule adds an eighth further down, and clearing it
    // brings the count back to seven.
    EXPECT_EQ(picker->count(), 7);
    EXPECT_EQ(picker->currentText(), u"Plugin default"_qs);
    EXPECT_EQ(labelText(find(u"eventDescription"_qs)), u"Daily at 06:30"_qs);
    // Emits the signal a user's choice sends, without moving the picker's own index. The text
    // checked below therefore comes from the stored override on its way back to the row.
    picker->activated(2);
    turnEventLoop();
    // The interval is in minutes: entry 2 stores 60, which the picker shows as "Every 1 hour".
    EXPECT_EQ(manager().automationState(u"px"_qs, u"auto"_qs)->scheduleOverride,
              PluginAutomationSchedule::interval(60));
    EXPECT_EQ(picker->currentText(), u"Every 1 hour"_qs);

    click(find<QAbstractButton>(u"customScheduleButton:px:auto"_qs));
    Sheet* sheet = row->customScheduleSheet();
    ASSERT_NE(sheet, nullptr);
    auto* editor = sheet->findChild<CustomAutomationScheduleView*>();
    // The editor opens with the schedule in force, not with an empty field.
    EXPECT_EQ(editor->field()->text(), u"Every 1 hour"_qs);
    editor->field()->setText(u"every 2 minutes"_qs);
    // Two minutes is refused, so Apply is disabled; Return must not get round that, and the same
    // sheet stays open.
    EXPECT_FALSE(editor->applyButton()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(row->customScheduleSheet(), sheet);
    editor->field()->setText(u"every 45 minutes"_qs);
    QTest::keyClick(sheet, Qt::Key_Return);
    turnEventLoop();
    EXPECT_EQ(row->customScheduleSheet(), nullptr);
    EXPECT_EQ(manager().automationState(u"px"_qs, u"auto"_qs)->scheduleOverride,
              PluginAutomationSchedule::interval(45));
    // 45 minutes matches none of the fixed entries, so it gets one of its own: 7 + 1 = 8. The 60
    // minutes chosen before had an entry already and added none.
    EXPECT_EQ(picker->count(), 8);
    EXPECT_EQ(picker->currentText(), u"Custom · Every 45 minutes"_qs);

    // Entry 0 is "Plugin default": it removes the override instead of storing the default as one,
    // and the custom entry goes with it.
    picker->activated(0);
    turnEventLoop();
    EXPECT_EQ(manager().automationState(u"px"_qs, u"auto"_qs)->scheduleOverride, std::nullopt);
    EXPECT_EQ(picker->count(), 7);
}

TEST_F(PluginAutomationRowTest, OnlyScheduledTriggersOfferASchedule) {
    start();
    automation(libraryTrigger(u"auto"_qs, u"go"_qs, 30), {u"library.write"_qs});
    // Null means that the control is not on the page at all, which is stricter than being hidden.
    EXPECT_EQ(find(u"schedulePicker:px:auto"_qs), nullptr);
    EXPECT_EQ(find(u"customScheduleButton:px:auto"_qs), nullptr);
    EXPECT_NE(find(u"feedbackWarning"_qs), nullptr);
    EXPECT_EQ(labelText(find(u"eventDescription"_qs)),
              u"Runs after a successful rescan and 30-second quiet period."_qs);
}

// Every wrapped text of an opened row gets the lines it needs at its width: beside the schedule
// picker the note takes two lines, and shows both.
TEST_F(PluginAutomationRowTest, WrappedTextsGetTheLinesTheyNeed) {
    start();
    struct Case {
        const char* plugin;
        QJsonObject trigger;
        QStringList capabilities;
        int noteLines;
    };
    // The ids differ because both plugins stay installed on the same page. The line counts belong
    // to the 600 pixel width that start() gives the page.
    const Case cases[] = {
        {"scheduled", scheduledTrigger(u"auto"_qs, u"go"_qs, u"daily at 06:30"_qs), {}, 2},
        {"library", libraryTrigger(u"auto"_qs, u"go"_qs, 30), {u"library.write"_qs}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        const QString id = QString::fromLatin1(c.plugin);
        installApproved(automationManifest(id, c.trigger, c.capabilities));
        auto* row = find<PluginAutomationRow>(u"automationRow:"_qs + id + u":auto"_qs);
        ASSERT_NE(row, nullptr);
        row->setExpanded(true);
        turnEventLoop();
        auto* note = row->findChild<TextLabel*>(u"automationNote"_qs);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(),
                  u"Runs only while Tavrine is open. Missed schedule occurrences coalesce to one run."_qs);
        EXPECT_EQ(note->lineCount(), c.noteLines);
        int wrapped = 0;
        for (TextLabel* label : row->findChildren<TextLabel*>()) {
            // Labels that are not visible have no laid out size to judge, and those without
            // height-for-width do not wrap.
            if (!label->isVisible() || !label->hasHeightForWidth())
                continue;
            ++wrapped;
            // A label lower than its text needs at this width would cut off its last line.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
        // Keeps the loop from passing merely because it skipped the labels.
        EXPECT_GE(wrapped, 2);
    }
}

TEST_F(PluginAutomationRowTest, RunNowTurnsIntoStop) {
    start();
    automation(appLaunchTrigger(u"auto"_qs, u"go"_qs, 0));
    // Both buttons are looked up once and used to the end: the row hides one and shows the other,
    // and does not replace them.
    auto* runNow = find<QAbstractButton>(u"runNowButton:px:auto"_qs);
    auto* stop = find<QAbstractButton>(u"stopButton:px:auto"_qs);
    EXPECT_FALSE(runNow->isEnabled());
    // Goes straight to the model, past the consent sheet, which is not the subject here.
    model->plugins().setPluginAutomationEnabled(u"px"_qs, u"auto"_qs, true);
    turnEventLoop();
    click(runNow);
    // The run starts some time after the click and is then held, so the row can be examined while
    // it is running.
    ASSERT_TRUE(waitUntil([&] { return !runner->heldRunIDs().isEmpty(); }));
    EXPECT_TRUE(runNow->isHidden());
    EXPECT_FALSE(stop->isHidden());
    EXPECT_EQ(find<PluginAutomationRow>(u"automationRow:px:auto"_qs)->statusText(), u"Running"_qs);
    click(stop);
    // Stop only asks for the cancellation; the outcome is there once the manager has no running
    // command left.
    ASSERT_TRUE(waitUntil([&] { return !manager().hasRunningCommands(); }));
    turnEventLoop();
    EXPECT_FALSE(runNow->isHidden());
    const PluginAutomationState state = *manager().automationState(u"px"_qs, u"auto"_qs);
    EXPECT_EQ(state.lastOutcome, PluginAutomationOutcome::cancelled);
    EXPECT_FALSE(find(u"lastMessage"_qs)->isHidden());
    EXPECT_EQ(find<QLabel>(u"lastMessage"_qs)->text(), state.lastMessage.value_or(QString()));
}

TEST_F(PluginAutomationRowTest, APluginThatReadsTheLibraryWaitsForOne) {
    start();
    automation(appLaunchTrigger(u"auto"_qs, u"go"_qs, 0), {u"library.read"_qs});
    EXPECT_FALSE(automationSwitch()->isEnabled());
    EXPECT_EQ(automationSwitch()->toolTip(), u"Choose a library first"_qs);
    // The row already on the page has to follow the new library; it is not built again by the
    // test.
    chooseLibrary();
    turnEventLoop();
    EXPECT_TRUE(automationSwitch()->isEnabled());
    EXPECT_EQ(automationSwitch()->toolTip(), u"Review unattended execution"_qs);
}

} // namespace
} // namespace tavrine::testing
