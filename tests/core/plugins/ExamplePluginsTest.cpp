/*
 * Installs the packages from the examples folder into a temporary registry, approves and enables
 * them, and runs their commands through a real runner, comparing the output word for word. Each
 * test goes from installApproved() to context() to run(), because the context copies the installed
 * plugin's id and configuration. The library folder filled in SetUp() is shared input: its file
 * names and modification times decide the counts and lists the scripts print.
 */
#include "core/plugins/LocalPluginRunner.h"
#include "core/plugins/PluginAutomationSchedule.h"
#include "core/plugins/PluginRegistry.h"
#include "core/text/Uuid.h"

#include "PluginTestSupport.h"
#include "QtPrinters.h"
#include "support/BuiltRunGuard.h"

#include <gtest/gtest.h>

#include <utime.h>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// The trailing slash matters, since installApproved() appends the package name directly.
const QString examples = QStringLiteral(TAVRINE_TEST_DATA_DIR "/../../examples/plugins/");

// The example packages install, are approved and enabled, and run as their README says.
class ExamplePluginsTest : public ::testing::Test {
protected:
    // Declared first because the registry and the library take their paths from it, which also
    // means it is destroyed last, after everything that uses the folder.
    TemporaryFolder temporary;
    PluginRegistry registry{temporary.path(u"Plugins"_qs)};
    LocalPluginRunner runner{programsWithBuiltGuard()};
    PackageFolder library{temporary.path(u"library"_qs)};

    // Three of the five files count as entries in the outputs below: Notes/first.md,
    // Commands/second.md and old.md. The one in a hidden folder and the image are there to be
    // passed over.
    void SetUp() override {
        library.write(u"Notes/first.md"_qs, "---\n");
        library.write(u"Commands/second.md"_qs, "---\n");
        library.write(u"old.md"_qs, "---\n");
        library.write(u".hidden/third.md"_qs, "---\n");
        library.write(u"assets/logo.png"_qs, "png");
        // Three days are 259200 seconds, well past the one day the digest looks back, so old.md is
        // an entry but not a recent change.
        const time_t threeDaysAgo = ::time(nullptr) - 3 * 86400;
        const utimbuf times{threeDaysAgo, threeDaysAgo};
        ::utime(QFile::encodeName(library.path(u"old.md"_qs)).constData(), &times);
    }

    // Approval is recorded by copying the hash and capabilities found at installation, so it
    // matches this very package. The changed plugin has to be saved for the registry to hold the
    // approval as well.
    InstalledPlugin installApproved(const QString& name) {
        InstalledPlugin plugin = registry.install(examples + name);
        plugin.isTrusted = true;
        plugin.approvedContentHash = plugin.contentHash;
        plugin.approvedCapabilities = plugin.manifest.capabilities;
        plugin.isEnabled = true;
        registry.save(plugin);
        return plugin;
    }

    PluginRunContext context(const InstalledPlugin& plugin, const QString& commandID) {
        PluginRunContext c;
        c.runID = newUuidText();
        c.pluginID = plugin.id();
        c.commandID = commandID;
        c.configuration = plugin.configuration;
        c.timestamp = time::now();
        const auto& capabilities = plugin.manifest.capabilities;
        // The library path is filled in only for a plugin that declares reading or writing the
        // library; for others it stays unset.
        if (capabilities.contains(PluginCapability::libraryRead) ||
            capabilities.contains(PluginCapability::libraryWrite))
            c.libraryPath = library.path();
        return c;
    }

    // Looks the command up by the context's commandID and blocks until its record is there, with a
    // watchdog of 60 seconds. An unknown id adds a test failure and gives a default record, so the
    // caller's own checks still run.
    PluginRunRecord run(const InstalledPlugin& plugin, const PluginRunContext& c) {
        const Watchdog watchdog(std::chrono::seconds(60), "an example plugin");
        for (const PluginCommand& command : plugin.manifest.commands)
            if (command.id == c.commandID)
                return runner.run(plugin, command, c, CancelToken()).result();
        ADD_FAILURE() << "no command " << c.commandID.toStdString();
        return {};
    }
};

TEST_F(ExamplePluginsTest, PrintContextShowsItsVariablesAndContext) {
    const InstalledPlugin plugin = installApproved(u"print-context"_qs);
    const PluginRunContext c = context(plugin, u"show"_qs);
    const PluginRunRecord record = run(plugin, c);
    ASSERT_EQ(record.status, PluginRunStatus::succeeded) << record.standardError.toStdString();
    // The last part of the output must equal the document built here from the same context, so the
    // script has to pass on what it read unchanged.
    EXPECT_EQ(record.standardOutput,
              u"Run "_qs + c.runID +
                  u" of examples.print-context 1.0.0, command show (manual)\nLibrary: "_qs + library.path() +
                  u"\nContext:\n"_qs + QString::fromUtf8(runContextDocument(c)));
}

TEST_F(ExamplePluginsTest, GreetingReadsItsSettings) {
    const InstalledPlugin plugin = installApproved(u"greeting-python"_qs);
    // No test code sets this configuration, so the values are those the plugin has straight after
    // installation.
    EXPECT_EQ(plugin.configuration,
              (QMap<QString, QString>{
                  {u"name"_qs, u"world"_qs}, {u"greeting"_qs, u"Hello"_qs}, {u"shout"_qs, u"false"_qs}}));
    PluginRunContext c = context(plugin, u"greet"_qs);
    EXPECT_EQ(run(plugin, c).standardOutput, u"Hello, world!"_qs);
    // "TRUE" in capitals switches shouting on, and it changes the whole line, the greeting as well
    // as the name.
    c.configuration = {
        {u"name"_qs, u"Ada"_qs}, {u"greeting"_qs, u"Good morning"_qs}, {u"shout"_qs, u"TRUE"_qs}};
    EXPECT_EQ(run(plugin, c).standardOutput, u"GOOD MORNING, ADA!"_qs);
}

TEST_F(ExamplePluginsTest, NoteCountRunsTheExecutableOfItsPackage) {
    const InstalledPlugin plugin = installApproved(u"note-count"_qs);
    const PluginRunRecord record = run(plugin, context(plugin, u"count"_qs));
    ASSERT_EQ(record.status, PluginRunStatus::succeeded) << record.standardError.toStdString();
    EXPECT_EQ(record.standardOutput, u"3 entries"_qs);
}

TEST_F(ExamplePluginsTest, NightlyDigestIsAScheduledAutomation) {
    const InstalledPlugin plugin = installApproved(u"nightly-digest"_qs);
    // Asserted rather than expected, because both triggers are indexed below.
    ASSERT_EQ(plugin.manifest.triggers.size(), 2);
    const PluginTriggerDefinition& morning = plugin.manifest.triggers[0];
    EXPECT_EQ(morning.event, PluginTriggerEvent::scheduled);
    const PluginAutomationSchedule schedule = PluginAutomationSchedule::parse(*morning.schedule);
    EXPECT_EQ(schedule.formatted(), u"Daily at 06:30"_qs);
    EXPECT_EQ(plugin.manifest.triggers[1].id, u"manual.digest"_qs);

    PluginRunContext c = context(plugin, u"digest"_qs);
    c.trigger = PluginTriggerEvent::scheduled;
    // An automation id is the plugin id, a colon and the trigger id, here
    // examples.nightly-digest:morning, which the digest prints back.
    c.automationID = plugin.id() + u':' + morning.id;
    PluginEventContext event;
    event.id = u"EVENT-7"_qs;
    event.origin = u"schedule"_qs;
    // The date depends on the current time, but the expected output does not contain it, so the
    // result is the same at any hour.
    event.scheduledFor = schedule.nextDate(time::now(), ScheduleCalendar{QTimeZone("Europe/Berlin")});
    c.event = event;
    const PluginRunRecord record = run(plugin, c);
    ASSERT_EQ(record.status, PluginRunStatus::succeeded) << record.standardError.toStdString();
    // old.md is three days old and missing from the list, and Commands comes before Notes although
    // Notes/first.md was written first.
    EXPECT_EQ(record.standardOutput, u"Digest for examples.nightly-digest:morning (event EVENT-7)\n"
                                     u"2 changed in the last day\n- Commands/second.md\n- Notes/first.md"_qs);
}

TEST_F(ExamplePluginsTest, LaunchReportIsAnAppLaunchAutomation) {
    const InstalledPlugin plugin = installApproved(u"launch-report"_qs);
    ASSERT_EQ(plugin.manifest.triggers.size(), 2);
    const PluginTriggerDefinition& atLaunch = plugin.manifest.triggers[0];
    EXPECT_EQ(atLaunch.event, PluginTriggerEvent::appLaunch);
    EXPECT_EQ(atLaunch.delaySeconds, 10);
    // Without this, first.md and second.md would have nearly the same modification time. Made an
    // hour old, first.md leaves Commands/second.md as the newest entry.
    const time_t anHourAgo = ::time(nullptr) - 3600;
    const utimbuf times{anHourAgo, anHourAgo};
    ::utime(QFile::encodeName(library.path(u"Notes/first.md"_qs)).constData(), &times);

    PluginRunContext c = context(plugin, u"report"_qs);
    c.trigger = PluginTriggerEvent::appLaunch;
    c.automationID = plugin.id() + u':' + atLaunch.id;
    PluginEventContext event;
    event.id = u"EVENT-9"_qs;
    event.origin = u"app-launch"_qs;
    c.event = event;
    const PluginRunRecord record = run(plugin, c);
    ASSERT_EQ(record.status, PluginRunStatus::succeeded) << record.standardError.toStdString();
    EXPECT_EQ(record.standardOutput, u"Launch report for examples.launch-report:at-launch (event EVENT-9)\n"
                                     u"3 entries\nNewest: Commands/second.md"_qs);
}

} // namespace
