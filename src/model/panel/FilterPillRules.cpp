#include "model/panel/FilterPillRules.h"

#include "core/text/Graphemes.h"

#include <algorithm>

namespace tavrine {
namespace {

constexpr int draftPointsPerCharacter = 9;
constexpr qsizetype draftMinimumCharacters = 3;
constexpr int draftMinimumWidth = 44;  // room for the placeholder "tag"
constexpr int draftMaximumWidth = 120; // longer drafts scroll inside the field

} // namespace

int filterDraftFieldWidth(const QString& draft) {
    // Capped before multiplying, so that no draft is long enough to overflow.
    const qsizetype characters = std::clamp<qsizetype>(text::Graphemes::count(draft), draftMinimumCharacters,
                                                       draftMaximumWidth / draftPointsPerCharacter + 1);
    return std::max(draftMinimumWidth,
                    std::min(draftMaximumWidth, draftPointsPerCharacter * static_cast<int>(characters)));
}

QString suggestionMenuEmptyText(const QString& draft) {
    return draft.isEmpty() ? u"Type a tag or folder"_qs : u"No matching tags"_qs;
}

QString suggestionKindLabel(SearchFilterSuggestion::Kind kind) {
    switch (kind) {
    case SearchFilterSuggestion::Kind::tag:
        return u"tag"_qs;
    case SearchFilterSuggestion::Kind::topic:
        return u"folder"_qs;
    }
    return {};
}

QString suggestionCountText(std::int64_t count) {
    return QString::number(count);
}

} // namespace tavrine
