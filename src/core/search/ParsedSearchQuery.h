#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrine {

// What the user typed, split into its leading "@" filters and the remaining search text.
struct ParsedSearchQuery {
    QStringList filters; // lower-cased, first appearance order, no duplicates, none empty
    QString text;

    // A query with at most one filter, stored as given.
    static ParsedSearchQuery withFilter(const std::optional<QString>& filter, const QString& text) {
        return {filter ? QStringList{*filter} : QStringList{}, text};
    }

    std::optional<QString> filter() const {
        return filters.isEmpty() ? std::nullopt : std::optional<QString>(filters.first());
    }

    friend bool operator==(const ParsedSearchQuery&, const ParsedSearchQuery&) = default;
};

} // namespace tavrine
