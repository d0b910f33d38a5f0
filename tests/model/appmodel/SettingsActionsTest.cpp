// What the settings window's General page and badge rows ask of the model beyond the library: the
// search shortcut's recorder, launch at login, the index clear's progress, and the behaviour badges
// as stored.

#include "ModelTestSupport.h"

#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "model/settings/LaunchAtLogin.h"
#include "model/shortcuts/KeyCombinationText.h"

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// A file that cannot be opened reads as an empty string, so a missing entry simply fails the
// caller's contains or startsWith check.
QString readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The parent folders are made first because opening a QFile does not create them. Truncate lets a
// loop rewrite the same entry. A failed ASSERT_TRUE returns from this helper only; the test that
// called it runs on.
void writeText(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// ---- The shortcut recorder's rule ------------------------------------------------------------------

TEST(ShortcutRecordingRule, TakesOneKeyHeldWithCtrlAltOrMetaOrAFunctionKey) {
    // Shift does not count as a holding modifier, yet a function key passes with it or with none.
    // The last three rows hold Ctrl and are still refused, because the key itself is a modifier or
    // unknown.
    const struct {
        QKeyCombination combination;
        bool recordable;
    } cases[] = {
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Space), true},
        {QKeyCombination(Qt::AltModifier, Qt::Key_K), true},
        {QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_Space), true},
        {QKeyCombination(Qt::NoModifier, Qt::Key_F5), true},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F12), true},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_A), false},  // would take typing away
        {QKeyCombination(Qt::NoModifier, Qt::Key_Space), false}, // the same
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Shift), false},
        {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Control), false},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_unknown), false},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(GlobalShortcutRegistry::isRecordable(each.combination), each.recordable)
            << keyCombinationText(each.combination).value_or(u"?"_qs).toStdString();
    }
}

// Gives the model a shortcut registry whose key grabs land in a recording object, so a test can
// see which keys are taken. The registry is given a plain pointer to that object, which is
// destroyed before the base class's members, so the destructor detaches it first.
class SettingsShortcutTest : public ModelTest {
protected:
    SettingsShortcutTest() {
        shortcuts = std::make_shared<GlobalShortcutRegistry>(settings);
        shortcuts->setKeyGrabber(&grabber);
        options.registerShortcuts = true;
    }
    ~SettingsShortcutTest() override { shortcuts->setKeyGrabber(nullptr); }

    RecordingGrabber grabber;
};

TEST_F(SettingsShortcutTest, RecordingStoresTheCombinationAndRefusesOnesThatStealTyping) {
    createLoaded();
    const QKeyCombination ctrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);
    // Accepting a combination changes the value the model returns and the stored text by the time
    // the call returns. The published description may follow later, so it is waited for.
    EXPECT_TRUE(model->shell().recordSearchShortcut(ctrlAltK));
    EXPECT_EQ(model->shell().searchShortcut(), ctrlAltK);
    EXPECT_EQ(settings->value(u"tavrine.shortcuts.showSearch"_qs).toString(), u"Ctrl+Alt+K"_qs);
    ASSERT_TRUE(waitUntil([&] { return model->shell().shortcutDescription() == u"Ctrl+Alt+K"_qs; }));

    EXPECT_FALSE(model->shell().recordSearchShortcut(QKeyCombination(Qt::ShiftModifier, Qt::Key_A)));
    EXPECT_EQ(model->shell().searchShortcut(), ctrlAltK) << "a refused combination changes nothing";

    // No combination is a valid thing to record: it returns true, clears the shortcut and gives up
    // the grab, while the refused Shift+A returned false.
    EXPECT_TRUE(model->shell().recordSearchShortcut(std::nullopt));
    EXPECT_EQ(model->shell().searchShortcut(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return model->shell().shortcutDescription() == u"Not set"_qs; }));
    EXPECT_FALSE(grabber.grabbed.contains(u"showSearch"_qs));
}

// A grabbed key would go to the shortcut instead of the recorder, so the grab is dropped while
// recording lasts. A combination recorded in between, here Alt+F2, is grabbed only once recording
// is switched off.
TEST_F(SettingsShortcutTest, WhileRecordingTheDesktopKeepsTheKeysAndGetsTheNewOneAfter) {
    createLoaded();
    ASSERT_TRUE(grabber.grabbed.contains(u"showSearch"_qs));
    model->shell().setShortcutRecording(true);
    EXPECT_FALSE(grabber.grabbed.contains(u"showSearch"_qs)) << "the recorder must receive the keys";
    const QKeyCombination altF2(Qt::AltModifier, Qt::Key_F2);
    model->shell().recordSearchShortcut(altF2);
    EXPECT_FALSE(grabber.grabbed.contains(u"showSearch"_qs)) << "still recording";
    model->shell().setShortcutRecording(false);
    EXPECT_EQ(grabber.grabbed.value(u"showSearch"_qs), altF2);
}

// Ctrl+K is a combination the recording rule accepts, so the refusal here comes from the missing
// registry.
TEST_F(ModelTest, AModelWithoutARegistryRecordsNothing) {
    createLoaded();
    EXPECT_FALSE(model->shell().recordSearchShortcut(QKeyCombination(Qt::ControlModifier, Qt::Key_K)));
    model->shell().setShortcutRecording(true); // harmless
    EXPECT_EQ(model->shell().searchShortcut(), std::nullopt);
}

// ---- Launch at login -------------------------------------------------------------------------------

class LaunchAtLoginTest : public ::testing::Test {
protected:
    QString user() const { return folder.path() + u"/config/autostart"_qs; }
    QString system() const { return folder.path() + u"/xdg/autostart"_qs; }
    // Builds the object anew over the same two folders. Neither folder exists at first, so
    // registering has to create the user's one, which is where changes are written.
    LaunchAtLogin entry(const QString& program = u"/usr/bin/tavrine"_qs) const {
        return LaunchAtLogin(user(), {system()}, program);
    }
    QTemporaryDir folder;
};

TEST_F(LaunchAtLoginTest, RegisteringWritesAnAutostartEntryAndUnregisteringRemovesIt) {
    const LaunchAtLogin login = entry();
    EXPECT_FALSE(login.isRegistered());
    login.setRegistered(true);
    EXPECT_TRUE(login.isRegistered());
    const QString text = readAll(user() + u"/tavrine.desktop"_qs);
    EXPECT_TRUE(text.startsWith(u"[Desktop Entry]\nType=Application\n"_qs)) << text.toStdString();
    // The line breaks on both sides make this match the whole Exec line, so added quotes or
    // arguments would fail it.
    EXPECT_TRUE(text.contains(u"\nExec=/usr/bin/tavrine\n"_qs)) << text.toStdString();
    login.setRegistered(false);
    EXPECT_FALSE(QFileInfo::exists(user() + u"/tavrine.desktop"_qs));
    EXPECT_FALSE(login.isRegistered());
    login.setRegistered(false); // nothing to remove
}

TEST_F(LaunchAtLoginTest, UnregisteringOverASystemEntryHidesIt) {
    writeText(system() + u"/tavrine.desktop"_qs, u"[Desktop Entry]\nType=Application\nExec=tavrine\n"_qs);
    const LaunchAtLogin login = entry();
    EXPECT_TRUE(login.isRegistered()) << "the system's entry starts it";
    // Removing a user entry cannot switch off one in a system folder, so unregistering writes a
    // user entry of the same name marked hidden, which takes precedence. Registering again has to
    // undo that mark.
    login.setRegistered(false);
    EXPECT_TRUE(readAll(user() + u"/tavrine.desktop"_qs).contains(u"Hidden=true"_qs));
    EXPECT_FALSE(login.isRegistered());
    login.setRegistered(true);
    EXPECT_TRUE(login.isRegistered());
}

TEST_F(LaunchAtLoginTest, EntriesThatStartNothingDoNotCount) {
    // An existing file is not enough. The first two texts switch the entry off, the third is not
    // an application, and the last has its keys in the wrong group. The system folder stays empty,
    // so the user's file alone decides.
    const QString cases[] = {
        u"[Desktop Entry]\nType=Application\nHidden=true\n"_qs,
        u"[Desktop Entry]\nType=Application\nX-GNOME-Autostart-enabled=false\n"_qs,
        u"[Desktop Entry]\nType=Link\n"_qs,
        u"[Other]\nType=Application\n"_qs,
    };
    for (const QString& text : cases) {
        writeText(user() + u"/tavrine.desktop"_qs, text);
        EXPECT_FALSE(entry().isRegistered()) << text.toStdString();
    }
}

TEST(LaunchAtLoginExec, QuotesProgramsWithReservedCharacters) {
    // Two layers of escaping meet here. Quoting an Exec argument puts a backslash before a quote
    // or a dollar sign, and the desktop file's own string escaping doubles that backslash, so a"b
    // becomes a\\"b inside quotes. A percent sign starts a field code and is doubled instead,
    // which needs no quotes.
    const struct {
        QString program;
        QString exec;
    } cases[] = {
        {u"/usr/bin/tavrine"_qs, u"/usr/bin/tavrine"_qs},
        {u"/opt/my apps/tavrine"_qs, u"\"/opt/my apps/tavrine\""_qs},
        {u"/opt/a\"b/tavrine"_qs, u"\"/opt/a\\\\\"b/tavrine\""_qs},
        {u"/opt/$x/tavrine"_qs, u"\"/opt/\\\\$x/tavrine\""_qs},
        {u"/opt/100%/tavrine"_qs, u"/opt/100%%/tavrine"_qs},
    };
    for (const auto& each : cases)
        EXPECT_EQ(LaunchAtLogin::execValue(each.program), each.exec) << each.program.toStdString();
}

TEST_F(ModelTest, LaunchAtLoginIsPublishedAndAFailedWriteIsReported) {
    QTemporaryDir folder;
    // A file where the autostart folder should be: the entry cannot be written.
    writeText(folder.path() + u"/blocked"_qs, u"x"_qs);
    auto blocked = std::make_shared<LaunchAtLogin>(folder.path() + u"/blocked/autostart"_qs, QStringList(),
                                                   u"/usr/bin/tavrine"_qs);
    AppServices given = services();
    given.launchAtLogin = blocked;
    model = AppModel::create(options, given).model;
    idle();
    int changes = 0;
    // Connected only after idle(), so start-up signals are not counted and zero means the failed
    // write published no change.
    QObject::connect(&model->shell(), &ShellSettings::launchAtLoginChanged, [&] { ++changes; });
    model->shell().setLaunchAtLogin(true);
    EXPECT_FALSE(model->shell().launchAtLogin());
    EXPECT_EQ(changes, 0);
    // The temporary path differs between runs, so the start of the message and the file name are
    // checked apart.
    EXPECT_TRUE(model->statusText().startsWith(u"Could not change launch at login: Could not write "_qs))
        << model->statusText().toStdString();
    EXPECT_TRUE(model->statusText().contains(u"tavrine.desktop"_qs));
}

TEST_F(ModelTest, LaunchAtLoginFollowsTheEntry) {
    QTemporaryDir folder;
    auto login = std::make_shared<LaunchAtLogin>(folder.path(), QStringList(), u"/usr/bin/tavrine"_qs);
    AppServices given = services();
    given.launchAtLogin = login;
    model = AppModel::create(options, given).model;
    idle();
    EXPECT_FALSE(model->shell().launchAtLogin());
    model->shell().setLaunchAtLogin(true);
    EXPECT_TRUE(model->shell().launchAtLogin());
    EXPECT_TRUE(login->isRegistered());
    QFile::remove(login->userEntryPath()); // the user removed it elsewhere
    // The entry on disk decides and the model's value follows it; this call reads the disk again
    // after a change made outside the model.
    model->shell().refreshLaunchAtLogin();
    EXPECT_FALSE(model->shell().launchAtLogin());
}

// ---- Clearing the index shows while it runs --------------------------------------------------------

TEST_F(ModelTest, ClearingTheIndexIsPublishedUntilItEnds) {
    createLoaded();
    engine->setItems({makeItem(u"one"_qs)});
    // A clear also runs a search, so holding searches stops it midway. Waiting for one held search
    // makes sure the clear has got that far before the flag is read.
    engine->holdSearches(true);
    model->library().clearIndex(false);
    ASSERT_TRUE(waitUntil([&] { return engine->heldSearchCount() == 1; }));
    EXPECT_TRUE(model->library().isClearingIndex());
    engine->releaseAll();
    idle();
    EXPECT_FALSE(model->library().isClearingIndex());
    EXPECT_EQ(model->library().itemCount(), 0);
}

TEST_F(ModelTest, AFailedClearEndsToo) {
    createLoaded();
    // No message is given, so the engine's default text appears in the status below. The clearing
    // flag must drop on this path too, or the clear would seem to run forever.
    engine->fail(u"replaceAll"_qs);
    model->library().clearIndex(false);
    idle();
    EXPECT_FALSE(model->library().isClearingIndex());
    EXPECT_EQ(model->statusText(), u"Could not clear index: The disk is full."_qs);
}

// ---- Behaviour badges as stored ----------------------------------------------------------------------

TEST_F(ModelTest, TypeBadgesReadFromTheModelsOwnSettings) {
    createLoaded();
    // A type without a stored badge reads as the built-in one and does not count as customized.
    // Updating it makes it count, and resetting undoes that.
    EXPECT_FALSE(model->appearance().isTypeBadgeCustomized(TavrineItemType::bug));
    EXPECT_EQ(model->appearance().typeBadgeDefault(TavrineItemType::bug),
              TypeBadgeDefaultsStore::builtIn(TavrineItemType::bug));
    model->appearance().updateTypeBadgeDefault({u"Defect"_qs, u"ant"_qs, u"red"_qs, std::nullopt},
                                               TavrineItemType::bug);
    EXPECT_TRUE(model->appearance().isTypeBadgeCustomized(TavrineItemType::bug));
    EXPECT_EQ(model->appearance().typeBadgeDefault(TavrineItemType::bug).label, u"Defect"_qs);
    model->appearance().resetTypeBadgeDefault(TavrineItemType::bug);
    EXPECT_FALSE(model->appearance().isTypeBadgeCustomized(TavrineItemType::bug));
}

} // namespace
