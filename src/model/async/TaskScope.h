#pragma once

#include "model/async/Task.h"

#include <coroutine>
#include <unordered_set>

namespace tavrine::async {

// Runs tasks that nobody awaits and owns them until they finish. Destroying the scope destroys every
// task still suspended in it, so that no task resumes into an object that is gone: an owner declares
// its scope as its last member, and its tasks never resume after the owner's destructor has begun.
class TaskScope {
public:
    TaskScope() = default;
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;
    ~TaskScope();

    // Starts the task at once; it runs on the calling thread until its first suspension.
    void run(Task<void> task);

    // How many tasks are suspended in the scope.
    std::size_t size() const { return running_.size(); }

private:
    friend void detail::finishScoped(TaskScope& scope, std::coroutine_handle<> finished) noexcept;

    std::unordered_set<void*> running_;
    bool destroying_ = false;
};

} // namespace tavrine::async
