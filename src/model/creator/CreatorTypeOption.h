#pragma once

// The five cards of the creator's type picker and the section each type's fields stand in.

#include "core/appearance/AppearanceColor.h"
#include "core/library/TavrineItemType.h"

#include <QString>

#include <array>

namespace tavrine {

struct CreatorTypeOption {
    TavrineItemType type;
    QString title;
    QString subtitle;
    QString icon; // a symbol name
    SystemColor color;

    friend bool operator==(const CreatorTypeOption&, const CreatorTypeOption&) = default;
};

// In the order of the types, which is also their order on screen.
const std::array<CreatorTypeOption, 5>& creatorTypeOptions();
const CreatorTypeOption& creatorTypeOption(TavrineItemType type);

// Cards are at least this wide, with this gap between columns and between rows.
inline constexpr int creatorTypeCardMinimumWidth = 118;
inline constexpr int creatorTypeCardSpacing = 8;
inline constexpr int creatorTypeCardMinimumHeight = 56;

// As many columns as fit the width, at least one: five at 622 points and more.
int creatorTypePickerColumns(int width);

// The title and symbol of the section holding a type's own fields.
struct CreatorSectionHeading {
    QString title;
    QString symbol;

    friend bool operator==(const CreatorSectionHeading&, const CreatorSectionHeading&) = default;
};
CreatorSectionHeading creatorTypeSectionHeading(TavrineItemType type);

} // namespace tavrine
