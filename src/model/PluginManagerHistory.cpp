// PluginManager: the run history, whose file is read and written off the main thread.

#include "model/PluginManager.h"

#include "model/StatusTexts.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace tavrine {

// Runs `work` on historyWorker_ and hands its outcome back through the event loop. The task
// carries its own copy of the registry, so the worker touches no member of the manager. `then`
// follows in either case, with nullopt when `work` succeeded.
void PluginManager::onHistoryWorker(std::function<QList<PluginRunRecord>(const PluginRegistry&)> work,
                                    std::function<void(const std::optional<QString>& failure)> then) {
    // Goes up before the task starts and down in the queued call, after success and failure alike,
    // so the count also covers a result still waiting in the event loop.
    ++pendingHistoryTasks_;
    historyWorker_.start([registry = registry_, work = std::move(work), then = std::move(then),
                          guard = QPointer<PluginManager>(this)] {
        std::optional<QList<PluginRunRecord>> history;
        std::optional<QString> failure;
        try {
            history = work(registry);
        } catch (const std::exception& error) {
            failure = status::describe(error);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, history = std::move(history), failure = std::move(failure), then] {
                // Tested here and not on the worker: the manager may be gone by the time this call
                // is delivered, and `then` may hold a bare `this`.
                if (!guard)
                    return;
                --guard->pendingHistoryTasks_;
                if (history)
                    guard->setHistory(*history);
                // Comes last, so that `then` already finds the new history in place. After a
                // failure the former history stays.
                then(failure);
            },
            Qt::QueuedConnection);
    });
}

void PluginManager::loadHistory() {
    onHistoryWorker([](const PluginRegistry& registry) { return registry.loadHistory(); },
                    [this](const std::optional<QString>& failure) {
                        // What the rest of the loading reported comes first.
                        if (failure && !lastError_)
                            setLastError(u"Plugin data could not be loaded: "_qs + *failure);
                    });
}

void PluginManager::appendHistory(const PluginRunRecord& record,
                                  std::function<void(const std::optional<QString>& failure)> then) {
    onHistoryWorker([record](const PluginRegistry& registry) { return registry.record(record); },
                    std::move(then));
}

} // namespace tavrine
