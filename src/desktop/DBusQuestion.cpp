/*
 * Keeps a list of pending calls, oldest first, for copies of one question. Each pending call in
 * the list holds a reference that is given up either when the copy is pushed out by newer ones or
 * in drop, which taking an answer runs for the whole list.
 */
#include "desktop/DBusQuestion.h"

#include "desktop/DBusMessages.h"

#include <algorithm>

namespace tavrine {

void DBusQuestion::ask(DBusConnection* connection, DBusMessage* call) {
    sentAt_ = std::chrono::steady_clock::now();
    if (!call)
        return;
    DBusPendingCall* pending = nullptr;
    // On a closed connection libdbus reports success yet leaves `pending` null, so both are
    // checked.
    if (dbus_connection_send_with_reply(connection, call, &pending, DBUS_TIMEOUT_INFINITE) && pending)
        pending_.push_back(pending);
    dbus_message_unref(call);
    // With a limit of 8, the ninth copy pushes out the first.
    if (pending_.size() > mostCopies) {
        dbus_pending_call_cancel(pending_.front());
        dbus_pending_call_unref(pending_.front());
        pending_.erase(pending_.begin());
    }
}

bool DBusQuestion::answered() const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [](DBusPendingCall* pending) { return dbus_pending_call_get_completed(pending); });
}

DBusMessage* DBusQuestion::takeAnswer() {
    for (DBusPendingCall* pending : pending_) {
        if (dbus_pending_call_get_completed(pending)) {
            DBusMessage* reply = dbus_pending_call_steal_reply(pending);
            // The reply is already out of its pending call, so it survives this and belongs to the
            // caller.
            drop();
            return reply;
        }
    }
    return nullptr;
}

bool DBusQuestion::answerIsTrue() {
    DBusMessage* reply = takeAnswer();
    // takeAnswer drops nothing when no answer has come; this ends the question then too.
    drop();
    const bool value = reply && variantIsTrue(reply);
    if (reply)
        dbus_message_unref(reply);
    return value;
}

void DBusQuestion::drop() {
    for (DBusPendingCall* pending : pending_) {
        dbus_pending_call_cancel(pending);
        dbus_pending_call_unref(pending);
    }
    pending_.clear();
}

} // namespace tavrine
