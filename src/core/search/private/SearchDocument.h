#pragma once

#include "core/library/TavrineItem.h"
#include "core/search/QueryNormalizer.h"
#include "core/search/SearchField.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace tavrine {

// One searchable text of an entry: which kind, and which alias or command variant when the entry has
// several.
struct EntryText {
    enum class Kind : std::uint8_t {
        bugID,
        name,
        alias,
        displayLabel,
        tags,
        topics,
        variantName,
        variantCommand,
        variantOutput,
        command,
        scriptLanguage,
        script,
        description,
        workaround,
        resolution,
        expectedOutput,
        notes,
    };
    Kind kind = Kind::name;
    std::uint32_t index = 0;
};

// What a kind of text is to the search: its field, its weight in the index (candidate credits,
// below PostingKind::heaviest) and its weight in the ranking (multiplied by RankingWeights' field
// factors). Descriptions weigh more in bugs, and notes differ by entry type.
struct EntryTextWeights {
    SearchField field = SearchField::name;
    double index = 0;
    double ranking = 0;
};

inline EntryTextWeights weightsOf(EntryText::Kind kind, TavrineItemType type) {
    using Kind = EntryText::Kind;
    const bool bug = type == TavrineItemType::bug;
    const bool note = type == TavrineItemType::note;
    switch (kind) {
    case Kind::bugID:
        return {SearchField::bugID, 360, 40000};
    case Kind::name:
        return {SearchField::name, 300, 32000};
    case Kind::alias:
        return {SearchField::alias, 280, 30000};
    case Kind::displayLabel:
        return {SearchField::alias, 250, 30000};
    case Kind::tags:
        return {SearchField::tags, 190, 19000};
    case Kind::topics:
        return {SearchField::topics, 170, 17000};
    case Kind::variantName:
        return {SearchField::commandName, 280, 26000};
    case Kind::variantCommand:
        return {SearchField::commandBody, 275, 24000};
    case Kind::command:
        return {SearchField::commandBody, 265, 24000};
    case Kind::variantOutput:
        return {SearchField::expectedOutput, 160, 16000};
    case Kind::expectedOutput:
        return {SearchField::expectedOutput, 155, 16000};
    case Kind::scriptLanguage:
        return {SearchField::scriptLanguage, 190, 20000};
    case Kind::script:
        return {SearchField::scriptBody, 250, 22000};
    case Kind::description:
        return {SearchField::description, bug ? 240.0 : 170.0, bug ? 24000.0 : 18000.0};
    case Kind::workaround:
        return {SearchField::workaround, 210, 21000};
    case Kind::resolution:
        return {SearchField::resolution, 210, 21000};
    case Kind::notes:
        return {SearchField::notes, bug ? 175.0 : (note ? 255.0 : 130.0),
                bug ? 14000.0 : (note ? 23000.0 : 10000.0)};
    }
    return {};
}

// The other spellings of a bug ID weigh a little less in the index than the ID as written.
inline constexpr double bugIDVariantIndexWeight = 330;

inline SearchField fieldOf(EntryText::Kind kind) {
    return weightsOf(kind, TavrineItemType::note).field;
}

// The text as the entry keeps it compact; null for aliases, the label, tags and topics.
inline const CompactText* compactTextOf(const TavrineItem& item, EntryText text) {
    using Kind = EntryText::Kind;
    switch (text.kind) {
    case Kind::bugID:
        return &item.bugID.compact();
    case Kind::name:
        return &item.name;
    case Kind::alias:
    case Kind::displayLabel:
    case Kind::tags:
    case Kind::topics:
        return nullptr;
    case Kind::variantName:
        return &item.commands[text.index].name;
    case Kind::variantCommand:
        return &item.commands[text.index].command;
    case Kind::variantOutput:
        return &item.commands[text.index].expectedOutput;
    case Kind::command:
        return &item.command.compact();
    case Kind::scriptLanguage:
        return &item.scriptLanguage;
    case Kind::script:
        return &item.script;
    case Kind::description:
        return &item.description;
    case Kind::workaround:
        return &item.workaround;
    case Kind::resolution:
        return &item.resolution;
    case Kind::expectedOutput:
        return &item.expectedOutput;
    case Kind::notes:
        return &item.notes;
    }
    return nullptr;
}

// The text itself; tags ("@" each, space-separated) and topics (" / ") are joined into `joined`,
// whose storage is reused, and compact texts are decoded into it. The entry must have the text.
inline QStringView textOf(const TavrineItem& item, EntryText text, QString& joined) {
    using Kind = EntryText::Kind;
    if (const CompactText* compact = compactTextOf(item, text))
        return compact->view(joined);
    const auto join = [&](const CompactList<QString>& parts, QStringView prefix, QStringView separator) {
        joined.resize(0);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                joined.append(separator);
            joined.append(prefix);
            joined.append(parts[i]);
        }
        return QStringView(joined);
    };
    switch (text.kind) {
    case Kind::alias:
        return item.aliases[text.index];
    case Kind::displayLabel:
        return *item.display->label;
    case Kind::tags:
        return join(item.tags, u"@", u" ");
    case Kind::topics:
        return join(item.topics, QStringView(), u" / ");
    default:
        return {};
    }
}

// Every text of the entry that the ranking reads, bug ID aside, in the order it reads them: among
// equal scores of one field the first is the one shown.
template <typename Visit> void forEachRankedText(const TavrineItem& item, Visit&& visit) {
    using Kind = EntryText::Kind;
    visit(EntryText{Kind::name, 0});
    for (qsizetype i = 0; i < item.aliases.size(); ++i)
        visit(EntryText{Kind::alias, static_cast<std::uint32_t>(i)});
    if (item.display && item.display->label)
        visit(EntryText{Kind::displayLabel, 0});
    if (!item.tags.isEmpty())
        visit(EntryText{Kind::tags, 0});
    if (!item.topics.isEmpty())
        visit(EntryText{Kind::topics, 0});
    for (size_t i = 0; i < item.commands.size(); ++i) {
        visit(EntryText{Kind::variantName, static_cast<std::uint32_t>(i)});
        visit(EntryText{Kind::variantCommand, static_cast<std::uint32_t>(i)});
        visit(EntryText{Kind::variantOutput, static_cast<std::uint32_t>(i)});
    }
    if (item.command)
        visit(EntryText{Kind::command, 0});
    for (const Kind kind : {Kind::scriptLanguage, Kind::script, Kind::description, Kind::workaround,
                            Kind::resolution, Kind::expectedOutput, Kind::notes})
        visit(EntryText{kind, 0});
}

// One weighted, searchable text of an entry.
struct SearchFieldRecord {
    QString itemID;
    SearchField field = SearchField::name;
    QString text; // as in the entry: not trimmed, folded or lower-cased
    double weight = 0;

    friend bool operator==(const SearchFieldRecord&, const SearchFieldRecord&) = default;
};

// An entry with its searchable texts as the index reads them, strongest kinds of field first, with
// their index weights. The fuzzy rescue adds its credits in this order.
struct SearchDocument {
    TavrineItem item;
    std::vector<SearchFieldRecord> fields; // none blank

    SearchDocument() = default;
    // With `textsUpTo`, a longer text is kept only up to the first space past that many units: the
    // part whose words the ranking reads, so that a note of megabytes is not decoded whole.
    SearchDocument(const TavrineItem& indexedItem, const QueryNormalizer& normalizer,
                   std::optional<qsizetype> textsUpTo = std::nullopt);

    friend bool operator==(const SearchDocument&, const SearchDocument&) = default;
};

// The fields in which the entry has text, possibly blank.
SearchFieldSet presentFields(const TavrineItem& item);

} // namespace tavrine
