/*
 * Owns the frames of detached tasks through running_, and destroys a frame in finishScoped when
 * its task ends or in the destructor while it is still suspended.
 */
#include "model/async/TaskScope.h"

#include <QtGlobal>

#include <vector>

namespace tavrine::async {

TaskScope::~TaskScope() {
    destroying_ = true;
    // The loop walks a copy because running_ is emptied first, and destroying_ stops finishScoped
    // from touching the set meanwhile.
    std::vector<void*> suspended(running_.begin(), running_.end());
    running_.clear();
    for (void* address : suspended)
        std::coroutine_handle<>::from_address(address).destroy();
}

void TaskScope::run(Task<void> task) {
    auto handle = task.release();
    handle.promise().scope = this;
    // Scope and address are recorded before resume: a task that never suspends finishes, and loses
    // its frame, inside that call.
    running_.insert(handle.address());
    handle.resume();
}

namespace detail {

void finishScoped(TaskScope& scope, std::coroutine_handle<> finished) noexcept {
    // The cast holds because run, which sets the scope, takes only Task<void>.
    auto typed = std::coroutine_handle<Promise<void>>::from_address(finished.address());
    if (const std::exception_ptr error = typed.promise().error) {
        // The model's tasks report their failures themselves; anything left is a programming error.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            qCritical("A background task of the model failed: %s", e.what());
        } catch (...) {
            qCritical("A background task of the model failed.");
        }
    }
    if (!scope.destroying_)
        scope.running_.erase(finished.address());
    finished.destroy();
}

} // namespace detail
} // namespace tavrine::async
