// Installing, approving, configuring and removing plugins; the setting checks.

#include "PluginManagerTestSupport.h"

#include "model/plugins/PluginConfigurationCheck.h"

namespace tavrine::testing {
namespace {

using OperationsTest = PluginManagerTest;

// Drives a real PluginManager through the shared fixture and checks the error texts, notices,
// stored plugins and run history it leaves behind; a table at the end feeds single settings
// straight to validatePluginConfiguration without a manager. The fixture tests start with open(),
// because installing, running and looking up plugins go through the manager it creates. A started
// run stays unfinished until finishRuns() releases it, so a test can act while a command counts as
// running. Messages are compared as whole strings, so a changed wording in the application has to
// be changed here too.
const QString engineMessage =
    u"Turn on the Plugin Engine in Settings before using plugins or automations."_qs;

// The default of 1 already passes the number check, so a plugin with this setting can be approved
// before anything is configured, as the first test does.
QJsonObject numberSetting(const QString& key, const QString& title) {
    return QJsonObject{
        {u"key"_qs, key}, {u"title"_qs, title}, {u"kind"_qs, u"number"_qs}, {u"defaultValue"_qs, u"1"_qs}};
}

TEST_F(OperationsTest, WithTheEngineOffOnlyDisablingRemovalAndTheSwitchWork) {
    open();
    installApproved(
        manifest(u"alpha"_qs, {command(u"go"_qs)}, {}, {}, {numberSetting(u"count"_qs, u"Count"_qs)}));
    // Beta is only written to its source folder, not installed, so the refusal below cannot come
    // from a duplicate id.
    const QString package = writePackage(manifest(u"beta"_qs, {command(u"go"_qs)}));
    // The engine goes off only after alpha is approved, since installing and approving would throw
    // from here on.
    manager->setEngineEnabled(false, clock->time, berlin());

    EXPECT_EQ(errorOf([&] { manager->install(package); }), engineMessage);
    EXPECT_EQ(errorOf([&] { manager->trustAndEnable(u"alpha"_qs); }), engineMessage);
    EXPECT_EQ(errorOf([&] { manager->setEnabled(u"alpha"_qs, true); }), engineMessage);
    EXPECT_EQ(errorOf([&] { manager->updateConfiguration(u"alpha"_qs, u"count"_qs, u"2"_qs); }),
              engineMessage);
    EXPECT_EQ(errorOf([&] {
                  manager->run(u"alpha"_qs, u"go"_qs, PluginTriggerEvent::manual, u"R"_qs, {}, {}, {});
              }),
              engineMessage);

    // The engine is still off here: disabling and removing must stay possible, or a user could not
    // get rid of a plugin without turning the engine on first.
    manager->setEnabled(u"alpha"_qs, false);
    EXPECT_FALSE(installed(u"alpha"_qs).isEnabled);
    manager->remove(u"alpha"_qs);
    EXPECT_TRUE(manager->plugins().isEmpty());
    EXPECT_EQ(manager->lastNotice(), u"Plugin removed. Its original source folder was not changed."_qs);
    // The manager works on its own copy under the Plugins root, while this path is the folder the
    // package was installed from; removal may delete only the copy.
    EXPECT_TRUE(QFileInfo::exists(sourcePath(u"alpha"_qs) + u"/run.sh"_qs)) << "the source folder stays";
}

TEST_F(OperationsTest, ApprovalEnablesAndASecondInstallOfAnIDIsRefused) {
    open();
    const InstalledPlugin plugin = install(manifest(u"alpha"_qs, {command(u"go"_qs)}, {u"library.read"_qs}));
    EXPECT_FALSE(plugin.isEnabled);
    // Enabling alone is refused for a fresh install; trustAndEnable records the approval and
    // switches the plugin on in one call.
    EXPECT_EQ(errorOf([&] { manager->setEnabled(u"alpha"_qs, true); }),
              u"Review and approve this plugin's declared access before running it."_qs);
    manager->trustAndEnable(u"alpha"_qs);
    const InstalledPlugin approved = installed(u"alpha"_qs);
    EXPECT_TRUE(approved.isEnabled);
    EXPECT_TRUE(approved.hasApprovedCurrentCapabilities());
    EXPECT_EQ(manager->lastNotice(), u"Enabled Plugin alpha."_qs);

    // Takes the registry file's bytes before the refused install, so the comparison at the end
    // shows that the failure left the saved registry as it was.
    const QByteArray registry = [&] {
        QFile file(PluginRegistry(rootPath()).registryFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The folder is the very one alpha came from, so even an identical package counts as a second
    // copy.
    EXPECT_EQ(errorOf([&] { manager->install(sourcePath(u"alpha"_qs)); }),
              u"alpha is already installed. Remove it before installing another copy."_qs);
    QFile file(PluginRegistry(rootPath()).registryFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), registry);
}

TEST_F(OperationsTest, ASettingIsStoredAsGivenAndCheckedAtTheNextApproval) {
    open();
    install(manifest(u"alpha"_qs, {command(u"go"_qs)}, {}, {}, {numberSetting(u"count"_qs, u"Count"_qs)}));
    EXPECT_EQ(errorOf([&] { manager->updateConfiguration(u"alpha"_qs, u"other"_qs, u"1"_qs); }),
              u"Unknown plugin setting other."_qs);
    // Storing checks that the key is declared but not that the value fits the kind, so "abc" is
    // kept for a number setting and only the approval rejects it.
    manager->updateConfiguration(u"alpha"_qs, u"count"_qs, u"abc"_qs);
    EXPECT_EQ(installed(u"alpha"_qs).configuration.value(u"count"_qs), u"abc"_qs);
    EXPECT_EQ(errorOf([&] { manager->trustAndEnable(u"alpha"_qs); }), u"Count must be a finite number."_qs);
    // The surrounding spaces are deliberate: the number check accepts a padded value.
    manager->updateConfiguration(u"alpha"_qs, u"count"_qs, u" 42 "_qs);
    manager->trustAndEnable(u"alpha"_qs);
    EXPECT_TRUE(installed(u"alpha"_qs).isEnabled);
}

TEST_F(OperationsTest, DisablingAPackageThatNoLongerValidatesFailsWithTheValidatorsError) {
    open();
    installApproved(manifest(u"alpha"_qs, {command(u"go"_qs)}));
    // Deletes the manifest from the installed copy, not from the source folder. Even switching a
    // plugin off validates that copy again, so the call below throws.
    QFile::remove(rootPath() + u"/Packages/alpha/tavrine-plugin.json"_qs);
    EXPECT_EQ(errorOf([&] { manager->setEnabled(u"alpha"_qs, false); }),
              u"The folder does not contain tavrine-plugin.json."_qs);
}

TEST_F(OperationsTest, RemovalWaitsForTheRunsOfThePluginAndKeepsItsHistory) {
    open();
    installApproved(manifest(u"alpha"_qs, {command(u"go"_qs)}));
    // The fixture's runner holds the run until it is released, so the plugin still has a running
    // command when remove() is called.
    manager->run(u"alpha"_qs, u"go"_qs, PluginTriggerEvent::manual, u"R1"_qs, {}, {}, {});
    EXPECT_EQ(errorOf([&] { manager->remove(u"alpha"_qs); }),
              u"Cancel this plugin's running commands before removing it."_qs);
    // Turns the event loop before releasing, so that the deferred start has reached the runner,
    // then waits for the record to be saved.
    finishRuns();
    manager->remove(u"alpha"_qs);
    EXPECT_TRUE(manager->plugins().isEmpty());
    ASSERT_EQ(manager->history().size(), 1);
    EXPECT_EQ(manager->history().front().id, u"R1"_qs);
}

TEST_F(OperationsTest, SwitchingTheEngineOffSuspendsEveryAutomation) {
    open();
    installAutomation(
        automationManifest(u"alpha"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)));
    // Beta is neither approved nor switched on, so any state the manager keeps for it must show
    // the suspension as well.
    install(automationManifest(u"beta"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)));
    manager->setEngineEnabled(false, clock->time, berlin());
    for (const PluginAutomationState& state : manager->automationStates()) {
        EXPECT_FALSE(state.nextAttemptAt);
        EXPECT_EQ(state.lastMessage, u"Suspended while the Plugin Engine is off."_qs);
    }
    // Suspension clears the next attempt but keeps the user's choice, so the switch itself still
    // reads as on.
    EXPECT_TRUE(state(u"alpha"_qs).enabled);
    // A second registry reads the states back from disk, which shows the suspension was written
    // and not just held in memory.
    EXPECT_EQ(PluginRegistry(rootPath()).loadAutomationStates(), manager->automationStates()) << "saved";
}

struct SettingCase {
    const char* name;
    PluginSettingKind kind;
    bool required;
    QString defaultValue;
    std::optional<QString> value; // none: not stored
    QString error;                // empty: passes
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SettingCase. It keeps the quarter-megabyte values out of the test output.
inline void PrintTo(const SettingCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingCheckTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(SettingCheckTest, ChecksOneValue) {
    const SettingCase& c = GetParam();
    InstalledPlugin plugin;
    PluginSettingDefinition setting;
    setting.key = u"k"_qs;
    setting.title = u"Level"_qs;
    setting.kind = c.kind;
    setting.isRequired = c.required;
    setting.defaultValue = c.defaultValue;
    // The choices are set for the other kinds too. The second one uses the single code point
    // U+00E9, which the ChoiceCanonical case matches with an "e" followed by a combining accent.
    setting.choices = {u"low"_qs, u"caf\u00e9"_qs};
    plugin.manifest.settings = {setting};
    // With no stored value the key stays absent and the default is what gets checked; a stored
    // value, even a blank one, takes precedence over the default.
    if (c.value)
        plugin.configuration.insert(u"k"_qs, *c.value);
    const QString error = errorOf([&] { validatePluginConfiguration(plugin); });
    EXPECT_EQ(error, c.error.isEmpty() ? u"(no error)"_qs : c.error);
}

// ASCII digits take one byte each in UTF-8, so this is exactly at the limit and the next constant
// is one byte over.
const QString big = QString(maximumSettingValueBytes, u'1');
const QString tooBig = QString(maximumSettingValueBytes + 1, u'1');
// 262,144 bytes of two-byte characters.
const QString bigWide = QString(maximumSettingValueBytes / 2, u'\u00e9');

// The limit counts bytes, not characters: bigWide has 131,072 characters of two bytes, exactly
// 262,144, and one more digit fails. It is checked before the kind: tooBig is also no listed
// choice and overflows a double, yet gets the size message. Booleans and numbers may be padded,
// but "low " is no match for the choice "low". The case names become test names, so they must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingCheckTest,
    ::testing::Values(
        SettingCase{"RequiredBlank", PluginSettingKind::string, true, u" "_qs, std::nullopt,
                    u"Configure Level before enabling this plugin."_qs},
        SettingCase{"RequiredStoredBlank", PluginSettingKind::string, true, u"x"_qs, u"\n"_qs,
                    u"Configure Level before enabling this plugin."_qs},
        SettingCase{"OptionalBlankNumber", PluginSettingKind::number, false, {}, u"  "_qs, {}},
        SettingCase{"OptionalBlankChoice", PluginSettingKind::choice, false, {}, std::nullopt, {}},
        SettingCase{"BooleanPadded", PluginSettingKind::boolean, false, {}, u" TRUE "_qs, {}},
        SettingCase{"BooleanWord",
                    PluginSettingKind::boolean,
                    false,
                    {},
                    u"yes"_qs,
                    u"Level must be true or false."_qs},
        SettingCase{"NumberPadded", PluginSettingKind::number, false, {}, u" 42 "_qs, {}},
        SettingCase{"NumberHex", PluginSettingKind::number, false, {}, u"0x1p3"_qs, {}},
        SettingCase{"NumberInfinite",
                    PluginSettingKind::number,
                    false,
                    {},
                    u"inf"_qs,
                    u"Level must be a finite number."_qs},
        SettingCase{"NumberNaN",
                    PluginSettingKind::number,
                    false,
                    {},
                    u"nan"_qs,
                    u"Level must be a finite number."_qs},
        SettingCase{"NumberOverflow",
                    PluginSettingKind::number,
                    false,
                    {},
                    u"1e400"_qs,
                    u"Level must be a finite number."_qs},
        SettingCase{"NumberLetters",
                    PluginSettingKind::number,
                    false,
                    {},
                    u"12abc"_qs,
                    u"Level must be a finite number."_qs},
        SettingCase{"NumberComma",
                    PluginSettingKind::number,
                    false,
                    {},
                    u"1,5"_qs,
                    u"Level must be a finite number."_qs},
        SettingCase{"ChoiceExact", PluginSettingKind::choice, false, {}, u"low"_qs, {}},
        SettingCase{"ChoiceCanonical", PluginSettingKind::choice, false, {}, u"cafe\u0301"_qs, {}},
        SettingCase{"ChoiceTrailingSpace",
                    PluginSettingKind::choice,
                    false,
                    {},
                    u"low "_qs,
                    u"Choose a valid value for Level."_qs},
        SettingCase{"StringAtLimit", PluginSettingKind::string, false, {}, big, {}},
        SettingCase{"StringOverLimit",
                    PluginSettingKind::string,
                    false,
                    {},
                    tooBig,
                    u"Level is larger than 256 KB."_qs},
        SettingCase{"WideAtLimit", PluginSettingKind::string, false, {}, bigWide, {}},
        SettingCase{"WideOverLimit",
                    PluginSettingKind::string,
                    false,
                    {},
                    bigWide + u"1"_qs,
                    u"Level is larger than 256 KB."_qs},
        SettingCase{"NumberOverLimit",
                    PluginSettingKind::number,
                    false,
                    {},
                    tooBig,
                    u"Level is larger than 256 KB."_qs},
        SettingCase{"ChoiceOverLimit",
                    PluginSettingKind::choice,
                    false,
                    {},
                    tooBig,
                    u"Level is larger than 256 KB."_qs}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tavrine::testing
