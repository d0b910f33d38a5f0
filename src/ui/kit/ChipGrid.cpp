/*
 * Arranges its chips in equal columns, row after row, and tells layouts the height this takes for
 * a given width. The size queries and resizeEvent share one method, place, which moves the chips
 * only for the latter, so the height asked for and the height used agree.
 */
#include "ui/kit/ChipGrid.h"

#include <algorithm>

namespace tavrine {

ChipGrid::ChipGrid(int minimumColumnWidth, int spacing, QWidget* parent)
    : QWidget(parent)
    , minimumColumnWidth_(minimumColumnWidth)
    , spacing_(spacing) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChipGrid::addChip(QWidget* chip) {
    chip->setParent(this);
    chips_.append(chip);
    updateGeometry();
}

int ChipGrid::columnsFor(int width) const {
    // n columns have only n - 1 gaps, hence the spacing added to the width too. With a minimum of
    // 100 and a spacing of 10, a width of 320 gives 330 / 110 = 3. At least 1 also keeps place
    // from dividing by zero.
    return std::max(1, (width + spacing_) / (minimumColumnWidth_ + spacing_));
}

int ChipGrid::heightForWidth(int width) const {
    return place(width, false);
}

QSize ChipGrid::sizeHint() const {
    const int width = std::max(this->width(), minimumColumnWidth_);
    return {minimumColumnWidth_, place(width, false)};
}

QSize ChipGrid::minimumSizeHint() const {
    return {minimumColumnWidth_, 0};
}

void ChipGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}

int ChipGrid::place(int width, bool move) const {
    const int columns = columnsFor(width);
    const int columnWidth = std::max(1, (width - (columns - 1) * spacing_) / columns);
    int y = 0;
    for (qsizetype start = 0; start < chips_.size(); start += columns) {
        int rowHeight = 0;
        for (qsizetype i = start; i < std::min(chips_.size(), start + columns); ++i) {
            QWidget* chip = chips_[i];
            const int height =
                chip->hasHeightForWidth() ? chip->heightForWidth(columnWidth) : chip->sizeHint().height();
            rowHeight = std::max({rowHeight, height, chip->minimumHeight()});
        }
        if (move) {
            for (qsizetype i = start; i < std::min(chips_.size(), start + columns); ++i) {
                const int column = static_cast<int>(i - start);
                chips_[i]->setGeometry(column * (columnWidth + spacing_), y, columnWidth, rowHeight);
            }
        }
        y += rowHeight + spacing_;
    }
    // Takes off the gap counted after the last row; without chips the result is 0, not negative.
    return std::max(0, y - spacing_);
}

} // namespace tavrine
