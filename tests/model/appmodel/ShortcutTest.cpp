// The global shortcut's storage, its action and the description the model publishes.

#include "ModelTestSupport.h"

using namespace tavrine;
using namespace tavrine::testing;

namespace {

const QKeyCombination ctrlShiftSpace(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Space);
const QKeyCombination ctrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);

// The registry is given a plain pointer to a member of this class, which is destroyed before the
// base class's members, so the destructor detaches it first.
class ShortcutTest : public ModelTest {
protected:
    ShortcutTest() {
        shortcuts = std::make_shared<GlobalShortcutRegistry>(settings);
        shortcuts->setKeyGrabber(&grabber);
        options.registerShortcuts = true;
    }
    ~ShortcutTest() override { shortcuts->setKeyGrabber(nullptr); }

    RecordingGrabber grabber;
};

TEST_F(ShortcutTest, TheDefaultIsCtrlShiftSpaceActingOnKeyUp) {
    createLoaded();
    EXPECT_EQ(model->shell().shortcutDescription(), u"Ctrl+Shift+Space"_qs);
    EXPECT_EQ(grabber.grabbed.value(u"showSearch"_qs), ctrlShiftSpace);
    EXPECT_FALSE(settings->contains(u"tavrine.shortcuts.showSearch"_qs)) << "the default is not written";
    // Plays the part of the desktop reporting that the key came up. The panel is presented some
    // time after the call, hence the wait.
    shortcuts->keyReleased(u"showSearch"_qs);
    ASSERT_TRUE(waitUntil([&] { return windows->presented == 1; }));
    EXPECT_EQ(model->search().query(), QString());
}

TEST_F(ShortcutTest, ARecordedShortcutIsStoredTakenAndDescribedAtOnce) {
    createLoaded();
    // The change goes to the registry directly, so the model has to hear of it from there. The
    // stored text and the grab are in place when the call returns; the description may follow.
    shortcuts->setShortcut(ShortcutName::showSearch(), ctrlAltK);
    EXPECT_EQ(settings->value(u"tavrine.shortcuts.showSearch"_qs).toString(), u"Ctrl+Alt+K"_qs);
    EXPECT_EQ(grabber.grabbed.value(u"showSearch"_qs), ctrlAltK);
    ASSERT_TRUE(waitUntil([&] { return model->shell().shortcutDescription() == u"Ctrl+Alt+K"_qs; }));
}

TEST_F(ShortcutTest, AClearedShortcutIsNotSetAndTakesNoKey) {
    createLoaded();
    shortcuts->setShortcut(ShortcutName::showSearch(), std::nullopt);
    EXPECT_EQ(settings->value(u"tavrine.shortcuts.showSearch"_qs).toString(), QString());
    EXPECT_FALSE(grabber.grabbed.contains(u"showSearch"_qs));
    ASSERT_TRUE(waitUntil([&] { return model->shell().shortcutDescription() == u"Not set"_qs; }));
    // Clearing and resetting differ: clearing leaves the action without a key, resetting brings
    // the default back.
    shortcuts->resetShortcut(ShortcutName::showSearch());
    ASSERT_TRUE(waitUntil([&] { return model->shell().shortcutDescription() == u"Ctrl+Shift+Space"_qs; }));
}

TEST_F(ShortcutTest, ARecordedShortcutSurvivesARestart) {
    shortcuts->setShortcut(ShortcutName::showSearch(), ctrlAltK);
    // The second registry is given nothing but the settings, so Ctrl+Alt+K has to come from the
    // stored text. It must replace the first before createLoaded() makes the model.
    shortcuts = std::make_shared<GlobalShortcutRegistry>(settings);
    createLoaded();
    EXPECT_EQ(model->shell().shortcutDescription(), u"Ctrl+Alt+K"_qs);
}

TEST_F(ShortcutTest, AnUnreadableStoredShortcutReadsAsTheDefault) {
    settings->setValue(u"tavrine.shortcuts.showSearch"_qs, u"Hyper+Q"_qs);
    createLoaded();
    EXPECT_EQ(model->shell().shortcutDescription(), u"Ctrl+Shift+Space"_qs);
    EXPECT_EQ(settings->value(u"tavrine.shortcuts.showSearch"_qs).toString(), u"Hyper+Q"_qs)
        << "left as it is";
}

TEST_F(ShortcutTest, PressingTheShortcutWhileThePanelIsOpenKeepsTheQuery) {
    createLoaded();
    // With the panel already open the shortcut presents it again but leaves the typed text alone,
    // so the query is still there afterwards.
    windows->panelVisible = true;
    model->search().updateQuery(u"kept"_qs);
    idle();
    shortcuts->keyReleased(u"showSearch"_qs);
    ASSERT_TRUE(waitUntil([&] { return windows->presented == 1; }));
    EXPECT_EQ(model->search().query(), u"kept"_qs);
}

TEST_F(ShortcutTest, AModelThatDoesNotRegisterTakesNoKey) {
    options.registerShortcuts = false;
    createLoaded();
    EXPECT_EQ(model->shell().shortcutDescription(), u"Not set"_qs);
    EXPECT_TRUE(grabber.grabbed.isEmpty());
    shortcuts->keyReleased(u"showSearch"_qs);
    // Nothing is expected to happen, so there is no condition to wait for; a short spin gives a
    // late presentation time to show itself.
    spin(20);
    EXPECT_EQ(windows->presented, 0);
}

} // namespace
