#include "model/panel/SearchHighlight.h"

#include "core/text/Graphemes.h"

#include <algorithm>
#include <optional>

namespace tavrine {
namespace {

// The range in UTF-16 units of a text when it lies inside it on character boundaries; empty
// ranges mark nothing and are dropped as well.
std::optional<text::TextRange> characterRange(const SearchTextRange& range, const text::Graphemes& graphemes,
                                              qsizetype textLength) {
    if (range.location < 0 || range.length <= 0 || range.location > textLength ||
        range.length > textLength - range.location)
        return std::nullopt;
    const text::TextRange converted{static_cast<qsizetype>(range.location),
                                    static_cast<qsizetype>(range.location + range.length)};
    if (!graphemes.isBoundary(converted.lower) || !graphemes.isBoundary(converted.upper))
        return std::nullopt;
    return converted;
}

// The first occurrence of `needle` in `text` that starts and ends on character boundaries of
// `text`, as character indices of `text`.
std::optional<std::pair<qsizetype, qsizetype>>
characterOccurrence(QStringView text, const text::Graphemes& graphemes, QStringView needle) {
    if (needle.isEmpty())
        return std::nullopt;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        if (graphemes.isBoundary(at) && graphemes.isBoundary(end))
            return std::pair{graphemes.indexAtOffset(at), graphemes.indexAtOffset(end)};
    }
    return std::nullopt;
}

} // namespace

SearchHighlight::SearchHighlight(const std::vector<SearchMatch>& matches) {
    std::copy_if(matches.begin(), matches.end(), std::back_inserter(matches_),
                 [](const SearchMatch& match) { return !match.ranges.empty(); });
}

std::vector<text::TextRange> SearchHighlight::matchRanges(QStringView displayed) const {
    if (matches_.empty())
        return {};
    std::vector<text::TextRange> collected;
    const text::Graphemes displayedCharacters(displayed);
    text::Graphemes matchCharacters;
    for (const SearchMatch& match : matches_) {
        if (match.text == displayed) {
            for (const SearchTextRange& range : match.ranges) {
                if (const auto converted = characterRange(range, displayedCharacters, displayed.size()))
                    collected.push_back(*converted);
            }
            continue;
        }
        const auto occurrence = characterOccurrence(displayed, displayedCharacters, match.text);
        if (!occurrence)
            continue;
        const auto [first, last] = *occurrence;
        matchCharacters.assign(match.text);
        for (const SearchTextRange& range : match.ranges) {
            const auto inMatch = characterRange(range, matchCharacters, match.text.size());
            if (!inMatch)
                continue;
            // Step as many characters from the occurrence's start as the range lies from the
            // start of the match's text; the segmentation of the two texts may differ.
            const qsizetype start = first + matchCharacters.indexAtOffset(inMatch->lower);
            const qsizetype end = first + matchCharacters.indexAtOffset(inMatch->upper);
            if (end > last)
                continue;
            collected.push_back({displayedCharacters.offset(start), displayedCharacters.offset(end)});
        }
    }
    std::stable_sort(collected.begin(), collected.end(),
                     [](const text::TextRange& a, const text::TextRange& b) { return a.lower < b.lower; });
    return merged(collected);
}

std::vector<text::TextRange> SearchHighlight::merged(const std::vector<text::TextRange>& sorted) {
    std::vector<text::TextRange> out;
    text::mergeSortedRanges(sorted, out);
    return out;
}

} // namespace tavrine
