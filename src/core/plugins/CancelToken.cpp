/*
 * Keeps a cancelled flag and the waiting handlers behind one mutex in state shared by all copies
 * of a token. Cancelling sets the flag and takes the handlers in one locked step, so each runs
 * once.
 */
#include "core/plugins/CancelToken.h"

#include <mutex>
#include <vector>

namespace tavrine {

struct CancelToken::State {
    std::mutex mutex;
    bool cancelled = false;
    std::vector<std::function<void()>> handlers;
};

CancelToken::CancelToken()
    : state_(std::make_shared<State>()) {}

void CancelToken::cancel() const {
    std::vector<std::function<void()>> handlers;
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->cancelled)
            return;
        state_->cancelled = true;
        handlers.swap(state_->handlers);
    }
    // Run after the lock is released, so a handler may use the token itself without deadlocking.
    for (const auto& handler : handlers)
        handler();
}

bool CancelToken::isCancelled() const {
    const std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

void CancelToken::onCancel(std::function<void()> handler) const {
    {
        const std::lock_guard lock(state_->mutex);
        // Checked under the same lock as cancel(), so a handler cannot be added after the list was
        // taken and then never run.
        if (!state_->cancelled) {
            state_->handlers.push_back(std::move(handler));
            return;
        }
    }
    handler();
}

} // namespace tavrine
