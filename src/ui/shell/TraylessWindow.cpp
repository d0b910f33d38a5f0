#include "ui/shell/TraylessWindow.h"

#include "desktop/X11Desktop.h"
#include "model/StatusTexts.h"
#include "ui/shell/TavrineWindowLevel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tavrine {

namespace {
// The advice for Wayland wraps at this width.
constexpr int waylandHintWidth = 300;
// An unmanaged window's distance from the screen's edges.
constexpr int unmanagedMargin = 16;
} // namespace

QString traylessShortcutHint(const QString& shortcutDescription, bool waylandSession) {
    const bool none = shortcutDescription.isEmpty() || shortcutDescription == status::shortcutNotSet;
    // The command is never broken over two lines.
    if (waylandSession)
        return u"To open the search panel from any window, bind %1 to tavrine\u00A0--toggle in your "
               u"desktop's keyboard settings."_qs.arg(none ? u"a key"_qs : shortcutDescription);
    return none ? u"No key opens the search panel: choose one in Settings."_qs
                : u"%1 opens the search panel."_qs.arg(shortcutDescription);
}

bool traylessWindowUnmanaged(const QByteArray& windowManagerName) {
    return windowManagerName == x11::westonWindowManagerName;
}

TraylessWindow::TraylessWindow(ShellActions actions, bool waylandSession, bool unmanaged, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , actions_(std::move(actions))
    , waylandSession_(waylandSession)
    , unmanaged_(unmanaged)
    , shortcutHint_(new QLabel(this)) {
    setObjectName(u"traylessWindow"_qs);
    setWindowTitle(u"tavrine"_qs);
    // It comes up at login: whatever the user is typing into keeps the keyboard. X11 window managers
    // read the user time of 0 (this attribute); sway reads the input hint and the protocols, which here
    // say that the window takes no keys at all (see showEvent). It is used with the mouse.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    if (unmanaged_)
        setWindowFlag(Qt::X11BypassWindowManagerHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    shortcutHint_->setObjectName(u"shortcutHint"_qs);
    shortcutHint_->setAlignment(Qt::AlignCenter);
    if (waylandSession_) {
        shortcutHint_->setWordWrap(true);
        shortcutHint_->setFixedWidth(waylandHintWidth);
    }
    if (unmanaged_) {
        // No window manager's frame offers to close it: the window offers to go itself.
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        top->addWidget(shortcutHint_, 1);
        hideButton_ = new QPushButton(u"Hide"_qs, this);
        hideButton_->setObjectName(u"hideTraylessWindow"_qs);
        hideButton_->setFocusPolicy(Qt::NoFocus);
        hideButton_->setToolTip(u"Hides this window until tavrine is started again; the search panel still "
                                u"opens as before."_qs);
        connect(hideButton_, &QPushButton::clicked, this, &TraylessWindow::putAway);
        top->addWidget(hideButton_, 0, Qt::AlignTop);
        layout->addLayout(top);
        QCoreApplication::instance()->installEventFilter(this);
    } else {
        layout->addWidget(shortcutHint_);
    }
    layout->addSpacing(4);
    for (const ShellMenuItem& item : shellMenuItems()) {
        if (!item.action) {
            auto* divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Sunken);
            layout->addWidget(divider);
            continue;
        }
        auto* button = new QPushButton(item.text, this);
        button->setObjectName(u"menuAction:"_qs + item.text);
        // Weston gives every new window the keyboard whatever its hints: a key typed then presses nothing.
        button->setFocusPolicy(Qt::NoFocus);
        const ShellAction action = *item.action;
        connect(button, &QPushButton::clicked, this, [this, action] { actions_.run(action); });
        layout->addWidget(button);
        buttons_.insert(action, button);
    }
    layout->addStretch();
    setLibraryChosen(false);
    setShortcutDescription(status::shortcutNotSet);
}

void TraylessWindow::setLibraryChosen(bool chosen) {
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
        it.value()->setEnabled(isShellActionEnabled(it.key(), chosen));
}

void TraylessWindow::setShortcutDescription(const QString& description) {
    shortcutHint_->setText(traylessShortcutHint(description, waylandSession_));
    // The window fits the line; a longer shortcut widens it.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

QString TraylessWindow::shortcutHint() const {
    return shortcutHint_->text();
}

TraylessWindow::~TraylessWindow() {
    if (unmanaged_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void TraylessWindow::putAway() {
    putAway_ = true;
    hide();
}

void TraylessWindow::bringBack() {
    putAway_ = false;
    followOtherWindows();
}

bool TraylessWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched != this &&
        watched->isWidgetType()) {
        const auto* widget = static_cast<const QWidget*>(watched);
        if (widget->isWindow() && TavrineWindowLevel::levelOf(*widget) > 0)
            followOtherWindows(widget, event->type() == QEvent::Show);
    }
    return QWidget::eventFilter(watched, event);
}

void TraylessWindow::followOtherWindows(const QWidget* changed, bool shown) {
    bool other = changed && shown;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window != changed && window->isVisible() &&
            TavrineWindowLevel::levelOf(*window) > 0)
            other = true;
    }
    // An unmanaged window lies above every managed one, the panel's footer and Settings' buttons too.
    steppedAside_ = unmanaged_ && other;
    if (putAway_ || steppedAside_)
        hide();
    else if (!isVisible() || isMinimized())
        showNormal();
}

} // namespace tavrine

namespace tavrine {

void TraylessWindow::showEvent(QShowEvent* event) {
    // The native window exists and is not mapped yet; Qt offers WM_TAKE_FOCUS whatever the window's flags.
    if (!event->spontaneous())
        x11::dropTakeFocus(static_cast<x11::WindowId>(winId()));
    // Nothing places an unmanaged window: it goes to the screen's bottom right corner, above the others.
    if (!event->spontaneous() && unmanaged_ && screen()) {
        const QRect area = screen()->availableGeometry();
        move(area.right() + 1 - width() - unmanagedMargin, area.bottom() + 1 - height() - unmanagedMargin);
    }
    QWidget::showEvent(event);
}

void TraylessWindow::closeEvent(QCloseEvent* event) {
    // Only the user's close (the title bar's button) is turned into minimising; the application's own
    // closing of its windows goes through.
    if (!event->spontaneous())
        return;
    event->ignore();
    showMinimized();
}

} // namespace tavrine
