// The manager with the process runner: what a run leaves in its package.

#include "PluginManagerTestSupport.h"

#include "core/plugins/LocalPluginRunner.h"
#include "support/BuiltRunGuard.h"

namespace tavrine::testing {
namespace {

// Installs a real two-module Python package, approves it and runs its command twice through the
// manager and the process runner, then compares the plugin with the record returned at install.
// The second module matters because importing helper is what makes Python want to write a bytecode
// cache. The package must come out of both runs with the same content hash, its approval still
// current and no cache folder.
TEST(LocalPluginRunsTest, APythonPluginKeepsItsApprovalFromRunToRun) {
    QTemporaryDir home;
    const QString source = home.filePath(u"sources/two-modules"_qs);
    QDir().mkpath(source);
    QJsonObject go = command(u"go"_qs);
    go.insert(u"runtime"_qs, u"python"_qs);
    go.insert(u"entrypoint"_qs, u"main.py"_qs);
    writeFile(source + u"/tavrine-plugin.json"_qs,
              jsonText(manifest(u"two.modules"_qs, {go}), JsonStyle::pretty));
    writeFile(source + u"/main.py"_qs, "import helper\nprint(helper.greeting())\n");
    writeFile(source + u"/helper.py"_qs, "def greeting():\n    return 'hello'\n");

    PluginManager manager(home.filePath(u"Plugins"_qs), true,
                          std::make_shared<LocalPluginRunner>(programsWithBuiltGuard()));
    const InstalledPlugin installed = manager.install(source);
    manager.trustAndEnable(installed.id());
    for (const QString& runID : {u"R1"_qs, u"R2"_qs}) {
        ASSERT_EQ(errorOf([&] {
                      manager.run(installed.id(), u"go"_qs, PluginTriggerEvent::manual, runID, {}, {}, {});
                  }),
                  u"(no error)"_qs)
            << runID.toStdString();
        // A run ends asynchronously in a real interpreter process, so the history is read only
        // once nothing is running. This also keeps R2 from starting while R1 still holds the
        // command.
        ASSERT_TRUE(waitUntil([&] { return !manager.hasRunningCommands(); }, 30000));
        ASSERT_FALSE(manager.history().isEmpty());
        EXPECT_EQ(manager.history().front().status, PluginRunStatus::succeeded)
            << manager.history().front().standardError.toStdString();
        // Python's print ends the line with a newline, but the record is expected to hold the bare
        // word.
        EXPECT_EQ(manager.history().front().standardOutput, u"hello"_qs);
    }
    ASSERT_EQ(manager.plugins().size(), 1);
    const InstalledPlugin after = manager.plugins().front();
    EXPECT_EQ(after.contentHash, installed.contentHash);
    EXPECT_TRUE(after.hasApprovedCurrentCapabilities());
    EXPECT_TRUE(after.isEnabled);
    EXPECT_FALSE(QFileInfo::exists(installed.packagePath + u"/__pycache__"_qs));
}

} // namespace
} // namespace tavrine::testing
