/*
 * Splits a query into filters and search text, edits the filters and joins both again, and builds
 * the filter suggestions from the tags and topics of the entries. Adding and removing a filter
 * take the same path: splitFilters(), a change to the list, composedQuery(). Values are compared
 * in the form filterKey() gives them, so a typed filter, a tag and a prefix meet in one spelling.
 * The functions keep no state between calls; a caller builds the suggestions once and then narrows
 * them with filterSuggestions().
 */
#include "model/QueryFilters.h"

#include "core/search/QueryNormalizer.h"
#include "core/text/FoldedSearch.h"
#include "core/text/Text.h"

#include <QHash>

#include <algorithm>

namespace tavrine {
namespace {

bool isFilterMark(QChar c) {
    return c == u'@' || c == u'#' || c == u' ' || c == u'\n' || c == u'\t';
}

// Trims marks at both ends and keeps those in the middle. For "@#Docker " begin stops at 2 and end
// at 8, which leaves "Docker". With nothing but marks, begin reaches end and the result is empty.
QString withoutFilterMarks(const QString& value) {
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && isFilterMark(value[begin]))
        ++begin;
    while (end > begin && isFilterMark(value[end - 1]))
        --end;
    return value.mid(begin, end - begin);
}

// Filter values are keys: lower-cased and composed, so that "É" typed either way is one filter.
QString filterKey(const QString& text) {
    return text::nfc(text::lower(text));
}

// Distinct lower-cased texts in order of first appearance, with the first spelling and a count.
class OccurrenceTable {
public:
    // "Docker", "docker" and "DOCKER" make one row with the key "docker", the title "Docker" and
    // the count 3.
    void add(const QString& spelling) {
        const QString key = filterKey(spelling);
        const auto found = index_.constFind(key);
        if (found != index_.constEnd()) {
            ++rows_[*found].count;
            return;
        }
        // Inserted before the row is added, while size() is still the position the row will get.
        // Rows are only ever appended, so the positions stay valid.
        index_.insert(key, rows_.size());
        rows_.push_back({key, spelling, 1});
    }

    void appendTo(std::vector<SearchFilterSuggestion>& out, SearchFilterSuggestion::Kind kind) const {
        for (const Row& row : rows_)
            out.push_back({row.key, row.title, kind, row.count});
    }

private:
    struct Row {
        QString key;
        QString title;
        std::int64_t count = 0;
    };
    std::vector<Row> rows_;
    QHash<QString, size_t> index_;
};

} // namespace

QString SearchFilterSuggestion::id() const {
    return rawValue(kind) + u':' + value;
}

QString rawValue(SearchFilterSuggestion::Kind kind) {
    switch (kind) {
    case SearchFilterSuggestion::Kind::tag:
        return u"tag"_qs;
    case SearchFilterSuggestion::Kind::topic:
        return u"topic"_qs;
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<SearchFilterSuggestion::Kind> filterSuggestionKindFromRaw(QStringView raw) {
    if (raw == u"tag")
        return SearchFilterSuggestion::Kind::tag;
    if (raw == u"topic")
        return SearchFilterSuggestion::Kind::topic;
    return std::nullopt;
}

ParsedSearchQuery splitFilters(const QString& query) {
    // The engine reads filters by the same rule; only the query without filters differs: it stays
    // exactly as typed, so that the search field never loses a blank the user typed.
    ParsedSearchQuery parsed = QueryNormalizer().parse(query);
    if (parsed.filters.isEmpty())
        parsed.text = query;
    return parsed;
}

// The filters "docker" and "k8s" with the text " logs " give "@docker @k8s logs". A blank text
// adds nothing, so no space is left at the end.
QString composedQuery(const QStringList& filters, const QString& text) {
    if (filters.isEmpty())
        return text;
    QString out;
    for (const QString& filter : filters) {
        if (!out.isEmpty())
            out += u' ';
        out += u'@' + filter;
    }
    const QString words = text::trimmed(text);
    if (!words.isEmpty())
        out += u' ' + words;
    return out;
}

QString normalizedFilterValue(const QString& value) {
    // The marks go first, so that the key is made from the bare word.
    return filterKey(withoutFilterMarks(value));
}

std::optional<QString> queryAddingFilter(const QString& query, const QString& value,
                                         const std::optional<QString>& preservingSearchText) {
    const QString filter = normalizedFilterValue(value);
    if (filter.isEmpty())
        return std::nullopt;
    ParsedSearchQuery split = splitFilters(query);
    // A plain comparison of strings, which works because both sides are already lower-cased.
    // Adding "#K8s" to "@docker logs" gives "@docker @k8s logs"; adding "Docker" leaves the
    // filters as they are.
    if (!split.filters.contains(filter))
        split.filters.append(filter);
    // An empty preserved text counts as given and clears the search words; only nullopt keeps
    // those of the query.
    return composedQuery(split.filters, preservingSearchText.value_or(split.text));
}

QString queryRemovingFilter(const QString& query, const QString& value) {
    ParsedSearchQuery split = splitFilters(query);
    split.filters.removeAll(filterKey(value));
    // When the last filter goes, only the text remains: "@docker logs" without "docker" becomes
    // "logs".
    return composedQuery(split.filters, split.text);
}

namespace {

// Works on pointers so that both public overloads can share it without copying entries; none of
// them may be null. Tags and topics have tables of their own, so a word used as both is counted
// separately for each.
std::vector<SearchFilterSuggestion> suggestionsOf(const std::vector<const TavrineItem*>& items) {
    OccurrenceTable tags;
    OccurrenceTable topics;
    for (const TavrineItem* item : items) {
        for (const QString& tag : item->tags)
            tags.add(tag);
        for (const QString& topic : item->topics)
            topics.add(topic);
    }
    std::vector<SearchFilterSuggestion> suggestions;
    tags.appendTo(suggestions, SearchFilterSuggestion::Kind::tag);
    topics.appendTo(suggestions, SearchFilterSuggestion::Kind::topic);

    // Stable over the order of first appearance, so that suggestions equal under every rule still
    // come out the same way each time.
    std::stable_sort(suggestions.begin(), suggestions.end(),
                     [](const SearchFilterSuggestion& a, const SearchFilterSuggestion& b) {
                         // With the tag "logs" at 5, the topic "git" at 3 and the tag "docker" at
                         // 3, the order is logs, docker, git: the count decides first, then "tag"
                         // sorts before "topic".
                         if (a.count != b.count)
                             return a.count > b.count;
                         if (a.kind != b.kind)
                             return text::codePointLess(rawValue(a.kind), rawValue(b.kind));
                         return text::compareLocalizedCaseInsensitive(a.title, b.title) < 0;
                     });
    return suggestions;
}

} // namespace

std::vector<SearchFilterSuggestion> buildFilterSuggestions(const std::vector<TavrineItem>& items) {
    std::vector<const TavrineItem*> listed;
    listed.reserve(items.size());
    for (const TavrineItem& item : items)
        listed.push_back(&item);
    return suggestionsOf(listed);
}

std::vector<SearchFilterSuggestion>
buildFilterSuggestions(const std::vector<std::shared_ptr<const TavrineItem>>& items) {
    std::vector<const TavrineItem*> listed;
    listed.reserve(items.size());
    for (const std::shared_ptr<const TavrineItem>& item : items)
        listed.push_back(item.get());
    return suggestionsOf(listed);
}

std::vector<SearchFilterSuggestion> filterSuggestions(const std::vector<SearchFilterSuggestion>& suggestions,
                                                      const QString& prefix) {
    const QString wanted = normalizedFilterValue(prefix);
    if (wanted.isEmpty())
        return suggestions;
    std::vector<SearchFilterSuggestion> out;
    for (const SearchFilterSuggestion& suggestion : suggestions) {
        // For suggestions from buildFilterSuggestions() both tests agree, as the value is the key
        // of the title. The second one matters for a suggestion whose title differs from its
        // value.
        if (text::hasCharacterPrefix(suggestion.value, wanted) ||
            text::hasCharacterPrefix(filterKey(suggestion.title), wanted))
            out.push_back(suggestion);
    }
    return out;
}

} // namespace tavrine
