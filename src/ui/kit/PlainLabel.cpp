/*
 * Keeps the label's text colour in its palette and brings that palette up to date at the start of
 * each paint, so a new colour or theme needs only a repaint.
 */
#include "ui/kit/PlainLabel.h"

#include "ui/theme/Legibility.h"
#include "ui/theme/ThemeScope.h"

namespace tavrine {

PlainLabel::PlainLabel(const QFont& font, const AppearanceColor& color, bool selectable, QWidget* parent)
    : QLabel(parent)
    , color_(color) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(font);
    if (selectable) {
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setCursor(Qt::IBeamCursor);
    }
}

void PlainLabel::setColor(const AppearanceColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void PlainLabel::setShownText(const QString& text) {
    if (text != QLabel::text())
        setText(text);
}

void PlainLabel::paintEvent(QPaintEvent* event) {
    // The colour follows the theme where the label is drawn.
    const ThemeContext theme = ThemeScope::context(this);
    QColor shown = theme.color(color_);
    // Primary and tertiary are drawn just as the theme gives them; other colours are first
    // adjusted against the text backing.
    if (color_.systemColor() != SystemColor::primary && color_.systemColor() != SystemColor::tertiary)
        shown = legibleOn(shown, textBacking(theme));
    // Setting a palette asks for another paint, so it is done only on a difference.
    if (palette().color(QPalette::WindowText) != shown) {
        QPalette colors = palette();
        colors.setColor(QPalette::WindowText, shown);
        colors.setColor(QPalette::Text, shown);
        setPalette(colors);
    }
    QLabel::paintEvent(event);
}

} // namespace tavrine
