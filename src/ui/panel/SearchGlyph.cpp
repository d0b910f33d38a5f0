/*
 * Draws the search mark centred in its widget, as a registered symbol or as plain text, whichever
 * the theme's style asks for. Theme, style and colour are looked up at each paint and not kept, so
 * a palette change needs no more than a repaint.
 */
#include "ui/panel/SearchGlyph.h"

#include "core/appearance/PanelThemeColors.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QEvent>
#include <QPainter>

namespace tavrine {

SearchGlyph::SearchGlyph(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"searchGlyph"_qs);
    setFixedWidth(24);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SearchGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const SearchGlyphStyle style = panelThemeColors(theme.preset()).searchGlyph;
    const QColor color = theme.color(style.color);
    // The same glyph string is a symbol's name in this branch and the literal text to draw below,
    // so the two paths must stay apart.
    if (style.isSymbol) {
        SymbolRegistry::paintAtFontSize(painter, rect(), style.glyph, SearchGlyphStyle::pixelSize,
                                        symbolWeight(QFont::Weight(numericWeight(style.weight))), color);
        return;
    }
    painter.setFont(Fonts::system(SearchGlyphStyle::pixelSize, style.weight, style.design));
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter, style.glyph);
}

void SearchGlyph::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace tavrine
