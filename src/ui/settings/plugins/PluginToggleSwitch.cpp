/*
 * Paints a capsule switch from one stored flag and turns each click into a signal carrying the
 * opposite value. Only setOn changes the flag, so the knob stays put until the signal's receiver
 * calls it.
 */
#include "ui/settings/plugins/PluginToggleSwitch.h"

#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

namespace tavrine {

PluginToggleSwitch::PluginToggleSwitch(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!on_); });
}

void PluginToggleSwitch::setOn(bool on) {
    // An unchanged state schedules no repaint.
    if (on == on_)
        return;
    on_ = on;
    update();
}

void PluginToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    // The 1 px inset leaves room for the outer half of the 2 px focus ring.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal dim = isEnabled() ? 1.0 : 0.45;
    const QColor fill = on_ ? theme.system(SystemColor::green) : theme.system(SystemColor::secondary, 0.28);
    fillCapsule(painter, track, withOpacity(fill, dim));
    strokeCapsule(painter, track, theme.system(SystemColor::primary, 0.12 * dim), StrokeStyle::inner(1));
    // At 38 by 22 the track is 36 by 20 and the knob 16 wide, at x 19 when on and 3 when off.
    const qreal knobSide = track.height() - 4;
    const qreal x = on_ ? track.right() - 2 - knobSide : track.left() + 2;
    const QRectF knob(x, track.top() + 2, knobSide, knobSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(QColor(Qt::white), isEnabled() ? 1.0 : 0.8));
    painter.drawEllipse(knob);
    if (hasFocus()) {
        painter.setPen(QPen(theme.system(SystemColor::accent, 0.7), 2));
        // Clears the knob's white brush, which would otherwise fill the whole track.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule(track));
    }
}

} // namespace tavrine
