#pragma once

// The few shapes of libdbus messages the tray icon, its menu and the start's look at the bus read and
// write, each spelled out once. Only this layer's own files include it: it brings libdbus's header along.

#include <QByteArray>

#include <dbus/dbus.h>

#include <functional>
#include <string_view>
#include <vector>

namespace tavrine {

// Appends a variant holding one value of a basic type.
template <typename Value>
void appendVariant(DBusMessageIter* to, int type, const char* signature, Value value) {
    DBusMessageIter variant;
    dbus_message_iter_open_container(to, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, &value);
    dbus_message_iter_close_container(to, &variant);
}
void appendString(DBusMessageIter* to, const QByteArray& text);
void appendStringVariant(DBusMessageIter* to, const QByteArray& text);
// An `ai` argument.
void appendInts(DBusMessageIter* to, const std::vector<dbus_int32_t>& values);
// Opens `{sv}` in a dictionary for `name`; the caller appends the variant and closes it.
void openDictEntry(DBusMessageIter* dictionary, DBusMessageIter* entry, const char* name);

// The strings of an `as` argument, the numbers of an `ai` one; `array` stays where it is.
std::vector<QByteArray> stringsIn(DBusMessageIter* array);
std::vector<dbus_int32_t> intsIn(DBusMessageIter* array);
// A reply holding a variant with a boolean, as Properties.Get answers it; false for anything else.
bool variantIsTrue(DBusMessage* reply);

// Properties.Get of `interface`'s `name` at `service`'s `path`. A service that is not running is not
// started for it: the bus answers for it at once.
DBusMessage* propertyCall(const char* service, const char* path, const char* interface, const char* name);

using AppendArguments = std::function<void(DBusMessageIter*)>;
// Appends what was asked for, or says there is no such thing.
using AppendIfKnown = std::function<bool(DBusMessageIter*)>;

void sendReply(DBusConnection* connection, DBusMessage* call, const AppendArguments& append = {});
void sendError(DBusConnection* connection, DBusMessage* call, const char* errorName, const char* text);
// Replies with what `append` puts in, or with the error when it knows nothing of what was asked.
void sendReplyIfKnown(DBusConnection* connection, DBusMessage* call, const AppendIfKnown& append,
                      const char* errorName, const char* text);

// Answers Introspect for an object with the interface `interfaceXml` (an <interface> element) and the
// properties and introspection every object here has.
DBusHandlerResult answerIntrospection(DBusConnection* connection, DBusMessage* call,
                                      const char* interfaceXml);
// Answers Properties.Get, GetAll and Set for an object with the read-only properties `names` of
// `interface`, each of which `append` puts in as a variant (false for a name it does not have).
DBusHandlerResult answerProperties(DBusConnection* connection, DBusMessage* call, const char* interface,
                                   const std::vector<const char*>& names,
                                   const std::function<bool(DBusMessageIter*, std::string_view)>& append);

} // namespace tavrine
