#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tavrine {

// The searchable fields of an entry.
enum class SearchField : std::uint8_t {
    name,
    alias,
    bugID,
    description,
    commandName,
    commandBody,
    scriptLanguage,
    scriptBody,
    expectedOutput,
    workaround,
    resolution,
    notes,
    tags,
    topics,
};

inline constexpr std::array<SearchField, 14> allSearchFields{
    SearchField::name,           SearchField::alias,       SearchField::bugID,
    SearchField::description,    SearchField::commandName, SearchField::commandBody,
    SearchField::scriptLanguage, SearchField::scriptBody,  SearchField::expectedOutput,
    SearchField::workaround,     SearchField::resolution,  SearchField::notes,
    SearchField::tags,           SearchField::topics};

// A set of searchable fields, one bit per field.
using SearchFieldSet = std::uint16_t;
inline constexpr SearchFieldSet fieldBit(SearchField field) {
    return static_cast<SearchFieldSet>(1u << static_cast<unsigned>(field));
}
inline constexpr SearchFieldSet allSearchFieldBits = (1u << allSearchFields.size()) - 1;

// The case name: "name", "bugID", "commandName", ...
QString rawValue(SearchField field);
// "Name", "Bug ID", "Command name", "Command", ...
QString label(SearchField field);

} // namespace tavrine
