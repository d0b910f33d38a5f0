#pragma once

#include "core/library/TavrineItem.h"
#include "core/search/ParsedSearchQuery.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A query keeps its "@" filters as plain text at its front ("@docker @k8s logs"). These functions
// split it into filters and search text, join the two back, rewrite its filters, and build and look
// up the tag and folder-topic filters the library offers.

namespace tavrine {

// One tag or folder topic offered as a filter.
struct SearchFilterSuggestion {
    enum class Kind { tag, topic };

    QString value; // lower-cased, as it goes into the query after its "@"
    QString title; // as first spelled in the library
    Kind kind = Kind::tag;
    std::int64_t count = 0; // occurrences over all entries

    // "tag:docker", "topic:git": the same value as a tag and as a topic are two suggestions.
    QString id() const;

    friend bool operator==(const SearchFilterSuggestion&, const SearchFilterSuggestion&) = default;
};

// "tag", "topic".
QString rawValue(SearchFilterSuggestion::Kind kind);
std::optional<SearchFilterSuggestion::Kind> filterSuggestionKindFromRaw(QStringView raw);

// The leading "@" words of a query as filters (marks trimmed, lower-cased, duplicates dropped) and
// the rest as text joined by single spaces. A query without filters comes back whole as the text,
// untrimmed.
ParsedSearchQuery splitFilters(const QString& query);

// The filters, each behind an "@", then the trimmed text, all joined by single spaces. Without
// filters the text comes back unchanged.
QString composedQuery(const QStringList& filters, const QString& text);

// A filter as typed or chosen ("@#Docker ") in the form it takes in a query ("docker"); empty when
// nothing but marks and white space was given.
QString normalizedFilterValue(const QString& value);

// The query with one more filter, appended unless already there, and with `preservingSearchText`
// as its text when given (else its own). None when the value normalises to nothing.
std::optional<QString> queryAddingFilter(const QString& query, const QString& value,
                                         const std::optional<QString>& preservingSearchText);

// The query without the filter equal to `value` lower-cased (its marks are not trimmed), in its
// composed form even when nothing was removed.
QString queryRemovingFilter(const QString& query, const QString& value);

// One suggestion per distinct tag and per distinct topic of the entries (compared lower-cased), the
// title as first spelled, counting every occurrence; most frequent first, then tags before topics,
// then by title in the user's locale, ignoring case.
std::vector<SearchFilterSuggestion> buildFilterSuggestions(const std::vector<TavrineItem>& items);
std::vector<SearchFilterSuggestion>
buildFilterSuggestions(const std::vector<std::shared_ptr<const TavrineItem>>& items);

// The suggestions, in their order, whose value or lower-cased title begins with the normalised
// prefix; all of them for a prefix that normalises to nothing.
std::vector<SearchFilterSuggestion> filterSuggestions(const std::vector<SearchFilterSuggestion>& suggestions,
                                                      const QString& prefix);

} // namespace tavrine
