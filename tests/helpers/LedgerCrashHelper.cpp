// A process for the crash tests of the automation job ledger: it runs a plugin manager on a plugin
// root the test prepared (automations "launcher:auto", app launch, and "timer:auto", scheduled,
// switched on) until the test kills it.
//
//   ledger-crash-helper <plugin root> running   starts both automations with runs that never end,
//                                               prints "running <n>" (n jobs running) and waits
//   ledger-crash-helper <plugin root> churn     launches the scheduled automation again and again,
//                                               each run ending at once, and prints "launched <n>"
//                                               after every launch

#include "model/PluginManager.h"
#include "support/ScriptedPluginRunner.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace tavrine;

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3)
        return 2;
    const QString root = arguments[1];
    const QString mode = arguments[2];

    auto runner = std::make_shared<ScriptedPluginRunner>();
    PluginManager manager(root, true, runner);
    if (!manager.hasJobLedger()) {
        say(u"no ledger: "_qs + manager.lastError().value_or(QString()));
        return 1;
    }
    const ScheduleCalendar calendar;
    const Timestamp start = time::now();

    if (mode == u"running"_qs) {
        runner->setCompletion(ScriptedPluginRunner::Completion::whenReleased);
        PluginEventContext launch;
        launch.id = u"launch-event"_qs;
        launch.origin = u"app-launch"_qs;
        launch.occurredAt = start;
        manager.emitAutomations(PluginTriggerEvent::appLaunch, launch, std::nullopt, start, calendar);
        manager.runAutomationNow(u"timer"_qs, u"auto"_qs, std::nullopt, start);
        QTimer::singleShot(0, [&] {
            qsizetype running = 0;
            for (const PluginJobRecord& job : manager.recentJobs())
                running += job.status == PluginJobStatus::running ? 1 : 0;
            say(u"running "_qs + QString::number(running));
        });
        return application.exec();
    }

    if (mode == u"churn"_qs) {
        runner->setCompletion(ScriptedPluginRunner::Completion::immediately);
        qint64 launched = 0;
        QTimer churn;
        QObject::connect(&churn, &QTimer::timeout, [&] {
            if (manager.hasRunningCommands())
                return;
            // A new occurrence each time: the scheduled dedupe key counts whole seconds.
            manager.runAutomationNow(u"timer"_qs, u"auto"_qs, std::nullopt, start + double(launched));
            say(u"launched "_qs + QString::number(++launched));
        });
        churn.start(0);
        return application.exec();
    }
    return 2;
}
