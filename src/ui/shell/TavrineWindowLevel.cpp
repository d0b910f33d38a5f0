#include "ui/shell/TavrineWindowLevel.h"

#include "ui/shell/X11Desktop.h"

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
// The window a plain window was last made transient for (0: none).
constexpr char linkProperty[] = "tavrineWindowLevelLink";

bool isShown(const QWidget& window) {
    return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
}

// Links each shown plain window with a level to the highest shown window of a lower level, which the
// window manager then keeps it above whichever of the two was clicked or activated last. The link
// follows every show and hide, and is made once both windows are on screen: Qt drops it as it maps a
// plain window, and a window manager reads it only for a window it already manages. Dialogs are left to
// Qt, which links them to their parent.
class LevelLinks : public QObject {
public:
    using QObject::QObject;

    void watch(QWidget& window) {
        window.removeEventFilter(this);
        window.installEventFilter(this);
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
            }
            break;
        case QEvent::WindowActivate:
            // Mutter and i3 raise a window they activate above its transient ones: these go back above.
            if (auto* widget = qobject_cast<QWidget*>(watched))
                raiseHigher(*widget);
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

private:
    static void relink() {
        if (!x11::available())
            return;
        std::vector<QWidget*> leveled;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (levelOf(*window) > 0 && window->internalWinId())
                leveled.push_back(window);
        }
        for (QWidget* window : leveled) {
            if (window->windowType() != Qt::Window || !isShown(*window))
                continue;
            const QWidget* parent = nullptr;
            for (const QWidget* lower : leveled) {
                if (levelOf(*lower) < levelOf(*window) && isShown(*lower) &&
                    (!parent || levelOf(*lower) > levelOf(*parent)))
                    parent = lower;
            }
            const auto parentId = parent ? static_cast<x11::WindowId>(parent->internalWinId()) : 0;
            const QVariant linked = window->property(linkProperty);
            if (linked.isValid() && linked.toUInt() == parentId)
                continue;
            // Weston remembers the window a window is transient for past that window's end, and the
            // panel's window is made anew at each show there.
            if (x11::windowManagerName() == x11::westonWindowManagerName)
                return;
            window->setProperty(linkProperty, parentId);
            x11::setTransientFor(static_cast<x11::WindowId>(window->internalWinId()), parentId);
            // Linked to a window that came up above it, it goes above that window.
            if (parent)
                window->raise();
        }
    }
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
    const int level = levelOf(window);
    std::vector<QWidget*> higher;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && levelOf(*other) > level)
            higher.push_back(other);
    }
    std::stable_sort(higher.begin(), higher.end(),
                     [](const QWidget* a, const QWidget* b) { return levelOf(*a) < levelOf(*b); });
    for (QWidget* other : higher)
        other->raise();
}

} // namespace tavrine::TavrineWindowLevel
