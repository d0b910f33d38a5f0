/*
 * Places items in rows of equal cells. arrange does both the measuring and the placing:
 * heightForWidth runs it without applying, setGeometry with applying, so the height asked for and
 * the rows laid out come from the same sums. The layout owns its items until takeAt hands one
 * over.
 */
#include "ui/settings/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace tavrine {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumWidth, int spacing, int columns, QWidget* parent)
    : QLayout(parent)
    , minimumWidth_(minimumWidth)
    , spacing_(spacing)
    , columns_(columns) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

int AdaptiveGridLayout::columnCount(int width) const {
    if (columns_ > 0)
        return columns_;
    // n columns need n widths and n - 1 gaps, so one gap is added to both sides of the division:
    // width 480 with minimum 150 and spacing 10 gives 490 / 160 = 3. The lower bound of 1 keeps
    // arrange from dividing by zero.
    return std::max(1, (width + spacing_) / (minimumWidth_ + spacing_));
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGridLayout::sizeHint() const {
    const int width = columns_ > 0 ? columns_ * minimumWidth_ + (columns_ - 1) * spacing_ : 3 * minimumWidth_;
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveGridLayout::minimumSize() const {
    return QSize(minimumWidth_, heightForWidth(minimumWidth_));
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        // Items of hidden widgets count as empty and are left out, so they leave no hole in the
        // grid.
        if (!item->isEmpty())
            shown.append(item);
    }
    const int columns = columnCount(rect.width());
    // Three columns in 380 with spacing 10 get (380 - 20) / 3 = 120 each; pixels lost in the
    // rounding stay free at the right.
    const int cellWidth = std::max(1, (rect.width() - (columns - 1) * spacing_) / columns);
    int y = rect.y();
    for (qsizetype start = 0; start < shown.size(); start += columns) {
        int rowHeight = 0;
        for (qsizetype i = start; i < std::min(shown.size(), start + columns); ++i) {
            QLayoutItem* item = shown[i];
            rowHeight = std::max(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(cellWidth)
                                                                      : item->sizeHint().height());
        }
        // Placing needs a second pass, because the row's height is known only once its last item
        // is measured.
        for (qsizetype i = start; i < std::min(shown.size(), start + columns); ++i) {
            const int column = int(i - start);
            if (apply)
                shown[i]->setGeometry(
                    QRect(rect.x() + column * (cellWidth + spacing_), y, cellWidth, rowHeight));
        }
        y += rowHeight + spacing_;
    }
    // Each row adds a gap after itself, so the last one is taken off again: two rows of 40 with
    // spacing 10 give 90, not 100.
    return shown.isEmpty() ? 0 : y - spacing_ - rect.y();
}

} // namespace tavrine
