/*
 * Measures and draws one line of text, cutting it anew for the current width at each paint, so a
 * resize leaves no stale cut text behind.
 */
#include "ui/kit/ElidedText.h"

#include "ui/theme/ThemeScope.h"

#include <QPainter>

#include <cmath>

namespace tavrine {

ElidedText::ElidedText(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : PlainText(text, AppearanceColor::system(SystemColor::secondary), parent)
    , mode_(mode) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString ElidedText::displayedText() const {
    return QFontMetricsF(font()).elidedText(text(), mode_, width());
}

QSize ElidedText::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up with a pixel to spare, so a label at its hinted width is not cut by rounding: an
    // advance of 40.2 asks for 42.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 1, int(std::ceil(metrics.height())));
}

QSize ElidedText::minimumSizeHint() const {
    // Room for the ellipsis and a character on either side of it.
    const QFontMetricsF metrics(font());
    const int least = int(std::ceil(metrics.horizontalAdvance(u"W\u2026W"_qs)));
    // A text shorter than the sample keeps its own full width as the minimum.
    return QSize(std::min(least, sizeHint().width()), sizeHint().height());
}

void ElidedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(ThemeScope::context(this).color(color()));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, displayedText());
}

} // namespace tavrine
