/*
 * Keeps a text and a colour for derived widgets: a new colour only repaints, a new text or font
 * also renews the layout.
 */
#include "ui/kit/PlainText.h"

#include <QEvent>

namespace tavrine {

PlainText::PlainText(const QString& text, const AppearanceColor& color, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , color_(color) {
    // setText returns early on an equal text, so the first name is set here.
    setAccessibleName(text);
}

void PlainText::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void PlainText::setColor(const AppearanceColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void PlainText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace tavrine
