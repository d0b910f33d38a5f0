/*
 * Paints a symbol over an optional circle in a fixed square. The setters store a changed value and
 * ask for a repaint, and paintEvent works out the colours from the theme in force at that moment,
 * so no resolved colour is kept that could go stale.
 */
#include "ui/kit/SymbolBadge.h"

#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

namespace tavrine {

SymbolBadge::SymbolBadge(int side, qreal symbolSize, bool semibold, QWidget* parent)
    : QWidget(parent)
    , symbolSize_(symbolSize)
    , semibold_(semibold) {
    setFixedSize(side, side);
}

void SymbolBadge::setSymbol(const QString& symbol) {
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    update();
}

void SymbolBadge::setTint(const AppearanceColor& tint, qreal circleOpacity) {
    if (tint == tint_ && circleOpacity == circleOpacity_)
        return;
    tint_ = tint;
    circleOpacity_ = circleOpacity;
    update();
}

void SymbolBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ThemeContext theme = ThemeScope::context(this);
    // Only the symbol's colour is adjusted for contrast, and against the text backing, not the
    // circle; the circle takes the theme's tint unadjusted.
    const QColor tint = legibleOn(theme.color(tint_), textBacking(theme), symbolContrast);
    if (circleOpacity_ > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(theme.color(tint_), circleOpacity_));
        painter.drawEllipse(QRectF(rect()));
    }
    SymbolRegistry::paintAtFontSize(painter, QRectF(rect()), symbol_, symbolSize_,
                                    semibold_ ? SymbolWeight::bold : SymbolWeight::regular, tint);
}

} // namespace tavrine
