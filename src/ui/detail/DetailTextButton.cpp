/*
 * Draws a button of one symbol and one line of text, either on a control background or as bare
 * accent-coloured text. The size hint and the painting share the same paddings, symbol side and
 * spacing, so a change to one must be made in the other.
 */
#include "ui/detail/DetailTextButton.h"

#include "core/appearance/PanelThemeColors.h"
#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedControlButtonBackground.h"

#include <QPainter>

#include <cmath>

namespace tavrine {

namespace {

constexpr qreal fontSize = 13;
constexpr qreal iconSpacing = 5;
constexpr qreal borderedPadding = 10;
constexpr qreal borderlessPadding = 4;
constexpr qreal buttonHeight = 26;

} // namespace

DetailTextButton::DetailTextButton(const QString& symbol, const QString& text, Style style, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
    , style_(style) {
    setText(text);
    setAccessibleName(text);
    setFont(Fonts::system(fontSize, style == Style::bordered ? FontWeight::regular : FontWeight::medium));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Fixed both ways, so a layout keeps the button at its size hint and the symbol, centred by
    // buttonHeight, lines up with the text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DetailTextButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal padding = style_ == Style::bordered ? borderedPadding : borderlessPadding;
    // With a symbol side of 16 and text 70.2 wide, a bordered button needs 20 + 16 + 5 + 70.2 =
    // 111.2 and gets 112; rounding down could clip the last letter.
    const qreal width =
        2 * padding + SymbolRegistry::symbolSide(fontSize) + iconSpacing + metrics.horizontalAdvance(text());
    return QSize(int(std::ceil(width)), int(buttonHeight));
}

void DetailTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    QColor color;
    if (style_ == Style::bordered) {
        paintControlButtonBackground(painter, rect(), theme);
        // As the panel's header buttons, in a shade that reads on the button over the card.
        color = legibleOn(theme.color(panelThemeColors(theme.preset()).headerControl),
                          composited(theme.color(theme.tokens.controlFill), textBacking(theme)));
    } else {
        // There is no fill behind the text here, so its contrast is judged against the card's
        // backing alone.
        color = legibleOn(theme.color(theme.tokens.accent), textBacking(theme));
    }
    if (hasFocus())
        paintFocusRing(painter, rect(), controlRadius(theme, height()), theme,
                       style_ == Style::bordered ? theme.color(theme.tokens.controlFill)
                                                 : QColor(Qt::transparent));
    if (isDown())
        color = withOpacity(color, 0.7);
    const qreal padding = style_ == Style::bordered ? borderedPadding : borderlessPadding;
    const qreal side = SymbolRegistry::symbolSide(fontSize);
    const QRectF icon(padding, (buttonHeight - side) / 2, side, side);
    SymbolRegistry::paint(painter, icon, symbol_, symbolWeight(QFont::Weight(font().weight())), color);
    painter.setPen(color);
    painter.setFont(font());
    // The rectangle reaches past the right edge, which does no harm because the text is aligned
    // left.
    painter.drawText(QRectF(icon.right() + iconSpacing, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace tavrine
