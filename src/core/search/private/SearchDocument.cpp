/*
 * Flattens an entry into the weighted text records that the index reads, and separately sums up as
 * a bit set which fields hold text. The constructor copies the entry, appends its records in a
 * fixed order with weights from weightsOf(), and removes blank records last. Texts that go through
 * add() obey the length limit, while those given straight to addText() are kept whole.
 */
#include "core/search/private/SearchDocument.h"

#include "core/search/private/RankingWeights.h"
#include "core/text/Text.h"

#include <algorithm>

namespace tavrine {

namespace {

// The text, or its first `upTo` units and on to a space.
QString upTo(const CompactText& text, std::optional<qsizetype> limit) {
    if (!limit)
        return text;
    QString buffer;
    bool whole = true;
    const QStringView beginning = text.viewBeginning(buffer, RankingWeights::beginningFor(*limit), whole);
    if (beginning.size() <= *limit)
        return beginning.toString();
    // Moving the cut on to a space keeps the last word whole: with a limit of 5, "alphabet soup"
    // gives "alphabet". Without a space the cut stops at the end of the beginning that was read.
    qsizetype cut = *limit;
    while (cut < beginning.size() && !beginning[cut].isSpace())
        ++cut;
    return beginning.first(cut).toString();
}

} // namespace

SearchDocument::SearchDocument(const TavrineItem& indexedItem, const QueryNormalizer& normalizer,
                               std::optional<qsizetype> textsUpTo)
    : item(indexedItem) {
    using Kind = EntryText::Kind;
    const TavrineItem& entry = item;
    const auto addText = [&](Kind kind, const QString& text) {
        const EntryTextWeights weights = weightsOf(kind, entry.type);
        fields.push_back({entry.id, weights.field, text, weights.index});
    };
    const auto add = [&](Kind kind, const CompactText& text) { addText(kind, upTo(text, textsUpTo)); };

    add(Kind::name, entry.name);
    for (const QString& alias : entry.aliases)
        addText(Kind::alias, alias);
    if (entry.display && entry.display->label)
        addText(Kind::displayLabel, *entry.display->label);
    if (entry.bugID) {
        addText(Kind::bugID, *entry.bugID);
        for (const QString& variant : normalizer.normalizedBugIDVariants(*entry.bugID)) {
            // The ID as written already has its record at weight 360, so an equal variant would
            // only repeat it at 330.
            if (variant != *entry.bugID)
                fields.push_back({entry.id, SearchField::bugID, variant, bugIDVariantIndexWeight});
        }
    }
    add(Kind::description, entry.description);
    add(Kind::workaround, entry.workaround);
    add(Kind::resolution, entry.resolution);
    add(Kind::expectedOutput, entry.expectedOutput);
    add(Kind::notes, entry.notes);
    QString joined;
    // Both joins write into the same buffer, so toString() has to copy the tags before the topics
    // overwrite them. Empty lists give an empty text, which the last step removes.
    addText(Kind::tags, textOf(entry, {Kind::tags, 0}, joined).toString());
    addText(Kind::topics, textOf(entry, {Kind::topics, 0}, joined).toString());
    if (entry.command)
        add(Kind::command, entry.command.compact());
    for (const TavrineCommand& command : entry.commands) {
        add(Kind::variantName, command.name);
        add(Kind::variantCommand, command.command);
        add(Kind::variantOutput, command.expectedOutput);
    }
    add(Kind::scriptLanguage, entry.scriptLanguage);
    add(Kind::script, entry.script);

    // Blank texts are added freely above and removed here in one place; erase_if keeps the
    // remaining records in order.
    std::erase_if(fields, [](const SearchFieldRecord& record) { return text::isBlank(record.text); });
}

SearchFieldSet presentFields(const TavrineItem& item) {
    SearchFieldSet present = 0;
    const auto add = [&](bool has, SearchField field) {
        if (has)
            present |= fieldBit(field);
    };
    add(!item.name.isEmpty(), SearchField::name);
    // A display label counts as an alias here because weightsOf() files it under that field too.
    add(!item.aliases.isEmpty() || (item.display && item.display->label), SearchField::alias);
    add(!item.tags.isEmpty(), SearchField::tags);
    add(!item.topics.isEmpty(), SearchField::topics);
    for (const TavrineCommand& command : item.commands) {
        add(!command.name.isEmpty(), SearchField::commandName);
        add(!command.command.isEmpty(), SearchField::commandBody);
        add(!command.expectedOutput.isEmpty(), SearchField::expectedOutput);
    }
    // Shares its bit with the bodies of the command variants. Bits are only ever set, so one empty
    // variant cannot undo what another text has set.
    add(item.command.has_value(), SearchField::commandBody);
    add(!item.scriptLanguage.isEmpty(), SearchField::scriptLanguage);
    add(!item.script.isEmpty(), SearchField::scriptBody);
    add(!item.description.isEmpty(), SearchField::description);
    add(!item.workaround.isEmpty(), SearchField::workaround);
    add(!item.resolution.isEmpty(), SearchField::resolution);
    add(!item.expectedOutput.isEmpty(), SearchField::expectedOutput);
    add(!item.notes.isEmpty(), SearchField::notes);
    return present;
}

} // namespace tavrine
