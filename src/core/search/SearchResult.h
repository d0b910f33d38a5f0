#pragma once

#include "core/library/TavrineItem.h"
#include "core/search/SearchField.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrine {

// A highlighted stretch of a match's text, in UTF-16 code units.
struct SearchTextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;

    friend bool operator==(const SearchTextRange&, const SearchTextRange&) = default;
};

// One field of an entry that matched the query.
struct SearchMatch {
    SearchField field = SearchField::name;
    QString label;
    QString text; // the field's text, or an excerpt of it when it is long
    std::vector<SearchTextRange> ranges;

    SearchMatch() = default;
    // Without a label the match takes the field's label.
    SearchMatch(SearchField matchedField, std::optional<QString> matchLabel, QString matchText,
                std::vector<SearchTextRange> matchRanges)
        : field(matchedField)
        , label(matchLabel ? std::move(*matchLabel) : tavrine::label(matchedField))
        , text(std::move(matchText))
        , ranges(std::move(matchRanges)) {}

    friend bool operator==(const SearchMatch&, const SearchMatch&) = default;
};

// One ranked result; id is the entry's id.
struct SearchResult {
    QString id;
    TavrineItem item;
    double score = 0;
    QString matchedText;              // the line shown under the entry's name
    std::vector<SearchMatch> matches; // strongest first, at most 8

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

} // namespace tavrine
