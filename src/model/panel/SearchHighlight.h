#pragma once

#include "core/search/SearchResult.h"
#include "core/text/TextRange.h"

#include <QStringView>

#include <vector>

namespace tavrine {

// A result's match ranges mapped onto whichever of the entry's texts is displayed: its name, a
// variant's name, a command line, a tag line. Ranges come back as UTF-16 offsets of the displayed
// text, on character boundaries, sorted and without overlaps.
class SearchHighlight {
public:
    SearchHighlight() = default;
    // Keeps, in order, the matches that have at least one range.
    explicit SearchHighlight(const std::vector<SearchMatch>& matches);

    const std::vector<SearchMatch>& matches() const { return matches_; }

    // A match whose text is the displayed text lends its ranges as they are. Otherwise the match's
    // text is looked for in the displayed text (case-sensitive, first occurrence of whole
    // characters) and its ranges are moved there by characters, so that a character of several
    // UTF-16 units before a range does not shift it. A range that reaches past its text or splits
    // a character is dropped.
    std::vector<text::TextRange> matchRanges(QStringView displayed) const;

    // Joins overlapping and touching ranges of a list sorted by start.
    static std::vector<text::TextRange> merged(const std::vector<text::TextRange>& sorted);

    friend bool operator==(const SearchHighlight&, const SearchHighlight&) = default;

private:
    std::vector<SearchMatch> matches_;
};

} // namespace tavrine
