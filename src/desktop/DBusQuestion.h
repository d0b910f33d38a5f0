#pragma once

// A call whose answer is awaited, sent without a timeout of libdbus's: the caller's loop keeps the
// limits. It may be sent again while unanswered (a service still starting may drop what it is asked);
// whichever copy is answered first counts, of the latest `mostCopies`: a service that never answers,
// asked again every minute for as long as the session lasts, leaves no pile of pending calls behind.

#include <chrono>
#include <cstddef>
#include <vector>

struct DBusConnection;
struct DBusMessage;
struct DBusPendingCall;

namespace tavrine {

class DBusQuestion {
public:
    DBusQuestion() = default;
    ~DBusQuestion() { drop(); }
    DBusQuestion(const DBusQuestion&) = delete;
    DBusQuestion& operator=(const DBusQuestion&) = delete;

    // Sends `call` (and lets go of it; null sends nothing); the copies sent before still count, but for
    // the oldest once there are more than `mostCopies`.
    void ask(DBusConnection* connection, DBusMessage* call);
    bool asked() const { return !pending_.empty(); }
    // How many copies are awaited.
    std::size_t copies() const { return pending_.size(); }
    static constexpr std::size_t mostCopies = 8;
    bool answered() const;
    // When the latest copy was sent.
    std::chrono::steady_clock::time_point sentAt() const { return sentAt_; }
    // The first answer that came, or null; the question is done with once there is one.
    DBusMessage* takeAnswer();
    // Whether the answer says true, as a boolean property's does; the question is done with.
    bool answerIsTrue();
    // Forgets every copy: an answer that comes later counts for nothing.
    void drop();

private:
    std::vector<DBusPendingCall*> pending_;
    std::chrono::steady_clock::time_point sentAt_;
};

} // namespace tavrine
