/*
 * Reads and changes window properties, stacking and focus directly through xcb, for what Qt does
 * not offer. Each public function fetches Qt's connection and does nothing, or returns an empty
 * result, when there is none. Some changes are made on the window itself, others are sent to the
 * root window as requests that the window manager decides on. Requests are flushed before
 * returning, because xcb otherwise keeps them in its buffer; functions that read a reply wait for
 * the server.
 */
#include "desktop/X11Desktop.h"

#include "desktop/X11Connection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavrine::x11 {

namespace {

constexpr std::uint32_t everyDesktop = 0xFFFFFFFF;
constexpr std::uint32_t stateAdd = 1;
// The window manager specification has requests say who sends them. Window managers commonly
// follow a pager's, where an application's own may be held back.
constexpr std::uint32_t sourcePager = 2;

// xcb allocates replies with malloc, so they are released with free. A null reply, as after an
// error, needs no special care.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Sends a request the way window managers expect it: addressed to the root window, with the event
// mask they select there, and naming the window it is about. The caller flushes, so several
// messages can go out together.
void sendToRoot(xcb_connection_t* connection, WindowId window, xcb_atom_t type,
                const std::uint32_t (&data)[5]) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    xcb_send_event(connection, 0, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

bool available() {
    return connection() != nullptr;
}

namespace {

// The window the window manager names on the root window as its own, or 0.
xcb_window_t supportingWindow(xcb_connection_t* c) {
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, rootWindow(), check, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    // A property that is not set comes back with type none and no value, so type and length are
    // checked before the value is read.
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// The atoms a window's property lists; none when it is not set or is no list of atoms.
std::optional<QList<xcb_atom_t>> atomList(xcb_connection_t* c, WindowId window, xcb_atom_t property) {
    // Reads at most 1024 atoms, as the length is counted in units of four bytes.
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return std::nullopt;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes are 3 atoms. A property that is set but empty gives an
    // empty list, which callers can tell from one that is missing.
    return QList<xcb_atom_t>(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
}

} // namespace

bool windowManagerPresent() {
    xcb_connection_t* c = connection();
    return c && supportingWindow(c) != 0;
}

QByteArray windowManagerName() {
    xcb_connection_t* c = connection();
    const xcb_window_t window = c ? supportingWindow(c) : 0;
    if (window == 0)
        return {};
    // At most 64 units of four bytes, so a name longer than 256 bytes is cut.
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr),
        &std::free);
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

void setInitialState(WindowId window, const QList<QByteArray>& states, bool allDesktops) {
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return;
    const xcb_atom_t stateAtom = atom("_NET_WM_STATE");
    // States already on the window are kept, and one that is listed already is not added twice.
    // Writing the property directly is the way for a window not yet mapped; for a mapped one the
    // window manager has to be asked, as addState() does.
    QList<xcb_atom_t> atoms = atomList(c, window, stateAtom).value_or(QList<xcb_atom_t>());
    for (const QByteArray& state : states) {
        const xcb_atom_t wanted = atom(state.constData());
        if (!atoms.contains(wanted))
            atoms.append(wanted);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, stateAtom, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.constData());
    if (allDesktops)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32,
                            1, &everyDesktop);
    xcb_flush(c);
}

void setWindowTypes(WindowId window, const QList<QByteArray>& types) {
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return;
    QList<xcb_atom_t> atoms;
    for (const QByteArray& type : types)
        atoms.append(atom(type.constData()));
    // Replaces the whole list. The order given is kept, as window managers take the first type
    // they know.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.constData());
    xcb_flush(c);
}

void setOwnGroup(WindowId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return;
    // WM_HINTS: flags, input, initial state, icon pixmap, icon window, icon x and y, icon mask, group.
    constexpr std::uint32_t fields = 9;
    constexpr std::uint32_t groupHint = 1u << 6;
    // Starts as zeros, so fields that an older or shorter property lacks are left unset.
    std::uint32_t hints[fields] = {};
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, fields), nullptr),
        &std::free);
    if (reply && reply->format == 32) {
        // Copies no more than the array holds, even if the property is longer.
        const auto length = std::min<std::uint32_t>(fields, xcb_get_property_value_length(reply.get()) / 4);
        std::memcpy(hints, xcb_get_property_value(reply.get()), length * 4);
    }
    // The other hints stay as they were: flags of 1 become 65, and the last field names the window
    // itself as the leader of its group.
    hints[0] |= groupHint;
    hints[fields - 1] = window;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, fields,
                        hints);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 32, 1,
                        &window);
    xcb_flush(c);
}

void setTransientFor(WindowId window, WindowId parent) {
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return;
    // Zero removes the relation instead of naming window 0 as the parent.
    if (parent == 0)
        xcb_delete_property(c, window, XCB_ATOM_WM_TRANSIENT_FOR);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                            1, &parent);
    xcb_flush(c);
}

namespace {

// The window's ancestor that is a child of the root window (the window manager's frame), or 0.
xcb_window_t topLevelAncestor(xcb_connection_t* c, xcb_window_t window) {
    // Climbs one parent at a time, with a round trip for each. For the root window itself the
    // parent is 0, which ends the loop with 0. The depth limit keeps a tree that changes meanwhile
    // from holding the caller.
    for (int depth = 0; window != 0 && depth < 16; ++depth) {
        ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr),
                                              &std::free);
        if (!tree)
            return 0;
        if (tree->parent == tree->root)
            return window;
        window = tree->parent;
    }
    return 0;
}

} // namespace

bool isFrameBelow(WindowId window, WindowId other) {
    xcb_connection_t* c = connection();
    if (!c || window == 0 || other == 0)
        return false;
    // The frames are compared because a window manager usually wraps windows in its own, and only
    // children of the same parent have a stacking order between them.
    const xcb_window_t frame = topLevelAncestor(c, window);
    const xcb_window_t otherFrame = topLevelAncestor(c, other);
    ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, rootWindow()), nullptr),
                                          &std::free);
    if (!tree || frame == 0 || otherFrame == 0)
        return false;
    // Bottom to top.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const xcb_window_t* end = children + xcb_query_tree_children_length(tree.get());
    const xcb_window_t* at = std::find(children, end, frame);
    // The second search starts where the first one stopped. With children A, B, C, the pair A and
    // C gives true, while C and A gives false.
    return at != end && std::find(at, end, otherFrame) != end;
}

void watchRootProperties() {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, rootWindow()), nullptr), &std::free);
    if (!attributes || (attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE))
        return;
    // An event mask is replaced as a whole, and the connection is shared with Qt. The bits already
    // selected are carried over, or Qt would stop getting its events from the root window.
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, rootWindow(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

void stackFrameAbove(WindowId window, WindowId below) {
    xcb_connection_t* c = connection();
    if (!c || window == 0 || below == 0)
        return;
    const xcb_window_t frame = topLevelAncestor(c, window);
    const xcb_window_t sibling = topLevelAncestor(c, below);
    // The server accepts a sibling only if it has the same parent and is another window, hence the
    // frames and this check.
    if (frame == 0 || sibling == 0 || frame == sibling)
        return;
    const std::uint32_t values[] = {sibling, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, frame, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(c);
}

void dropTakeFocus(WindowId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return;
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    std::optional<QList<xcb_atom_t>> kept = atomList(c, window, protocols);
    // Without the property there is nothing to remove, and none is created.
    if (!kept)
        return;
    kept->removeAll(atom("WM_TAKE_FOCUS"));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(kept->size()), kept->constData());
    xcb_flush(c);
}

void addState(WindowId window, const QList<QByteArray>& states) {
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return;
    const xcb_atom_t stateAtom = atom("_NET_WM_STATE");
    // One message has room for two states. Three states make two messages, the first with two and
    // the second with one and a zero.
    for (qsizetype i = 0; i < states.size(); i += 2) {
        const std::uint32_t second = i + 1 < states.size() ? atom(states[i + 1].constData()) : 0;
        sendToRoot(c, window, stateAtom, {stateAdd, atom(states[i].constData()), second, sourcePager, 0});
    }
    xcb_flush(c);
}

void focusMappedWindow(WindowId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return;
    // The map request went out before this one, so the server finds the window viewable; where a window
    // manager that names itself nowhere holds the map back, the error is dropped and it gives the focus.
    xcb_discard_reply(
        c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME).sequence);
    xcb_flush(c);
}

std::optional<InputFocus> inputFocus() {
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    ReplyPtr<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr),
                                                &std::free);
    if (!reply)
        return std::nullopt;
    // The window can also be one of the protocol's special values, none or pointer root, so it
    // need not name a real window.
    return InputFocus{reply->focus, reply->revert_to};
}

bool isViewable(WindowId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return false;
    // A window that no longer exists gives an error and no reply, which counts as not viewable.
    // Viewable means that its ancestors are mapped as well.
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error), &std::free);
    std::free(error);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

void giveFocus(const InputFocus& focus) {
    xcb_connection_t* c = connection();
    if (!c || focus.window == 0)
        return;
    // Checked, and the answer dropped: a window destroyed since it was looked at is no error to report.
    xcb_discard_reply(
        c, xcb_set_input_focus_checked(c, focus.revertTo, focus.window, XCB_CURRENT_TIME).sequence);
    xcb_flush(c);
}

bool hasInputFocus(WindowId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return false;
    ReplyPtr<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr),
                                                &std::free);
    // An exact match: focus on a child of the window does not count.
    return reply && reply->focus == window;
}

WindowId createKeyCatcher() {
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    const xcb_window_t window = xcb_generate_id(c);
    // The values have to follow the order of the mask's bits: override-redirect first, then the
    // event mask. Override-redirect keeps the window manager from framing or placing the window.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                           XCB_EVENT_MASK_FOCUS_CHANGE};
    // Input only, so it shows nothing, and off the screen, so the pointer never enters it.
    xcb_create_window(c, 0, window, rootWindow(), -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, window);
    // A round trip: the window exists before another connection of this program's names it.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return window;
}

void destroyWindow(WindowId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return;
    xcb_destroy_window(c, window);
    xcb_flush(c);
}

void requestStackAbove(WindowId window, WindowId sibling) {
    xcb_connection_t* c = connection();
    if (!c || window == 0 || sibling == 0)
        return;
    // Asks the window manager to restack, unlike stackFrameAbove(), which configures the frame
    // itself.
    sendToRoot(c, window, atom("_NET_RESTACK_WINDOW"), {sourcePager, sibling, XCB_STACK_MODE_ABOVE, 0, 0});
    xcb_flush(c);
}

void requestActivation(WindowId window, Timestamp time) {
    xcb_connection_t* c = connection();
    if (!c || window == 0)
        return;
    // The time lets the window manager compare this request with the user's latest action. The
    // zero after it names no currently active window.
    sendToRoot(c, window, atom("_NET_ACTIVE_WINDOW"), {sourcePager, time, 0, 0, 0});
    xcb_flush(c);
}

} // namespace tavrine::x11
