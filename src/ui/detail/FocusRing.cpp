/*
 * Draws a rounded ring around the focused button inside an overlay. The application's focus
 * changes lead to follow, which picks the target and puts event filters on it and its parents up
 * to the overlay; those filters ask for a repaint when one of them moves, resizes, shows or hides.
 * Nothing is painted until reveal has been called, though the target is tracked from the start.
 */
#include "ui/detail/FocusRing.h"

#include "ui/theme/Contrast.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace tavrine {

namespace {

constexpr qreal ringWidth = 2;
constexpr qreal ringOutset = 2;

// Controls get a ring; text views show their focus by their selection.
bool ringed(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) != nullptr;
}

} // namespace

FocusRing::FocusRing(QWidget* overlay)
    : QWidget(overlay) {
    setObjectName(u"focusRing"_qs);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The overlay is watched for its size alone, and follow leaves this filter in place, as it
    // removes only those in watched_.
    overlay->installEventFilter(this);
    setGeometry(overlay->rect());
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    // focusChanged reports later changes only, so focus already held is picked up here.
    follow(QApplication::focusWidget());
    raise();
}

void FocusRing::reveal() {
    revealed_ = true;
    raise();
    update();
}

void FocusRing::follow(QWidget* focused) {
    QWidget* overlay = parentWidget();
    // Focus outside the overlay or on a widget that is not a button leaves no target, and the ring
    // goes.
    QWidget* target =
        focused && focused != this && overlay->isAncestorOf(focused) && ringed(focused) ? focused : nullptr;
    if (target_ != target) {
        // A watched widget may be deleted meanwhile; its QPointer is then null and skipped.
        for (const QPointer<QWidget>& widget : watched_) {
            if (widget)
                widget->removeEventFilter(this);
        }
        watched_.clear();
        target_ = target;
        // The control and what holds it: a scrolled area moves the control's parent, not the control.
        for (QWidget* widget = target_; widget && widget != overlay; widget = widget->parentWidget()) {
            widget->installEventFilter(this);
            watched_.append(widget);
        }
    }
    raise();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The ringed control moved (its area scrolled) or came and went.
    if (watched != parentWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                      event->type() == QEvent::Show || event->type() == QEvent::Hide))
        update();
    // The base class returns false, so the watched widgets still get their events.
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    if (!revealed_ || !target_ || !target_->isVisible())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Within every scrolled area between the control and the overlay.
    for (QWidget* up = target_->parentWidget(); up && up != parentWidget(); up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
            const QRect visible(area->viewport()->mapTo(parentWidget(), QPoint(0, 0)),
                                area->viewport()->size());
            // Clips intersect, so nested areas all count. The sides are widened by 4 pixels to
            // keep the ring whole beside a control that fills the width; top and bottom are not,
            // so it is cut where the control scrolls out.
            painter.setClipRect(
                visible.adjusted(-int(ringOutset + ringWidth), 0, int(ringOutset + ringWidth), 0),
                Qt::IntersectClip);
        }
    }
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF control(target_->mapTo(parentWidget(), QPoint(0, 0)), target_->size());
    const QRectF ring = control.adjusted(-ringOutset, -ringOutset, ringOutset, ringOutset);
    // The outset is added to keep the ring parallel to the control's corner: a control 20 high has
    // a ring 24 high, so a corner radius of 6 gives min(6, 12) + 2 = 8.
    const qreal radius = std::min(theme.tokens.controlCornerRadius, ring.height() / 2) + ringOutset;
    const QColor color = withOpacity(
        legibleOn(theme.color(theme.tokens.accent), textSurface(theme), legibleSymbolContrast), 0.85);
    strokeRoundedRect(painter, ring, radius, color, StrokeStyle::inner(ringWidth));
}

} // namespace tavrine
