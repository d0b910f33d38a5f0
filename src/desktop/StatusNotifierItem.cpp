#include "desktop/StatusNotifierItem.h"

#include "desktop/DBusSocketLoop.h"

#include <QImage>
#include <QMetaObject>

#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

namespace tavrine {

namespace {

using Clock = std::chrono::steady_clock;

const char* const itemInterface = "org.kde.StatusNotifierItem";
const char* const menuInterface = "com.canonical.dbusmenu";
const char* const propertiesInterface = "org.freedesktop.DBus.Properties";
const char* const watcherService = "org.kde.StatusNotifierWatcher";
const char* const watcherPath = "/StatusNotifierWatcher";

// An icon as the protocol carries it: width, height and ARGB pixels in network byte order.
struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};

// The icon in the sizes it is drawn for (the tray scales the nearest), each once.
std::vector<Pixmap> pixmapsOf(const QIcon& icon) {
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        sizes = {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    std::vector<Pixmap> pixmaps;
    for (const QSize& size : sizes) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull() || std::any_of(pixmaps.begin(), pixmaps.end(), [&image](const Pixmap& made) {
                return made.width == image.width() && made.height == image.height();
            }))
            continue;
        Pixmap pixmap{image.width(), image.height(), {}};
        pixmap.argb.reserve(qsizetype(image.width()) * image.height() * 4);
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                for (const int shift : {24, 16, 8, 0})
                    pixmap.argb.append(char((line[x] >> shift) & 0xff));
            }
        }
        pixmaps.push_back(std::move(pixmap));
    }
    return pixmaps;
}

} // namespace

struct StatusNotifierItem::State {
    State()
        : wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~State() {
        if (wake >= 0)
            ::close(wake);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void wakeUp() const {
        const std::uint64_t one = 1;
        if (wake >= 0)
            (void)!::write(wake, &one, sizeof one);
    }
    // Under the lock, so that the owner cannot go meanwhile.
    template <typename Call> void postLocked(Call call) {
        if (owner)
            QMetaObject::invokeMethod(
                owner, [to = owner, call] { call(to); }, Qt::QueuedConnection);
    }
    template <typename Call> void post(Call call) {
        const std::lock_guard lock(mutex);
        postLocked(std::move(call));
    }

    const int wake;
    std::mutex mutex;
    StatusNotifierItem* owner = nullptr;
    bool abandoned = false;
    std::vector<TrayMenuEntry> menu;
    // Counts the menu's changes, as the tray's layout revision.
    unsigned int revision = 1;
    bool shown = false;
    QString service;
};

namespace {

// Appends a variant holding one value of a basic type.
template <typename Value>
void appendVariant(DBusMessageIter* to, int type, const char* signature, Value value) {
    DBusMessageIter variant;
    dbus_message_iter_open_container(to, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, &value);
    dbus_message_iter_close_container(to, &variant);
}
void appendString(DBusMessageIter* to, const QByteArray& text) {
    const char* value = text.constData();
    dbus_message_iter_append_basic(to, DBUS_TYPE_STRING, &value);
}
void appendStringVariant(DBusMessageIter* to, const QByteArray& text) {
    appendVariant(to, DBUS_TYPE_STRING, "s", text.constData());
}

// An array of icons, a(iiay), as the item's pixmaps and its tool tip carry them.
void appendPixmaps(DBusMessageIter* to, const std::vector<Pixmap>& pixmaps) {
    DBusMessageIter array;
    dbus_message_iter_open_container(to, DBUS_TYPE_ARRAY, "(iiay)", &array);
    for (const Pixmap& pixmap : pixmaps) {
        DBusMessageIter record;
        DBusMessageIter bytes;
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &record);
        const dbus_int32_t width = pixmap.width;
        const dbus_int32_t height = pixmap.height;
        dbus_message_iter_append_basic(&record, DBUS_TYPE_INT32, &width);
        dbus_message_iter_append_basic(&record, DBUS_TYPE_INT32, &height);
        dbus_message_iter_open_container(&record, DBUS_TYPE_ARRAY, "y", &bytes);
        const char* data = pixmap.argb.constData();
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, int(pixmap.argb.size()));
        dbus_message_iter_close_container(&record, &bytes);
        dbus_message_iter_close_container(&array, &record);
    }
    dbus_message_iter_close_container(to, &array);
}

// Opens `{sv}` in a dictionary for `name`; the caller appends the variant and closes it.
void openEntry(DBusMessageIter* dictionary, DBusMessageIter* entry, const char* name) {
    dbus_message_iter_open_container(dictionary, DBUS_TYPE_DICT_ENTRY, nullptr, entry);
    dbus_message_iter_append_basic(entry, DBUS_TYPE_STRING, &name);
}

// The strings of an `as` argument.
std::vector<QByteArray> stringsIn(DBusMessageIter* array) {
    std::vector<QByteArray> strings;
    if (dbus_message_iter_get_arg_type(array) != DBUS_TYPE_ARRAY)
        return strings;
    DBusMessageIter each;
    dbus_message_iter_recurse(array, &each);
    while (dbus_message_iter_get_arg_type(&each) == DBUS_TYPE_STRING) {
        const char* text = nullptr;
        dbus_message_iter_get_basic(&each, &text);
        strings.emplace_back(text);
        dbus_message_iter_next(&each);
    }
    return strings;
}

// A menu entry's label with its underscores kept (the tray takes one as a mnemonic's mark).
QByteArray labelOf(const TrayMenuEntry& entry) {
    return entry.label.toUtf8().replace('_', "__");
}

constexpr const char* itemIntrospection =
    R"xml(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="NewMenu"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/><arg name="value" type="v" direction="out"/></method>
    <method name="GetAll"><arg name="interface" type="s" direction="in"/><arg name="values" type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml" type="s" direction="out"/></method>
  </interface>
</node>
)xml";

constexpr const char* menuIntrospection =
    R"xml(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="com.canonical.dbusmenu">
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
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/><arg name="value" type="v" direction="out"/></method>
    <method name="GetAll"><arg name="interface" type="s" direction="in"/><arg name="values" type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml" type="s" direction="out"/></method>
  </interface>
</node>
)xml";

// A question to the watcher, asked again while it stays unanswered; every copy still out counts.
class WatcherQuestion {
public:
    WatcherQuestion() = default;
    ~WatcherQuestion() { drop(); }
    WatcherQuestion(const WatcherQuestion&) = delete;
    WatcherQuestion& operator=(const WatcherQuestion&) = delete;

    void ask(DBusConnection* connection, DBusMessage* call) {
        if (!call)
            return;
        DBusPendingCall* pending = nullptr;
        if (dbus_connection_send_with_reply(connection, call, &pending, DBUS_TIMEOUT_INFINITE) && pending)
            pending_.push_back(pending);
        dbus_message_unref(call);
    }
    bool asked() const { return !pending_.empty(); }
    // The first answer that came, or null; the question is done with once there is one.
    DBusMessage* takeAnswer() {
        for (DBusPendingCall* pending : pending_) {
            if (dbus_pending_call_get_completed(pending)) {
                DBusMessage* reply = dbus_pending_call_steal_reply(pending);
                drop();
                return reply;
            }
        }
        return nullptr;
    }
    void drop() {
        for (DBusPendingCall* pending : pending_) {
            dbus_pending_call_cancel(pending);
            dbus_pending_call_unref(pending);
        }
        pending_.clear();
    }

private:
    std::vector<DBusPendingCall*> pending_;
};

// The item's side of the conversation: it answers the tray and registers with the watcher.
class Item {
public:
    Item(StatusNotifierItem::State& state, DBusConnection* connection, QByteArray service, QByteArray title,
         std::vector<Pixmap> pixmaps, std::chrono::milliseconds askAgain)
        : state_(state)
        , connection_(connection)
        , service_(std::move(service))
        , title_(std::move(title))
        , pixmaps_(std::move(pixmaps))
        , askAgainFirst_(askAgain) {
        static const DBusObjectPathVTable itemTable{nullptr, &Item::itemMessage, nullptr, nullptr, nullptr,
                                                    nullptr};
        static const DBusObjectPathVTable menuTable{nullptr, &Item::menuMessage, nullptr, nullptr, nullptr,
                                                    nullptr};
        dbus_connection_register_object_path(connection_, StatusNotifierItem::itemPath, &itemTable, this);
        dbus_connection_register_object_path(connection_, StatusNotifierItem::menuPath, &menuTable, this);
        dbus_connection_add_filter(connection_, &Item::noteWatcher, this, nullptr);
        // Without an error to fill in, libdbus sends these without waiting for the bus.
        dbus_bus_add_match(connection_,
                           "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                           "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'",
                           nullptr);
        dbus_bus_add_match(connection_, "type='signal',interface='org.kde.StatusNotifierWatcher'", nullptr);
    }
    ~Item() {
        register_.drop();
        host_.drop();
        dbus_connection_remove_filter(connection_, &Item::noteWatcher, this);
        dbus_connection_unregister_object_path(connection_, StatusNotifierItem::itemPath);
        dbus_connection_unregister_object_path(connection_, StatusNotifierItem::menuPath);
    }
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    void run() {
        askWatcher();
        unsigned int revisionSent = 0;
        {
            const std::lock_guard lock(state_.mutex);
            revisionSent = state_.revision;
        }
        while (dbus_connection_get_is_connected(connection_)) {
            unsigned int revision = 0;
            {
                const std::lock_guard lock(state_.mutex);
                if (state_.abandoned)
                    return;
                revision = state_.revision;
            }
            if (revision != revisionSent) {
                revisionSent = revision;
                sendLayoutUpdated(revision);
            }
            if (DBusMessage* answer = register_.takeAnswer()) {
                registered_ = dbus_message_get_type(answer) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
                dbus_message_unref(answer);
                askAgainAt_ = Clock::time_point::max();
            }
            if (DBusMessage* answer = host_.takeAnswer()) {
                hosted_ = isTrue(answer);
                dbus_message_unref(answer);
            }
            if (watcherCame_) {
                watcherCame_ = false;
                registered_ = false;
                askWatcher();
            }
            report();
            const Clock::time_point now = Clock::now();
            if (now >= askAgainAt_) {
                // A watcher still starting may have dropped the question: asked again, less and less often.
                askAgainAfter_ = std::min<Clock::duration>(askAgainAfter_ * 2, std::chrono::minutes(1));
                askAgainAt_ = now + askAgainAfter_;
                askRegistration();
            }
            loop_.turn(askAgainAt_ == Clock::time_point::max() ? Clock::duration(std::chrono::minutes(1))
                                                               : askAgainAt_ - now,
                       state_.wake);
        }
        const std::lock_guard lock(state_.mutex);
        if (state_.shown) {
            state_.shown = false;
            state_.postLocked([](StatusNotifierItem* item) { emit item->shownChanged(false); });
        }
    }

private:
    static bool isTrue(DBusMessage* reply) {
        dbus_bool_t value = FALSE;
        DBusMessageIter arguments;
        DBusMessageIter variant;
        if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
            dbus_message_iter_init(reply, &arguments) &&
            dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&arguments, &variant);
            if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN)
                dbus_message_iter_get_basic(&variant, &value);
        }
        return value;
    }

    void askWatcher() {
        askAgainAfter_ = askAgainFirst_;
        askAgainAt_ = Clock::now() + askAgainAfter_;
        register_.drop();
        host_.drop();
        askRegistration();
    }
    void askRegistration() {
        DBusMessage* call = dbus_message_new_method_call(watcherService, watcherPath, watcherService,
                                                         "RegisterStatusNotifierItem");
        if (call) {
            const char* service = service_.constData();
            dbus_message_append_args(call, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
            // A watcher that does not run is not started for this: the bus answers for it at once.
            dbus_message_set_auto_start(call, FALSE);
        }
        register_.ask(connection_, call);
        askHost();
    }
    void askHost() {
        DBusMessage* call =
            dbus_message_new_method_call(watcherService, watcherPath, propertiesInterface, "Get");
        if (call) {
            const char* interface = watcherService;
            const char* name = "IsStatusNotifierHostRegistered";
            dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                     DBUS_TYPE_INVALID);
            dbus_message_set_auto_start(call, FALSE);
        }
        host_.ask(connection_, call);
    }

    void report() {
        const bool shown = registered_ && hosted_;
        const std::lock_guard lock(state_.mutex);
        if (state_.shown == shown)
            return;
        state_.shown = shown;
        state_.postLocked([shown](StatusNotifierItem* item) { emit item->shownChanged(shown); });
    }

    static DBusHandlerResult noteWatcher(DBusConnection*, DBusMessage* message, void* self) {
        auto& item = *static_cast<Item*>(self);
        if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
            const char* name = nullptr;
            const char* before = nullptr;
            const char* after = nullptr;
            if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before,
                                      DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
                qstrcmp(name, watcherService) == 0) {
                // A watcher that went knows the icon no longer; one that came has to be told of it.
                item.registered_ = false;
                item.hosted_ = false;
                item.register_.drop();
                item.host_.drop();
                item.askAgainAt_ = Clock::time_point::max();
                item.watcherCame_ = after && *after;
            }
        } else if (dbus_message_is_signal(message, watcherService, "StatusNotifierHostRegistered")) {
            item.hosted_ = true;
        } else if (dbus_message_is_signal(message, watcherService, "StatusNotifierHostUnregistered")) {
            item.askHost();
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    // Replies to `call` with what `append` puts in, or with the error `errorName`.
    void reply(DBusMessage* call, const std::function<void(DBusMessageIter*)>& append) {
        DBusMessage* answer = dbus_message_new_method_return(call);
        if (!answer)
            return;
        DBusMessageIter arguments;
        dbus_message_iter_init_append(answer, &arguments);
        if (append)
            append(&arguments);
        dbus_connection_send(connection_, answer, nullptr);
        dbus_message_unref(answer);
    }
    void fail(DBusMessage* call, const char* errorName, const char* text) {
        DBusMessage* answer = dbus_message_new_error(call, errorName, text);
        if (!answer)
            return;
        dbus_connection_send(connection_, answer, nullptr);
        dbus_message_unref(answer);
    }

    // The item's properties: false for a name it does not have.
    bool appendItemProperty(DBusMessageIter* to, std::string_view name) {
        if (name == "Category")
            appendStringVariant(to, "ApplicationStatus");
        else if (name == "Id")
            appendStringVariant(to, "tavrine");
        else if (name == "Title")
            appendStringVariant(to, title_);
        else if (name == "Status")
            appendStringVariant(to, "Active");
        else if (name == "WindowId")
            appendVariant(to, DBUS_TYPE_INT32, "i", dbus_int32_t(0));
        else if (name == "IconThemePath" || name == "IconName" || name == "OverlayIconName" ||
                 name == "AttentionIconName" || name == "AttentionMovieName")
            appendStringVariant(to, "");
        else if (name == "IconPixmap" || name == "OverlayIconPixmap" || name == "AttentionIconPixmap") {
            DBusMessageIter variant;
            dbus_message_iter_open_container(to, DBUS_TYPE_VARIANT, "a(iiay)", &variant);
            appendPixmaps(&variant, name == "IconPixmap" ? pixmaps_ : std::vector<Pixmap>{});
            dbus_message_iter_close_container(to, &variant);
        } else if (name == "ToolTip") {
            DBusMessageIter variant;
            DBusMessageIter tip;
            dbus_message_iter_open_container(to, DBUS_TYPE_VARIANT, "(sa(iiay)ss)", &variant);
            dbus_message_iter_open_container(&variant, DBUS_TYPE_STRUCT, nullptr, &tip);
            appendString(&tip, "");
            appendPixmaps(&tip, {});
            appendString(&tip, title_);
            appendString(&tip, "");
            dbus_message_iter_close_container(&variant, &tip);
            dbus_message_iter_close_container(to, &variant);
        } else if (name == "ItemIsMenu")
            // A click opens the menu, as the menu bar's item does.
            appendVariant(to, DBUS_TYPE_BOOLEAN, "b", dbus_bool_t(TRUE));
        else if (name == "Menu")
            appendVariant(to, DBUS_TYPE_OBJECT_PATH, "o", StatusNotifierItem::menuPath);
        else
            return false;
        return true;
    }
    bool appendMenuProperty(DBusMessageIter* to, std::string_view name) {
        if (name == "Version")
            appendVariant(to, DBUS_TYPE_UINT32, "u", dbus_uint32_t(3));
        else if (name == "TextDirection")
            appendStringVariant(to, "ltr");
        else if (name == "Status")
            appendStringVariant(to, "normal");
        else if (name == "IconThemePath") {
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

    // Properties.Get and GetAll, for the properties `append` knows of `names`.
    DBusHandlerResult answerProperties(DBusMessage* call, const char* interface,
                                       bool (Item::*append)(DBusMessageIter*, std::string_view),
                                       const std::vector<const char*>& names) {
        const char* asked = nullptr;
        const char* name = nullptr;
        if (dbus_message_is_method_call(call, propertiesInterface, "Get") &&
            dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &asked, DBUS_TYPE_STRING, &name,
                                  DBUS_TYPE_INVALID)) {
            DBusMessage* answer = dbus_message_new_method_return(call);
            DBusMessageIter arguments;
            dbus_message_iter_init_append(answer, &arguments);
            if (qstrcmp(asked, interface) == 0 && (this->*append)(&arguments, name)) {
                dbus_connection_send(connection_, answer, nullptr);
            } else {
                fail(call, DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
            }
            dbus_message_unref(answer);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (dbus_message_is_method_call(call, propertiesInterface, "GetAll") &&
            dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &asked, DBUS_TYPE_INVALID)) {
            const bool ours = qstrcmp(asked, interface) == 0;
            reply(call, [&](DBusMessageIter* arguments) {
                DBusMessageIter dictionary;
                dbus_message_iter_open_container(arguments, DBUS_TYPE_ARRAY, "{sv}", &dictionary);
                for (const char* each : ours ? names : std::vector<const char*>{}) {
                    DBusMessageIter entry;
                    openEntry(&dictionary, &entry, each);
                    (this->*append)(&entry, each);
                    dbus_message_iter_close_container(&dictionary, &entry);
                }
                dbus_message_iter_close_container(arguments, &dictionary);
            });
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (dbus_message_is_method_call(call, propertiesInterface, "Set")) {
            fail(call, DBUS_ERROR_PROPERTY_READ_ONLY, "The property is read-only");
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    DBusHandlerResult introspect(DBusMessage* call, const char* text) {
        reply(call, [text](DBusMessageIter* arguments) {
            dbus_message_iter_append_basic(arguments, DBUS_TYPE_STRING, &text);
        });
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    static DBusHandlerResult itemMessage(DBusConnection*, DBusMessage* call, void* self) {
        return static_cast<Item*>(self)->answerItem(call);
    }
    DBusHandlerResult answerItem(DBusMessage* call) {
        if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        if (dbus_message_is_method_call(call, DBUS_INTERFACE_INTROSPECTABLE, "Introspect"))
            return introspect(call, itemIntrospection);
        if (qstrcmp(dbus_message_get_interface(call), propertiesInterface) == 0)
            return answerProperties(call, itemInterface, &Item::appendItemProperty,
                                    {"Category", "Id", "Title", "Status", "WindowId", "IconThemePath",
                                     "IconName", "IconPixmap", "OverlayIconName", "OverlayIconPixmap",
                                     "AttentionIconName", "AttentionIconPixmap", "AttentionMovieName",
                                     "ToolTip", "ItemIsMenu", "Menu"});
        dbus_int32_t x = 0;
        dbus_int32_t y = 0;
        const bool activate = dbus_message_is_method_call(call, itemInterface, "Activate") ||
                              dbus_message_is_method_call(call, itemInterface, "ContextMenu");
        if (activate || dbus_message_is_method_call(call, itemInterface, "SecondaryActivate") ||
            dbus_message_is_method_call(call, itemInterface, "Scroll") ||
            dbus_message_is_method_call(call, itemInterface, "ProvideXdgActivationToken")) {
            if (activate && dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y,
                                                  DBUS_TYPE_INVALID)) {
                const QPoint at(x, y);
                state_.post([at](StatusNotifierItem* item) { emit item->activated(at); });
            }
            reply(call, {});
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        fail(call, DBUS_ERROR_UNKNOWN_METHOD, "No such method");
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    // The menu's entries: the root is 0, the entry at index i is i + 1.
    std::pair<std::vector<TrayMenuEntry>, unsigned int> menu() {
        const std::lock_guard lock(state_.mutex);
        return {state_.menu, state_.revision};
    }
    static bool wanted(const std::vector<QByteArray>& names, const char* name) {
        return names.empty() || std::find(names.begin(), names.end(), QByteArray(name)) != names.end();
    }
    static bool hasEntryProperty(const std::vector<TrayMenuEntry>& entries, int id, std::string_view name) {
        if (id == 0)
            return name == "children-display";
        if (id < 0 || std::size_t(id) > entries.size())
            return false;
        return entries[std::size_t(id - 1)].separator ? name == "type" : name == "label" || name == "enabled";
    }
    // One property of the entry `id`, as a variant: false for one it does not have.
    static bool appendEntryProperty(DBusMessageIter* to, const std::vector<TrayMenuEntry>& entries, int id,
                                    std::string_view name) {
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
    static void appendEntryProperties(DBusMessageIter* to, const std::vector<TrayMenuEntry>& entries, int id,
                                      const std::vector<QByteArray>& names) {
        DBusMessageIter dictionary;
        dbus_message_iter_open_container(to, DBUS_TYPE_ARRAY, "{sv}", &dictionary);
        for (const char* name : {"children-display", "type", "label", "enabled"}) {
            if (!wanted(names, name) || !hasEntryProperty(entries, id, name))
                continue;
            DBusMessageIter entry;
            openEntry(&dictionary, &entry, name);
            appendEntryProperty(&entry, entries, id, name);
            dbus_message_iter_close_container(&dictionary, &entry);
        }
        dbus_message_iter_close_container(to, &dictionary);
    }
    // One entry's layout, (ia{sv}av), with its children to `depth` levels (all for -1).
    static void appendLayout(DBusMessageIter* to, const std::vector<TrayMenuEntry>& entries, int id,
                             int depth, const std::vector<QByteArray>& names) {
        DBusMessageIter layout;
        DBusMessageIter children;
        dbus_message_iter_open_container(to, DBUS_TYPE_STRUCT, nullptr, &layout);
        const dbus_int32_t self = id;
        dbus_message_iter_append_basic(&layout, DBUS_TYPE_INT32, &self);
        appendEntryProperties(&layout, entries, id, names);
        dbus_message_iter_open_container(&layout, DBUS_TYPE_ARRAY, "v", &children);
        if (id == 0 && depth != 0) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                DBusMessageIter variant;
                dbus_message_iter_open_container(&children, DBUS_TYPE_VARIANT, "(ia{sv}av)", &variant);
                appendLayout(&variant, entries, int(i + 1), depth - 1, names);
                dbus_message_iter_close_container(&children, &variant);
            }
        }
        dbus_message_iter_close_container(&layout, &children);
        dbus_message_iter_close_container(to, &layout);
    }

    // An event on the entry `id`: a click chooses it, if it can be chosen.
    bool event(const std::vector<TrayMenuEntry>& entries, dbus_int32_t id, const char* kind) {
        if (id < 0 || std::size_t(id) > entries.size())
            return false;
        if (id > 0 && qstrcmp(kind, "clicked") == 0) {
            const TrayMenuEntry& entry = entries[std::size_t(id - 1)];
            if (!entry.separator && entry.enabled) {
                const int index = id - 1;
                state_.post([index](StatusNotifierItem* item) { emit item->chosen(index); });
            }
        }
        return true;
    }

    static DBusHandlerResult menuMessage(DBusConnection*, DBusMessage* call, void* self) {
        return static_cast<Item*>(self)->answerMenu(call);
    }
    DBusHandlerResult answerMenu(DBusMessage* call) {
        if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        if (dbus_message_is_method_call(call, DBUS_INTERFACE_INTROSPECTABLE, "Introspect"))
            return introspect(call, menuIntrospection);
        if (qstrcmp(dbus_message_get_interface(call), propertiesInterface) == 0)
            return answerProperties(call, menuInterface, &Item::appendMenuProperty,
                                    {"Version", "TextDirection", "Status", "IconThemePath"});
        const auto [entries, revision] = menu();
        const auto known = [&entries](dbus_int32_t id) {
            return id >= 0 && std::size_t(id) <= entries.size();
        };
        DBusMessageIter arguments;
        dbus_message_iter_init(call, &arguments);
        const auto nextInt = [&arguments]() {
            dbus_int32_t value = 0;
            if (dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_INT32)
                dbus_message_iter_get_basic(&arguments, &value);
            dbus_message_iter_next(&arguments);
            return value;
        };
        const auto nextInts = [&arguments]() {
            std::vector<dbus_int32_t> values;
            if (dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_ARRAY) {
                DBusMessageIter each;
                dbus_message_iter_recurse(&arguments, &each);
                while (dbus_message_iter_get_arg_type(&each) == DBUS_TYPE_INT32) {
                    dbus_int32_t value = 0;
                    dbus_message_iter_get_basic(&each, &value);
                    values.push_back(value);
                    dbus_message_iter_next(&each);
                }
            }
            dbus_message_iter_next(&arguments);
            return values;
        };
        if (dbus_message_is_method_call(call, menuInterface, "GetLayout") &&
            dbus_message_has_signature(call, "iias")) {
            const dbus_int32_t parent = nextInt();
            const dbus_int32_t depth = nextInt();
            const std::vector<QByteArray> names = stringsIn(&arguments);
            if (!known(parent)) {
                fail(call, DBUS_ERROR_INVALID_ARGS, "No such menu entry");
                return DBUS_HANDLER_RESULT_HANDLED;
            }
            reply(call, [&, revision = revision](DBusMessageIter* to) {
                const dbus_uint32_t sent = revision;
                dbus_message_iter_append_basic(to, DBUS_TYPE_UINT32, &sent);
                appendLayout(to, entries, parent, depth, names);
            });
        } else if (dbus_message_is_method_call(call, menuInterface, "GetGroupProperties") &&
                   dbus_message_has_signature(call, "aias")) {
            const std::vector<dbus_int32_t> ids = nextInts();
            const std::vector<QByteArray> names = stringsIn(&arguments);
            reply(call, [&](DBusMessageIter* to) {
                DBusMessageIter array;
                dbus_message_iter_open_container(to, DBUS_TYPE_ARRAY, "(ia{sv})", &array);
                for (const dbus_int32_t id : ids) {
                    if (!known(id))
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
            dbus_message_iter_get_basic(&arguments, &name);
            DBusMessage* answer = dbus_message_new_method_return(call);
            DBusMessageIter out;
            dbus_message_iter_init_append(answer, &out);
            if (answer && appendEntryProperty(&out, entries, id, name))
                dbus_connection_send(connection_, answer, nullptr);
            else
                fail(call, DBUS_ERROR_INVALID_ARGS, "No such property of the menu entry");
            if (answer)
                dbus_message_unref(answer);
        } else if (dbus_message_is_method_call(call, menuInterface, "Event") &&
                   dbus_message_has_signature(call, "isvu")) {
            const dbus_int32_t id = nextInt();
            const char* kind = "";
            dbus_message_iter_get_basic(&arguments, &kind);
            if (event(entries, id, kind))
                reply(call, {});
            else
                fail(call, DBUS_ERROR_INVALID_ARGS, "No such menu entry");
        } else if (dbus_message_is_method_call(call, menuInterface, "EventGroup") &&
                   dbus_message_has_signature(call, "a(isvu)")) {
            std::vector<dbus_int32_t> unknown;
            DBusMessageIter each;
            dbus_message_iter_recurse(&arguments, &each);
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
            reply(call, [&unknown](DBusMessageIter* to) { appendInts(to, unknown); });
        } else if (dbus_message_is_method_call(call, menuInterface, "AboutToShow") &&
                   dbus_message_has_signature(call, "i")) {
            // The layout the tray has is the latest: it hears of each change.
            reply(call, [](DBusMessageIter* to) {
                const dbus_bool_t needUpdate = FALSE;
                dbus_message_iter_append_basic(to, DBUS_TYPE_BOOLEAN, &needUpdate);
            });
        } else if (dbus_message_is_method_call(call, menuInterface, "AboutToShowGroup") &&
                   dbus_message_has_signature(call, "ai")) {
            std::vector<dbus_int32_t> unknown;
            for (const dbus_int32_t id : nextInts()) {
                if (!known(id))
                    unknown.push_back(id);
            }
            reply(call, [&unknown](DBusMessageIter* to) {
                appendInts(to, {});
                appendInts(to, unknown);
            });
        } else {
            fail(call, DBUS_ERROR_UNKNOWN_METHOD, "No such method");
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    static void appendInts(DBusMessageIter* to, const std::vector<dbus_int32_t>& values) {
        DBusMessageIter array;
        dbus_message_iter_open_container(to, DBUS_TYPE_ARRAY, "i", &array);
        for (const dbus_int32_t value : values)
            dbus_message_iter_append_basic(&array, DBUS_TYPE_INT32, &value);
        dbus_message_iter_close_container(to, &array);
    }

    void sendLayoutUpdated(unsigned int revision) {
        DBusMessage* signal =
            dbus_message_new_signal(StatusNotifierItem::menuPath, menuInterface, "LayoutUpdated");
        if (!signal)
            return;
        const dbus_uint32_t sent = revision;
        const dbus_int32_t parent = 0;
        dbus_message_append_args(signal, DBUS_TYPE_UINT32, &sent, DBUS_TYPE_INT32, &parent,
                                 DBUS_TYPE_INVALID);
        dbus_connection_send(connection_, signal, nullptr);
        dbus_message_unref(signal);
    }

    StatusNotifierItem::State& state_;
    DBusConnection* connection_;
    DBusSocketLoop loop_{connection_};
    const QByteArray service_;
    const QByteArray title_;
    const std::vector<Pixmap> pixmaps_;
    WatcherQuestion register_;
    WatcherQuestion host_;
    bool registered_ = false;
    bool hosted_ = false;
    bool watcherCame_ = false;
    const Clock::duration askAgainFirst_;
    Clock::duration askAgainAfter_{};
    Clock::time_point askAgainAt_ = Clock::time_point::max();
};

void serve(const std::shared_ptr<StatusNotifierItem::State>& state, const QByteArray& address,
           const QByteArray& title, const std::vector<Pixmap>& pixmaps, std::chrono::milliseconds askAgain) {
    DBusError error;
    dbus_error_init(&error);
    // Opening, greeting and naming wait on this thread as long as the bus takes.
    DBusConnection* connection = dbus_connection_open_private(address.constData(), &error);
    if (!connection) {
        dbus_error_free(&error);
        return;
    }
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    static std::atomic<int> made = 0;
    QByteArray service =
        "org.kde.StatusNotifierItem-" + QByteArray::number(::getpid()) + "-" + QByteArray::number(++made);
    if (dbus_bus_register(connection, &error)) {
        if (dbus_bus_request_name(connection, service.constData(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            // A bus that lets the item own no name (a sandbox's): watchers take the connection's own.
            dbus_error_free(&error);
            service = dbus_bus_get_unique_name(connection);
        }
        {
            const std::lock_guard lock(state->mutex);
            state->service = QString::fromUtf8(service);
        }
        Item(*state, connection, service, title, pixmaps, askAgain).run();
    }
    dbus_error_free(&error);
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

} // namespace

StatusNotifierItem::StatusNotifierItem(const QString& busAddress, const QString& title, const QIcon& icon,
                                       std::vector<TrayMenuEntry> menu, std::chrono::milliseconds askAgain,
                                       QObject* parent)
    : QObject(parent)
    , state_(std::make_shared<State>()) {
    state_->owner = this;
    state_->menu = std::move(menu);
    std::thread(serve, state_, busAddress.toUtf8(), title.toUtf8(), pixmapsOf(icon), askAgain).detach();
}

StatusNotifierItem::~StatusNotifierItem() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->owner = nullptr;
        state_->abandoned = true;
    }
    state_->wakeUp();
}

void StatusNotifierItem::setMenu(std::vector<TrayMenuEntry> menu) {
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->menu.size() == menu.size() &&
            std::equal(menu.begin(), menu.end(), state_->menu.begin(), [](const auto& a, const auto& b) {
                return a.label == b.label && a.enabled == b.enabled && a.separator == b.separator;
            }))
            return;
        state_->menu = std::move(menu);
        ++state_->revision;
    }
    state_->wakeUp();
}

bool StatusNotifierItem::isShown() const {
    const std::lock_guard lock(state_->mutex);
    return state_->shown;
}

QString StatusNotifierItem::serviceName() const {
    const std::lock_guard lock(state_->mutex);
    return state_->service;
}

} // namespace tavrine
