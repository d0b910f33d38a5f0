/*
 * Draws plain text wrapped to the widget's width, optionally cut to a number of lines. Both
 * heightForWidth() and paintEvent() take their lines from lines(), so the height asked for matches
 * what is painted at that width. Changes to the text, line limit or font therefore have to
 * announce new geometry, while a colour change needs only a repaint.
 */
#include "ui/settings/WrappedText.h"

#include "ui/theme/Contrast.h"
#include "ui/theme/ThemeScope.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tavrine {

WrappedText::WrappedText(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , maxLines_(maxLines) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not call heightForWidth(), and text wrapped in a narrow
    // column would not get its extra height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void WrappedText::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void WrappedText::setColor(const AppearanceColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void WrappedText::setMaxLines(int lines) {
    maxLines_ = lines;
    updateGeometry();
    update();
}

// Breaks the text into the strings to paint, one per line; empty text or a width of zero or less
// gives none. A maxLines_ of zero or less means no limit.
QStringList WrappedText::lines(int width) const {
    QStringList shown;
    if (text_.isEmpty() || width <= 0)
        return shown;
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before textLength() is read below, since it decides where the line
        // ends.
        line.setLineWidth(width);
        // With a limit of 2 this holds once one line is stored, so the second takes everything
        // left. simplified() turns line breaks and runs of spaces into single spaces, so the
        // elided rest stays on one line.
        if (maxLines_ > 0 && shown.size() == maxLines_ - 1) {
            // The last line allowed takes the rest of the text, cut to fit.
            const QString rest = text_.mid(line.textStart()).simplified();
            shown.append(QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        shown.append(text_.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return shown;
}

int WrappedText::heightForWidth(int width) const {
    // Empty text still counts as one line, so the widget keeps its height. Three lines at a
    // spacing of 14.5 give 43.5, rounded up to 44.
    const qsizetype count = std::max<qsizetype>(1, lines(width).size());
    return int(std::ceil(QFontMetricsF(font()).lineSpacing() * qreal(count)));
}

QSize WrappedText::sizeHint() const {
    const int natural = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + 1;
    // Text 600 wide asks for 420 and the height of its wrapped lines; shorter text asks for its
    // own width, with one spare pixel against wrapping through rounding.
    const int width = std::min(natural, 420);
    return QSize(width, heightForWidth(width));
}

QSize WrappedText::minimumSizeHint() const {
    return QSize(40, int(std::ceil(QFontMetricsF(font()).lineSpacing())));
}

void WrappedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeContext theme = ThemeScope::context(this);
    painter.setPen(legibleOn(theme.color(color_), textSurface(theme)));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    qreal y = 0;
    for (const QString& line : lines(width())) {
        painter.drawText(QRectF(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        y += metrics.lineSpacing();
    }
}

void WrappedText::changeEvent(QEvent* event) {
    // Another font changes both the line breaks and the line height, so the layout has to ask for
    // the size again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace tavrine
