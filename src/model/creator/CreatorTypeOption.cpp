/*
 * Keeps the texts, icons and colours of the entry types, and works out how many type cards fit
 * side by side. The section headings have their own texts, so a changed title or icon in the table
 * does not reach them.
 */
#include "model/creator/CreatorTypeOption.h"

#include <algorithm>

namespace tavrine {

const std::array<CreatorTypeOption, 5>& creatorTypeOptions() {
    // The rows must follow the order of the enum's values, because creatorTypeOption uses the
    // value as an unchecked index.
    static const std::array<CreatorTypeOption, 5> options{{
        {TavrineItemType::command, u"Command"_qs, u"One quick copyable command"_qs, u"terminal"_qs,
         SystemColor::green},
        {TavrineItemType::commandGroup, u"Group"_qs, u"Related command variants"_qs, u"square.stack.3d.up"_qs,
         SystemColor::blue},
        {TavrineItemType::bug, u"Bug"_qs, u"Known issue reference"_qs, u"number"_qs, SystemColor::orange},
        {TavrineItemType::script, u"Script"_qs, u"Longer reusable snippet"_qs, u"curlybraces"_qs,
         SystemColor::purple},
        {TavrineItemType::note, u"Note"_qs, u"Plain Markdown reference"_qs, u"note.text"_qs,
         SystemColor::pink},
    }};
    return options;
}

const CreatorTypeOption& creatorTypeOption(TavrineItemType type) {
    return creatorTypeOptions()[static_cast<std::size_t>(type)];
}

// If the minimum were 100 and the gap 10, a width of 320 would give 330 / 110 = 3 columns and 319
// only 2. A width too small for one card still gives one column.
int creatorTypePickerColumns(int width) {
    // n columns need n minimum widths and n - 1 gaps: n <= (width + gap) / (minimum + gap).
    return std::max(1, (width + creatorTypeCardSpacing) /
                           (creatorTypeCardMinimumWidth + creatorTypeCardSpacing));
}

CreatorSectionHeading creatorTypeSectionHeading(TavrineItemType type) {
    switch (type) {
    case TavrineItemType::command:
        return {u"Command"_qs, u"terminal"_qs};
    case TavrineItemType::commandGroup:
        return {u"Command Variants"_qs, u"square.stack.3d.up"_qs};
    case TavrineItemType::bug:
        return {u"Known Issue"_qs, u"number"_qs};
    case TavrineItemType::script:
        return {u"Script"_qs, u"curlybraces"_qs};
    // Leaves the switch for the final return, which also serves a value outside the enum.
    case TavrineItemType::note:
        break;
    }
    return {u"Markdown Note"_qs, u"note.text"_qs};
}

} // namespace tavrine
