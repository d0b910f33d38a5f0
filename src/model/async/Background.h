#pragma once

// Awaiting work on a thread pool from a main-thread task:
//
//     const std::int64_t count = co_await onPool(pool, model, [store] { return store->countItems(); });
//
// The function runs on the pool; its value or exception comes back to the awaiting task, which resumes
// on the main thread through a queued call. The call is guarded: when `guard` is gone by then, the task
// is not resumed (its owner's TaskScope has destroyed it). The function must not reference the task's
// frame or the guarded object: it may still run after both are gone.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrine::async {

template <typename Function> class [[nodiscard]] Background {
public:
    using Result = std::invoke_result_t<Function&>;

    Background(QThreadPool* pool, QObject* guard, Function function)
        : pool_(pool)
        , guard_(guard)
        , function_(std::move(function))
        , outcome_(std::make_shared<Outcome>()) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        pool_->start([outcome = outcome_, function = function_, guard = guard_, awaiting]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    function();
                    outcome->value.emplace();
                } else {
                    outcome->value.emplace(function());
                }
            } catch (...) {
                outcome->error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard = std::move(guard), awaiting] {
                    if (guard)
                        awaiting.resume();
                },
                Qt::QueuedConnection);
        });
    }

    Result await_resume() {
        if (outcome_->error)
            std::rethrow_exception(outcome_->error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*outcome_->value);
    }

private:
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<Result>, std::monostate, Result>> value;
        std::exception_ptr error;
    };

    QThreadPool* pool_;
    QPointer<QObject> guard_;
    Function function_;
    std::shared_ptr<Outcome> outcome_;
};

template <typename Function>
Background<std::decay_t<Function>> onPool(QThreadPool* pool, QObject* guard, Function&& function) {
    return Background<std::decay_t<Function>>(pool, guard, std::forward<Function>(function));
}

} // namespace tavrine::async
