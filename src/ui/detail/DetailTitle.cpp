/*
 * Breaks a title into at most maximumLines lines for a given width and paints them in the theme's
 * primary colour. The height, the displayed lines and the painting all take their lines from
 * laidOut, which keeps its latest result, so what is measured is also what is drawn.
 */
#include "ui/detail/DetailTitle.h"

#include "ui/theme/ThemeScope.h"

#include <QEvent>
#include <QPainter>
#include <QTextLine>

#include <cmath>

namespace tavrine {

struct DetailTitle::Laid {
    int width = -1;
    QFont font;
    QStringList lines;
    qreal lineHeight = 0;
};

DetailTitle::DetailTitle(const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

DetailTitle::~DetailTitle() = default;

// The result is reused while both width and font match. The reference lasts only until a call with
// another width or font, which replaces laid_.
const DetailTitle::Laid& DetailTitle::laidOut(int width) const {
    if (laid_ && laid_->width == width && laid_->font == font())
        return *laid_;
    auto laid = std::make_unique<Laid>();
    laid->width = width;
    laid->font = font();
    const QFontMetricsF metrics(font());
    laid->lineHeight = metrics.lineSpacing();
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int count = 0; count < maximumLines; ++count) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        QString shown = text_.mid(line.textStart(), line.textLength());
        const bool last = count == maximumLines - 1;
        // If the last line starts at character 12 of 40 and ends before 40, everything from 12 on
        // is elided to the width; simplified() first turns line breaks and runs of spaces into
        // single spaces.
        if (last && line.textStart() + line.textLength() < text_.size()) {
            // The rest of the name goes on the last line, cut at its end.
            shown = metrics.elidedText(text_.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        }
        laid->lines.append(shown.trimmed());
    }
    layout.endLayout();
    laid_ = std::move(laid);
    return *laid_;
}

QStringList DetailTitle::displayedLines() const {
    return laidOut(width()).lines;
}

int DetailTitle::heightForWidth(int width) const {
    const Laid& laid = laidOut(width);
    // Counts at least one line; two lines of 17.5 give 35.
    return int(std::ceil(std::max<qsizetype>(1, laid.lines.size()) * laid.lineHeight));
}

QSize DetailTitle::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The hint asks for the whole name on one line, with a pixel to spare; narrower widths go
    // through heightForWidth.
    const int width = int(std::ceil(metrics.horizontalAdvance(text_))) + 1;
    return QSize(width, int(std::ceil(metrics.lineSpacing())));
}

QSize DetailTitle::minimumSizeHint() const {
    return QSize(0, int(std::ceil(QFontMetricsF(font()).lineSpacing())));
}

void DetailTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeContext theme = ThemeScope::context(this);
    painter.setPen(theme.system(SystemColor::primary));
    painter.setFont(font());
    const Laid& laid = laidOut(width());
    const QFontMetricsF metrics(font());
    // drawText places text by its baseline, so the first line starts one ascent down.
    qreal y = metrics.ascent();
    for (const QString& line : laid.lines) {
        painter.drawText(QPointF(0, y), line);
        y += laid.lineHeight;
    }
}

void DetailTitle::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        laid_.reset();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace tavrine
