/*
 * Maps each searchable field to its case name and its display label through one switch, so the two
 * spellings of a field sit side by side. rawValue and label each pick one half of the pair and
 * build a QString from it.
 */
#include "core/search/SearchField.h"

namespace tavrine {
namespace {

struct FieldNames {
    const char16_t* raw;
    const char16_t* label;
};

// The pointers refer to string literals, which live as long as the program, so the pair can be
// returned by value.
FieldNames namesOf(SearchField field) {
    switch (field) {
    case SearchField::name:
        return {u"name", u"Name"};
    case SearchField::alias:
        return {u"alias", u"Alias"};
    case SearchField::bugID:
        return {u"bugID", u"Bug ID"};
    case SearchField::description:
        return {u"description", u"Description"};
    case SearchField::commandName:
        return {u"commandName", u"Command name"};
    case SearchField::commandBody:
        return {u"commandBody", u"Command"};
    case SearchField::scriptLanguage:
        return {u"scriptLanguage", u"Language"};
    case SearchField::scriptBody:
        return {u"scriptBody", u"Script"};
    case SearchField::expectedOutput:
        return {u"expectedOutput", u"Expected output"};
    case SearchField::workaround:
        return {u"workaround", u"Workaround"};
    case SearchField::resolution:
        return {u"resolution", u"Resolution"};
    case SearchField::notes:
        return {u"notes", u"Notes"};
    case SearchField::tags:
        return {u"tags", u"Tags"};
    case SearchField::topics:
        return {u"topics", u"Topics"};
    }
    // Reached only for a value outside the enumerators, such as a cast integer; both functions
    // then return an empty string.
    return {u"", u""};
}

} // namespace

QString rawValue(SearchField field) {
    return QString::fromUtf16(namesOf(field).raw);
}

QString label(SearchField field) {
    return QString::fromUtf16(namesOf(field).label);
}

} // namespace tavrine
