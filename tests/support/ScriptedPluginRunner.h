#pragma once

#include "core/plugins/PluginExecuting.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavrine {

// A PluginExecuting for tests of the code that drives runs: it starts no process. Each run's record
// comes from a script the test sets, either at once (the future is finished when run() returns) or
// when the test releases the run. Cancelling a held run ends it with a cancelled record, unless the
// test asks it to ignore cancellation.
class ScriptedPluginRunner : public PluginExecuting {
public:
    struct Call {
        InstalledPlugin plugin;
        PluginCommand command;
        PluginRunContext context;
        CancelToken token;
    };
    using Script = std::function<PluginRunRecord(const Call&)>;
    enum class Completion { immediately, whenReleased };

    ScriptedPluginRunner();
    ~ScriptedPluginRunner() override;

    // By default every run succeeds with exit code 0 and no output.
    void setScript(Script script);
    void setCompletion(Completion completion);
    void setHonoursCancellation(bool honours);

    QFuture<PluginRunRecord> run(const InstalledPlugin& plugin, const PluginCommand& command,
                                 const PluginRunContext& context, CancelToken token) override;

    // Every call so far, in order.
    QList<Call> calls() const;
    // The run ids of the runs waiting to be released, in the order they started.
    QStringList heldRunIDs() const;
    // Completes the first held run with this run id, with its scripted record or the one given.
    // False when no such run is held.
    bool release(const QString& runID);
    bool release(const QString& runID, const PluginRunRecord& record);
    // Completes every held run with its scripted record; returns how many there were.
    int releaseAll();

    // A record of the call's run: its fields from the call, started and finished now.
    static PluginRunRecord recordFor(const Call& call, PluginRunStatus status,
                                     std::optional<qint32> exitCode = {}, const QString& standardOutput = {},
                                     const QString& standardError = {});

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace tavrine
