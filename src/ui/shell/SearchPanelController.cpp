/*
 * Drives the panel through hidden, fading in, shown and fading out, with window opacity as the one
 * value both animations write. Showing places the panel, starts or reverses a fade, asks for the
 * focus and may arm a timer that checks whether the focus came; hiding runs the fade-out, whose
 * end unmaps the window and reports it hidden. The two fades must not run together, so each path
 * stops one before starting the other. A panel that is fading out is still mapped but already
 * counts as not visible.
 */
#include "ui/shell/SearchPanelController.h"

#include "desktop/X11Desktop.h"
#include "ui/shell/WindowActivator.h"
#include "ui/shell/WindowPlacement.h"
#include "ui/theme/MotionSettings.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace tavrine {

namespace {

// The pointer can lie in a gap between screens of different sizes; the primary screen then serves.
QScreen* screenUnderPointer() {
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

// Clamped because the shared clock runs to 200 ms: at 190 ms the 180 ms window fade would
// otherwise stand at 1.06.
double fraction(double elapsedMs, std::chrono::milliseconds duration) {
    return std::clamp(elapsedMs / static_cast<double>(duration.count()), 0.0, 1.0);
}

} // namespace

SearchPanelController::SearchPanelController(const ContentFactory& makeContent,
                                             std::function<void()> closeAction,
                                             const WindowActivator* activator, QObject* parent)
    : QObject(parent)
    , panel_(std::make_unique<FloatingSearchPanel>())
    , activator_(activator) {
    // The view may keep its close action longer than this controller lives; the guarded pointer
    // turns a late call into nothing.
    QPointer<SearchPanelController> self(this);
    auto close = [self, closeAction = std::move(closeAction)] {
        if (closeAction)
            closeAction();
        else if (self)
            self->animateOut();
    };
    if (makeContent)
        panel_->setContent(makeContent(std::move(close)));

    // One clock runs both parts of the fade-in; the window's opacity is their product.
    fadeIn_.setStartValue(0.0);
    // The animated value is the elapsed time in milliseconds, running evenly from 0 to 200, and
    // the handler eases each part on its own. From nothing, the opacity starts at 0 × 0.72 = 0 and
    // reaches 1 at 200 ms.
    fadeIn_.setEndValue(static_cast<double>(contentInDuration.count()));
    fadeIn_.setDuration(static_cast<int>(contentInDuration.count()));
    connect(&fadeIn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double elapsed = value.toDouble();
        const double window =
            fadeInStart_ + (1 - fadeInStart_) * easeOut().valueForProgress(fraction(elapsed, fadeInDuration));
        // The content's own fade belongs to a panel coming up from nothing.
        const double content =
            fadeInStart_ > 0
                ? 1.0
                : contentStartOpacity + (1 - contentStartOpacity) *
                                            easeOut().valueForProgress(fraction(elapsed, contentInDuration));
        panel_->setWindowOpacity(window * content);
    });

    fadeOut_.setDuration(static_cast<int>(fadeOutDuration.count()));
    fadeOut_.setEasingCurve(easeIn());
    fadeOut_.setEndValue(0.0);
    connect(&fadeOut_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { panel_->setWindowOpacity(value.toDouble()); });
    // finished comes when the fade reaches its end, not when stop() cuts it short, so a panel
    // summoned back is not hidden.
    connect(&fadeOut_, &QVariantAnimation::finished, this, &SearchPanelController::finishHiding);

    activationCheck_.setSingleShot(true);
    activationCheck_.setInterval(activationWait);
    connect(&activationCheck_, &QTimer::timeout, this, &SearchPanelController::showAnewWhenRefused);
}

SearchPanelController::~SearchPanelController() {
    fadeIn_.stop();
    fadeOut_.stop();
    activationCheck_.stop();
}

bool SearchPanelController::isPanelVisible() const {
    return panel_->isVisible() && !isFadingOut();
}

bool SearchPanelController::isPanelActive() const {
    return isPanelVisible() && hasKeyboardFocus();
}

bool SearchPanelController::hasKeyboardFocus() const {
    // Under X11 the server is asked directly, because Qt's own idea of the active window can lag
    // behind it.
    if (x11::available())
        return x11::hasInputFocus(static_cast<x11::WindowId>(panel_->winId()));
    return panel_->isActiveWindow();
}

bool SearchPanelController::isFadingOut() const {
    return fadeOut_.state() == QAbstractAnimation::Running;
}

void SearchPanelController::show() {
    // Both states are taken before anything changes: stopping the fade-out below makes the panel
    // count as visible, and shown() would then not be emitted.
    const bool wasVisible = isPanelVisible();
    const bool wasMapped = panel_->isVisible();
    // The window's own area goes there: a move would place a frame around it, and weston counts its
    // invisible one.
    if (QScreen* screen = screenUnderPointer())
        panel_->setGeometry(
            QRect(searchPanelOrigin(screen->availableGeometry(), panel_->size()), panel_->size()));

    if (isFadingOut()) {
        // Summoned again while it was leaving: the panel stays and comes back from where it was.
        fadeOut_.stop();
        animateIn(panel_->windowOpacity());
    } else if (!wasVisible) {
        fadeIn_.stop();
        const bool still = MotionSettings::reduceMotion();
        // Set before the window is mapped, so that it does not flash at full opacity before the
        // fade begins.
        panel_->setWindowOpacity(still ? 1.0 : 0.0);
        panel_->prepareToShow();
        panel_->show();
        panel_->confirmShown();
        if (!still)
            animateIn(0.0);
    }
    activate();
    // A window manager may refuse to activate a window that is already mapped; one that appears it
    // focuses. Without a window manager the panel took the focus itself.
    activationCheck_.stop();
    if (wasMapped && x11::windowManagerPresent() && !hasKeyboardFocus())
        activationCheck_.start();
    if (!wasVisible)
        emit shown();
}

void SearchPanelController::activate() {
    if (activator_) {
        activator_->activate(*panel_);
    } else {
        panel_->raise();
        panel_->activateWindow();
    }
}

// Runs once, 250 ms after a show() that left a mapped panel without focus, and looks again because
// the focus may have arrived or the panel begun to leave. It hides the panel directly rather than
// through finishHiding(), so hidden() is not emitted and the activator is not told of a release.
// The timer is not armed again, so a second refusal stands until the next show().
void SearchPanelController::showAnewWhenRefused() {
    if (!isPanelVisible() || hasKeyboardFocus())
        return;
    // Unmapped and mapped again, the window keeps its content, opacity and place.
    panel_->hide();
    panel_->prepareToShow();
    panel_->show();
    panel_->confirmShown();
    activate();
}

void SearchPanelController::animateIn(double fromOpacity) {
    if (MotionSettings::reduceMotion()) {
        panel_->setWindowOpacity(1.0);
        return;
    }
    // Any start above 0 marks a panel caught while leaving: from 0.4 the window eases from 0.4 to
    // 1 and the content factor stays at 1.
    fadeInStart_ = std::clamp(fromOpacity, 0.0, 1.0);
    panel_->setWindowOpacity(fadeInStart_);
    fadeIn_.start();
}

void SearchPanelController::animateOut() {
    if (!panel_->isVisible() || isFadingOut())
        return;
    // A running fade-in would keep writing its own opacity over the fade-out's, and a pending
    // check could act on a panel that is leaving.
    fadeIn_.stop();
    activationCheck_.stop();
    if (MotionSettings::reduceMotion()) {
        finishHiding();
        return;
    }
    // Starting from the present opacity avoids a jump when a fade-in is cut short.
    fadeOut_.setStartValue(panel_->windowOpacity());
    fadeOut_.start();
}

// Reached from the end of the fade-out, or directly when motion is reduced. hidden() comes last,
// so its receivers find the panel unmapped and the activator already told.
void SearchPanelController::finishHiding() {
    panel_->hide();
    // A hidden panel always waits at full opacity.
    panel_->setWindowOpacity(1.0);
    if (activator_)
        activator_->released(*panel_);
    emit hidden();
}

namespace {

// The curve starts at (0, 0) by itself; the segment must end at (1, 1) for the easing to finish at
// full progress.
QEasingCurve cubicBezier(QPointF first, QPointF second) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1, 1));
    return curve;
}

} // namespace

const QEasingCurve& SearchPanelController::easeOut() {
    static const QEasingCurve curve = cubicBezier(QPointF(0, 0), QPointF(0.58, 1));
    return curve;
}

const QEasingCurve& SearchPanelController::easeIn() {
    static const QEasingCurve curve = cubicBezier(QPointF(0.42, 0), QPointF(1, 1));
    return curve;
}

} // namespace tavrine
