#pragma once

#include "model/QueryFilters.h"

#include <QString>

#include <cstdint>

// The rules of the filter pills and the suggestion menu that do not depend on drawing.

namespace tavrine {

// The draft pill's field grows with its text, 9 points a character, between 44 and 120 points;
// characters are counted as a reader counts them (grapheme clusters).
int filterDraftFieldWidth(const QString& draft);

// The menu's single line when no suggestion fits: "Type a tag or folder" for an empty draft,
// else "No matching tags".
QString suggestionMenuEmptyText(const QString& draft);

// "tag" for a tag, "folder" for a topic.
QString suggestionKindLabel(SearchFilterSuggestion::Kind kind);

// A plain decimal count, without grouping separators: "1234".
QString suggestionCountText(std::int64_t count);

} // namespace tavrine
