/*
 * Turns a library entry into the weighted texts a search works on, and separately reports which
 * fields of an entry hold text. The constructor copies the entry, appends a record for each name,
 * alias, command and other text, then drops the blank records in one pass at the end.
 * presentFields reads the entry directly and builds no document. It tests for emptiness instead of
 * blankness, so a name made of spaces sets the name bit yet yields no record.
 */
#include "core/search/SearchDocument.h"

#include "core/text/Text.h"

#include <algorithm>

namespace tavrine {

SearchDocument::SearchDocument(const TavrineItem& indexedItem, const QueryNormalizer& normalizer)
    : item(indexedItem) {
    const TavrineItem& entry = item;
    const auto add = [&](SearchField field, const QString& text, double weight) {
        fields.push_back({entry.id, field, text, weight});
    };
    const bool bug = entry.type == TavrineItemType::bug;

    add(SearchField::name, entry.name, 300);
    for (const QString& alias : entry.aliases)
        add(SearchField::alias, alias, 280);
    if (entry.display && entry.display->label)
        add(SearchField::alias, *entry.display->label, 250);
    if (entry.bugID) {
        add(SearchField::bugID, *entry.bugID, 360);
        // The variants may contain the id as written, which already has its record at 360.
        // Skipping it avoids a duplicate and keeps other spellings lower, at 330.
        for (const QString& variant : normalizer.normalizedBugIDVariants(*entry.bugID)) {
            if (variant != *entry.bugID)
                add(SearchField::bugID, variant, 330);
        }
    }
    add(SearchField::description, entry.description, bug ? 240 : 170);
    add(SearchField::workaround, entry.workaround, 210);
    add(SearchField::resolution, entry.resolution, 210);
    add(SearchField::expectedOutput, entry.expectedOutput, 155);
    add(SearchField::notes, entry.notes, bug ? 175 : (entry.type == TavrineItemType::note ? 255 : 130));
    QStringList markedTags;
    // All tags share one record: "a" and "b" become "@a @b". Without tags the joined text is empty
    // and the last step removes it.
    for (const QString& tag : entry.tags)
        markedTags.append(u'@' + tag);
    add(SearchField::tags, markedTags.join(u' '), 190);
    add(SearchField::topics, entry.topics.join(u" / "_qs), 170);
    if (entry.command)
        add(SearchField::commandBody, *entry.command, 265);
    for (const TavrineCommand& command : entry.commands) {
        add(SearchField::commandName, command.name, 280);
        add(SearchField::commandBody, command.command, 275);
        add(SearchField::expectedOutput, command.expectedOutput, 160);
    }
    add(SearchField::scriptLanguage, entry.scriptLanguage, 190);
    add(SearchField::scriptBody, entry.script, 250);

    // Most texts above are added unchecked, so this pass is what keeps blank records out of
    // fields.
    std::erase_if(fields, [](const SearchFieldRecord& record) { return text::isBlank(record.text); });
}

SearchFieldSet presentFields(const TavrineItem& item) {
    SearchFieldSet present = 0;
    const auto add = [&](bool has, SearchField field) {
        if (has)
            present |= fieldBit(field);
    };
    add(!item.name.isEmpty(), SearchField::name);
    // A display label counts as an alias, as in the constructor. Only its presence is tested, so
    // an empty label sets the bit too.
    add(!item.aliases.isEmpty() || (item.display && item.display->label), SearchField::alias);
    add(!item.tags.isEmpty(), SearchField::tags);
    add(!item.topics.isEmpty(), SearchField::topics);
    for (const TavrineCommand& command : item.commands) {
        add(!command.name.isEmpty(), SearchField::commandName);
        add(!command.command.isEmpty(), SearchField::commandBody);
        add(!command.expectedOutput.isEmpty(), SearchField::expectedOutput);
    }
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
