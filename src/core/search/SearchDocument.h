#pragma once

#include "core/library/TavrineItem.h"
#include "core/search/QueryNormalizer.h"
#include "core/search/SearchField.h"

#include <QString>

#include <vector>

namespace tavrine {

// One weighted, searchable text of an entry.
struct SearchFieldRecord {
    QString itemID;
    SearchField field = SearchField::name;
    QString text; // as in the entry: not trimmed, folded or lower-cased
    double weight = 0;

    friend bool operator==(const SearchFieldRecord&, const SearchFieldRecord&) = default;
};

// An entry with its searchable texts, strongest kinds of field first.
struct SearchDocument {
    TavrineItem item;
    std::vector<SearchFieldRecord> fields; // none blank

    SearchDocument() = default;
    SearchDocument(const TavrineItem& indexedItem, const QueryNormalizer& normalizer);

    friend bool operator==(const SearchDocument&, const SearchDocument&) = default;
};

// The fields in which the entry has text, possibly blank.
SearchFieldSet presentFields(const TavrineItem& item);

} // namespace tavrine
