#pragma once

#include "core/plugins/PluginExecuting.h"

#include <QString>

#include <memory>

namespace tavrine {

// Runs plugin commands as child processes. Each child:
//   - is the interpreter of its runtime with the entrypoint as first argument (zsh without start-up
//     files, python3 without writing compiled modules), or the entrypoint itself (executable);
//     JavaScript for Automation has no interpreter here and ends in a failed record saying so;
//   - starts in the installed package's folder, in a session and process group of its own, with
//     descriptors 0-2 only and an environment made of PATH, LANG, TMPDIR and the TAVRINE_ values;
//   - reads the run context as one JSON document on standard input, then end of file; an event too
//     large for maximumContextBytes is sent in a shorter form (fittedRunContext);
//   - has its standard output and error captured, each up to maximumOutputBytes;
//   - is given timeoutSeconds. A timeout or a cancellation sends SIGTERM to every process the run
//     started, whichever group or session it moved to, and SIGKILL a second later; the record comes
//     once they have ended. A command that exits by itself gets its record at once, and what it left
//     running is left alone.
// Each run has a guard, a small program of its own (PluginProcessGuard.h), that puts the run in a PID
// namespace of its own where the system allows, and reaps and ends the run's processes; when the
// application ends, killed included, its guards end every process of its runs. The kernel ends a
// namespace's processes with its guard, so when a guard ends before its run (killed, crashed) the run
// has ended with it; a guard that does not answer (stopped) is killed once the run's time is up. A
// guard alone, without a namespace, leaves its run's processes here when it dies, and the runner ends
// those it can find (OrphanedRun.h). The record says what ended the guard, and which processes are
// known to have ended. Without the guard program a run fails, its error naming the file.
// One background thread per runner watches all runs; run() only hands the work over.
class LocalPluginRunner : public PluginExecuting {
public:
    static constexpr qsizetype maximumOutputBytes = 131072;
    static constexpr qsizetype maximumContextBytes = 1048576;
    // Between the terminate request and the kill.
    static constexpr int killDelayMilliseconds = 1000;

    // tavrine-run-guard in the folder of the running program, where the build and the installation
    // put it beside tavrine.
    static QString guardBesideThisProgram();

    // The interpreters of the runtimes, and the guard program.
    struct Programs {
        QString shell = QStringLiteral("/bin/zsh");
        QString python = QStringLiteral("/usr/bin/python3");
        QString javascript = QStringLiteral("/usr/bin/osascript");
        QString guard = guardBesideThisProgram();
        // Each run in a PID namespace of its own where the system allows one; without, the guard
        // finds the run's processes by their parents.
        bool ownNamespaces = true;
    };

    LocalPluginRunner();
    explicit LocalPluginRunner(Programs programs);
    // Cancels the runs still under way and waits until each has delivered its record.
    ~LocalPluginRunner() override;
    LocalPluginRunner(const LocalPluginRunner&) = delete;
    LocalPluginRunner& operator=(const LocalPluginRunner&) = delete;

    QFuture<PluginRunRecord> run(const InstalledPlugin& plugin, const PluginCommand& command,
                                 const PluginRunContext& context, CancelToken token) override;

private:
    class Engine;
    std::shared_ptr<Engine> engine_;
};

} // namespace tavrine
