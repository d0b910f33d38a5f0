#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tavrine {

enum class TavrineItemType { command, commandGroup, bug, script, note };

inline constexpr std::array<TavrineItemType, 5> allTavrineItemTypes{
    TavrineItemType::command, TavrineItemType::commandGroup, TavrineItemType::bug, TavrineItemType::script,
    TavrineItemType::note};

// "command", "command-group", "bug", "script", "note".
QString rawValue(TavrineItemType type);
// Exact and case-sensitive; anything else gives none.
std::optional<TavrineItemType> tavrineItemTypeFromRaw(QStringView raw);

} // namespace tavrine
