// A process for the runner's crash test: it starts the shell command run.sh of the package folder it
// is given, prints "started" and waits, until the test kills it. With --alone, the run's guard runs
// without a namespace of its own.
//
//   plugin-run-crash-helper <package folder> [--alone]

#include "core/plugins/LocalPluginRunner.h"
#include "support/BuiltRunGuard.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <unistd.h>

using namespace tavrine;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2 || arguments.size() > 3)
        return 2;
    const bool alone = arguments.size() == 3 && arguments[2] == u"--alone"_qs;
    PluginCommand command;
    command.id = u"run"_qs;
    command.title = u"Run"_qs;
    command.entrypoint = u"run.sh"_qs;
    command.timeoutSeconds = 300;
    InstalledPlugin plugin;
    plugin.manifest.id = u"crash.demo"_qs;
    plugin.manifest.name = u"Crash Demo"_qs;
    plugin.manifest.version = u"1.0"_qs;
    plugin.manifest.commands = {command};
    plugin.packagePath = application.arguments()[1];
    plugin.contentHash = QString(64, u'a');
    plugin.isEnabled = true;
    plugin.isTrusted = true;
    plugin.approvedContentHash = plugin.contentHash;
    PluginRunContext context;
    context.runID = u"CRASH-RUN"_qs;
    context.pluginID = plugin.manifest.id;
    context.commandID = command.id;

    LocalPluginRunner runner(testing::programsWithBuiltGuard(!alone));
    const QFuture<PluginRunRecord> run = runner.run(plugin, command, context, CancelToken());
    std::printf("started\n");
    std::fflush(stdout);
    while (!run.isFinished())
        ::pause();
    return 1;
}
