#pragma once

#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

namespace tavrine::testing {

// A tray's watcher: it says a tray shows icons and takes those that register. It answers `answerAfter`
// late, and holds its first `dropped` questions without ever answering them.
class FakeTrayWatcher final : public QDBusVirtualObject {
public:
    explicit FakeTrayWatcher(int answerAfter = 0, int dropped = 0)
        : answerAfter_(answerAfter)
        , dropped_(dropped) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusMessage reply;
        if (message.member() == u"Get"_qs)
            reply = message.createReply(QVariant::fromValue(QDBusVariant(true)));
        else if (message.member() == u"RegisterStatusNotifierItem"_qs)
            reply = message.createReply();
        else
            return false;
        message.setDelayedReply(true);
        if (dropped_ > 0) {
            --dropped_;
            held_.append(message);
            return true;
        }
        QTimer::singleShot(answerAfter_, this, [connection, reply, message, this] {
            QDBusConnection(connection).send(reply);
            if (message.member() == u"RegisterStatusNotifierItem"_qs)
                registered.append(message.arguments().value(0).toString());
        });
        return true;
    }

    // Puts the watcher on `bus`, on a connection of its own named `connection`.
    QDBusConnection offer(PrivateBus& bus, const QString& connection) {
        QDBusConnection on = bus.connect(connection);
        EXPECT_TRUE(on.registerVirtualObject(u"/StatusNotifierWatcher"_qs, this));
        EXPECT_TRUE(on.registerService(name));
        return on;
    }

    static inline const QString name = u"org.kde.StatusNotifierWatcher"_qs;
    QStringList registered;

private:
    int answerAfter_;
    int dropped_;
    QList<QDBusMessage> held_;
};

} // namespace tavrine::testing
