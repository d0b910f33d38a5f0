/*
 * Builds the parts of a result row from a search result without changing it. The entry's type
 * selects the title extras and the kind of preview, and the preview fills only the fields its kind
 * uses. Where a preview already shows a field, that field is excluded from the search for a
 * further match, so the row does not say the same thing twice.
 */
#include "model/panel/ResultRowContent.h"

#include "core/text/Graphemes.h"

#include <algorithm>

namespace tavrine {
namespace {

// contextualMatch adds these to whatever its caller excludes, so a match on them never becomes the
// further matched field.
constexpr SearchFieldSet identityFields =
    fieldBit(SearchField::name) | fieldBit(SearchField::alias) | fieldBit(SearchField::bugID);

constexpr qsizetype metadataTagCount = 4;

// A row shows at most three lines of a note, and a long note's text is laid out whole by the view that
// shows it: the preview keeps a start longer than three lines can hold at any width, cut after a whole
// character (a cluster is never longer than the margin read past the cut).
constexpr qsizetype noteTextPreviewLength = 4096;
constexpr qsizetype clusterMargin = 64;

// Only the start is decoded: rows are built on the interface thread, and a note may run to megabytes.
QString noteTextPreview(const CompactText& text) {
    // A string view does not own its text, so the buffer must live until toString has copied the
    // part that is kept.
    QString buffer;
    bool whole = false;
    const QStringView start = text.viewBeginning(buffer, noteTextPreviewLength + clusterMargin, whole);
    if (start.size() <= noteTextPreviewLength)
        return start.toString();
    const text::Graphemes characters(start.left(noteTextPreviewLength + clusterMargin));
    // Going from offset to cluster index and back moves the cut onto a cluster boundary, so no
    // character is split.
    return start.left(characters.offset(characters.indexAtOffset(noteTextPreviewLength))).toString();
}

} // namespace

std::optional<SearchMatch> contextualMatch(const SearchResult& result, SearchFieldSet excluded) {
    const SearchFieldSet skipped = excluded | identityFields;
    for (const SearchMatch& match : result.matches) {
        if ((skipped & fieldBit(match.field)) == 0)
            return match;
    }
    return std::nullopt;
}

BugPreview bugPreview(const SearchResult& result) {
    // A matched text equal to the name would only repeat the title, so the description is shown
    // instead.
    if (!result.matchedText.isEmpty() && result.matchedText != result.item.name)
        return BugPreview::fromMatchedText(result.matchedText);
    return {u"Description"_qs, result.item.description};
}

ResultTitleExtras resultTitleExtras(const TavrineItem& item) {
    ResultTitleExtras extras;
    switch (item.type) {
    case TavrineItemType::bug:
        extras.bugID = item.bugID;
        break;
    case TavrineItemType::commandGroup:
        // A group without commands still gets a badge, "0 variants".
        extras.variantsBadge = variantsBadgeText(static_cast<qsizetype>(item.commands.size()));
        break;
    case TavrineItemType::script:
        extras.scriptLanguage = item.scriptLanguage;
        break;
    case TavrineItemType::command:
    case TavrineItemType::note:
        break;
    }
    return extras;
}

RowPreview rowPreview(const SearchResult& result) {
    const TavrineItem& item = result.item;
    RowPreview preview;
    switch (item.type) {
    case TavrineItemType::command:
        // Without a command the kind stays none and no further match is looked up.
        if (item.command) {
            preview.kind = RowPreviewKind::commandLine;
            preview.text = *item.command;
            preview.matchedField = contextualMatch(result, fieldBit(SearchField::commandBody));
        }
        break;
    case TavrineItemType::commandGroup:
        if (item.commands.empty()) {
            preview.kind = RowPreviewKind::groupDescription;
            preview.text = item.description;
        } else {
            preview.kind = RowPreviewKind::commandGroup;
            // The matches already steer the order of the variants here, which is why name and
            // command matches are excluded below. Five commands give three shown and a hidden
            // count of 2.
            preview.variants = commandGroupVariants(item.commands, result.matches, rowVariantPreviewLimit);
            preview.matchedField = contextualMatch(result, fieldBit(SearchField::commandName) |
                                                               fieldBit(SearchField::commandBody));
        }
        break;
    case TavrineItemType::bug:
        preview.kind = RowPreviewKind::bug;
        preview.bug = bugPreview(result);
        break;
    case TavrineItemType::script:
        preview.kind = RowPreviewKind::scriptDescription;
        preview.text = item.description;
        preview.matchedField =
            contextualMatch(result, fieldBit(SearchField::description) | fieldBit(SearchField::name) |
                                        fieldBit(SearchField::alias));
        break;
    case TavrineItemType::note:
        // The first match on either field wins. Returning at once leaves the text empty and skips
        // the plain preview after the loop, which would overwrite the kind.
        for (const SearchMatch& match : result.matches) {
            if (match.field == SearchField::notes || match.field == SearchField::description) {
                preview.kind = RowPreviewKind::noteMatch;
                preview.matchedField = match;
                return preview;
            }
        }
        preview.kind = RowPreviewKind::noteText;
        preview.text = noteTextPreview(item.description.isEmpty() ? item.notes : item.description);
        break;
    }
    return preview;
}

RowMetadata rowMetadata(const TavrineItem& item) {
    RowMetadata metadata;
    if (item.topics.isEmpty()) {
        metadata.location = item.relativePath;
        metadata.locationSymbol = u"doc.text"_qs;
    } else {
        metadata.location = item.topics.join(u" / ");
        metadata.locationSymbol = u"folder"_qs;
    }
    if (!item.tags.isEmpty()) {
        QStringList tags;
        // first() must not be asked for more tags than the list holds, hence the smaller of the
        // two: six tags give four, two give two.
        for (const QString& tag : item.tags.first(std::min(item.tags.size(), metadataTagCount)))
            tags.append(u'@' + tag);
        metadata.tagLine = tags.join(u' ');
    }
    return metadata;
}

// The badge keeps one word for every count: it reads as a label beside the number, like a column's.
QString variantsBadgeText(qsizetype variantCount) {
    return QString::number(variantCount) + u" variants"_qs;
}

double bugIDBadgeWidth(double available, double spacing, double badge, double name) {
    // Held at zero so that a line narrower than the spacing cannot produce a negative width.
    const double room = std::max(0.0, available - spacing);
    if (badge + name <= room)
        return badge;
    // With 200 available and a spacing of 8 the room is 192. A badge of 150 beside a name of 60 is
    // cut to 132, since the name keeps its 60; a badge of 120 beside a name of 150 is cut to 96,
    // half the room. The outer minimum keeps a badge of 80 at 80, leaving the longer name the
    // other 112.
    return std::min(badge, room - std::min(name, room / 2));
}

} // namespace tavrine
