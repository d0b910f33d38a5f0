/*
 * Draws a symbol and a word side by side in one colour, sized by the widget's own font. The size
 * hint and the painting derive the symbol's side from that font in the same way, so a change to
 * one needs the other. The colour is worked out at each paint from the current theme.
 */
#include "ui/badges/KeyHint.h"

#include "core/appearance/PanelThemeColors.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavrine {

KeyHint::KeyHint(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , text_(text) {
    setObjectName(u"keyHint:"_qs + text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor KeyHint::hintColor() const {
    // The theme's faint hint colour, as far as it reads on the footer's fill.
    const ThemeContext theme = ThemeScope::context(this);
    return legibleOn(theme.color(panelThemeColors(theme.preset()).keyHint),
                     textBacking(theme, Backing::footer));
}

QSize KeyHint::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The font info gives the pixel size even of a font set in points, for which QFont itself
    // reports -1.
    const qreal side = SymbolRegistry::symbolSide(QFontInfo(font()).pixelSize());
    // Rounded up with one pixel spare: a symbol of 12, the gap of 4 and a text of 30.3 make 46.3,
    // then 47, then 48.
    return QSize(int(std::ceil(side + keyHintSpacing + metrics.horizontalAdvance(text_))) + 1,
                 int(std::ceil(std::max(side, metrics.height()))));
}

void KeyHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = hintColor();
    const qreal side = SymbolRegistry::symbolSide(QFontInfo(font()).pixelSize());
    const qreal centreY = height() / 2.0;
    SymbolRegistry::paint(painter, QRectF(0, centreY - side / 2, side, side), symbol_,
                          symbolWeight(QFont::Weight(font().weight())), color);
    painter.setPen(color);
    painter.drawText(QRectF(side + keyHintSpacing, 0, width() - side - keyHintSpacing, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

} // namespace tavrine
