// The tray icon served on a thread of its own: against a private dbus-daemon, a bus that hands every
// message over late for the whole session and a watcher that answers late, drops questions, goes and
// comes back, while the test's own thread (standing for the interface thread) keeps its timer on time.

#include "desktop/StatusNotifierItem.h"

#include "support/BusSockets.h"
#include "support/FakeTrayWatcher.h"
#include "support/ModelHarness.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace tavrine {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;
using Watcher = testing::FakeTrayWatcher;

// The interface thread's stand-in: how late a timer that should fire every 10 ms came at worst.
class Lateness {
public:
    Lateness() {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { worst_ = std::max(worst_, clock_.restart() - 10); });
        timer_.start(10);
    }
    qint64 worst() const { return worst_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 worst_ = 0;
};

struct Entry {
    int id = 0;
    QVariantMap properties;
};

// The menu's entries below the root, as GetLayout gives them.
std::vector<Entry> entriesOf(const QDBusMessage& reply) {
    std::vector<Entry> entries;
    const auto layout = reply.arguments().value(1).value<QDBusArgument>();
    int root = -1;
    QVariantMap properties;
    layout.beginStructure();
    layout >> root >> properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const auto fields = child.variant().value<QDBusArgument>();
        Entry entry;
        fields.beginStructure();
        fields >> entry.id >> entry.properties;
        fields.endStructure();
        entries.push_back(entry);
    }
    layout.endArray();
    layout.endStructure();
    return entries;
}

// An icon drawn for two sizes, as the application's is.
QIcon aSquare() {
    QIcon icon;
    for (const int side : {18, 36}) {
        QPixmap square(side, side);
        square.fill(QColor(0x10, 0x20, 0x30, 0x40));
        icon.addPixmap(square);
    }
    return icon;
}

std::vector<TrayMenuEntry> theMenu() {
    return {{u"Search"_qs}, {u"Rescan_Now"_qs, false}, {{}, true, true}, {u"Quit"_qs}};
}

class StatusNotifierItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus_.running())
            GTEST_SKIP() << "dbus-daemon is not installed";
        client_ = bus_.connect(u"client"_qs);
    }
    QDBusConnection offer(Watcher& watcher, const QString& connection) {
        return watcher.offer(bus_, connection);
    }
    // Calls the item as a tray does, without blocking this thread; nullopt when no answer came.
    std::optional<QDBusMessage> call(const StatusNotifierItem& item, const char* path,
                                     const QString& interface, const QString& method,
                                     const QVariantList& arguments, int within = 10000) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(item.serviceName(), QString::fromLatin1(path), interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = client_.asyncCall(message, within + 1000);
        if (!waitUntil([&pending] { return pending.isFinished(); }, within))
            return std::nullopt;
        return pending.reply();
    }
    QVariant property(const StatusNotifierItem& item, const QString& name) {
        const std::optional<QDBusMessage> reply =
            call(item, StatusNotifierItem::itemPath, u"org.freedesktop.DBus.Properties"_qs, u"Get"_qs,
                 {u"org.kde.StatusNotifierItem"_qs, name});
        return reply ? reply->arguments().value(0).value<QDBusVariant>().variant() : QVariant();
    }

    testing::PrivateBus bus_;
    QDBusConnection client_{QString()};
};

TEST_F(StatusNotifierItemTest, OnABusThatHandsEveryMessageOverLateTheIconComesAndItsMenuWorks) {
    Watcher watcher(300);
    offer(watcher, u"watcher"_qs);
    const testing::SlowRelay relay(bus_.address(), 500ms);
    Lateness lateness;
    QElapsedTimer clock;
    clock.start();
    StatusNotifierItem item(relay.address(), u"Tavrine"_qs, aSquare(), theMenu());
    const qint64 made = clock.elapsed();
    std::vector<bool> shown;
    std::vector<int> chosen;
    std::vector<QPoint> activated;
    QObject::connect(&item, &StatusNotifierItem::shownChanged, [&shown](bool now) { shown.push_back(now); });
    QObject::connect(&item, &StatusNotifierItem::chosen, [&chosen](int index) { chosen.push_back(index); });
    QObject::connect(&item, &StatusNotifierItem::activated,
                     [&activated](QPoint at) { activated.push_back(at); });

    ASSERT_TRUE(waitUntil([&shown] { return !shown.empty(); }, 30000)) << "no icon after 30 s";
    EXPECT_EQ(shown, std::vector<bool>{true});
    EXPECT_TRUE(item.isShown());
    EXPECT_EQ(watcher.registered, QStringList{item.serviceName()});
    EXPECT_TRUE(item.serviceName().startsWith(u"org.kde.StatusNotifierItem-"_qs))
        << item.serviceName().toStdString();

    // What a tray asks before it draws the icon.
    EXPECT_EQ(property(item, u"Menu"_qs).value<QDBusObjectPath>().path(), u"/MenuBar"_qs);
    EXPECT_EQ(property(item, u"ItemIsMenu"_qs), QVariant(true));
    EXPECT_EQ(property(item, u"Status"_qs), QVariant(u"Active"_qs));
    EXPECT_EQ(property(item, u"Title"_qs), QVariant(u"Tavrine"_qs));
    const auto pixmaps = property(item, u"IconPixmap"_qs).value<QDBusArgument>();
    std::vector<std::pair<int, QByteArray>> sides;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray argb;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> argb;
        pixmaps.endStructure();
        EXPECT_EQ(argb.size(), qsizetype(width) * height * 4);
        sides.emplace_back(width, argb.left(4));
    }
    pixmaps.endArray();
    // Each size it is drawn for, once; alpha first, then red, green and blue, in network byte order.
    const QByteArray pixel = QByteArray::fromHex("40102030");
    EXPECT_EQ(sides, (std::vector<std::pair<int, QByteArray>>{{18, pixel}, {36, pixel}}));

    const std::optional<QDBusMessage> layout =
        call(item, StatusNotifierItem::menuPath, u"com.canonical.dbusmenu"_qs, u"GetLayout"_qs,
             {0, -1, QStringList()});
    ASSERT_TRUE(layout && layout->type() == QDBusMessage::ReplyMessage)
        << (layout ? layout->errorMessage().toStdString() : "no answer");
    const std::vector<Entry> entries = entriesOf(*layout);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].properties, (QVariantMap{{u"label"_qs, u"Search"_qs}, {u"enabled"_qs, true}}));
    // An underscore is the tray's mark for a mnemonic: doubled, it stays an underscore.
    EXPECT_EQ(entries[1].properties, (QVariantMap{{u"label"_qs, u"Rescan__Now"_qs}, {u"enabled"_qs, false}}));
    EXPECT_EQ(entries[2].properties, (QVariantMap{{u"type"_qs, u"separator"_qs}}));

    // A click on each entry: the disabled one and the separator choose nothing.
    for (const Entry& entry : entries) {
        const std::optional<QDBusMessage> answer =
            call(item, StatusNotifierItem::menuPath, u"com.canonical.dbusmenu"_qs, u"Event"_qs,
                 {entry.id, u"clicked"_qs, QVariant::fromValue(QDBusVariant(0)), 0u});
        ASSERT_TRUE(answer && answer->type() == QDBusMessage::ReplyMessage);
    }
    EXPECT_TRUE(waitUntil([&chosen] { return chosen.size() == 2; }));
    EXPECT_EQ(chosen, (std::vector<int>{0, 3}));
    const std::optional<QDBusMessage> unknown =
        call(item, StatusNotifierItem::menuPath, u"com.canonical.dbusmenu"_qs, u"Event"_qs,
             {99, u"clicked"_qs, QVariant::fromValue(QDBusVariant(0)), 0u});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->type(), QDBusMessage::ErrorMessage);

    ASSERT_TRUE(
        call(item, StatusNotifierItem::itemPath, u"org.kde.StatusNotifierItem"_qs, u"Activate"_qs, {12, 34}));
    EXPECT_TRUE(waitUntil([&activated] { return !activated.empty(); }));
    EXPECT_EQ(activated, std::vector<QPoint>{QPoint(12, 34)});

    // The menu as it changes: the tray hears of it, and asks again.
    std::vector<TrayMenuEntry> changed = theMenu();
    changed[1].enabled = true;
    item.setMenu(changed);
    const std::optional<QDBusMessage> again =
        call(item, StatusNotifierItem::menuPath, u"com.canonical.dbusmenu"_qs, u"GetLayout"_qs,
             {0, -1, QStringList{u"enabled"_qs}});
    ASSERT_TRUE(again && again->type() == QDBusMessage::ReplyMessage);
    EXPECT_GT(again->arguments().value(0).toUInt(), layout->arguments().value(0).toUInt());
    EXPECT_EQ(entriesOf(*again)[1].properties, (QVariantMap{{u"enabled"_qs, true}}));

    // All along, the thread that made the item waited for none of it: a single wait for the bus would
    // cost it 500 ms. (The margin is for a loaded machine; unloaded, the worst is a few ms.)
    EXPECT_LT(made, 400);
    EXPECT_LT(lateness.worst(), 400) << "the interface thread was held up";
}

TEST_F(StatusNotifierItemTest, TheIconFollowsTheWatcherAsItComesGoesAndDropsQuestions) {
    StatusNotifierItem item(bus_.address(), u"Tavrine"_qs, aSquare(), theMenu(), 100ms);
    std::vector<bool> shown;
    QObject::connect(&item, &StatusNotifierItem::shownChanged, [&shown](bool now) { shown.push_back(now); });
    ASSERT_TRUE(waitUntil([&item] { return !item.serviceName().isEmpty(); }));
    testing::spin(200);
    EXPECT_TRUE(shown.empty()) << "no watcher yet";

    {
        // A desktop still starting: its first questions are never answered, so they are asked again.
        Watcher dropping(0, 2);
        QDBusConnection on = offer(dropping, u"dropping"_qs);
        ASSERT_TRUE(waitUntil([&shown] { return !shown.empty(); }));
        EXPECT_EQ(shown, std::vector<bool>{true});
        on.unregisterService(testing::FakeTrayWatcher::name);
        on.unregisterObject(u"/StatusNotifierWatcher"_qs);
        ASSERT_TRUE(waitUntil([&shown] { return shown.size() == 2; }));
        EXPECT_EQ(shown, (std::vector<bool>{true, false})) << "the watcher went";
    }

    Watcher restarted;
    offer(restarted, u"restarted"_qs);
    ASSERT_TRUE(waitUntil([&shown] { return shown.size() == 3; }));
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(restarted.registered, QStringList{item.serviceName()});
}

// A sandbox's bus lets the item own no name of its own: the watcher takes the connection's.
TEST_F(StatusNotifierItemTest, WithoutANameOfItsOwnTheIconComesUnderTheConnections) {
    testing::PrivateBus strict(R"(<deny own="*"/><allow own="org.kde.StatusNotifierWatcher"/>)");
    Watcher watcher;
    watcher.offer(strict, u"watcher"_qs);
    StatusNotifierItem item(strict.address(), u"Tavrine"_qs, aSquare(), theMenu());
    ASSERT_TRUE(waitUntil([&item] { return item.isShown(); }));
    EXPECT_TRUE(item.serviceName().startsWith(u':')) << item.serviceName().toStdString();
    EXPECT_EQ(watcher.registered, QStringList{item.serviceName()});
}

TEST_F(StatusNotifierItemTest, ABusThatNeverAnswersHoldsNothingUp) {
    QTemporaryDir folder;
    const testing::Listener silent(testing::Listener::Where::path, folder);
    QElapsedTimer clock;
    clock.start();
    {
        StatusNotifierItem item(silent.address(), u"Tavrine"_qs, aSquare(), theMenu());
        testing::spin(100);
        item.setMenu({});
        EXPECT_FALSE(item.isShown());
        EXPECT_TRUE(item.serviceName().isEmpty());
    }
    EXPECT_LT(clock.elapsed(), 1000) << "the item waited for the bus";
}

} // namespace
} // namespace tavrine
