#include "ui/shell/MenuBarExtra.h"

#include "desktop/StatusNotifierItem.h"
#include "desktop/X11Connection.h"
#include "desktop/X11Desktop.h"
#include "ui/shell/AppImages.h"
#include "ui/shell/TraylessWindow.h"

#include <QCursor>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tavrine {

namespace {

// Separators keep their place in the list, because the index a tray sends back is looked up in
// menu_.actions().
std::vector<TrayMenuEntry> trayEntriesOf(const QMenu& menu) {
    std::vector<TrayMenuEntry> entries;
    for (const QAction* action : menu.actions())
        entries.push_back({action->text(), action->isEnabled(), action->isSeparator()});
    return entries;
}

} // namespace

MenuBarExtra::MenuBarExtra(ShellActions actions, QObject* parent)
    : QObject(parent)
    , actions_(std::move(actions)) {
    menu_.setObjectName(u"shellMenu"_qs);
    for (const ShellMenuItem& item : shellMenuItems()) {
        if (!item.action) {
            menu_.addSeparator();
            continue;
        }
        const ShellAction action = *item.action;
        QAction* entry = menu_.addAction(item.text);
        // setLibraryChosen() reads the action back from this data to decide whether the entry is
        // enabled.
        entry->setData(static_cast<int>(action));
        connect(entry, &QAction::triggered, this, [this, action] { actions_.run(action); });
    }
    setLibraryChosen(false);
}

// Defined here, where the types the header only declares are complete. Members go in reverse
// order, so tray_ is gone before the menu it points to.
MenuBarExtra::~MenuBarExtra() = default;

void MenuBarExtra::install(bool trayAvailable, bool waylandSession, const QString& whyNoTray) {
    waylandSession_ = waylandSession;
    // Only a window giving way to a tray gets past an earlier install: after install(false), a
    // second install(false) stops here, while install(true) goes on.
    if (iconShown() || tray_ || (window_ && !trayAvailable))
        return;
    if (trayAvailable) {
        // A tray that came after the window takes its place.
        window_.reset();
        tray_ = std::make_unique<QSystemTrayIcon>(AppImages::menuBarIcon());
        tray_->setToolTip(u"Tavrine"_qs);
        tray_->setContextMenu(&menu_);
        // A click opens the menu, as the menu bar's item does; some trays send it as an activation.
        connect(tray_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger)
                        menu_.popup(QCursor::pos());
                });
        tray_->show();
        return;
    }
    window_ = std::make_unique<TraylessWindow>(actions_, waylandSession,
                                               traylessWindowUnmanaged(x11::windowManagerName()));
    window_->setLibraryChosen(libraryChosen_);
    window_->setShortcutDescription(shortcutDescription_);
    if (const std::optional<QIcon> icon = AppImages::appIcon())
        window_->setWindowIcon(*icon);
    // The reason must be a clause that fits between "tavrine: " and ", so the menu's actions are
    // in...".
    const QString why = whyNoTray.isEmpty() ? u"this desktop has no system tray"_qs : whyNoTray;
    std::fputs(
        qPrintable(u"tavrine: "_qs + why + u", so the menu's actions are in the \"tavrine\" window.\n"_qs),
        stderr);
    window_->show();
}

void MenuBarExtra::offerStatusNotifierItem(const QString& busAddress) {
    if (item_)
        return;
    item_ = std::make_unique<StatusNotifierItem>(busAddress, u"Tavrine"_qs, AppImages::menuBarIcon(),
                                                 trayEntriesOf(menu_));
    connect(item_.get(), &StatusNotifierItem::shownChanged, this, &MenuBarExtra::showIcon);
    connect(item_.get(), &StatusNotifierItem::chosen, this, [this](int index) {
        // An index outside the menu yields a null pointer and is ignored.
        if (QAction* entry = menu_.actions().value(index))
            entry->trigger();
    });
    // QPoint(0, 0) counts as null, so an activation reported there opens the menu at the cursor.
    connect(item_.get(), &StatusNotifierItem::activated, this,
            [this](QPoint at) { menu_.popup(at.isNull() ? QCursor::pos() : at); });
}

void MenuBarExtra::awaitIcon(bool waylandSession, std::chrono::milliseconds grace) {
    waylandSession_ = waylandSession;
    // The state is checked when the time is up, not when the wait starts; destroying this object
    // cancels the wait.
    QTimer::singleShot(grace, this, [this] {
        if (!iconShown() && !tray_ && !window_)
            install(false, waylandSession_,
                    u"the tray has not shown tavrine's icon yet (it comes once it does)"_qs);
    });
}

bool MenuBarExtra::iconShown() const {
    return item_ && item_->isShown();
}

void MenuBarExtra::showIcon(bool) {
    // What holds now: the tray may have come and gone again since it said so.
    if (iconShown()) {
        window_.reset();
        tray_.reset();
    } else if (!tray_ && !window_) {
        install(false, waylandSession_, u"the tray no longer shows tavrine's icon"_qs);
    }
}

bool MenuBarExtra::hasXEmbedTray() {
    xcb_connection_t* c = x11::connection();
    if (!c)
        return false;
    // A tray owns the selection named after its screen, such as _NET_SYSTEM_TRAY_S0 for screen 0;
    // no owner, or a failed request, means no tray.
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(x11::screenNumber());
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x11::atom(name.c_str())), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void MenuBarExtra::setLibraryChosen(bool chosen) {
    libraryChosen_ = chosen;
    for (QAction* entry : menu_.actions()) {
        // A separator has no data, and toInt() would give 0, which would pass for an action.
        if (!entry->isSeparator())
            entry->setEnabled(isShellActionEnabled(static_cast<ShellAction>(entry->data().toInt()), chosen));
    }
    if (window_)
        window_->setLibraryChosen(chosen);
    // The item holds a copy, so it needs a new one, taken after the entries above have changed.
    if (item_)
        item_->setMenu(trayEntriesOf(menu_));
}

void MenuBarExtra::bringBackWindow() {
    if (window_)
        window_->bringBack();
}

void MenuBarExtra::setShortcutDescription(const QString& description) {
    shortcutDescription_ = description;
    if (window_)
        window_->setShortcutDescription(description);
}

} // namespace tavrine
