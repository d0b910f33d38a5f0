// A tray's watcher on the session bus, as a desktop's panel runs it: it says a tray shows icons and
// takes the icons that register. With --answer-after MS it answers every call that late, as a panel
// still starting does, for its first --for MS (for good without); with a negative delay it never
// answers, as a hung service. --as NAME PATH offers the same object under another name and path (the
// accessibility bus's, say). Prints "ready" once it owns its name and "registered <service>" for each
// icon.
//
//     tray-watcher-helper [--answer-after MS [--for MS]] [--as NAME PATH]

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

const QString watcherInterface = u"org.kde.StatusNotifierWatcher"_qs;

class Watcher final : public QDBusVirtualObject {
public:
    Watcher(int answerAfter, int slowFor)
        : answerAfter_(answerAfter)
        , slowFor_(slowFor) {
        clock_.start();
    }

    QString introspect(const QString&) const override {
        return uR"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface>
)"_qs;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusMessage reply;
        if (message.interface() == u"org.freedesktop.DBus.Properties"_qs && message.member() == u"Get"_qs) {
            const QString name = message.arguments().value(1).toString();
            if (name == u"IsStatusNotifierHostRegistered"_qs)
                reply = message.createReply(QVariant::fromValue(QDBusVariant(true)));
            else if (name == u"ProtocolVersion"_qs)
                reply = message.createReply(QVariant::fromValue(QDBusVariant(0)));
            else if (name == u"RegisteredStatusNotifierItems"_qs)
                reply = message.createReply(QVariant::fromValue(QDBusVariant(items_)));
            else
                reply = message.createErrorReply(QDBusError::InvalidArgs, u"No such property"_qs);
        } else if (message.interface() == watcherInterface &&
                   message.member() == u"RegisterStatusNotifierItem"_qs) {
            QString service = message.arguments().value(0).toString();
            if (!service.startsWith(u'/'))
                items_.append(service);
            std::printf("registered %s\n", qPrintable(service));
            std::fflush(stdout);
            reply = message.createReply();
        } else if (message.interface() == watcherInterface &&
                   message.member() == u"RegisterStatusNotifierHost"_qs) {
            reply = message.createReply();
        } else {
            return false;
        }
        message.setDelayedReply(true);
        const bool slow = slowFor_ < 0 || clock_.elapsed() < slowFor_;
        if (slow && answerAfter_ < 0) {
            held_.append(message);
            return true;
        }
        QTimer::singleShot(slow ? answerAfter_ : 0,
                           [connection, reply] { QDBusConnection(connection).send(reply); });
        return true;
    }

private:
    int answerAfter_;
    int slowFor_;
    QElapsedTimer clock_;
    QStringList items_;
    QList<QDBusMessage> held_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(u"--answer-after"_qs);
    const int answerAfter = at >= 0 ? arguments.value(at + 1).toInt() : 0;
    const qsizetype forAt = arguments.indexOf(u"--for"_qs);
    const int slowFor = forAt >= 0 ? arguments.value(forAt + 1).toInt() : -1;

    const qsizetype asAt = arguments.indexOf(u"--as"_qs);
    const QString name = asAt >= 0 ? arguments.value(asAt + 1) : watcherInterface;
    const QString path = asAt >= 0 ? arguments.value(asAt + 2) : u"/StatusNotifierWatcher"_qs;

    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher(answerAfter, slowFor);
    if (!bus.isConnected() || !bus.registerVirtualObject(path, &watcher) || !bus.registerService(name)) {
        std::fprintf(stderr, "tray-watcher-helper: cannot take %s on the bus\n", qPrintable(name));
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
