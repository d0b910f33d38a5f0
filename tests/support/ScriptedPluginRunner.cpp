/*
 * Records each call and completes its future from a script, either inside run() or later on
 * release. Calls, held runs and settings sit in one State behind one mutex, and a cancel callback
 * keeps just a weak pointer to it. Release, cancellation and destruction all remove a held run
 * through State::take(), so whichever comes first completes the promise and the others find
 * nothing. Scripts and promise completions run with the mutex unlocked, so code they trigger may
 * call back into the runner.
 */
#include "support/ScriptedPluginRunner.h"

#include <QPromise>

#include <mutex>

namespace tavrine {

struct ScriptedPluginRunner::State {
    struct Held {
        // Tells held runs apart even when two share a run id, so a cancel callback ends its own
        // run and no other.
        quint64 key;
        Call call;
        // QPromise can't be copied; the shared pointer keeps Held copyable and lets run() and the
        // list refer to the same promise.
        std::shared_ptr<QPromise<PluginRunRecord>> promise;
    };

    mutable std::mutex mutex;
    Script script;
    Completion completion = Completion::immediately;
    bool honoursCancellation = true;
    QList<Call> calls;
    QList<Held> held;
    quint64 nextKey = 1;

    // Search and removal happen under one lock, so two threads can't take the same run. The
    // predicate is called with the mutex held and must not use anything that locks it again, as
    // std::mutex isn't recursive.
    std::optional<Held> take(const std::function<bool(const Held&)>& matches) {
        const std::lock_guard lock(mutex);
        for (qsizetype i = 0; i < held.size(); ++i)
            if (matches(held[i]))
                return held.takeAt(i);
        return std::nullopt;
    }
    // Calls a copy of the script after unlocking, so a script may itself call setScript() or
    // calls() without deadlock. The script must not be empty: calling an empty std::function
    // throws.
    PluginRunRecord scripted(const Call& call) const {
        Script current;
        {
            const std::lock_guard lock(mutex);
            current = script;
        }
        return current(call);
    }
};

namespace {

void complete(QPromise<PluginRunRecord>& promise, const PluginRunRecord& record) {
    // The result has to go in before finish(), because a finished promise ignores further results.
    promise.addResult(record);
    promise.finish();
}

} // namespace

ScriptedPluginRunner::ScriptedPluginRunner()
    : state_(std::make_shared<State>()) {
    state_->script = [](const Call& call) { return recordFor(call, PluginRunStatus::succeeded, 0); };
}

// Runs still held end as cancelled, so no future is left waiting.
ScriptedPluginRunner::~ScriptedPluginRunner() {
    while (const auto held = state_->take([](const State::Held&) { return true; }))
        complete(*held->promise, recordFor(held->call, PluginRunStatus::cancelled));
}

void ScriptedPluginRunner::setScript(Script script) {
    const std::lock_guard lock(state_->mutex);
    state_->script = std::move(script);
}

void ScriptedPluginRunner::setCompletion(Completion completion) {
    const std::lock_guard lock(state_->mutex);
    state_->completion = completion;
}

void ScriptedPluginRunner::setHonoursCancellation(bool honours) {
    const std::lock_guard lock(state_->mutex);
    state_->honoursCancellation = honours;
}

QFuture<PluginRunRecord> ScriptedPluginRunner::run(const InstalledPlugin& plugin,
                                                   const PluginCommand& command,
                                                   const PluginRunContext& context, CancelToken token) {
    const Call call{plugin, command, context, token};
    auto promise = std::make_shared<QPromise<PluginRunRecord>>();
    promise->start();
    QFuture<PluginRunRecord> future = promise->future();
    Completion completion;
    bool honours;
    quint64 key = 0;
    {
        // The settings are read in the same locked step that records the call, so a later
        // setCompletion() or setHonoursCancellation() leaves this run as it is.
        const std::lock_guard lock(state_->mutex);
        state_->calls.append(call);
        completion = state_->completion;
        honours = state_->honoursCancellation;
        key = state_->nextKey++;
        if (completion == Completion::whenReleased)
            state_->held.append({key, call, promise});
    }
    if (completion == Completion::immediately) {
        // With cancellation honoured, a token that is already cancelled gives a cancelled record
        // and the script isn't called.
        complete(*promise, honours && token.isCancelled() ? recordFor(call, PluginRunStatus::cancelled)
                                                          : state_->scripted(call));
        return future;
    }
    if (honours) {
        // Registered once the run is in the held list and the mutex is free, so the callback can
        // find the run and lock. After a release the key is gone and a late cancel does nothing;
        // after the runner's destruction the weak pointer is empty.
        token.onCancel([weak = std::weak_ptr<State>(state_), key] {
            const auto state = weak.lock();
            if (!state)
                return;
            if (const auto held = state->take([key](const State::Held& h) { return h.key == key; }))
                complete(*held->promise, recordFor(held->call, PluginRunStatus::cancelled));
        });
    }
    return future;
}

QList<ScriptedPluginRunner::Call> ScriptedPluginRunner::calls() const {
    const std::lock_guard lock(state_->mutex);
    return state_->calls;
}

QStringList ScriptedPluginRunner::heldRunIDs() const {
    const std::lock_guard lock(state_->mutex);
    QStringList ids;
    for (const State::Held& held : state_->held)
        ids.append(held.call.context.runID);
    return ids;
}

// The run leaves the held list before its script is called. With two held runs of the same id, the
// first call completes the older one and a second call the other.
bool ScriptedPluginRunner::release(const QString& runID) {
    const auto held = state_->take([&](const State::Held& h) { return h.call.context.runID == runID; });
    if (!held)
        return false;
    complete(*held->promise, state_->scripted(held->call));
    return true;
}

bool ScriptedPluginRunner::release(const QString& runID, const PluginRunRecord& record) {
    const auto held = state_->take([&](const State::Held& h) { return h.call.context.runID == runID; });
    if (!held)
        return false;
    complete(*held->promise, record);
    return true;
}

int ScriptedPluginRunner::releaseAll() {
    int released = 0;
    // The list is looked at afresh on each pass, so a run that becomes held while another
    // completes is released and counted too: two held runs, one of which starts a third on
    // completion, give 3.
    while (const auto held = state_->take([](const State::Held&) { return true; })) {
        complete(*held->promise, state_->scripted(held->call));
        ++released;
    }
    return released;
}

PluginRunRecord ScriptedPluginRunner::recordFor(const Call& call, PluginRunStatus status,
                                                std::optional<qint32> exitCode, const QString& standardOutput,
                                                const QString& standardError) {
    PluginRunRecord record = pluginRunRecord(call.plugin, call.command, call.context, time::now(), status);
    record.exitCode = exitCode;
    record.standardOutput = standardOutput;
    record.standardError = standardError;
    return record;
}

} // namespace tavrine
