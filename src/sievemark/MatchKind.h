#pragma once

#include <array>
#include <string_view>

namespace sievemark {

// How a candidate matched the query.
enum class MatchKind { exact, prefix, substring, acronym, alignment };

// In declaration order; a kind's position is its case number (used for hashing).
inline constexpr std::array<MatchKind, 5> allMatchKinds{
    MatchKind::exact, MatchKind::prefix, MatchKind::substring, MatchKind::acronym, MatchKind::alignment};

// The case name: "exact", "prefix", "substring", "acronym" or "alignment".
std::string_view description(MatchKind kind);

} // namespace sievemark
