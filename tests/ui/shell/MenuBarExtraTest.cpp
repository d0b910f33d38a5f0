#include "ui/shell/MenuBarExtra.h"
#include "desktop/DesktopSession.h"
#include "desktop/StatusNotifierItem.h"
#include "ui/shell/AppImages.h"
#include "ui/shell/TavrineWindowLevel.h"
#include "ui/shell/TraylessWindow.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/ResourceLocator.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "support/FakeTrayWatcher.h"
#include "support/ModelHarness.h"
#include "support/PrivateBus.h"
#include "support/TableRows.h"

#include <QDBusArgument>
#include <QDBusPendingCall>

#include <gtest/gtest.h>

namespace tavrine {
namespace {

struct Recorder {
    QStringList chosen;
    ShellActions actions() {
        return {[this] { chosen << u"search"_qs; }, [this] { chosen << u"import"_qs; },
                [this] { chosen << u"rescan"_qs; }, [this] { chosen << u"settings"_qs; },
                [this] { chosen << u"quit"_qs; }};
    }
};

QStringList menuTexts(QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QString() : action->text());
    return texts;
}

QAction* menuAction(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

TEST(MenuBarExtraTest, MenuHasTheSixItemsInOrderAndRescanFollowsTheLibrary) {
    Recorder recorder;
    MenuBarExtra extra(recorder.actions());
    EXPECT_EQ(menuTexts(extra.menu()), (QStringList{u"Search"_qs, u"Import Markdown Directory..."_qs,
                                                    u"Rescan"_qs, QString(), u"Settings"_qs, u"Quit"_qs}));
    EXPECT_FALSE(menuAction(extra.menu(), u"Rescan"_qs)->isEnabled());
    EXPECT_TRUE(menuAction(extra.menu(), u"Search"_qs)->isEnabled());

    extra.setLibraryChosen(true);
    EXPECT_TRUE(menuAction(extra.menu(), u"Rescan"_qs)->isEnabled());
    extra.setLibraryChosen(false);
    EXPECT_FALSE(menuAction(extra.menu(), u"Rescan"_qs)->isEnabled());

    for (const QString& text :
         {u"Search"_qs, u"Import Markdown Directory..."_qs, u"Rescan"_qs, u"Settings"_qs, u"Quit"_qs})
        menuAction(extra.menu(), text)->trigger();
    // A disabled action does not trigger.
    EXPECT_EQ(recorder.chosen, (QStringList{u"search"_qs, u"import"_qs, u"settings"_qs, u"quit"_qs}));
}

TEST(MenuBarExtraTest, WithoutATrayAWindowOffersTheSameActionsAndSaysSoOnce) {
    Recorder recorder;
    MenuBarExtra extra(recorder.actions());
    extra.setLibraryChosen(true);
    ::testing::internal::CaptureStderr();
    extra.install(false, false);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(extra.trayIcon(), nullptr);
    TraylessWindow* window = extra.traylessWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u"tavrine"_qs);
    EXPECT_NE(said.find("no system tray"), std::string::npos);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);

    QStringList texts;
    for (const QPushButton* button : window->findChildren<QPushButton*>())
        texts << button->text();
    EXPECT_EQ(texts, (QStringList{u"Search"_qs, u"Import Markdown Directory..."_qs, u"Rescan"_qs,
                                  u"Settings"_qs, u"Quit"_qs}));
    QPushButton* rescan = window->findChild<QPushButton*>(u"menuAction:Rescan"_qs);
    ASSERT_NE(rescan, nullptr);
    EXPECT_TRUE(rescan->isEnabled());
    extra.setLibraryChosen(false);
    EXPECT_FALSE(rescan->isEnabled());

    window->button(ShellAction::settings)->click();
    window->button(ShellAction::search)->click();
    rescan->click();
    EXPECT_EQ(recorder.chosen, (QStringList{u"settings"_qs, u"search"_qs}));

    // The application's own closing of its windows (quitting asks every window) goes through; only the
    // user's close from the title bar is turned into minimising.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

// Weston gives every new window the keyboard, whatever the window asks for: the keys the user goes on
// typing reach it, and a space pressed its first button, "Search".
TEST(MenuBarExtraTest, KeysTypedWhileTheWindowHasTheKeyboardPressNoButton) {
    Recorder recorder;
    MenuBarExtra extra(recorder.actions());
    extra.setLibraryChosen(true);
    ::testing::internal::CaptureStderr();
    extra.install(false, false);
    ::testing::internal::GetCapturedStderr();
    TraylessWindow* window = extra.traylessWindow();
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : window, key);
    }
    EXPECT_EQ(recorder.chosen, QStringList());
}

// What the tray's menu says of the entry labelled `label`: whether it can be chosen, and its number.
std::pair<bool, int> trayMenuEntry(QDBusConnection& bus, const StatusNotifierItem& item,
                                   const QString& label) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(item.serviceName(), QString::fromLatin1(StatusNotifierItem::menuPath),
                                       u"com.canonical.dbusmenu"_qs, u"GetLayout"_qs);
    message.setArguments({0, -1, QStringList()});
    QDBusPendingCall pending = bus.asyncCall(message);
    testing::waitUntil([&pending] { return pending.isFinished(); });
    const auto layout = pending.reply().arguments().value(1).value<QDBusArgument>();
    int id = 0;
    QVariantMap properties;
    std::pair<bool, int> found{false, -1};
    layout.beginStructure();
    layout >> id >> properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const auto fields = child.variant().value<QDBusArgument>();
        fields.beginStructure();
        fields >> id >> properties;
        fields.endStructure();
        if (properties.value(u"label"_qs) == label)
            found = {properties.value(u"enabled"_qs).toBool(), id};
    }
    layout.endArray();
    layout.endStructure();
    return found;
}

// A tray of the StatusNotifierItem kind: the icon takes the window's place once the tray shows it, its
// menu follows the library and runs the actions, and the window comes back when the tray goes.
TEST(MenuBarExtraTest, TheTrayIconTakesTheWindowsPlaceAndGivesItBack) {
    testing::PrivateBus bus;
    if (!bus.running())
        GTEST_SKIP() << "dbus-daemon is not installed";
    Recorder recorder;
    MenuBarExtra extra(recorder.actions());
    ::testing::internal::CaptureStderr();
    extra.install(false, false, u"the tray is slow"_qs);
    ASSERT_NE(extra.traylessWindow(), nullptr);
    extra.offerStatusNotifierItem(bus.address());
    StatusNotifierItem* item = extra.statusNotifierItem();
    ASSERT_NE(item, nullptr);

    testing::FakeTrayWatcher watcher;
    QDBusConnection watching = watcher.offer(bus, u"watcher"_qs);
    ASSERT_TRUE(testing::waitUntil([&extra] { return extra.traylessWindow() == nullptr; }));
    EXPECT_TRUE(extra.iconShown());
    EXPECT_EQ(extra.trayIcon(), nullptr) << "Qt's icon would ask the bus on this thread";
    // Told of an X11 tray now, it keeps the icon it has.
    extra.install(true, false);
    EXPECT_EQ(extra.trayIcon(), nullptr);

    QDBusConnection client = bus.connect(u"client"_qs);
    EXPECT_FALSE(trayMenuEntry(client, *item, u"Rescan"_qs).first);
    extra.setLibraryChosen(true);
    const auto [enabled, rescan] = trayMenuEntry(client, *item, u"Rescan"_qs);
    EXPECT_TRUE(enabled);
    for (const QString& label : {u"Rescan"_qs, u"Settings"_qs}) {
        QDBusMessage click = QDBusMessage::createMethodCall(item->serviceName(),
                                                            QString::fromLatin1(StatusNotifierItem::menuPath),
                                                            u"com.canonical.dbusmenu"_qs, u"Event"_qs);
        click.setArguments({trayMenuEntry(client, *item, label).second, u"clicked"_qs,
                            QVariant::fromValue(QDBusVariant(0)), 0u});
        client.asyncCall(click);
    }
    EXPECT_TRUE(testing::waitUntil([&recorder] { return recorder.chosen.size() == 2; }));
    EXPECT_EQ(recorder.chosen, (QStringList{u"rescan"_qs, u"settings"_qs}));

    watching.unregisterService(testing::FakeTrayWatcher::name);
    ASSERT_TRUE(testing::waitUntil([&extra] { return extra.traylessWindow() != nullptr; }));
    EXPECT_TRUE(extra.traylessWindow()->isVisible());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the tray no longer shows tavrine's icon"), std::string::npos) << said;
}

TEST(MenuBarExtraTest, TheWindowSaysWhichKeyOpensThePanelAndFollowsItsChanges) {
    Recorder recorder;
    MenuBarExtra extra(recorder.actions());
    // The description known before the window exists is the one it shows first.
    extra.setShortcutDescription(u"Ctrl+Shift+Space"_qs);
    ::testing::internal::CaptureStderr();
    extra.install(false, false);
    ::testing::internal::GetCapturedStderr();
    TraylessWindow* window = extra.traylessWindow();
    ASSERT_NE(window, nullptr);
    const auto* hint = window->findChild<QLabel*>(u"shortcutHint"_qs);
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisibleTo(window));
    EXPECT_EQ(window->shortcutHint(), u"Ctrl+Shift+Space opens the search panel."_qs);

    extra.setShortcutDescription(u"Ctrl+Alt+Shift+Meta+F12"_qs);
    EXPECT_EQ(hint->text(), u"Ctrl+Alt+Shift+Meta+F12 opens the search panel."_qs);
    // The window widens for a longer shortcut rather than cutting it.
    EXPECT_GE(window->width(), hint->sizeHint().width());

    extra.setShortcutDescription(u"Not set"_qs);
    EXPECT_EQ(hint->text(), u"No key opens the search panel: choose one in Settings."_qs);
}

struct HintCase {
    QStringList environment; // NAME=value
    QString shortcut;        // the model's description
    QString hint;
};

void PrintTo(const HintCase& c, std::ostream* out) {
    testing::printFields(out, "environment", c.environment, "shortcut", c.shortcut);
}

class TraylessHintTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(TraylessHintTest, TheLineSaysHowToOpenThePanelInThisSession) {
    QProcessEnvironment environment;
    for (const QString& entry : GetParam().environment)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    EXPECT_EQ(traylessShortcutHint(GetParam().shortcut, isWaylandSession(environment)), GetParam().hint);
}

const QString keyOpensThePanel = u"Ctrl+Shift+Space opens the search panel."_qs;
const QString chooseAKey = u"No key opens the search panel: choose one in Settings."_qs;
const QString bindTheKey = u"To open the search panel from any window, bind Ctrl+Shift+Space to tavrine"
                           u"\u00A0--toggle in your desktop's keyboard settings."_qs;
const QString bindAKey =
    u"To open the search panel from any window, bind a key to tavrine\u00A0--toggle in your "
    u"desktop's keyboard settings."_qs;

INSTANTIATE_TEST_SUITE_P(
    Sessions, TraylessHintTest,
    ::testing::Values(
        HintCase{{u"DISPLAY=:0"_qs}, u"Ctrl+Shift+Space"_qs, keyOpensThePanel},
        HintCase{{u"XDG_SESSION_TYPE=x11"_qs}, u"Ctrl+Shift+Space"_qs, keyOpensThePanel},
        HintCase{{u"XDG_SESSION_TYPE=x11"_qs}, u"Not set"_qs, chooseAKey},
        HintCase{{}, QString(), chooseAKey},
        // A variable that is set but empty names no display.
        HintCase{{u"WAYLAND_DISPLAY="_qs}, u"Ctrl+Shift+Space"_qs, keyOpensThePanel},
        // Under Wayland the desktop binds the key, whatever the grab has.
        HintCase{{u"WAYLAND_DISPLAY=wayland-0"_qs, u"DISPLAY=:0"_qs}, u"Ctrl+Shift+Space"_qs, bindTheKey},
        HintCase{{u"XDG_SESSION_TYPE=wayland"_qs}, u"Ctrl+Shift+Space"_qs, bindTheKey},
        HintCase{{u"XDG_SESSION_TYPE=Wayland"_qs}, u"Ctrl+Shift+Space"_qs, bindTheKey},
        HintCase{{u"WAYLAND_DISPLAY=wayland-1"_qs, u"XDG_SESSION_TYPE=tty"_qs},
                 u"Ctrl+Alt+F12"_qs,
                 u"To open the search panel from any window, bind Ctrl+Alt+F12 to tavrine"
                 u"\u00A0--toggle in your desktop's keyboard settings."_qs},
        HintCase{{u"WAYLAND_DISPLAY=wayland-0"_qs}, u"Not set"_qs, bindAKey},
        HintCase{{u"XDG_SESSION_TYPE=wayland"_qs}, QString(), bindAKey}));

TEST(MenuBarExtraTest, OnlyWestonHasTheWindowMappedUnmanaged) {
    // The names the window managers give on _NET_SUPPORTING_WM_CHECK; sway's XWayland (wlroots) leaves an
    // unfocusable window the keyboard it has.
    for (const char* name : {"", "Openbox", "GNOME Shell", "Mutter (Muffin)", "KWin", "Xfwm4", "i3",
                             "wlroots wm", "weston", "Weston WM "})
        EXPECT_FALSE(traylessWindowUnmanaged(name)) << name;
    EXPECT_TRUE(traylessWindowUnmanaged("Weston WM"));
}

// Weston shows an unmanaged window above every other, the panel's footer and Settings' buttons too, and
// gives it no frame to close it by.
TEST(MenuBarExtraTest, UnmanagedWindowStepsAsideForTheAppsWindowsAndStaysPutAwayUntilBroughtBack) {
    Recorder recorder;
    QWidget panel;
    TavrineWindowLevel::apply(panel, TavrineWindowLevel::search);
    QWidget settings;
    TavrineWindowLevel::apply(settings, TavrineWindowLevel::settings);
    QWidget other;
    TraylessWindow window(recorder.actions(), false, true);
    window.show();
    ASSERT_NE(window.hideButton(), nullptr);

    panel.show();
    EXPECT_FALSE(window.isVisible());
    settings.show();
    panel.hide();
    EXPECT_FALSE(window.isVisible()) << "back while Settings is shown";
    settings.hide();
    EXPECT_TRUE(window.isVisible());
    // A window without a level (another program's dialog, a tooltip) leaves it where it is.
    other.show();
    EXPECT_TRUE(window.isVisible());
    other.hide();

    window.hideButton()->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.isPutAway());
    panel.show();
    panel.hide();
    EXPECT_FALSE(window.isVisible()) << "back before the next start";
    EXPECT_EQ(recorder.chosen, QStringList());

    // Brought back while the panel is shown, it comes once the panel goes.
    panel.show();
    window.bringBack();
    EXPECT_FALSE(window.isVisible());
    panel.hide();
    EXPECT_TRUE(window.isVisible());
}

TEST(MenuBarExtraTest, ManagedWindowHasNoHideButtonAndStaysBesideTheAppsWindows) {
    Recorder recorder;
    QWidget panel;
    TavrineWindowLevel::apply(panel, TavrineWindowLevel::search);
    TraylessWindow window(recorder.actions(), false, false);
    window.show();
    EXPECT_EQ(window.hideButton(), nullptr);
    panel.show();
    EXPECT_TRUE(window.isVisible());
}

TEST(MenuBarExtraTest, UnderWaylandTheWindowWrapsTheAdviceAndShowsItWhole) {
    Recorder recorder;
    MenuBarExtra extra(recorder.actions());
    extra.setShortcutDescription(u"Ctrl+Shift+Space"_qs);
    ::testing::internal::CaptureStderr();
    extra.install(false, true);
    ::testing::internal::GetCapturedStderr();
    TraylessWindow* window = extra.traylessWindow();
    ASSERT_NE(window, nullptr);
    const auto* hint = window->findChild<QLabel*>(u"shortcutHint"_qs);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), bindTheKey);
    // Wrapped into a few lines that the window holds whole, no wider than the buttons need.
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
    EXPECT_GE(hint->height(), 2 * hint->fontMetrics().height());
    EXPECT_LE(window->width(), 360);
    EXPECT_LE(hint->geometry().right(), window->rect().right());
}

TEST(AppImagesTest, IconsComeFromTheResourceFolderAndFallBackWhenItIsEmpty) {
    const std::optional<QIcon> app = AppImages::appIcon();
    ASSERT_TRUE(app.has_value());
    EXPECT_FALSE(app->availableSizes().isEmpty());
    EXPECT_FALSE(AppImages::menuBarIcon().isNull());

    QTemporaryDir empty;
    ResourceLocator::setRoot(empty.path());
    EXPECT_FALSE(AppImages::appIcon().has_value());
    EXPECT_TRUE(AppImages::menuBarIcon().isNull()); // no icon, no symbol: an empty image
    ResourceLocator::setRoot(QString());
}

// The share of the icon's square that stands apart from the bar it is drawn on by at least 3:1, the
// contrast a glyph needs to be made out.
double legibleShare(const QImage& icon, const QColor& bar) {
    QImage drawn(icon.size(), QImage::Format_RGB32);
    drawn.fill(bar);
    QPainter(&drawn).drawImage(0, 0, icon);
    int legible = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            legible += contrastRatio(drawn.pixelColor(x, y), bar) >= 3.0 ? 1 : 0;
    return double(legible) / (drawn.width() * drawn.height());
}

enum class IconSource { resources, symbolOnly };

struct TrayBarCase {
    IconSource source;
    int size;
    QColor bar;
};

void PrintTo(const TrayBarCase& c, std::ostream* out) {
    testing::printFields(out, "source", c.source == IconSource::resources ? "the icon files" : "the symbol",
                         "size", c.size, "bar", c.bar.name());
}

class TrayIconOnBarsTest : public ::testing::TestWithParam<TrayBarCase> {};

// A tray draws the icon as it is, on a bar of its own colour: black under i3 and sway, light under
// others, whatever the application's own palette says.
TEST_P(TrayIconOnBarsTest, TheIconStandsOutFromDarkAndLightBarsAlike) {
    const TrayBarCase& c = GetParam();
    QTemporaryDir symbolsOnly;
    if (c.source == IconSource::symbolOnly) {
        ASSERT_TRUE(QFile::link(ResourceLocator::path(u"symbols"), symbolsOnly.filePath(u"symbols"_qs)));
        ResourceLocator::setRoot(symbolsOnly.path());
    }
    const QIcon icon = AppImages::menuBarIcon();
    ResourceLocator::setRoot(QString());
    const QImage image = icon.pixmap(QSize(c.size, c.size)).toImage();
    ASSERT_EQ(image.size(), QSize(c.size, c.size));
    // A sixth of the square is about what the thin glyph alone covers.
    EXPECT_GE(legibleShare(image, c.bar), 1.0 / 6);
}

std::vector<TrayBarCase> trayBarCases() {
    std::vector<TrayBarCase> cases;
    for (const IconSource source : {IconSource::resources, IconSource::symbolOnly})
        for (const int size : {18, 36})
            for (const QColor& bar : {QColor(0, 0, 0), QColor(0x33, 0x33, 0x33), QColor(0x80, 0x80, 0x80),
                                      QColor(0xd0, 0xd0, 0xd0), QColor(255, 255, 255)})
                cases.push_back({source, size, bar});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Bars, TrayIconOnBarsTest, ::testing::ValuesIn(trayBarCases()));

} // namespace
} // namespace tavrine
