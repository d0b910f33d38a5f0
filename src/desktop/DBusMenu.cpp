/*
 * Serves a flat list of tray entries as a D-Bus menu object: a root with id 0 whose children are
 * the entries. libdbus passes calls for the registered path to message(), which hands them to
 * answer(); this takes a snapshot of the menu, reads the arguments in signature order and replies
 * from that snapshot. Clicks go through event() to the chosen_ callback. The append helpers write
 * into a message under construction, so each container they open must be closed before its parent
 * is.
 */
#include "desktop/DBusMenu.h"

#include "desktop/DBusMessages.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace tavrine {

namespace {

const char* const menuInterface = "com.canonical.dbusmenu";

// As Introspect tells it, the rest being what every object here has.
constexpr const char* menuInterfaceXml =
    R"xml(  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout"><arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/><arg name="propertyNames" type="as" direction="in"/><arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/></method>
    <method name="GetGroupProperties"><arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/><arg name="properties" type="a(ia{sv})" direction="out"/></method>
    <method name="GetProperty"><arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/><arg name="value" type="v" direction="out"/></method>
    <method name="Event"><arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/><arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/></method>
    <method name="EventGroup"><arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/></method>
    <method name="AboutToShow"><arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/></method>
    <method name="AboutToShowGroup"><arg name="ids" type="ai" direction="in"/><arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/></method>
    <signal name="ItemsPropertiesUpdated"><arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/></signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
)xml";

// The menu's own properties: false for a name it does not have.
bool appendMenuProperty(DBusMessageIter* to, std::string_view name) {
    if (name == "Version")
        appendVariant(to, DBUS_TYPE_UINT32, "u", dbus_uint32_t(3));
    else if (name == "TextDirection")
        appendStringVariant(to, "ltr");
    else if (name == "Status")
        appendStringVariant(to, "normal");
    else if (name == "IconThemePath") {
        // An empty array is still opened and closed, since the variant must hold a value of the
        // type it declares.
        DBusMessageIter variant;
        DBusMessageIter none;
        dbus_message_iter_open_container(to, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &none);
        dbus_message_iter_close_container(&variant, &none);
        dbus_message_iter_close_container(to, &variant);
    } else
        return false;
    return true;
}

// Ids are places in the list plus one, with 0 for the root: of three entries, 0 to 3 are known,
// and -1 and 4 are not. Entry `id` lies at index id - 1, so the root must be handled before the
// list is indexed.
bool known(const std::vector<TrayMenuEntry>& entries, dbus_int32_t id) {
    return id >= 0 && std::size_t(id) <= entries.size();
}

// A menu entry's label with its underscores kept (the tray takes one as a mnemonic's mark).
QByteArray labelOf(const TrayMenuEntry& entry) {
    // "Save_as" is sent as "Save__as", which the tray shows with a single underscore.
    return entry.label.toUtf8().replace('_', "__");
}

// Whether `names` asks for `name`: an empty list asks for all.
bool wanted(const std::vector<QByteArray>& names, const char* name) {
    return names.empty() || std::find(names.begin(), names.end(), QByteArray(name)) != names.end();
}

// Decides what an id has, for both the single property and the dictionary, so that the two agree.
// The root has just its submenu mark, a separator just its type, and a normal entry its label and
// enabled state; an unknown id has nothing.
bool hasEntryProperty(const std::vector<TrayMenuEntry>& entries, int id, std::string_view name) {
    if (id == 0)
        return name == "children-display";
    if (!known(entries, id))
        return false;
    return entries[std::size_t(id - 1)].separator ? name == "type" : name == "label" || name == "enabled";
}

// One property of the entry `id`, as a variant: false for one it does not have.
bool appendEntryProperty(DBusMessageIter* to, const std::vector<TrayMenuEntry>& entries, int id,
                         std::string_view name) {
    // Refused before anything is written, so that a false result leaves the message as it was. It
    // also guards the indexing below: past this check, label and enabled belong to an entry with
    // an id of at least 1.
    if (!hasEntryProperty(entries, id, name))
        return false;
    if (name == "children-display")
        appendStringVariant(to, "submenu");
    else if (name == "type")
        appendStringVariant(to, "separator");
    else if (name == "label")
        appendStringVariant(to, labelOf(entries[std::size_t(id - 1)]));
    else
        appendVariant(to, DBUS_TYPE_BOOLEAN, "b", dbus_bool_t(entries[std::size_t(id - 1)].enabled));
    return true;
}

// An entry's properties, a{sv}, as far as `names` asks for them.
void appendEntryProperties(DBusMessageIter* to, const std::vector<TrayMenuEntry>& entries, int id,
                           const std::vector<QByteArray>& names) {
    DBusMessageIter dictionary;
    dbus_message_iter_open_container(to, DBUS_TYPE_ARRAY, "{sv}", &dictionary);
    // The names are tried in this fixed order, whatever the order of the request; a requested name
    // that is not among them is left out without an error.
    for (const char* name : {"children-display", "type", "label", "enabled"}) {
        // Both checks come before the dictionary entry is opened, because an opened one must get a
        // value: a key alone would make the message malformed.
        if (!wanted(names, name) || !hasEntryProperty(entries, id, name))
            continue;
        DBusMessageIter entry;
        openDictEntry(&dictionary, &entry, name);
        appendEntryProperty(&entry, entries, id, name);
        dbus_message_iter_close_container(&dictionary, &entry);
    }
    dbus_message_iter_close_container(to, &dictionary);
}

// One entry's layout, (ia{sv}av), with its children to `depth` levels (all for -1).
void appendLayout(DBusMessageIter* to, const std::vector<TrayMenuEntry>& entries, int id, int depth,
                  const std::vector<QByteArray>& names) {
    DBusMessageIter layout;
    DBusMessageIter children;
    // A struct takes no signature here; its type follows from what is appended to it.
    dbus_message_iter_open_container(to, DBUS_TYPE_STRUCT, nullptr, &layout);
    const dbus_int32_t self = id;
    dbus_message_iter_append_basic(&layout, DBUS_TYPE_INT32, &self);
    appendEntryProperties(&layout, entries, id, names);
    dbus_message_iter_open_container(&layout, DBUS_TYPE_ARRAY, "v", &children);
    // Entries have no submenus, so only the root recurses and the nesting ends after one level.
    // The children's array is written even when empty, as the signature demands it.
    if (id == 0 && depth != 0) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            DBusMessageIter variant;
            dbus_message_iter_open_container(&children, DBUS_TYPE_VARIANT, "(ia{sv}av)", &variant);
            // Depth 1 reaches the entries as 0, and -1 reaches them as -2; neither matters there,
            // since their id is not 0. The root itself lists its children for any depth but 0.
            appendLayout(&variant, entries, int(i + 1), depth - 1, names);
            dbus_message_iter_close_container(&children, &variant);
        }
    }
    dbus_message_iter_close_container(&layout, &children);
    dbus_message_iter_close_container(to, &layout);
}

} // namespace

DBusMenu::DBusMenu(DBusConnection* connection, const char* path, std::function<Snapshot()> menu,
                   std::function<void(int index)> chosen)
    : connection_(connection)
    , path_(path)
    , menu_(std::move(menu))
    , chosen_(std::move(chosen)) {
    static const DBusObjectPathVTable table{nullptr, &DBusMenu::message, nullptr, nullptr, nullptr, nullptr};
    // The object itself is the handler's user data, so it must stay at this address until the
    // destructor unregisters the path.
    dbus_connection_register_object_path(connection_, path_, &table, this);
}

DBusMenu::~DBusMenu() {
    dbus_connection_unregister_object_path(connection_, path_);
}

void DBusMenu::sendLayoutUpdated(unsigned int revision) {
    DBusMessage* signal = dbus_message_new_signal(path_, menuInterface, "LayoutUpdated");
    if (!signal)
        return;
    const dbus_uint32_t sent = revision;
    // Parent 0 is the root: the whole layout is declared changed, not one entry's part of it.
    const dbus_int32_t parent = 0;
    dbus_message_append_args(signal, DBUS_TYPE_UINT32, &sent, DBUS_TYPE_INT32, &parent, DBUS_TYPE_INVALID);
    dbus_connection_send(connection_, signal, nullptr);
    // Sending takes a reference of its own, so this one is given up here.
    dbus_message_unref(signal);
}

// The result tells whether the id exists, not whether something was chosen. Another kind of event,
// or a click on a separator or a disabled entry, is accepted without effect.
bool DBusMenu::event(const std::vector<TrayMenuEntry>& entries, int id, const char* kind) {
    if (!known(entries, id))
        return false;
    if (id > 0 && qstrcmp(kind, "clicked") == 0) {
        const TrayMenuEntry& entry = entries[std::size_t(id - 1)];
        if (!entry.separator && entry.enabled)
            chosen_(id - 1);
    }
    return true;
}

// libdbus calls a plain function; the user data given at registration leads back to the object.
DBusHandlerResult DBusMenu::message(DBusConnection*, DBusMessage* call, void* menu) {
    return static_cast<DBusMenu*>(menu)->answer(call);
}

DBusHandlerResult DBusMenu::answer(DBusMessage* call) {
    // Signals and replies are left for other handlers.
    if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    if (dbus_message_is_method_call(call, DBUS_INTERFACE_INTROSPECTABLE, "Introspect"))
        return answerIntrospection(connection_, call, menuInterfaceXml);
    // A call may come without an interface, for which libdbus returns null; qstrcmp accepts that
    // where strcmp would not.
    if (qstrcmp(dbus_message_get_interface(call), DBUS_INTERFACE_PROPERTIES) == 0)
        return answerProperties(connection_, call, menuInterface,
                                {"Version", "TextDirection", "Status", "IconThemePath"}, appendMenuProperty);
    // Taken once per call, after the requests that need no entries, so that the checks on ids and
    // the reply agree on one list and one revision.
    const auto [entries, revision] = menu_();
    DBusMessageIter arguments;
    dbus_message_iter_init(call, &arguments);
    // Reads the argument at the cursor and steps past it, so the calls below must follow the order
    // of the signature. Each branch checks the whole signature first; the 0 for another type would
    // otherwise pass for the root.
    const auto nextInt = [&arguments]() {
        dbus_int32_t value = 0;
        if (dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_INT32)
            dbus_message_iter_get_basic(&arguments, &value);
        dbus_message_iter_next(&arguments);
        return value;
    };
    // The cursor is moved here, past the array as a whole, so that the next argument can be read
    // after it.
    const auto nextInts = [&arguments]() {
        std::vector<dbus_int32_t> values = intsIn(&arguments);
        dbus_message_iter_next(&arguments);
        return values;
    };
    if (dbus_message_is_method_call(call, menuInterface, "GetLayout") &&
        dbus_message_has_signature(call, "iias")) {
        const dbus_int32_t parent = nextInt();
        const dbus_int32_t depth = nextInt();
        const std::vector<QByteArray> names = stringsIn(&arguments);
        // Checked before the reply is begun, since appendLayout() would write an unknown id as an
        // entry without properties.
        if (!known(entries, parent)) {
            sendError(connection_, call, DBUS_ERROR_INVALID_ARGS, "No such menu entry");
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        sendReply(connection_, call, [&, revision = revision](DBusMessageIter* to) {
            const dbus_uint32_t sent = revision;
            dbus_message_iter_append_basic(to, DBUS_TYPE_UINT32, &sent);
            appendLayout(to, entries, parent, depth, names);
        });
    } else if (dbus_message_is_method_call(call, menuInterface, "GetGroupProperties") &&
               dbus_message_has_signature(call, "aias")) {
        const std::vector<dbus_int32_t> ids = nextInts();
        const std::vector<QByteArray> names = stringsIn(&arguments);
        sendReply(connection_, call, [&](DBusMessageIter* to) {
            DBusMessageIter array;
            dbus_message_iter_open_container(to, DBUS_TYPE_ARRAY, "(ia{sv})", &array);
            for (const dbus_int32_t id : ids) {
                // Unknown ids are passed over, not answered with an error: for ids 1 and 9 of a
                // three-entry menu the reply holds a record for 1 alone.
                if (!known(entries, id))
                    continue;
                DBusMessageIter record;
                dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &record);
                dbus_message_iter_append_basic(&record, DBUS_TYPE_INT32, &id);
                appendEntryProperties(&record, entries, id, names);
                dbus_message_iter_close_container(&array, &record);
            }
            dbus_message_iter_close_container(to, &array);
        });
    } else if (dbus_message_is_method_call(call, menuInterface, "GetProperty") &&
               dbus_message_has_signature(call, "is")) {
        const dbus_int32_t id = nextInt();
        const char* name = "";
        // The string belongs to the message and is not copied; it is used only while the call is
        // being answered.
        dbus_message_iter_get_basic(&arguments, &name);
        sendReplyIfKnown(
            connection_, call,
            [&](DBusMessageIter* to) { return appendEntryProperty(to, entries, id, name); },
            DBUS_ERROR_INVALID_ARGS, "No such property of the menu entry");
    } else if (dbus_message_is_method_call(call, menuInterface, "Event") &&
               dbus_message_has_signature(call, "isvu")) {
        // Only the id and the kind are read; the event's data and timestamp, the last two
        // arguments, are not used.
        const dbus_int32_t id = nextInt();
        const char* kind = "";
        dbus_message_iter_get_basic(&arguments, &kind);
        if (event(entries, id, kind))
            sendReply(connection_, call);
        else
            sendError(connection_, call, DBUS_ERROR_INVALID_ARGS, "No such menu entry");
    } else if (dbus_message_is_method_call(call, menuInterface, "EventGroup") &&
               dbus_message_has_signature(call, "a(isvu)")) {
        // One unknown id does not stop the group: the events are handled in order, and the ids
        // that were not found are returned together.
        std::vector<dbus_int32_t> unknown;
        DBusMessageIter each;
        dbus_message_iter_recurse(&arguments, &each);
        // At the array's end the type is no longer a struct, which also ends the loop at once for
        // an empty group.
        while (dbus_message_iter_get_arg_type(&each) == DBUS_TYPE_STRUCT) {
            DBusMessageIter fields;
            dbus_message_iter_recurse(&each, &fields);
            dbus_int32_t id = 0;
            const char* kind = "";
            dbus_message_iter_get_basic(&fields, &id);
            dbus_message_iter_next(&fields);
            dbus_message_iter_get_basic(&fields, &kind);
            if (!event(entries, id, kind))
                unknown.push_back(id);
            dbus_message_iter_next(&each);
        }
        sendReply(connection_, call, [&unknown](DBusMessageIter* to) { appendInts(to, unknown); });
    } else if (dbus_message_is_method_call(call, menuInterface, "AboutToShow") &&
               dbus_message_has_signature(call, "i")) {
        // The layout the tray has is the latest: it hears of each change.
        sendReply(connection_, call, [](DBusMessageIter* to) {
            const dbus_bool_t needUpdate = FALSE;
            dbus_message_iter_append_basic(to, DBUS_TYPE_BOOLEAN, &needUpdate);
        });
    } else if (dbus_message_is_method_call(call, menuInterface, "AboutToShowGroup") &&
               dbus_message_has_signature(call, "ai")) {
        std::vector<dbus_int32_t> unknown;
        for (const dbus_int32_t id : nextInts()) {
            if (!known(entries, id))
                unknown.push_back(id);
        }
        sendReply(connection_, call, [&unknown](DBusMessageIter* to) {
            // Two arrays must follow in this order: the ids needing an update, of which there are
            // none, then the unknown ones.
            appendInts(to, {});
            appendInts(to, unknown);
        });
    } else {
        // A method named above but called with other argument types ends here too, because its
        // signature is part of each condition.
        sendError(connection_, call, DBUS_ERROR_UNKNOWN_METHOD, "No such method");
    }
    // By now a reply or an error has been sent, so the call must not be passed on to another
    // handler.
    return DBUS_HANDLER_RESULT_HANDLED;
}

} // namespace tavrine
