/*
 * A header button that asks to be toggled, over content that is shown or hidden. The chevron holds
 * the only record of being open: the header reads and sets it, and the row goes through the
 * header. A click changes nothing by itself; it emits toggleRequested with the opposite state, and
 * the row opens or closes once its owner calls setExpanded.
 */
#include "ui/settings/DisclosureRow.h"

#include "ui/kit/DisclosureChevron.h"
#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tavrine {
namespace {

constexpr qreal chevronSide = 14;
constexpr qreal chevronSpacing = 8;

QFont rowTitleFont() {
    return Fonts::system(12, FontWeight::semibold);
}

} // namespace

DisclosureHeader::DisclosureHeader(const QString& title, const QString& caption, QWidget* parent)
    : QAbstractButton(parent)
    , caption_(caption)
    , chevron_(new DisclosureChevron(this)) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the header, but a mouse click does not give it the focus, so clicking does not
    // bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
    // The widget's own font is the caption's; the title's comes from rowTitleFont. sizeHint and
    // paintEvent both rely on this split.
    setFont(Fonts::caption());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool DisclosureHeader::expanded() const {
    return chevron_->isOpen();
}

void DisclosureHeader::setExpanded(bool expanded) {
    chevron_->setOpen(expanded);
}

QSize DisclosureHeader::sizeHint() const {
    // Title, a gap of 2 and caption, with 4 spare added at the end. Lines of 15 and 13 give 30 + 4
    // = 34, and paintEvent, centring the 30, leaves 2 above and 2 below.
    const qreal height = QFontMetricsF(rowTitleFont()).height() + 2 + QFontMetricsF(font()).height();
    const qreal width = chevronSide + chevronSpacing +
                        std::max(QFontMetricsF(rowTitleFont()).horizontalAdvance(text()),
                                 QFontMetricsF(font()).horizontalAdvance(caption_));
    return QSize(int(std::ceil(width)), int(std::ceil(height)) + 4);
}

void DisclosureHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QColor surface = textBacking(theme);
    // The chevron is painted from here, centred on the header's height, so its colour can be
    // fitted to the same surface as the texts.
    chevron_->paint(painter, QRectF(0, (height() - chevronSide) / 2, chevronSide, chevronSide), chevronSide,
                    legibleOn(theme.system(SystemColor::accent), surface, symbolContrast));
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), 6, theme);
    // Both lines start at 14 + 8 = 22, clear of the chevron, and are cut with an ellipsis when the
    // rest of the width is too short.
    const qreal x = chevronSide + chevronSpacing;
    const QFontMetricsF titleMetrics(rowTitleFont());
    const QFontMetricsF captionMetrics(font());
    const qreal top = (height() - titleMetrics.height() - 2 - captionMetrics.height()) / 2;
    painter.setFont(rowTitleFont());
    painter.setPen(legibleOn(theme.system(SystemColor::primary), surface));
    painter.drawText(QRectF(x, top, width() - x, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, width() - x));
    painter.setFont(font());
    painter.setPen(
        legibleOn(theme.color(AppearanceColor::system(SystemColor::secondary)), textBacking(theme)));
    painter.drawText(QRectF(x, top + titleMetrics.height() + 2, width() - x, captionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     captionMetrics.elidedText(caption_, Qt::ElideRight, width() - x));
}

DisclosureRow::DisclosureRow(const QString& title, const QString& caption, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , header_(new DisclosureHeader(title, caption))
    , content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(header_);
    // Adding the content to the layout makes it a child of this row, which then owns it and
    // deletes it with itself.
    layout->addWidget(content_);
    content_->setVisible(false);
    // The new state is worked out at the time of the click from the chevron, so the request is
    // right even after the owner has called setExpanded on its own.
    connect(header_, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!expanded()); });
}

bool DisclosureRow::expanded() const {
    return header_->expanded();
}

// The chevron and the content change together here. Setting only the header would turn the chevron
// and leave the content as it was.
void DisclosureRow::setExpanded(bool expanded) {
    header_->setExpanded(expanded);
    content_->setVisible(expanded);
}

} // namespace tavrine
