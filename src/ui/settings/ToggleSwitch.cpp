/*
 * Paints a capsule switch with an optional text label and turns a click into a request for the
 * opposite state. The click handler leaves on_ alone; only setOn() moves the knob, so the owner
 * has to answer toggleRequested. The setters store a value and schedule a repaint, and
 * paintEvent() then works out the layout from the current size, label flag, focus and enabled
 * state.
 */
#include "ui/settings/ToggleSwitch.h"

#include "ui/kit/FocusIndicator.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

#include <cmath>

namespace tavrine {
namespace {

constexpr QSizeF track{38, 22};
constexpr qreal knobInset = 2;
constexpr qreal labelSpacing = 12;

} // namespace

ToggleSwitch::ToggleSwitch(const QString& label, QWidget* parent)
    : QAbstractButton(parent) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button is never made checkable, so the wanted state comes from on_ and not from the
    // signal's checked argument.
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!on_); });
}

void ToggleSwitch::setOn(bool on) {
    if (on == on_)
        return;
    on_ = on;
    update();
}

void ToggleSwitch::setLabelHidden(bool hidden) {
    if (hidden == labelHidden_)
        return;
    labelHidden_ = hidden;
    // Without its label the switch must not stretch, or the click target would spread beyond the
    // track in a wide row.
    setSizePolicy(hidden ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QSize ToggleSwitch::sizeHint() const {
    // 38 by 22 becomes 44 by 28, which leaves 3 pixels on each side for the focus ring drawn 2
    // pixels outside the track.
    if (labelHidden_)
        return QSize(int(track.width()) + 6, int(track.height()) + 6);
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + labelSpacing + track.width())) + 2,
                 int(std::ceil(std::max(track.height(), metrics.height()))) + 2);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    if (!labelHidden_) {
        const QFontMetricsF metrics(font());
        painter.setPen(legibleOn(theme.system(SystemColor::primary), textBacking(theme)));
        painter.setFont(font());
        // A point passed to drawText is the baseline: with height 24, ascent 12 and descent 4 it
        // is y = 16, so the text spans 4 to 20, centred.
        painter.drawText(QPointF(0, height() / 2.0 + (metrics.ascent() - metrics.descent()) / 2), text());
    }

    const QRectF bar(labelHidden_ ? (width() - track.width()) / 2 : width() - track.width() - 1,
                     (height() - track.height()) / 2, track.width(), track.height());
    const qreal dim = isEnabled() ? 1.0 : 0.45;
    fillCapsule(painter, bar,
                on_ ? theme.system(SystemColor::accent, dim)
                    : theme.system(SystemColor::primary, 0.16 * dim));
    // A labelled switch is ringed with its label: the label is part of what Space switches.
    if (hasFocus() && labelHidden_)
        strokeCapsule(painter, bar.adjusted(-2, -2, 2, 2), focusRingColor(theme),
                      StrokeStyle::inner(focusRingWidth));
    else if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), 6, theme);
    const qreal knob = track.height() - 2 * knobInset;
    // The knob is 22 - 2 * 2 = 18 wide, so its left edge sits 2 pixels into the track when off and
    // 18 when on.
    const qreal x = on_ ? bar.right() - knobInset - knob : bar.left() + knobInset;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(QRectF(x, bar.top() + knobInset, knob, knob));
}

} // namespace tavrine
