#pragma once

// A small coroutine task for the model's main-thread work: a multi-step operation is written as one
// function that awaits work done elsewhere (see Background.h) and resumes on the main thread.
//
// A Task starts when it is awaited, or when a TaskScope runs it. Awaiting a Task gives its value
// or rethrows its exception. Destroying a Task that has not finished destroys its suspended frame,
// and with it every task that frame awaits.
//
// Await only named tasks and awaiters (`auto search = scopedSearch(q); co_await search;`): g++ 12 destroys
// the temporaries of a co_await expression, such as a lambda handed to onPool, a second time.

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace tavrine::async {

class TaskScope;

template <typename T = void> class Task;

namespace detail {

struct PromiseBase {
    std::coroutine_handle<> continuation;
    TaskScope* scope = nullptr; // set for a task a scope runs without anyone awaiting it
    std::exception_ptr error;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> finished) noexcept;
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T> struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <typename U> void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
};

template <> struct Promise<void> : PromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
};

// Defined in TaskScope.h: forgets and destroys a finished task the scope ran.
void finishScoped(TaskScope& scope, std::coroutine_handle<> finished) noexcept;

template <typename Promise>
std::coroutine_handle<>
PromiseBase::FinalAwaiter::await_suspend(std::coroutine_handle<Promise> finished) noexcept {
    PromiseBase& promise = finished.promise();
    if (promise.continuation)
        return promise.continuation;
    if (promise.scope)
        finishScoped(*promise.scope, finished); // destroys `finished`; nothing touches it after this
    return std::noop_coroutine();
}

} // namespace detail

template <typename T> class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task(Task&& other) noexcept
        : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_)
            handle_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        handle_.promise().continuation = awaiting;
        return handle_;
    }
    T await_resume() {
        promise_type& promise = handle_.promise();
        if (promise.error)
            std::rethrow_exception(promise.error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*promise.value);
    }

    // Hands the frame over (to a TaskScope); the Task is empty afterwards.
    Handle release() noexcept { return std::exchange(handle_, {}); }

private:
    friend struct detail::Promise<T>;
    explicit Task(Handle handle) noexcept
        : handle_(handle) {}

    Handle handle_;
};

namespace detail {

template <typename T> Task<T> Promise<T>::get_return_object() noexcept {
    return Task<T>(Task<T>::Handle::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object() noexcept {
    return Task<void>(Task<void>::Handle::from_promise(*this));
}

} // namespace detail
} // namespace tavrine::async
