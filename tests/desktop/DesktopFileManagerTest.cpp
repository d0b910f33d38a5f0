// The desktop's file manager on a private session bus: the item is shown selected through
// org.freedesktop.FileManager1.ShowItems when a file manager answers, and its folder is opened when
// none does or the call fails; the call never waits for the answer.

#include "desktop/DesktopFileManager.h"

#include "QtPrinters.h"
#include "support/ModelHarness.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

namespace tavrine::testing {
namespace {

const QString fileManagerName = u"org.freedesktop.FileManager1"_qs;

// A file manager that keeps each ShowItems call and answers it as told.
class ScriptedFileManager final : public QDBusVirtualObject {
public:
    enum class Answer { ok, error, later };

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != fileManagerName || message.member() != u"ShowItems"_qs)
            return false;
        calls.append(message.arguments());
        switch (answer) {
        case Answer::ok:
            connection.send(message.createReply());
            break;
        case Answer::error:
            connection.send(
                message.createErrorReply(u"org.freedesktop.DBus.Error.Failed"_qs, u"No window"_qs));
            break;
        case Answer::later:
            message.setDelayedReply(true);
            held = message;
            break;
        }
        return true;
    }

    Answer answer = Answer::ok;
    QList<QVariantList> calls;
    QDBusMessage held;
};

class DesktopFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.running())
            GTEST_SKIP() << "dbus-daemon is not installed";
        client = bus.connect(u"client"_qs);
        ASSERT_TRUE(client.isConnected());
    }
    // The file manager takes its name on the bus.
    void startFileManager() {
        service = bus.connect(u"service"_qs);
        ASSERT_TRUE(service.registerVirtualObject(u"/org/freedesktop/FileManager1"_qs, &fileManager));
        ASSERT_TRUE(service.registerService(fileManagerName));
        ASSERT_TRUE(
            waitUntil([&] { return client.interface()->isServiceRegistered(fileManagerName).value(); }));
    }
    DesktopFileManager desktop() {
        return DesktopFileManager(client, [this](const QUrl& folder) { opened.append(folder); });
    }

    PrivateBus bus;
    QDBusConnection client{QString()};
    QDBusConnection service{QString()};
    ScriptedFileManager fileManager;
    QList<QUrl> opened;
};

TEST_F(DesktopFileManagerTest, AFileManagerShowsTheItemSelected) {
    startFileManager();
    desktop().showItem(u"/data/tavrine/Plugins/Packages/my plugin"_qs);
    ASSERT_TRUE(waitUntil([&] { return !fileManager.calls.isEmpty(); }));
    const QVariantList call = fileManager.calls.first();
    ASSERT_EQ(call.size(), 2);
    EXPECT_EQ(call[0].toStringList(), QStringList{u"file:///data/tavrine/Plugins/Packages/my%20plugin"_qs});
    EXPECT_EQ(call[1].toString(), QString());
    spin(100);
    EXPECT_TRUE(opened.isEmpty()) << "the folder is not also opened";
}

TEST_F(DesktopFileManagerTest, WithoutAFileManagerTheContainingFolderOpens) {
    desktop().showItem(u"/data/Packages/plugin"_qs);
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(u"/data/Packages"_qs)});
}

TEST_F(DesktopFileManagerTest, AFailedCallOpensTheContainingFolder) {
    fileManager.answer = ScriptedFileManager::Answer::error;
    startFileManager();
    desktop().showItem(u"/data/Packages/plugin"_qs);
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(fileManager.calls.size(), 1);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(u"/data/Packages"_qs)});
}

// The call returns before the file manager has answered; its answer is taken on the event loop.
TEST_F(DesktopFileManagerTest, TheCallDoesNotWaitForTheAnswer) {
    fileManager.answer = ScriptedFileManager::Answer::later;
    startFileManager();
    desktop().showItem(u"/data/Packages/plugin"_qs);
    // A call that waited would have come back failed (the file manager answers on this thread's
    // event loop) and opened the folder already.
    EXPECT_TRUE(fileManager.calls.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !fileManager.calls.isEmpty(); }));
    service.send(fileManager.held.createErrorReply(u"org.freedesktop.DBus.Error.Failed"_qs, u"late"_qs));
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
}

TEST(DesktopFileManagerWithoutBus, WithoutASessionBusTheContainingFolderOpensAtOnce) {
    QList<QUrl> opened;
    DesktopFileManager desktop(QDBusConnection(u"not connected"_qs),
                               [&](const QUrl& folder) { opened.append(folder); });
    desktop.showItem(u"/data/Packages/plugin"_qs);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(u"/data/Packages"_qs)});
}

} // namespace
} // namespace tavrine::testing
