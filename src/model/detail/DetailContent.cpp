/*
 * Turns an entry into plain data for the overlay: body parts in order, an optional notes part, the
 * metadata texts and the widths they get. detailContent picks parts by the entry's type through
 * the small helpers, then settles the notes apart from the body. The helpers for text sections and
 * expected output drop empty text, so callers pass those fields unchecked. Nothing is kept between
 * calls, and metadataWidths works on numbers alone.
 */
#include "model/detail/DetailContent.h"

#include <algorithm>

namespace tavrine {

namespace {

// Text sections: the description is kept shorter beside a command's capsules than elsewhere.
constexpr double sectionFontSize = 14;
constexpr double notesFontSize = 13;
constexpr double commandDescriptionHeight = 60;
constexpr double descriptionHeight = 70;
constexpr double bugFieldHeight = 80;
constexpr double notesHeight = 110;

constexpr double commandSpacing = 16;
constexpr double groupSpacing = 10;
constexpr double otherSpacing = 12;

void addSection(std::vector<DetailPart>& parts, const QString& title, const QString& text, double fontSize,
                double maxHeight) {
    if (text.isEmpty())
        return;
    DetailPart part;
    part.kind = DetailPartKind::textSection;
    part.title = title;
    part.text = text;
    part.fontSize = fontSize;
    part.maxHeight = maxHeight;
    parts.push_back(std::move(part));
}

void addExpectedOutput(std::vector<DetailPart>& parts, const QString& output) {
    if (output.isEmpty())
        return;
    DetailPart part;
    part.kind = DetailPartKind::expectedOutput;
    part.title = u"Expected Output"_qs;
    part.text = output;
    parts.push_back(std::move(part));
}

// No emptiness check here, unlike the helpers above: the caller decides whether the part exists.
// Passing std::nullopt leaves it without a copy text of its own.
DetailPart simplePart(DetailPartKind kind, const QString& text, std::optional<QString> copyText) {
    DetailPart part;
    part.kind = kind;
    part.text = text;
    part.copyText = std::move(copyText);
    return part;
}

} // namespace

DetailContent detailContent(const TavrineItem& item) {
    DetailContent content;
    std::vector<DetailPart>& body = content.body;
    const QString description = u"Description"_qs;
    // There is no default case: a type without one would get an empty body and zero spacing, yet
    // still reach the notes step below.
    switch (item.type) {
    case TavrineItemType::command:
        content.bodySpacing = commandSpacing;
        addSection(body, description, item.description, sectionFontSize, commandDescriptionHeight);
        if (item.command)
            body.push_back(simplePart(DetailPartKind::command, *item.command, *item.command));
        addExpectedOutput(body, item.expectedOutput);
        break;
    case TavrineItemType::commandGroup:
        content.bodySpacing = groupSpacing;
        addSection(body, description, item.description, sectionFontSize, commandDescriptionHeight);
        addExpectedOutput(body, item.expectedOutput);
        for (const TavrineCommand& variant : item.commands) {
            const QString command = variant.command;
            DetailPart part = simplePart(DetailPartKind::variant, command, command);
            part.name = variant.name;
            part.variantID = variant.id;
            part.expectedOutput = variant.expectedOutput;
            body.push_back(std::move(part));
        }
        break;
    case TavrineItemType::bug:
        content.bodySpacing = otherSpacing;
        if (item.bugID)
            body.push_back(simplePart(DetailPartKind::bugID, *item.bugID, *item.bugID));
        addSection(body, description, item.description, sectionFontSize, descriptionHeight);
        addSection(body, u"Workaround"_qs, item.workaround, sectionFontSize, bugFieldHeight);
        addSection(body, u"Resolution"_qs, item.resolution, sectionFontSize, bugFieldHeight);
        break;
    case TavrineItemType::script:
        content.bodySpacing = otherSpacing;
        addSection(body, description, item.description, sectionFontSize, descriptionHeight);
        // The shown text and the copied text differ here: the pill shows the language while its
        // control copies the whole script, so the code block below carries no copy text.
        body.push_back(simplePart(DetailPartKind::scriptHeader, item.scriptLanguage, item.script));
        body.push_back(simplePart(DetailPartKind::codeBlock, item.script, std::nullopt));
        break;
    case TavrineItemType::note: {
        content.bodySpacing = otherSpacing;
        addSection(body, description, item.description, sectionFontSize, descriptionHeight);
        // Not decoded here: a note may run to megabytes.
        body.push_back(simplePart(DetailPartKind::noteHeader, {}, std::nullopt));
        // Set on the part just pushed, so it must follow its push_back directly.
        body.back().source = item.notes;
        body.push_back(simplePart(DetailPartKind::markdown, {}, std::nullopt));
        body.back().source = item.notes;
        break;
    }
    }
    if (item.type != TavrineItemType::note && item.notes.isLong()) {
        // Megabytes are drawn as a note's are: decoded, built and laid out off the interface thread.
        DetailPart notes = simplePart(DetailPartKind::markdown, {}, std::nullopt);
        notes.title = u"Notes"_qs;
        notes.source = item.notes;
        content.notes = std::move(notes);
    } else if (item.type != TavrineItemType::note) {
        // A throwaway list lets addSection apply its own empty check: empty notes add nothing and
        // content.notes stays unset.
        std::vector<DetailPart> notes;
        addSection(notes, u"Notes"_qs, item.notes, notesFontSize, notesHeight);
        if (!notes.empty())
            content.notes = std::move(notes.front());
    }
    return content;
}

DetailMetadata detailMetadata(const TavrineItem& item) {
    DetailMetadata metadata;
    if (!item.topics.isEmpty())
        metadata.topics = item.topics.join(u" / "_qs);
    if (!item.tags.isEmpty()) {
        QStringList tags;
        // Tags "a" and "b" give "@a @b".
        for (const QString& tag : item.tags)
            tags.append(u'@' + tag);
        metadata.tags = tags.join(u' ');
    }
    metadata.path = item.relativePath;
    return metadata;
}

MetadataWidths metadataWidths(double available, double spacing, const MetadataWidths& natural) {
    // Each comparison counts as 0 or 1. The path is taken as present, so one gap goes with each of
    // the other two parts that has a width.
    const int gaps = (natural.topics > 0) + (natural.tags > 0);
    // Clamped because the spacing alone may exceed a very narrow line, and negative room would
    // give negative widths.
    const double room = std::max(0.0, available - spacing * gaps);
    if (natural.topics + natural.tags + natural.path <= room)
        return natural;
    MetadataWidths widths;
    // The path may take more than half when topics and tags leave it: with room 300, topics 40,
    // tags 30 and path 400 it gets 230.
    widths.path = std::min(natural.path, std::max(room / 2, room - natural.topics - natural.tags));
    const double rest = room - widths.path;
    // The narrower of topics and tags keeps its width when it needs at most half of the rest.
    auto share = [rest](double own, double other) { return std::min(own, std::max(rest / 2, rest - other)); };
    // Both calls use the natural widths, so their order does not matter, and the two results never
    // exceed the rest together. With room 300, topics 40, tags 200 and path 180, the path gets
    // 150, topics keep 40 and tags get the remaining 110.
    widths.topics = share(natural.topics, natural.tags);
    widths.tags = share(natural.tags, natural.topics);
    return widths;
}

} // namespace tavrine
