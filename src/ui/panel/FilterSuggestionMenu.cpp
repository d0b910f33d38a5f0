/*
 * Draws the drop-down of filter suggestions and the shadow that goes with it. Each new draft comes
 * in through setSuggestions, which fills a pool of reusable rows, works out the content height,
 * resizes the menu and places the rows. A click on a row goes back out through the callback given
 * to setSelect. Rows and menu measure with the same fonts and paddings they paint with, so a
 * change to one of these moves both size and drawing. The shadow is a separate widget that has to
 * be told the menu's geometry through follow.
 */
#include "ui/panel/FilterSuggestionMenu.h"

#include "core/appearance/FilterColor.h"
#include "model/panel/FilterPillRules.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shadows.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

#include <cmath>

namespace tavrine {

namespace {

// Shared by the menu's fill, its stroke and the shadow, so that their outlines coincide.
constexpr qreal cornerRadius = 14;
const QMargins rowPadding(8, 5, 8, 5);
const QMargins chipPadding(8, 4, 8, 4);
constexpr int rowItemSpacing = 8;
constexpr qreal chipFillOpacity = 0.18;
// The primary colour over a row under the pointer, and while pressed.
constexpr qreal hoveredFill = 0.06;
constexpr qreal pressedFill = 0.1;
const QMargins emptyPadding(10, 8, 10, 8);
// The shadow: black at 24%, blurred 18, 10 points down.
constexpr qreal shadowBlur = 18;
constexpr QPointF shadowOffset(0, 10);

QFont chipFont() {
    return Fonts::system(13, FontWeight::bold, FontDesign::rounded);
}
QFont kindFont() {
    return Fonts::caption2(FontWeight::bold);
}
// Counts line up in the monospaced face.
QFont countFont() {
    return Fonts::system(10, FontWeight::regular, FontDesign::monospaced);
}
QFont emptyFont() {
    return Fonts::caption(FontWeight::semibold);
}

} // namespace

// SuggestionRow

SuggestionRow::SuggestionRow(QWidget* parent)
    : QAbstractButton(parent) {
    // A click leaves the keyboard focus where it is, so typing can go on in the field.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void SuggestionRow::setSuggestion(const SearchFilterSuggestion& suggestion) {
    if (suggestion == suggestion_)
        return;
    suggestion_ = suggestion;
    // Rows are reused for other suggestions, so the object name and the accessible name have to
    // change along with the content.
    setObjectName(u"suggestionRow:"_qs + suggestion.id());
    setAccessibleName(u"@"_qs + suggestion.value);
    update();
}

QSize SuggestionRow::sizeHint() const {
    // Uses the same chip height as paintEvent. With a font height of 16 the chip is 16 + 4 + 4 =
    // 24 and the row 24 + 5 + 5 = 34.
    const qreal chipHeight = QFontMetricsF(chipFont()).height() + chipPadding.top() + chipPadding.bottom();
    return QSize(FilterSuggestionMenu::contentWidth,
                 int(std::ceil(chipHeight)) + rowPadding.top() + rowPadding.bottom());
}

void SuggestionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    // Text reads on the menu's fill under the pressed row's shade, the darkest the row gets.
    const QColor row = composited(theme.system(SystemColor::primary, pressedFill),
                                  theme.system(SystemColor::windowBackground));
    // The fill covers the full row, while the content is inset by rowPadding. Pressed wins over
    // hovered when both hold.
    if (hovered_ || isDown())
        fillRoundedRect(painter, rect(), 8,
                        theme.system(SystemColor::primary, isDown() ? pressedFill : hoveredFill));

    const QColor color = theme.color(filterColor(suggestion_.value));
    const QString chipText = u"@"_qs + suggestion_.value;
    const QString count = suggestionCountText(suggestion_.count);
    const QString kind = suggestionKindLabel(suggestion_.kind);
    const QFontMetricsF chipMetrics(chipFont());
    const QFontMetricsF kindMetrics(kindFont());
    const QFontMetricsF countMetrics(countFont());
    const QRectF inner = QRectF(rect()).marginsRemoved(rowPadding);

    // The chip gives way to the kind and the count when the value is long.
    const qreal countWidth = countMetrics.horizontalAdvance(count);
    const qreal kindWidth = kindMetrics.horizontalAdvance(kind);
    // What is left for the chip's text once both gaps, the kind, the count and the chip's own
    // padding are taken off. In a 260 wide row the inner width is 244; with a kind of 30 and a
    // count of 20 the text gets 244 - 16 - 30 - 20 - 16 = 162. The result can be negative, hence
    // the floor of 0 below.
    const qreal chipRoom = inner.width() - 2 * rowItemSpacing - kindWidth - countWidth - chipPadding.left() -
                           chipPadding.right();
    const QString chipShown = chipMetrics.elidedText(chipText, Qt::ElideRight, std::max<qreal>(0, chipRoom));
    const qreal chipWidth =
        chipMetrics.horizontalAdvance(chipShown) + chipPadding.left() + chipPadding.right();
    const qreal chipHeight = chipMetrics.height() + chipPadding.top() + chipPadding.bottom();
    const QRectF chip(inner.left(), inner.center().y() - chipHeight / 2, chipWidth, chipHeight);
    fillCapsule(painter, chip, withOpacity(color, chipFillOpacity));
    painter.setFont(chipFont());
    // The text lies on the translucent chip, not directly on the row, so its contrast is judged
    // against the chip's colour composited over the row.
    painter.setPen(legibleOn(color, composited(withOpacity(color, chipFillOpacity), row)));
    painter.drawText(chip.marginsRemoved(QMarginsF(chipPadding)), Qt::AlignLeft | Qt::AlignVCenter,
                     chipShown);

    painter.setFont(kindFont());
    painter.setPen(legibleOn(theme.color(AppearanceColor::system(SystemColor::secondary)), row));
    // The kind follows the chip's actual right edge, so it moves left when the value is short,
    // while the count stays at the row's right edge. The extra point in both rectangles is slack
    // for fractional text widths.
    painter.drawText(QRectF(chip.right() + rowItemSpacing, inner.top(), kindWidth + 1, inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, kind);

    painter.setFont(countFont());
    painter.setPen(legibleOn(theme.color(AppearanceColor::system(SystemColor::tertiary)), row));
    painter.drawText(QRectF(inner.right() - countWidth - 1, inner.top(), countWidth + 1, inner.height()),
                     Qt::AlignRight | Qt::AlignVCenter, count);
}

void SuggestionRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SuggestionRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// FilterSuggestionMenu

FilterSuggestionMenu::FilterSuggestionMenu(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"suggestionMenu"_qs);
    setFocusPolicy(Qt::NoFocus);
}

void FilterSuggestionMenu::setSelect(std::function<void(const SearchFilterSuggestion&)> select) {
    select_ = std::move(select);
}

void FilterSuggestionMenu::setSuggestions(const std::vector<SearchFilterSuggestion>& suggestions,
                                          const QString& draft) {
    // Rows are built only while they fit: the rest would be cut off anyway.
    int height = 0;
    shown_ = 0;
    for (const SearchFilterSuggestion& suggestion : suggestions) {
        if (height >= maxContentHeight)
            break;
        if (shown_ == int(rows_.size())) {
            auto* row = new SuggestionRow(this);
            // The suggestion and the callback are both read at the time of the click, so a reused
            // row reports what it shows now and a later setSelect also reaches rows already built.
            connect(row, &QAbstractButton::clicked, this, [this, row] {
                if (select_)
                    select_(row->suggestion());
            });
            rows_.push_back(row);
        }
        SuggestionRow* row = rows_[size_t(shown_)];
        row->setSuggestion(suggestion);
        // Spacing counts only between rows. With rows of 34 the height runs 34, 72, 110 and so on
        // to 224, then 262, so a seventh row is admitted and an eighth is not.
        height += (shown_ > 0 ? rowSpacing : 0) + row->sizeHint().height();
        ++shown_;
    }
    // Spare rows are hidden and kept for a longer list later; as children of the menu they are
    // deleted with it.
    for (size_t i = size_t(shown_); i < rows_.size(); ++i)
        rows_[i]->hide();
    emptyText_ = suggestions.empty() ? suggestionMenuEmptyText(draft) : QString();
    if (suggestions.empty())
        height =
            int(std::ceil(QFontMetricsF(emptyFont()).height())) + emptyPadding.top() + emptyPadding.bottom();
    // Must be set before the two calls below: sizeHint and layOutRows both read it.
    contentHeight_ = std::min(height, maxContentHeight);
    resize(sizeHint());
    layOutRows();
    update();
}

std::vector<SuggestionRow*> FilterSuggestionMenu::rows() const {
    // Only the first shown_ entries are current; those after them still hold earlier suggestions.
    return std::vector<SuggestionRow*>(rows_.begin(), rows_.begin() + shown_);
}

QSize FilterSuggestionMenu::sizeHint() const {
    return QSize(contentWidth + 2 * padding, contentHeight_ + 2 * padding);
}

void FilterSuggestionMenu::layOutRows() {
    int y = padding;
    const int bottom = padding + contentHeight_;
    for (int i = 0; i < shown_; ++i) {
        SuggestionRow* row = rows_[size_t(i)];
        const int rowHeight = row->sizeHint().height();
        // A row cut by the bottom edge shows only what fits.
        row->setGeometry(padding, y, contentWidth, std::min(rowHeight, bottom - y));
        // A row admitted when the height was just under the limit can start past the bottom once
        // the spacing is added: at 258 the next one would start at 262 of 260. It has no room left
        // and is hidden.
        row->setVisible(y < bottom);
        y += rowHeight + rowSpacing;
    }
}

void FilterSuggestionMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds = rect();
    fillRoundedRect(painter, bounds, cornerRadius, theme.system(SystemColor::windowBackground));
    strokeRoundedRect(painter, bounds, cornerRadius, QColor::fromRgbF(1, 1, 1, 0.22f), StrokeStyle::inner(1));
    if (!emptyText_.isEmpty()) {
        painter.setFont(emptyFont());
        painter.setPen(legibleOn(theme.color(AppearanceColor::system(SystemColor::secondary)),
                                 theme.system(SystemColor::windowBackground)));
        // Undoes the paddings that setSuggestions and sizeHint added, which leaves just the height
        // of the text line.
        const QRectF line =
            bounds.marginsRemoved(QMarginsF(padding, padding, padding, padding)).marginsRemoved(emptyPadding);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, emptyText_);
    }
}

// SuggestionMenuShadow

SuggestionMenuShadow::SuggestionMenuShadow(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int SuggestionMenuShadow::margin() {
    // One margin serves all four sides, so the downward offset is included to leave room for the
    // shadow below the menu.
    return int(std::ceil(shadowMargin(shadowBlur) + shadowOffset.y()));
}

void SuggestionMenuShadow::follow(const QRect& menuGeometry) {
    // The geometry is taken in the coordinates of this widget's parent, so menu and shadow need
    // the same parent origin, and the call has to be repeated whenever the menu moves or resizes.
    // With a margin of 30, a 272 by 272 menu at (40, 60) gives a widget of 332 by 332 at (10, 30),
    // and menu_ starts at (30, 30) inside it.
    const int m = margin();
    setGeometry(menuGeometry.adjusted(-m, -m, m, m));
    menu_ = QRect(QPoint(m, m), menuGeometry.size());
    update();
}

void SuggestionMenuShadow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawRoundedRectShadow(painter, menu_, cornerRadius, QColor::fromRgbF(0, 0, 0, 0.24f), shadowBlur,
                          shadowOffset);
}

} // namespace tavrine
