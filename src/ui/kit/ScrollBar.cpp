/*
 * Draws a single rounded handle in place of the style's scroll bar, while QScrollBar still does
 * the scrolling and dragging. The enter and leave events keep the hover flag, and paintEvent reads
 * it together with the slider's pressed state to choose thickness and opacity.
 */
#include "ui/kit/ScrollBar.h"

#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace tavrine {

namespace {

constexpr int barWidth = 10;
constexpr qreal handleWidth = 5;
constexpr qreal hoveredHandleWidth = 7;

} // namespace

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    setFocusPolicy(Qt::NoFocus);
    // The paint leaves most of the bar untouched, so Qt must draw what lies behind it first;
    // otherwise old pixels could stay around the handle.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize ScrollBar::sizeHint() const {
    const QSize hint = QScrollBar::sizeHint();
    return orientation() == Qt::Vertical ? QSize(barWidth, hint.height()) : QSize(hint.width(), barWidth);
}

void ScrollBar::setHandleColor(const QColor& color) {
    if (handleColor_ == color)
        return;
    handleColor_ = color;
    update();
}

void ScrollBar::paintEvent(QPaintEvent*) {
    if (maximum() <= minimum())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The style's slider rectangle is also the one the mouse is tested against, so the drawn
    // handle stays where it can be grabbed.
    QRectF handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    const qreal thickness = hovered_ || isSliderDown() ? hoveredHandleWidth : handleWidth;
    // The outer edge stays put as the handle thickens: in a bar 10 wide it spans 3 to 8 at rest
    // and 1 to 8 when hovered.
    if (orientation() == Qt::Vertical)
        handle = QRectF(width() - thickness - 2, handle.top() + 2, thickness, handle.height() - 4);
    else
        handle = QRectF(handle.left() + 2, height() - thickness - 2, handle.width() - 4, thickness);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const qreal opacity = hovered_ || isSliderDown() ? 0.45 : 0.3;
    QColor color = theme.system(SystemColor::primary, opacity);
    if (handleColor_.isValid()) {
        color = handleColor_;
        // The given colour's own alpha is kept as a factor: 0.8 becomes 0.24 at rest and 0.36 when
        // hovered.
        color.setAlphaF(float(color.alphaF() * opacity));
    }
    fillCapsule(painter, handle, color);
}

void ScrollBar::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QScrollBar::enterEvent(event);
}

void ScrollBar::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QScrollBar::leaveEvent(event);
}

} // namespace tavrine
