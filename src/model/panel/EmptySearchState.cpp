/*
 * Decides in two steps what an empty result area says: the input is reduced to one reason, and the
 * reason picks the icon and words.
 */
#include "model/panel/EmptySearchState.h"

#include "model/CountedNoun.h"

namespace tavrine {

EmptySearchState emptySearchState(const EmptySearchInput& input) {
    // Both must hold: items still indexed without a chosen folder fall through to the later rules,
    // as does an empty index with a folder.
    if (input.itemCount == 0 && !input.hasLibrary)
        return EmptySearchState::noLibrary;
    if (input.issueCount > 0)
        return EmptySearchState::importIssues;
    return EmptySearchState::noResults;
}

EmptySearchTexts emptySearchTexts(EmptySearchState state, std::int64_t issueCount) {
    switch (state) {
    case EmptySearchState::noLibrary:
        return {u"folder.badge.questionmark"_qs, u"No import directory"_qs,
                u"Open Settings to choose a folder of tavrine Markdown files."_qs};
    case EmptySearchState::importIssues:
        // "1 file need attention." is the wording the panel has always shown.
        return {u"exclamationmark.triangle"_qs, u"No matching indexed items"_qs,
                countedNoun(issueCount, u"file"_qs, u"files"_qs) + u" need attention."_qs};
    case EmptySearchState::noResults:
        return {u"magnifyingglass"_qs, u"No results"_qs,
                u"Try a command name, bug ID, @tag, or folder topic."_qs};
    }
    // Reached only by a value outside the enum, and then every text is empty.
    return {};
}

std::optional<EmptySearchTexts> emptySearchContent(const EmptySearchInput& input) {
    if (input.isSearching)
        return std::nullopt;
    return emptySearchTexts(emptySearchState(input), input.issueCount);
}

} // namespace tavrine
