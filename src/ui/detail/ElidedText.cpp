/*
 * Shows one line of text, elided anew from the full text at each painting, so a resize needs no
 * stored state. A new text or font also asks the parent layout to measure again.
 */
#include "ui/detail/ElidedText.h"

#include "ui/theme/ThemeScope.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tavrine {

ElidedText::ElidedText(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , mode_(mode) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void ElidedText::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedText::setColor(const AppearanceColor& color) {
    // A colour does not change the size, so a repaint is enough and the geometry stays.
    if (color == color_)
        return;
    color_ = color;
    update();
}

QString ElidedText::displayedText() const {
    return QFontMetricsF(font()).elidedText(text_, mode_, width());
}

QSize ElidedText::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text_))) + 1, int(std::ceil(metrics.height())));
}

QSize ElidedText::minimumSizeHint() const {
    // Room for the ellipsis and a character on either side of it.
    const QFontMetricsF metrics(font());
    // The smaller of the two widths is taken, so a text narrower than this sample, such as "ab",
    // asks for no more than its own width.
    const int least = int(std::ceil(metrics.horizontalAdvance(u"W\u2026W"_qs)));
    return QSize(std::min(least, sizeHint().width()), sizeHint().height());
}

void ElidedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(ThemeScope::context(this).color(color_));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, displayedText());
}

void ElidedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace tavrine
