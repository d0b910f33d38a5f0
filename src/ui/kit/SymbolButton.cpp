/*
 * Paints a clickable symbol in a fixed frame, leaving the click handling to QAbstractButton.
 * Setters store state and ask for a repaint; paintEvent then resolves the colours from the current
 * theme and draws in layers: the control background, the focus ring, and the symbol on top. Only
 * the symbol reflects the disabled and pressed states here, through its opacity.
 */
#include "ui/kit/SymbolButton.h"

#include "ui/kit/FocusIndicator.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedControlButtonBackground.h"

#include <QPainter>

namespace tavrine {

SymbolButton::SymbolButton(const QString& symbol, qreal fontSize, FontWeight weight, QSize frame,
                           QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
    , fontSize_(fontSize)
    , weight_(weight)
    , frame_(frame) {
    setFixedSize(frame);
    // The panel's keyboard belongs to its search field: buttons are for the pointer.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void SymbolButton::setSymbol(const QString& symbol) {
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    update();
}

void SymbolButton::setColor(const AppearanceColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

// This setter and setRotation repaint even when the value is unchanged, unlike setSymbol and
// setColor.
void SymbolButton::setControlBackground(bool on) {
    controlBackground_ = on;
    update();
}

void SymbolButton::setRotation(qreal degrees) {
    rotation_ = degrees;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds = rect();
    if (controlBackground_)
        paintControlButtonBackground(painter, bounds, theme);
    // Only a button that takes the keyboard (the shortcut recorder's clear button) ever has it.
    if (hasFocus())
        paintFocusRing(painter, bounds, controlRadius(theme, bounds.height()), theme,
                       onControlFill_ || controlBackground_ ? theme.color(theme.tokens.controlFill)
                                                            : QColor(Qt::transparent),
                       backing_ ? backing_(theme) : QColor());
    QColor color = theme.color(color_);
    // Disabled is tested first, so a button that is both disabled and down is drawn at 0.4, not
    // 0.7.
    if (!isEnabled())
        color = withOpacity(color, 0.4);
    else if (isDown())
        color = withOpacity(color, 0.7);
    const QPointF centre = bounds.center();
    // The painter turns about its origin, so the centre is moved there and back around the
    // rotation. This comes after the background and focus ring are drawn, which therefore stay
    // upright while the symbol turns.
    painter.translate(centre);
    painter.rotate(rotation_);
    painter.translate(-centre);
    SymbolRegistry::paintAtFontSize(painter, bounds, symbol_, fontSize_,
                                    symbolWeight(QFont::Weight(numericWeight(weight_))), color);
}

} // namespace tavrine
