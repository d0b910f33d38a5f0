#include "ui/shell/FloatingSearchPanel.h"

#include "desktop/X11Connection.h"
#include "desktop/X11Desktop.h"
#include "ui/shell/TavrineWindowLevel.h"
#include "ui/shell/WindowPlacement.h"

#include <QApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace tavrine {

namespace {

// Above other windows, on every desktop, in no taskbar or pager.
const QList<QByteArray>& desktopStates() {
    static const QList<QByteArray> states{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
                                          "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
    return states;
}

// The window's types, the preferred first. Weston's XWayland reads the first alone and makes a utility
// window a surface that never takes the keyboard; KDE's frameless type ahead of it keeps the panel a
// window there (KWin and openbox know that type too), while mutter, xfwm4 and i3 pass over it to the
// utility type: no entry in their window switchers, no tiling.
const QList<QByteArray>& windowTypes() {
    static const QList<QByteArray> types{"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_UTILITY",
                                         "_NET_WM_WINDOW_TYPE_NORMAL"};
    return types;
}

} // namespace

// A plain window, not a Qt::Tool: Qt makes a tool window transient for its hidden leader window, and
// KWin hides a transient window whenever another program is active.
FloatingSearchPanel::FloatingSearchPanel(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
    setObjectName(u"searchPanelWindow"_qs);
    // The window manager never shows the title; it names the window for assistive tools and tests.
    setWindowTitle(u"tavrine Search"_qs);
    setAttribute(Qt::WA_TranslucentBackground);
    TavrineWindowLevel::apply(*this, TavrineWindowLevel::search);
    setFixedSize(panelSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The native window exists from the start, so that keys typed before the first show can be
    // addressed to it, and the drag band sees presses before any child does.
    winId();
    windowHandle()->installEventFilter(this);
}

FloatingSearchPanel::~FloatingSearchPanel() = default;

void FloatingSearchPanel::setContent(std::unique_ptr<QWidget> content) {
    delete content_;
    content_ = content.release();
    if (content_)
        layout()->addWidget(content_);
}

bool FloatingSearchPanel::isInDragBand(QPoint point, QSize size) {
    const QRect inner = QRect(QPoint(0, 0), size).adjusted(dragInset, dragInset, -dragInset, -dragInset);
    return !inner.contains(point);
}

void FloatingSearchPanel::prepareToShow() {
    // Where the window manager maps a window only where it was created, a hidden panel gets a new
    // native window, made where the panel now goes (winId() below makes it).
    if (!isVisible() && windowHandle()->handle() && placesWindowsWhereCreated(x11::windowManagerName()))
        windowHandle()->destroy();
    const auto window = static_cast<x11::WindowId>(winId());
    x11::setWindowTypes(window, windowTypes());
    // Openbox and mutter stack a utility window above every other window of its group: out of the
    // application's group, the panel lets Settings and the choosers lie above it.
    x11::setOwnGroup(window);
    x11::setInitialState(window, desktopStates(), true);
}

void FloatingSearchPanel::confirmShown() {
    if (x11::windowManagerPresent())
        x11::addState(static_cast<x11::WindowId>(winId()), desktopStates());
}

bool FloatingSearchPanel::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_FOCUS_IN &&
            static_cast<const xcb_focus_in_event_t*>(message)->detail != XCB_NOTIFY_DETAIL_POINTER)
            QMetaObject::invokeMethod(this, &FloatingSearchPanel::catchUpActivation, Qt::QueuedConnection);
    }
    return QWidget::nativeEvent(eventType, message, result);
}

// Qt names a hidden window its focus window until a moment after the focus left; shown again meanwhile
// and given the keyboard, the window is not activated anew, and no widget of it would have the focus.
void FloatingSearchPanel::catchUpActivation() {
    if (isVisible() && QGuiApplication::focusWindow() == windowHandle() &&
        QApplication::activeWindow() != this)
        QApplication::setActiveWindow(this);
}

bool FloatingSearchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !isInDragBand(mouse->position().toPoint(), size()))
            return false;
        // The window manager moves the window where it can; elsewhere it follows the pointer by hand.
        if (!windowHandle()->startSystemMove())
            dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (!dragOffset_)
            return false;
        move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - *dragOffset_);
        return true;
    case QEvent::MouseButtonRelease:
        if (!dragOffset_)
            return false;
        dragOffset_.reset();
        return true;
    default:
        return false;
    }
}

} // namespace tavrine
