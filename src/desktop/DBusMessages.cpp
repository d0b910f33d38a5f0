/*
 * Builds and reads libdbus messages through iterators, and answers the standard Properties and
 * Introspectable interfaces for an object. Containers are written by opening them, appending the
 * content and closing them in reverse order; the reading helpers check the type under the iterator
 * before they fetch a value. Property questions go through answerProperties, which leaves the
 * values to the caller's function and replies by way of sendReply, sendReplyIfKnown or sendError.
 * No state is kept between calls.
 */
#include "desktop/DBusMessages.h"

namespace tavrine {

namespace {

// Not whole XML by itself: the node element opened here is closed by the tail, and
// answerIntrospection puts the object's own interface element between the two.
const char* const introspectionHead =
    R"xml(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
)xml";
const char* const introspectionTail =
    R"xml(  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/><arg name="value" type="v" direction="out"/></method>
    <method name="GetAll"><arg name="interface" type="s" direction="in"/><arg name="values" type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml" type="s" direction="out"/></method>
  </interface>
</node>
)xml";

// The values of an array of the basic `type`, each read as `Read` and kept as `Kept`.
template <typename Read, typename Kept = Read> std::vector<Kept> valuesIn(DBusMessageIter* array, int type) {
    std::vector<Kept> values;
    // A missing argument has the type DBUS_TYPE_INVALID, so it ends here as an empty list, like an
    // argument of the wrong type.
    if (dbus_message_iter_get_arg_type(array) != DBUS_TYPE_ARRAY)
        return values;
    DBusMessageIter each;
    dbus_message_iter_recurse(array, &each);
    // Past the last element the type reads as DBUS_TYPE_INVALID, which ends the loop. An array of
    // other elements differs from `type` at once and gives an empty list.
    while (dbus_message_iter_get_arg_type(&each) == type) {
        Read value{};
        dbus_message_iter_get_basic(&each, &value);
        // A string read from libdbus points into the message. Kept as a QByteArray it is copied,
        // so the result may outlive the message.
        values.emplace_back(value);
        dbus_message_iter_next(&each);
    }
    return values;
}

} // namespace

void appendString(DBusMessageIter* to, const QByteArray& text) {
    // libdbus takes the address of the value, which for a string is the address of a char pointer,
    // hence the named variable.
    const char* value = text.constData();
    dbus_message_iter_append_basic(to, DBUS_TYPE_STRING, &value);
}

void appendStringVariant(DBusMessageIter* to, const QByteArray& text) {
    appendVariant(to, DBUS_TYPE_STRING, "s", text.constData());
}

void appendInts(DBusMessageIter* to, const std::vector<dbus_int32_t>& values) {
    DBusMessageIter array;
    // The element signature is given up front, so an empty vector still makes a well-formed empty
    // array.
    dbus_message_iter_open_container(to, DBUS_TYPE_ARRAY, "i", &array);
    for (const dbus_int32_t value : values)
        dbus_message_iter_append_basic(&array, DBUS_TYPE_INT32, &value);
    dbus_message_iter_close_container(to, &array);
}

void openDictEntry(DBusMessageIter* dictionary, DBusMessageIter* entry, const char* name) {
    // A dictionary entry takes no signature of its own: the array around it has already fixed it,
    // as "{sv}" does in answerProperties.
    dbus_message_iter_open_container(dictionary, DBUS_TYPE_DICT_ENTRY, nullptr, entry);
    dbus_message_iter_append_basic(entry, DBUS_TYPE_STRING, &name);
}

std::vector<QByteArray> stringsIn(DBusMessageIter* array) {
    return valuesIn<const char*, QByteArray>(array, DBUS_TYPE_STRING);
}

std::vector<dbus_int32_t> intsIn(DBusMessageIter* array) {
    return valuesIn<dbus_int32_t>(array, DBUS_TYPE_INT32);
}

bool variantIsTrue(DBusMessage* reply) {
    // libdbus writes a boolean as a 32-bit dbus_bool_t, so a C++ bool would be too small to read
    // into. It starts as FALSE, which is what stands when a check below fails.
    dbus_bool_t value = FALSE;
    DBusMessageIter arguments;
    DBusMessageIter variant;
    // An error reply fails the first check, and a reply without arguments the second, so the
    // variant is entered only when there is one.
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        dbus_message_iter_init(reply, &arguments) &&
        dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&arguments, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN)
            dbus_message_iter_get_basic(&variant, &value);
    }
    return value;
}

DBusMessage* propertyCall(const char* service, const char* path, const char* interface, const char* name) {
    DBusMessage* call = dbus_message_new_method_call(service, path, DBUS_INTERFACE_PROPERTIES, "Get");
    // Null when there was no memory for the message. DBusQuestion::ask takes a null call and sends
    // nothing.
    if (call) {
        dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                 DBUS_TYPE_INVALID);
        dbus_message_set_auto_start(call, FALSE);
    }
    return call;
}

void sendReply(DBusConnection* connection, DBusMessage* call, const AppendArguments& append) {
    DBusMessage* answer = dbus_message_new_method_return(call);
    if (!answer)
        return;
    DBusMessageIter arguments;
    dbus_message_iter_init_append(answer, &arguments);
    // The default `append` is an empty function, and calling that would throw; the reply then goes
    // out without arguments.
    if (append)
        append(&arguments);
    dbus_connection_send(connection, answer, nullptr);
    // The connection holds its own reference to a message it has queued, so the one made here is
    // given up.
    dbus_message_unref(answer);
}

void sendError(DBusConnection* connection, DBusMessage* call, const char* errorName, const char* text) {
    DBusMessage* answer = dbus_message_new_error(call, errorName, text);
    if (!answer)
        return;
    dbus_connection_send(connection, answer, nullptr);
    dbus_message_unref(answer);
}

// `append` writes straight into a reply before it is known whether there is anything to say. When
// it returns false, that reply is thrown away unsent, whatever was already put in, and the error
// goes out in its place.
void sendReplyIfKnown(DBusConnection* connection, DBusMessage* call, const AppendIfKnown& append,
                      const char* errorName, const char* text) {
    if (DBusMessage* answer = dbus_message_new_method_return(call)) {
        DBusMessageIter arguments;
        dbus_message_iter_init_append(answer, &arguments);
        const bool known = append(&arguments);
        if (known)
            dbus_connection_send(connection, answer, nullptr);
        dbus_message_unref(answer);
        if (known)
            return;
    }
    sendError(connection, call, errorName, text);
}

DBusHandlerResult answerIntrospection(DBusConnection* connection, DBusMessage* call,
                                      const char* interfaceXml) {
    // The QByteArray in the middle makes this a string concatenation; two plain char pointers
    // could not be added.
    const QByteArray xml = introspectionHead + QByteArray(interfaceXml) + introspectionTail;
    // Capturing `xml` by reference works because sendReply calls the function before it returns.
    sendReply(connection, call, [&xml](DBusMessageIter* arguments) { appendString(arguments, xml); });
    return DBUS_HANDLER_RESULT_HANDLED;
}

DBusHandlerResult answerProperties(DBusConnection* connection, DBusMessage* call, const char* interface,
                                   const std::vector<const char*>& names,
                                   const std::function<bool(DBusMessageIter*, std::string_view)>& append) {
    const char* asked = nullptr;
    const char* name = nullptr;
    // `asked` and `name` point into `call` and are not freed here; they last as long as the
    // message does.
    if (dbus_message_is_method_call(call, DBUS_INTERFACE_PROPERTIES, "Get") &&
        dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &asked, DBUS_TYPE_STRING, &name,
                              DBUS_TYPE_INVALID)) {
        sendReplyIfKnown(
            connection, call,
            [&](DBusMessageIter* arguments) {
                // The interface is compared first, so `append` is not asked about a name that
                // belongs to another interface.
                return qstrcmp(asked, interface) == 0 && append(arguments, name);
            },
            DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (dbus_message_is_method_call(call, DBUS_INTERFACE_PROPERTIES, "GetAll") &&
        dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &asked, DBUS_TYPE_INVALID)) {
        const bool ours = qstrcmp(asked, interface) == 0;
        sendReply(connection, call, [&](DBusMessageIter* arguments) {
            DBusMessageIter dictionary;
            dbus_message_iter_open_container(arguments, DBUS_TYPE_ARRAY, "{sv}", &dictionary);
            // A question about another interface gets an empty dictionary, not an error as Get
            // gives.
            for (const char* each : ours ? names : std::vector<const char*>{}) {
                DBusMessageIter entry;
                openDictEntry(&dictionary, &entry, each);
                // Puts the variant behind the name, which completes the {sv} pair before the entry
                // is closed. The result is not looked at, since `each` comes from the object's own
                // names.
                append(&entry, each);
                dbus_message_iter_close_container(&dictionary, &entry);
            }
            dbus_message_iter_close_container(arguments, &dictionary);
        });
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    // The arguments are not read: whatever a Set names, the answer is the read-only error.
    if (dbus_message_is_method_call(call, DBUS_INTERFACE_PROPERTIES, "Set")) {
        sendError(connection, call, DBUS_ERROR_PROPERTY_READ_ONLY, "The property is read-only");
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    // Reached by other calls, and by a Get or GetAll whose arguments have other types. The caller
    // can go on to its other interfaces; libdbus itself answers a method call nobody handles with
    // an error.
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

} // namespace tavrine
