/*
 * Tracks whether the compositing manager's X selection has an owner. The constructor finds the
 * selection's atom, asks XFixes for events about it and installs the object as a native event
 * filter; a matching event leads to refresh(), which asks the server for the owner and emits
 * compositedChanged() when the answer differs from the last.
 */
#include "desktop/CompositorWatch.h"

#include "desktop/X11Connection.h"

#include <QCoreApplication>

#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tavrine {

namespace {

// xcb hands out replies allocated with malloc, which the caller must free.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace

CompositorWatch::CompositorWatch(QObject* parent)
    : QObject(parent) {
    xcb_connection_t* c = x11::connection();
    if (!c)
        return;
    const std::string name = "_NET_WM_CM_S" + std::to_string(x11::screenNumber());
    selection_ = x11::atom(name.c_str());
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (selection_ != XCB_ATOM_NONE && xfixes && xfixes->present) {
        // The extension answers a client only once it has said which version it speaks.
        ReplyPtr<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(
                c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr),
            &std::free);
        if (version) {
            selectionNotify_ = static_cast<std::uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
            xcb_xfixes_select_selection_input(c, x11::rootWindow(), selection_,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
    }
    // Read after the events were asked for, so that a change in between is not missed.
    refresh();
}

CompositorWatch::~CompositorWatch() {
    // The event type is nonzero just when the filter was installed.
    if (selectionNotify_ != 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CompositorWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (selectionNotify_ == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != selectionNotify_)
        return false;
    const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
    if (notify->selection != selection_)
        return false;
    // The server is asked again rather than trusting the event's owner, which a window's end or its
    // client's does not name. Qt follows the same selection: the event goes on to it.
    refresh();
    return false;
}

void CompositorWatch::refresh() {
    // Stays true without a connection or an atom; with both, a failed reply counts as no owner.
    bool composited = true;
    if (xcb_connection_t* c = x11::connection(); c && selection_ != XCB_ATOM_NONE) {
        ReplyPtr<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr), &std::free);
        composited = owner && owner->owner != XCB_NONE;
    }
    if (composited == composited_)
        return;
    composited_ = composited;
    emit compositedChanged(composited_);
}

} // namespace tavrine
