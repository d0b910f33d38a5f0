#pragma once

#include "core/search/SearchField.h"
#include "core/search/SearchResult.h"
#include "model/panel/BugPreview.h"
#include "model/panel/CommandGroupVariants.h"

#include <QString>

#include <optional>

// What a result row shows beside its badges, decided from the result alone: the extras of its title
// line, the preview its entry's type calls for, and the line with its folder or path and its tags.

namespace tavrine {

struct ResultTitleExtras {
    std::optional<QString> bugID;          // a bug's ID, as a compact badge before the name
    std::optional<QString> variantsBadge;  // a command group's "5 variants", after the name
    std::optional<QString> scriptLanguage; // a script's language pill, after the name

    friend bool operator==(const ResultTitleExtras&, const ResultTitleExtras&) = default;
};

enum class RowPreviewKind {
    none,              // a command entry without a command
    commandLine,       // `text` in a compact command capsule
    commandGroup,      // `variants`
    groupDescription,  // a group without variants: `text`, 13 regular, at most 40 high
    bug,               // `bug`
    scriptDescription, // `text`, 13 medium, at most 40 high
    noteMatch,         // `matchedField` alone: the note's own notes or description match
    noteText,          // `text` (a long note's start), 13 medium, at most 48 high
};

struct RowPreview {
    RowPreviewKind kind = RowPreviewKind::none;
    QString text;
    CommandGroupVariants variants;
    std::optional<BugPreview> bug;
    // Under a command line, a group's variants or a script's description: one further matched
    // field; for a note's match, the field shown.
    std::optional<SearchMatch> matchedField;

    friend bool operator==(const RowPreview&, const RowPreview&) = default;
};

struct RowMetadata {
    QString location;               // topics joined by " / ", or the relative path without topics
    QString locationSymbol;         // "folder" or "doc.text"
    std::optional<QString> tagLine; // the first four tags: "@a @b @c @d"

    friend bool operator==(const RowMetadata&, const RowMetadata&) = default;
};

// The first match, best first, on none of the name, alias and bug ID nor the excluded fields.
std::optional<SearchMatch> contextualMatch(const SearchResult& result, SearchFieldSet excluded);

// A bug's matched part: the result's matched text split into label and text, unless it is empty
// or the entry's name; then the description.
BugPreview bugPreview(const SearchResult& result);

ResultTitleExtras resultTitleExtras(const TavrineItem& item);
RowPreview rowPreview(const SearchResult& result);
RowMetadata rowMetadata(const TavrineItem& item);

// "5 variants"; the same word for every count.
QString variantsBadgeText(qsizetype variantCount);

// How wide a bug's ID badge is drawn before its name on a title line `available` wide, `spacing`
// apart: as wide as it wants when the two fit; otherwise the name keeps at least half of the line
// (or its own width, when that is less) and the badge, cut, gets the rest.
double bugIDBadgeWidth(double available, double spacing, double badge, double name);

} // namespace tavrine
