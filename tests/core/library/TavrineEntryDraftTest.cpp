/*
 * Builds entry drafts of several types and compares the first validation problem each one reports
 * with the expected text. Cases start from draft(), which sets only a type and a name, and with()
 * fills in what one case needs, so a case fails validation only through what it leaves blank. The
 * table feeds a single parameterized test that compares optional strings, where an empty optional
 * means a valid draft.
 */
#include "core/library/TavrineEntryDraft.h"

#include "QtPrinters.h"
#include "support/ItemTypePrinter.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// Each variant gets the same id and a null last field, so the group cases differ only in names and
// commands.
TavrineCommand variant(const char16_t* name, const char16_t* command) {
    return {u"id"_qs, QString::fromUtf16(name), QString::fromUtf16(command), QString()};
}

struct ValidationCase {
    const char* name;
    TavrineEntryDraft draft;
    // Holds the exact message expected, or nullopt when the draft should pass.
    std::optional<QString> message;
};

// GoogleTest finds this overload through the argument's type and prints the case name on a
// failure.
void PrintTo(const ValidationCase& c, std::ostream* out) {
    *out << c.name;
}

class DraftValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(DraftValidationTest, GivesTheFirstProblem) {
    EXPECT_EQ(GetParam().draft.validationMessage(), GetParam().message);
}

TavrineEntryDraft draft(TavrineItemType type, const char16_t* name) {
    TavrineEntryDraft d;
    d.type = type;
    d.name = QString::fromUtf16(name);
    return d;
}

// Takes the draft by value and returns the changed copy. The parameter is a plain function
// pointer, so a lambda passed here cannot capture anything.
TavrineEntryDraft with(TavrineEntryDraft d, void (*change)(TavrineEntryDraft&)) {
    change(d);
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    Drafts, DraftValidationTest,
    ::testing::Values(
        ValidationCase{"blank name before the command", draft(TavrineItemType::command, u" \n\t"),
                       u"Name is required."_qs},
        ValidationCase{"blank name of a note", draft(TavrineItemType::note, u"\u2028"),
                       u"Name is required."_qs},
        ValidationCase{"command without command", draft(TavrineItemType::command, u"x"),
                       u"Command is required."_qs},
        ValidationCase{
            "command with empty notes",
            with(draft(TavrineItemType::command, u"x"), [](TavrineEntryDraft& d) { d.command = u"ls"_qs; }),
            std::nullopt},
        ValidationCase{"group without variants", draft(TavrineItemType::commandGroup, u"x"),
                       u"At least one command variant is required."_qs},
        ValidationCase{"group of named blank variants",
                       with(draft(TavrineItemType::commandGroup, u"x"),
                            [](TavrineEntryDraft& d) {
                                // Both variants have names, but a space and a line feed count as
                                // no command, so the group is refused as if it were empty.
                                d.commands = {variant(u"a", u" "), variant(u"b", u"\n")};
                            }),
                       u"At least one command variant is required."_qs},
        ValidationCase{"group with one usable variant",
                       with(draft(TavrineItemType::commandGroup, u"x"),
                            [](TavrineEntryDraft& d) {
                                // The middle variant has no name, yet its command "ls" is enough
                                // for the group. The blank ones beside it do not make the draft
                                // fail.
                                d.commands = {variant(u"a", u" "), variant(u"", u"ls"), variant(u"b", u"")};
                            }),
                       std::nullopt},
        ValidationCase{"bug without id", draft(TavrineItemType::bug, u"x"), u"Bug ID is required."_qs},
        ValidationCase{
            "bug with a spaced number",
            with(draft(TavrineItemType::bug, u"x"), [](TavrineEntryDraft& d) { d.bugID = u" 42 "_qs; }),
            std::nullopt},
        ValidationCase{"script without language or script", draft(TavrineItemType::script, u"x"),
                       u"Language is required."_qs},
        ValidationCase{"script without script",
                       with(draft(TavrineItemType::script, u"x"),
                            [](TavrineEntryDraft& d) { d.scriptLanguage = u"sh"_qs; }),
                       u"Script is required."_qs},
        ValidationCase{
            "note of a tab and a line feed",
            with(draft(TavrineItemType::note, u"x"), [](TavrineEntryDraft& d) { d.notes = u"\t\n"_qs; }),
            u"Markdown content is required."_qs},
        ValidationCase{
            "note with a body",
            with(draft(TavrineItemType::note, u"x"), [](TavrineEntryDraft& d) { d.notes = u"text"_qs; }),
            std::nullopt}));

} // namespace
