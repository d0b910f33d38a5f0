#pragma once

// Arrow keys in a grid of cards (the themes, the fonts): Left and Right step through the cards in reading
// order, Up and Down to the card above or below, in the same column. Down onto a last row that does not
// reach that column lands on its last card; nothing moves past the grid's edge.

#include <QtGlobal>

#include <optional>

namespace tavrine {

enum class GridDirection { left, right, up, down };

// The card the focus moves to from `index` among `count` cards laid in `columns` columns; none when it
// stays.
std::optional<qsizetype> gridMove(qsizetype index, qsizetype count, qsizetype columns,
                                  GridDirection direction);

} // namespace tavrine
