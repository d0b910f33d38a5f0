/*
 * Runs a tray icon on a detached thread that talks to the bus, while the public object stays with
 * its creator. The two share one State under a mutex: the object writes the menu and the abandoned
 * flag, the thread writes shown and service. An eventfd wakes the thread when the object has news;
 * queued calls carry news back and emit the object's signals. On the thread, serve() opens the
 * connection and settles the name, then Item::run() loops over registration, retries and menu
 * changes until the object is gone or the connection drops.
 */
#include "desktop/StatusNotifierItem.h"

#include "desktop/DBusMenu.h"
#include "desktop/DBusMessages.h"
#include "desktop/DBusQuestion.h"
#include "desktop/DBusSocketLoop.h"
#include "desktop/IconPixmap.h"
#include "desktop/StatusNotifierWatcher.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

namespace tavrine {

// Held through a shared_ptr by both sides, so whichever of the object and the thread ends last
// closes the eventfd. The thread may outlive the object for as long as a slow bus keeps it.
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
        // Writes add up in the eventfd's counter, which stays readable until it is read: a wake
        // sent while the thread is busy is not lost, and several merge into one. As the descriptor
        // is non-blocking, the caller cannot stall here.
        const std::uint64_t one = 1;
        if (wake >= 0)
            (void)!::write(wake, &one, sizeof one);
    }
    // Under the lock, so that the owner cannot go meanwhile.
    template <typename Call> void postLocked(Call call) {
        // Queued, so the call runs later on the owner's thread and without the mutex. A direct
        // emit would run slots under the lock, and one that called isShown() would deadlock, since
        // std::mutex is not recursive. Qt discards the queued call if the owner is destroyed
        // first, so the captured pointer does not dangle.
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
    // Set to null by the owner's destructor, after which postLocked() drops what it is given.
    StatusNotifierItem* owner = nullptr;
    bool abandoned = false;
    std::vector<TrayMenuEntry> menu;
    // Counts the menu's changes, as the tray's layout revision.
    unsigned int revision = 1;
    bool shown = false;
    QString service;
};

namespace {

using Clock = std::chrono::steady_clock;

const char* const itemInterface = "org.kde.StatusNotifierItem";

// As Introspect tells it, the rest being what every object here has.
constexpr const char* itemInterfaceXml =
    R"xml(  <interface name="org.kde.StatusNotifierItem">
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
)xml";

// The item's side of the conversation: it answers the tray and registers with the watcher; its menu
// answers on the same connection.
class Item {
public:
    Item(StatusNotifierItem::State& state, DBusConnection* connection, QByteArray service, QByteArray title,
         std::vector<IconPixmap> pixmaps, std::chrono::milliseconds askAgain)
        : state_(state)
        , connection_(connection)
        , service_(std::move(service))
        , title_(std::move(title))
        , pixmaps_(std::move(pixmaps))
        , menu_(
              connection, StatusNotifierItem::menuPath, [this] { return menuNow(); },
              [this](int index) {
                  state_.post([index](StatusNotifierItem* item) { emit item->chosen(index); });
              })
        , askAgainFirst_(askAgain) {
        static const DBusObjectPathVTable itemTable{nullptr, &Item::itemMessage, nullptr, nullptr, nullptr,
                                                    nullptr};
        // The path and the filter both keep this raw pointer, so they have to come off the
        // connection before the object goes.
        dbus_connection_register_object_path(connection_, StatusNotifierItem::itemPath, &itemTable, this);
        dbus_connection_add_filter(connection_, &Item::noteWatcher, this, nullptr);
        // Without an error to fill in, libdbus sends these without waiting for the bus.
        dbus_bus_add_match(connection_, statusNotifierWatcher::ownerChangedRule, nullptr);
        // Brings in the watcher's own signals, of which noteWatcher() uses the two about hosts to
        // keep hosted_ current.
        dbus_bus_add_match(connection_, "type='signal',interface='org.kde.StatusNotifierWatcher'", nullptr);
    }
    ~Item() {
        // The connection outlives this object in serve(), so everything that could still call back
        // into it is taken off here, before the members are destroyed.
        register_.drop();
        host_.drop();
        dbus_connection_remove_filter(connection_, &Item::noteWatcher, this);
        dbus_connection_unregister_object_path(connection_, StatusNotifierItem::itemPath);
    }
    // Not copyable, because libdbus and the menu's callbacks hold this object's address.
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    void run() {
        askWatcher();
        // The menu as it stands now needs no announcement, as a tray reads it when it first asks.
        // Later revisions differ from this one and are sent.
        unsigned int revisionSent = 0;
        {
            const std::lock_guard lock(state_.mutex);
            revisionSent = state_.revision;
        }
        // One pass takes in what has changed since the last one, reports the result and then
        // waits. The abandoned flag is looked at first, so that a destroyed owner ends the loop
        // before anything more is sent.
        while (dbus_connection_get_is_connected(connection_)) {
            unsigned int revision = 0;
            {
                const std::lock_guard lock(state_.mutex);
                if (state_.abandoned)
                    return;
                revision = state_.revision;
            }
            // Several setMenu() calls between two passes give one signal with the latest number:
            // from revision 1, two changes lead to a single announcement of 3.
            if (revision != revisionSent) {
                revisionSent = revision;
                menu_.sendLayoutUpdated(revision);
            }
            if (DBusMessage* answer = register_.takeAnswer()) {
                // Any answer stops the retries, an error too. After a refusal, or when no watcher
                // runs, the next attempt waits until noteWatcher() sees one arrive.
                registered_ = dbus_message_get_type(answer) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
                dbus_message_unref(answer);
                askAgainAt_ = Clock::time_point::max();
            }
            if (host_.answered())
                hosted_ = host_.answerIsTrue();
            // The filter leaves just this flag, and the loop does the asking. It comes after the
            // answers are taken, so an answer from before the change cannot count for the new
            // watcher.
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
                // With the default of 2 seconds the questions go out at about 0, 2, 6, 14, 30 and
                // 62 seconds, and from then on a minute apart.
                askAgainAt_ = now + askAgainAfter_;
                askRegistration();
            }
            // The difference is above zero here, since a retry that was due has just been moved
            // forward: due at 6 s and now at 2.5 s gives 3.5 s. With no retry pending, a minute
            // stands in for the far-off maximum.
            loop_.turn(askAgainAt_ == Clock::time_point::max() ? Clock::duration(std::chrono::minutes(1))
                                                               : askAgainAt_ - now,
                       state_.wake);
        }
        // Reached when the connection is lost, since an abandoned item returns from inside the
        // loop. The owner still exists or is guarded by postLocked(), and it hears that the icon
        // is gone only if it was told that it was shown.
        const std::lock_guard lock(state_.mutex);
        if (state_.shown) {
            state_.shown = false;
            state_.postLocked([](StatusNotifierItem* item) { emit item->shownChanged(false); });
        }
    }

private:
    void askWatcher() {
        // A new watcher starts with the short interval again, whatever the earlier one had grown
        // to. Questions still open were meant for the old watcher and are dropped.
        askAgainAfter_ = askAgainFirst_;
        askAgainAt_ = Clock::now() + askAgainAfter_;
        register_.drop();
        host_.drop();
        askRegistration();
    }
    void askRegistration() {
        DBusMessage* call =
            dbus_message_new_method_call(statusNotifierWatcher::service, statusNotifierWatcher::path,
                                         statusNotifierWatcher::service, "RegisterStatusNotifierItem");
        if (call) {
            const char* service = service_.constData();
            dbus_message_append_args(call, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
            // A watcher that does not run is not started for this: the bus answers for it at once.
            dbus_message_set_auto_start(call, FALSE);
        }
        register_.ask(connection_, call);
        // Asked along with each registration, so a retry repeats both questions when the watcher
        // dropped both.
        askHost();
    }
    void askHost() { host_.ask(connection_, statusNotifierWatcher::hostRegisteredCall()); }

    void report() {
        // Both are needed: a watcher may accept the icon while no tray is there to draw it. The
        // signal goes out on a change of the combined value alone, so a registration without a
        // host stays silent.
        const bool shown = registered_ && hosted_;
        const std::lock_guard lock(state_.mutex);
        if (state_.shown == shown)
            return;
        state_.shown = shown;
        state_.postLocked([shown](StatusNotifierItem* item) { emit item->shownChanged(shown); });
    }

    // Called by libdbus for messages arriving on the connection. It notes what changed in the
    // flags and leaves the reporting to run().
    static DBusHandlerResult noteWatcher(DBusConnection*, DBusMessage* message, void* self) {
        auto& item = *static_cast<Item*>(self);
        if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
            const char* name = nullptr;
            const char* before = nullptr;
            const char* after = nullptr;
            if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before,
                                      DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
                qstrcmp(name, statusNotifierWatcher::service) == 0) {
                // A watcher that went knows the icon no longer; one that came has to be told of it.
                item.registered_ = false;
                item.hosted_ = false;
                item.register_.drop();
                item.host_.drop();
                item.askAgainAt_ = Clock::time_point::max();
                item.watcherCame_ = after && *after;
            }
        } else if (dbus_message_is_signal(message, statusNotifierWatcher::service,
                                          "StatusNotifierHostRegistered")) {
            item.hosted_ = true;
        } else if (dbus_message_is_signal(message, statusNotifierWatcher::service,
                                          "StatusNotifierHostUnregistered")) {
            // One host leaving does not tell whether others remain, so the watcher is asked
            // instead of hosted_ being cleared.
            item.askHost();
        }
        // Left unhandled even when used, so that other filters and handlers on this connection see
        // the message too.
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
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
            // The three pixmap properties share one type, but only IconPixmap carries images; the
            // other two get an empty list.
            appendIconPixmaps(&variant, name == "IconPixmap" ? pixmaps_ : std::vector<IconPixmap>{});
            dbus_message_iter_close_container(to, &variant);
        } else if (name == "ToolTip") {
            DBusMessageIter variant;
            DBusMessageIter tip;
            dbus_message_iter_open_container(to, DBUS_TYPE_VARIANT, "(sa(iiay)ss)", &variant);
            // The signature is null because libdbus takes one for arrays and variants, not for
            // structs. The fields then have to follow the order of the variant's signature: icon
            // name, pixmaps, title, text.
            dbus_message_iter_open_container(&variant, DBUS_TYPE_STRUCT, nullptr, &tip);
            appendString(&tip, "");
            appendIconPixmaps(&tip, {});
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
    static DBusHandlerResult itemMessage(DBusConnection*, DBusMessage* call, void* self) {
        return static_cast<Item*>(self)->answerItem(call);
    }
    // Takes the calls made on the item's path: introspection, then properties, then the item's own
    // methods. What matches none of them is answered with an error, so the caller does not wait
    // for its timeout.
    DBusHandlerResult answerItem(DBusMessage* call) {
        if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        if (dbus_message_is_method_call(call, DBUS_INTERFACE_INTROSPECTABLE, "Introspect"))
            return answerIntrospection(connection_, call, itemInterfaceXml);
        // A call may name no interface at all; qstrcmp() accepts the null pointer and finds it
        // unequal.
        if (qstrcmp(dbus_message_get_interface(call), DBUS_INTERFACE_PROPERTIES) == 0)
            return answerProperties(
                connection_, call, itemInterface,
                {"Category", "Id", "Title", "Status", "WindowId", "IconThemePath", "IconName", "IconPixmap",
                 "OverlayIconName", "OverlayIconPixmap", "AttentionIconName", "AttentionIconPixmap",
                 "AttentionMovieName", "ToolTip", "ItemIsMenu", "Menu"},
                [this](DBusMessageIter* to, std::string_view name) { return appendItemProperty(to, name); });
        dbus_int32_t x = 0;
        dbus_int32_t y = 0;
        // Both requests end in the same signal, so the owner does not learn which of them the tray
        // sent.
        const bool activate = dbus_message_is_method_call(call, itemInterface, "Activate") ||
                              dbus_message_is_method_call(call, itemInterface, "ContextMenu");
        if (activate || dbus_message_is_method_call(call, itemInterface, "SecondaryActivate") ||
            dbus_message_is_method_call(call, itemInterface, "Scroll") ||
            dbus_message_is_method_call(call, itemInterface, "ProvideXdgActivationToken")) {
            // The position is read for these two alone. If the arguments are not two integers
            // nothing is emitted, yet the call is still replied to; the other three methods are
            // acknowledged without effect.
            if (activate && dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y,
                                                  DBUS_TYPE_INVALID)) {
                const QPoint at(x, y);
                state_.post([at](StatusNotifierItem* item) { emit item->activated(at); });
            }
            sendReply(connection_, call);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        sendError(connection_, call, DBUS_ERROR_UNKNOWN_METHOD, "No such method");
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    DBusMenu::Snapshot menuNow() {
        // Menu and revision are copied under one lock, so that the number always belongs to the
        // entries returned with it.
        const std::lock_guard lock(state_.mutex);
        return {state_.menu, state_.revision};
    }

    StatusNotifierItem::State& state_;
    DBusConnection* connection_;
    // Built from connection_, which therefore has to be declared above it.
    DBusSocketLoop loop_{connection_};
    const QByteArray service_;
    const QByteArray title_;
    const std::vector<IconPixmap> pixmaps_;
    DBusMenu menu_;
    DBusQuestion register_;
    DBusQuestion host_;
    // These flags and the retry times below belong to the serving thread and need no lock. What
    // the owner may read is the combined value that report() stores in state_.shown.
    bool registered_ = false;
    bool hosted_ = false;
    bool watcherCame_ = false;
    const Clock::duration askAgainFirst_;
    Clock::duration askAgainAfter_{};
    // The maximum stands for no retry pending.
    Clock::time_point askAgainAt_ = Clock::time_point::max();
};

// The thread's whole life. It works on its own copies of the arguments and on the shared state,
// and a failure to connect or register ends it quietly: isShown() then stays false.
void serve(const std::shared_ptr<StatusNotifierItem::State>& state, const QByteArray& address,
           const QByteArray& title, const std::vector<IconPixmap>& pixmaps,
           std::chrono::milliseconds askAgain) {
    DBusError error;
    dbus_error_init(&error);
    // Opening, greeting and naming wait on this thread as long as the bus takes.
    DBusConnection* connection = dbus_connection_open_private(address.constData(), &error);
    if (!connection) {
        dbus_error_free(&error);
        return;
    }
    // Otherwise libdbus would end the whole process when the bus goes away; here a lost connection
    // merely ends run().
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    // Counts items across the process, atomically because each has its own thread. The first one
    // in process 4242 asks for the name org.kde.StatusNotifierItem-4242-1.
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
            // Published before the item registers, so that serviceName() can already give the name
            // when shownChanged arrives.
            const std::lock_guard lock(state->mutex);
            state->service = QString::fromUtf8(service);
        }
        // A temporary, destroyed at the end of this statement: its handlers come off while the
        // connection is still open.
        Item(*state, connection, service, title, pixmaps, askAgain).run();
    }
    dbus_error_free(&error);
    // libdbus wants a private connection closed by its owner before the last reference is given
    // up.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

} // namespace

StatusNotifierItem::StatusNotifierItem(const QString& busAddress, const QString& title, const QIcon& icon,
                                       std::vector<TrayMenuEntry> menu, std::chrono::milliseconds askAgain,
                                       QObject* parent)
    : QObject(parent)
    , state_(std::make_shared<State>()) {
    // No lock is needed for these two, as the thread that shares the state starts below.
    state_->owner = this;
    state_->menu = std::move(menu);
    // The icon is turned into pixmaps here, on the caller's thread, and the serving thread gets
    // plain data. Detached, because joining would make the destructor wait for the bus.
    std::thread(serve, state_, busAddress.toUtf8(), title.toUtf8(), iconPixmapsOf(icon), askAgain).detach();
}

StatusNotifierItem::~StatusNotifierItem() {
    {
        // Once this lock is released the thread can post nothing more to this object. A post
        // already in progress finishes first, while the object still exists.
        const std::lock_guard lock(state_->mutex);
        state_->owner = nullptr;
        state_->abandoned = true;
    }
    state_->wakeUp();
}

void StatusNotifierItem::setMenu(std::vector<TrayMenuEntry> menu) {
    {
        const std::lock_guard lock(state_->mutex);
        // An equal menu keeps its revision, so trays are not made to fetch the same entries again.
        if (state_->menu == menu)
            return;
        state_->menu = std::move(menu);
        ++state_->revision;
    }
    state_->wakeUp();
}

bool StatusNotifierItem::isShown() const {
    const std::lock_guard lock(state_->mutex);
    // Changes before shownChanged is delivered, as that signal is queued: a caller may see the new
    // value first.
    return state_->shown;
}

QString StatusNotifierItem::serviceName() const {
    const std::lock_guard lock(state_->mutex);
    // Empty until serve() has registered on the bus. It is not cleared when the connection is
    // lost.
    return state_->service;
}

} // namespace tavrine
