#include "ui/shell/TavrineWindowLevel.h"

#include "desktop/X11Connection.h"
#include "desktop/X11Desktop.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace tavrine::TavrineWindowLevel {

namespace {

constexpr char levelProperty[] = "tavrineWindowLevel";
// The window a plain window was last made transient for (0: none), and whether that one was on screen.
constexpr char linkProperty[] = "tavrineWindowLevelLink";
constexpr char linkOnScreenProperty[] = "tavrineWindowLevelLinkOnScreen";

// The visible windows of a higher level than the window's, lowest level first.
std::vector<QWidget*> shownAbove(const QWidget& window) {
    const int level = levelOf(window);
    std::vector<QWidget*> higher;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && levelOf(*other) > level)
            higher.push_back(other);
    }
    std::stable_sort(higher.begin(), higher.end(),
                     [](const QWidget* a, const QWidget* b) { return levelOf(*a) < levelOf(*b); });
    return higher;
}

bool isShown(const QWidget& window) {
    return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
}

// Links each shown plain window with a level to the highest shown window of a lower level, which the
// window manager then keeps it above whichever of the two was clicked or activated last. The link
// follows every show and hide. It is made once the window is on screen (Qt drops it as it maps a plain
// window, and a window manager reads it only for a window it already manages), and as the window of a
// lower level is shown, before it is mapped and activated: xfwm4 stacks a window's transient ones above
// it only as it raises it, and restacks on no request. Made again once that window is on screen too, for
// the window managers that forget a link to a window they did not manage yet. Dialogs are left to Qt,
// which links them to their parent.
class LevelLinks : public QObject, public QAbstractNativeEventFilter {
public:
    using QObject::QObject;

    void watch(QWidget& window) {
        window.removeEventFilter(this);
        window.installEventFilter(this);
        watchStacking();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            // The native window exists from now on; its exposure says when it is on screen. Qt drops its
            // link as it maps it: it is made again once the window is on screen.
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->windowHandle()) {
                widget->setProperty(linkProperty, QVariant());
                widget->windowHandle()->removeEventFilter(this);
                widget->windowHandle()->installEventFilter(this);
                relink();
            }
            break;
        case QEvent::Hide:
        case QEvent::Expose:
            relink();
            break;
        default:
            break;
        }
        return false;
    }

    // Each time the window manager restacks windows (and says so on the root window), a window it put
    // below one of a lower level goes back above it: mutter raises a window it activates above its
    // transient ones, and i3 keeps floating windows in the order they were focused.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" ||
            (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
        if (notice->window == x11::rootWindow() && notice->atom == x11::atom("_NET_CLIENT_LIST_STACKING"))
            restackWhereBelow();
        return false;
    }

    void watchStacking() {
        if (watchingStacking_ || !x11::available())
            return;
        watchingStacking_ = true;
        x11::watchRootProperties();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

private:
    static void restackWhereBelow() {
        std::vector<QWidget*> shown;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (levelOf(*window) > 0 && isShown(*window))
                shown.push_back(window);
        }
        if (shown.size() < 2)
            return;
        std::stable_sort(shown.begin(), shown.end(),
                         [](const QWidget* a, const QWidget* b) { return levelOf(*a) < levelOf(*b); });
        // I3 restacks no window on request; the others are asked as a pager asks, since they keep
        // their own order (a raise would give the window the keyboard under xfwm4, which ignores the
        // request: there the link made before the lower window came up keeps the order).
        const bool pastWindowManager = x11::windowManagerName() == "i3";
        for (std::size_t i = 1; i < shown.size(); ++i) {
            const auto higher = static_cast<x11::WindowId>(shown[i]->internalWinId());
            const auto lower = static_cast<x11::WindowId>(shown[i - 1]->internalWinId());
            if (levelOf(*shown[i]) == levelOf(*shown[i - 1]) || !x11::isFrameBelow(higher, lower))
                continue;
            if (pastWindowManager)
                x11::stackFrameAbove(higher, lower);
            else
                x11::requestStackAbove(higher, lower);
        }
    }

    static void relink() {
        if (!x11::available())
            return;
        std::vector<QWidget*> leveled;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (levelOf(*window) > 0 && window->internalWinId())
                leveled.push_back(window);
        }
        bool relinked = false;
        for (QWidget* window : leveled) {
            if (window->windowType() != Qt::Window || !isShown(*window))
                continue;
            const QWidget* parent = nullptr;
            for (const QWidget* lower : leveled) {
                if (levelOf(*lower) < levelOf(*window) && lower->isVisible() &&
                    (!parent || levelOf(*lower) > levelOf(*parent)))
                    parent = lower;
            }
            const auto parentId = parent ? static_cast<x11::WindowId>(parent->internalWinId()) : 0;
            const bool parentOnScreen = parent && isShown(*parent);
            const QVariant linked = window->property(linkProperty);
            if (linked.isValid() && linked.toUInt() == parentId &&
                window->property(linkOnScreenProperty).toBool() == parentOnScreen)
                continue;
            // Weston remembers the window a window is transient for past that window's end, and the
            // panel's window is made anew at each show there.
            if (x11::windowManagerName() == x11::westonWindowManagerName)
                return;
            window->setProperty(linkProperty, parentId);
            window->setProperty(linkOnScreenProperty, parentOnScreen);
            x11::setTransientFor(static_cast<x11::WindowId>(window->internalWinId()), parentId);
            relinked = true;
        }
        // Linked to a window that came up above it, it goes above that window.
        if (relinked)
            restackWhereBelow();
    }

    bool watchingStacking_ = false;
};

LevelLinks& links() {
    static QPointer<LevelLinks> instance;
    if (!instance)
        instance = new LevelLinks(QCoreApplication::instance());
    return *instance;
}

} // namespace

void apply(QWidget& window, int level) {
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window.setProperty(levelProperty, level);
    links().watch(window);
}

int levelOf(const QWidget& window) {
    return window.property(levelProperty).toInt();
}

void raise(QWidget& window) {
    window.raise();
    raiseHigher(window);
}

void raiseHigher(const QWidget& window) {
    // As a pager asks: a raise would give the window the keyboard under xfwm4, while the lower window
    // is the one being activated.
    auto below = static_cast<x11::WindowId>(window.internalWinId());
    for (QWidget* other : shownAbove(window)) {
        const auto id = static_cast<x11::WindowId>(other->internalWinId());
        if (x11::available() && below != 0 && id != 0)
            x11::requestStackAbove(id, below);
        else
            other->raise();
        below = id;
    }
}

} // namespace tavrine::TavrineWindowLevel
