// The application's automations end to end, as the tavrine executable runs them: the model with its
// real metadata database, plugin manager, job ledger and process runner, in temporary XDG homes. One
// session installs the example automations and switches them on; the next start runs them
// unattended, their output in the run history. Only the clock is the test's.

#include "PluginManagerTestSupport.h"
#include "support/BuiltRunGuard.h"

#include <utime.h>

namespace tavrine::testing {
namespace {

const QString examples = QStringLiteral(TAVRINE_SOURCE_DIR "/examples/plugins/");
const QString digest = u"examples.nightly-digest"_qs;
const QString report = u"examples.launch-report"_qs;

class AutomationEndToEndTest : public ModelTest {
protected:
    AutomationEndToEndTest()
        : dataHome(home.filePath(u"data"_qs)) {
        clock->time = mayFirstAtTen;
        options.store = nullptr; // the metadata database, and the library folder restored from its bookmark
        options.automationPeriod = std::chrono::milliseconds(20);
        options.pluginRunGuard = builtRunGuard();
    }

    // A start of the application: everything as tavrine makes it, save the clock and the windows.
    AppModel& startApplication() {
        AppServices given = services();
        given.pluginManagerFactory = nullptr;
        AppModel::Creation creation = AppModel::create(options, given);
        EXPECT_TRUE(creation.error.isEmpty()) << creation.error.toStdString();
        model = std::move(creation.model);
        idle();
        return *model;
    }
    void quitApplication() {
        model->plugins().stopPluginAutomations();
        model->plugins().pluginManager().cancelAllRuns();
        ASSERT_TRUE(waitUntil([&] { return !model->plugins().pluginManager().hasRunningCommands(); }));
        idle();
        model.reset();
    }

    void install(const QString& folder, const QString& id, const QString& triggerID) {
        choosers->folder = examples + folder;
        model->plugins().choosePluginPackage();
        model->plugins().trustAndEnablePlugin(id);
        model->plugins().setPluginAutomationEnabled(id, triggerID, true);
        ASSERT_FALSE(model->plugins().pluginManager().lastError())
            << model->plugins().pluginManager().lastError()->toStdString();
    }

    std::optional<PluginRunRecord> runOf(const QString& pluginID) const {
        for (const PluginRunRecord& record : model->plugins().pluginManager().history())
            if (record.pluginID == pluginID)
                return record;
        return std::nullopt;
    }

    DataHome dataHome;
};

TEST_F(AutomationEndToEndTest, InstalledAutomationsRunUnattendedThroughTheLedger) {
    writeEntry(library, u"Notes/first.md"_qs, u"First"_qs);
    writeEntry(library, u"Commands/second.md"_qs, u"Second"_qs);
    const time_t anHourAgo = ::time(nullptr) - 3600;
    const utimbuf times{anHourAgo, anHourAgo};
    ::utime(QFile::encodeName(library + u"/Notes/first.md"_qs).constData(), &times);

    // The first session: the user turns the engine on, chooses the library, installs both examples,
    // approves them and switches their automations on.
    startApplication();
    EXPECT_FALSE(model->plugins().pluginEngineEnabled());
    model->plugins().setPluginEngineEnabled(true);
    chooseLibrary();
    install(u"nightly-digest"_qs, digest, u"morning"_qs);
    install(u"launch-report"_qs, report, u"at-launch"_qs);
    EXPECT_EQ(model->plugins().pluginManager().enabledAutomationCount(), 2);
    EXPECT_TRUE(model->plugins().pluginManager().history().isEmpty());
    quitApplication();

    // The next start: the app-launch event arms the report for ten seconds later.
    clock->time += 60;
    startApplication();
    EXPECT_TRUE(model->plugins().pluginEngineEnabled());
    ASSERT_EQ(model->library().importRootURL(), library);
    PluginManager& automations = model->plugins().pluginManager();
    EXPECT_EQ(automations.automationState(report, u"at-launch"_qs)->lastMessage,
              u"Waiting for app-launch delay."_qs);
    clock->time += 10;
    ASSERT_TRUE(waitUntil([&] { return runOf(report).has_value(); }, 20000));
    const PluginRunRecord launched = *runOf(report);
    EXPECT_EQ(launched.status, PluginRunStatus::succeeded) << launched.standardError.toStdString();
    EXPECT_EQ(launched.trigger, PluginTriggerEvent::appLaunch);
    EXPECT_EQ(launched.standardOutput, u"Launch report for examples.launch-report:at-launch (event "_qs +
                                           *launched.eventID +
                                           u")\n2 entries\nNewest: Commands/second.md"_qs);

    // The digest's schedule comes round: daily at 06:30 in Berlin, the next morning.
    const Timestamp morning = mayFirstAtTen + 20.5 * 3600; // 2 May, 06:30
    EXPECT_EQ(automations.automationState(digest, u"morning"_qs)->nextAttemptAt, morning);
    clock->time = morning + 1;
    ASSERT_TRUE(waitUntil([&] { return runOf(digest).has_value(); }, 20000));
    const PluginRunRecord digested = *runOf(digest);
    EXPECT_EQ(digested.status, PluginRunStatus::succeeded) << digested.standardError.toStdString();
    EXPECT_EQ(digested.standardOutput,
              u"Digest for examples.nightly-digest:morning (event "_qs + *digested.eventID +
                  u")\n2 changed in the last day\n- Commands/second.md\n- Notes/first.md"_qs);
    EXPECT_EQ(automations.automationState(digest, u"morning"_qs)->nextAttemptAt, morning + 24 * 3600);

    // Both occurrences are jobs of the ledger, run once and finished.
    ASSERT_TRUE(waitUntil([&] { return !automations.hasRunningCommands(); }));
    QStringList keys;
    for (const PluginJobRecord& job : automations.recentJobs()) {
        EXPECT_EQ(job.status, PluginJobStatus::succeeded);
        EXPECT_EQ(job.attempt, 1);
        keys.append(job.dedupeKey);
    }
    EXPECT_EQ(keys, (QStringList{digest + u":morning:scheduled:"_qs + QString::number(qint64(morning) * 1000),
                                 report + u":at-launch:event:"_qs + *launched.eventID}));
    for (const auto& [id, trigger] : {std::pair{digest, u"morning"_qs}, std::pair{report, u"at-launch"_qs}}) {
        const PluginAutomationState state = *automations.automationState(id, trigger);
        EXPECT_EQ(state.lastOutcome, PluginAutomationOutcome::succeeded);
        EXPECT_EQ(state.lastMessage, u"Succeeded"_qs);
    }
    quitApplication();
}

} // namespace
} // namespace tavrine::testing
