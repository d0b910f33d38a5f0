/*
 * Works out, from indexes alone, which card an arrow key leads to, with the cards numbered row by
 * row.
 */
#include "model/settings/GridMove.h"

#include <algorithm>

namespace tavrine {

std::optional<qsizetype> gridMove(qsizetype index, qsizetype count, qsizetype columns,
                                  GridDirection direction) {
    if (count <= 0 || index < 0 || index >= count)
        return std::nullopt;
    // Keeps the divisions below from dividing by zero.
    columns = std::max<qsizetype>(columns, 1);
    qsizetype target = index;
    switch (direction) {
    case GridDirection::left:
        target = index - 1;
        break;
    case GridDirection::right:
        target = index + 1;
        break;
    case GridDirection::up:
        target = index - columns;
        break;
    // With 8 cards in 3 columns, Down from index 5 aims at 8 and lands on 7; from 6, already in
    // the last row, target becomes count and is refused below.
    case GridDirection::down:
        // A shorter last row: its last card, when there is a row below at all.
        if (index / columns < (count - 1) / columns)
            target = std::min(index + columns, count - 1);
        else
            target = count;
        break;
    }
    if (target < 0 || target >= count)
        return std::nullopt;
    return target;
}

} // namespace tavrine
