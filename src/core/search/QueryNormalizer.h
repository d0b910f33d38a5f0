#pragma once

#include "core/library/TavrineItem.h"
#include "core/search/ParsedSearchQuery.h"

#include <QString>
#include <QStringList>

namespace tavrine {

// Turns raw query text into filters and search text, and spells bug identifiers every way a user
// may type them. Stateless; every operation is a pure function.
class QueryNormalizer {
public:
    ParsedSearchQuery parse(const QString& query) const;

    // The upper-cased value, its compact form (no "-", no spaces) and, when the compact form is
    // letters then digits, "L-D" and "L D". No duplicates, in that order; empty for blank input.
    QStringList normalizedBugIDVariants(const QString& value) const;

    // One flat text of every field of the entry, for callers outside the ranked search.
    QString searchableText(const TavrineItem& item) const;

    QStringList commandTokens(const QString& text) const;
};

// A bug-ID key: upper-cased, every "-" and every space removed.
QString compactBugIDKey(const QString& variant);

} // namespace tavrine
