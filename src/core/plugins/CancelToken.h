#pragma once

#include <functional>
#include <memory>

namespace tavrine {

// Asks a run to stop. Copies share one state; any thread may cancel, and cancelling twice does
// nothing more. Unlike QFuture::cancel, the run still delivers its (cancelled) record.
class CancelToken {
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const;
    // Runs `handler` once when the token is cancelled, on the cancelling thread; at once, on this
    // thread, when it already is. Handlers must be short and must not wait on the run.
    void onCancel(std::function<void()> handler) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace tavrine
