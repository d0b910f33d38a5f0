/*
 * Wraps a text to a width, up to a limit of lines, and paints the result from the top. lines()
 * does the wrapping for both heightForWidth() and painting, so the height asked for matches the
 * lines drawn. Nothing is kept between calls: each one lays the text out again from the current
 * text, font and limit.
 */
#include "ui/kit/WrappedText.h"

#include "ui/theme/Contrast.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tavrine {

WrappedText::WrappedText(const QString& text, int maxLines, QWidget* parent)
    : PlainText(text, AppearanceColor::system(SystemColor::primary), parent)
    , maxLines_(maxLines) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappedText::setMaxLines(int lines) {
    maxLines_ = lines;
    // The limit changes the height for a given width, so the layout must ask again before the
    // repaint fits.
    updateGeometry();
    update();
}

QStringList WrappedText::lines(int width) const {
    QStringList shown;
    const QString& content = text();
    if (content.isEmpty() || width <= 0)
        return shown;
    QTextLayout layout(content, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 3, the third line is reached with two stored and takes all text from its
        // start. elidedText() returns it uncut if that rest fits.
        if (maxLines_ > 0 && shown.size() == maxLines_ - 1) {
            // The last line allowed takes the rest of the text, cut to fit.
            const QString rest = content.mid(line.textStart()).simplified();
            shown.append(QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        shown.append(content.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return shown;
}

int WrappedText::heightForWidth(int width) const {
    // Empty text still takes the height of one line.
    const qsizetype count = std::max<qsizetype>(1, lines(width).size());
    return int(std::ceil(QFontMetricsF(font()).lineSpacing() * qreal(count)));
}

QSize WrappedText::sizeHint() const {
    const int natural = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
    // A text 600 wide asks for 420 and the height of its wrapped lines; a short one asks for its
    // own width plus a spare pixel, so that rounding does not wrap it.
    const int width = std::min(natural, 420);
    return QSize(width, heightForWidth(width));
}

QSize WrappedText::minimumSizeHint() const {
    return QSize(40, int(std::ceil(QFontMetricsF(font()).lineSpacing())));
}

void WrappedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeContext theme = ThemeScope::context(this);
    // The theme is read on each paint, and the colour is adjusted to the surface the text lies on.
    painter.setPen(legibleOn(theme.color(color()), textSurface(theme)));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    qreal y = 0;
    for (const QString& line : lines(width())) {
        painter.drawText(QRectF(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        y += metrics.lineSpacing();
    }
}

} // namespace tavrine
