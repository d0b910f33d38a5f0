#pragma once

// A session bus of the test's own, with no services that start on demand, so no real service of the
// machine is woken.

#include "support/ModelHarness.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace tavrine::testing {

class PrivateBus {
public:
    // `policy` adds rules to the bus's policy for everyone (<deny own="*"/>, say).
    explicit PrivateBus(const QByteArray& policy = {}) {
        if (QStandardPaths::findExecutable(u"dbus-daemon"_qs).isEmpty())
            return;
        QFile config(folder_.filePath(u"bus.conf"_qs));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" +
                     folder_.path().toUtf8() +
                     R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  )" + policy + R"(
  </policy>
</busconfig>
)");
        config.close();
        daemon_.start(u"dbus-daemon"_qs, {u"--config-file="_qs + config.fileName(), u"--nofork"_qs,
                                          u"--nopidfile"_qs, u"--print-address=1"_qs});
        if (!daemon_.waitForStarted(5000))
            return;
        waitUntil([this] { return daemon_.canReadLine(); }, 5000);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    bool running() const { return !address_.isEmpty(); }
    // Where clients connect, as DBUS_SESSION_BUS_ADDRESS would name it.
    QString address() const { return address_; }
    QDBusConnection connect(const QString& name) {
        names_.append(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

} // namespace tavrine::testing
