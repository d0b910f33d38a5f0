/*
 * Checks what a search result row shows: the preview under the title, the badges beside it, the
 * metadata line and the width of a bug's ID badge. Small builders make an item of one type with
 * fixed default texts, wrap it with search matches into a result, and hand it to the functions
 * under test. Rules with many cases run as parameterized tables whose rows pair an input with the
 * whole expected value, while shorter rules stand in plain tests. The scores checked for single
 * commands decide the variant order checked for groups, and the bug text split checked first
 * returns inside the row previews. The shared constants are never changed, so the tests do not
 * depend on their order.
 */
#include "model/panel/BugPreview.h"
#include "model/panel/CommandGroupVariants.h"
#include "model/panel/ResultRowContent.h"

#include "QtPrinters.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// No caller here passes ranges, so every match carries the single range {0, 1} whatever its text
// is. Two matches built by this helper can therefore differ only in field and text.
SearchMatch match(SearchField field, const QString& text, std::vector<SearchTextRange> ranges = {{0, 1}}) {
    return SearchMatch(field, std::nullopt, text, std::move(ranges));
}

// The fourth member stays an empty string; the expectations rest on id, name and command.
TavrineCommand variant(const QString& id, const QString& name, const QString& command) {
    return {id, name, command, QString()};
}

// Reduces variants to their ids, in order, so that a wrong order fails with a short, readable
// list.
QStringList ids(const std::vector<TavrineCommand>& commands) {
    QStringList out;
    for (const TavrineCommand& command : commands)
        out.append(command.id);
    return out;
}

// The texts are UTF-16 literals so that a case can spell out a combining mark by its escape.
// Without a known label the expected label is "Match" and the text is the whole input.
struct BugPreviewCase {
    const char16_t* matchedText;
    std::optional<QString> label;
    const char16_t* text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type it prints. The same holds for the other PrintTo functions here.
void PrintTo(const BugPreviewCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "matchedText", c.matchedText, "label", c.label);
}

class BugPreviewTest : public ::testing::TestWithParam<BugPreviewCase> {};

// Compares the whole value, so a right label with a wrongly cut text still fails.
TEST_P(BugPreviewTest, SplitsOffAKnownLabel) {
    const BugPreviewCase& c = GetParam();
    EXPECT_EQ(BugPreview::fromMatchedText(QString::fromUtf16(c.matchedText)),
              (BugPreview{c.label, QString::fromUtf16(c.text)}));
}

// A label counts only with its exact case and with a colon and a blank behind it:
// "Workaround:restart" and "workaround: lower case" stay whole under "Match", as does "Tags: @a",
// whose word is not a known label. Only the first separator is cut, so "Notes: a: b" leaves "a:
// b", and only one blank goes with it, so two blanks leave one in front of the text. "Description:
// " keeps its label with an empty text, while an empty input falls back to "Match".
INSTANTIATE_TEST_SUITE_P(
    Texts, BugPreviewTest,
    ::testing::Values(BugPreviewCase{u"Expected output: exit 0", u"Expected output"_qs, u"exit 0"},
                      BugPreviewCase{u"Workaround: restart the daemon", u"Workaround"_qs,
                                     u"restart the daemon"},
                      BugPreviewCase{u"Description: ", u"Description"_qs, u""},
                      BugPreviewCase{u"Resolution:  two blanks", u"Resolution"_qs, u" two blanks"},
                      BugPreviewCase{u"Notes: a: b", u"Notes"_qs, u"a: b"},
                      BugPreviewCase{u"Workaround:restart", u"Match"_qs, u"Workaround:restart"},
                      BugPreviewCase{u"workaround: lower case", u"Match"_qs, u"workaround: lower case"},
                      BugPreviewCase{u"Tags: @a", u"Match"_qs, u"Tags: @a"},
                      BugPreviewCase{u"BUG-7", u"Match"_qs, u"BUG-7"}, BugPreviewCase{u"", u"Match"_qs, u""},
                      // The blank after the colon carries a combining mark: no "Notes: " prefix.
                      BugPreviewCase{u"Notes: \u0301x", u"Match"_qs, u"Notes: \u0301x"}));

// Five variants against the row's own limit, with one of them lifted out of file order by its
// score.
TEST(CommandGroupVariantsTest, NameMatchesOutweighCommandMatches) {
    const std::vector<TavrineCommand> commands{
        variant(u"1"_qs, u"Start"_qs, u"docker compose up -d"_qs),
        variant(u"2"_qs, u"Stop"_qs, u"docker compose down"_qs),
        variant(u"3"_qs, u"Logs"_qs, u"docker compose logs -f"_qs),
        variant(u"4"_qs, u"Rebuild images"_qs, u"docker compose build"_qs),
        variant(u"5"_qs, u"Status"_qs, u"docker compose ps"_qs)};
    // The query matched the fourth variant's name: it comes first, then the rest in file order.
    const std::vector<SearchMatch> matches{match(SearchField::commandName, u"Rebuild images"_qs),
                                           match(SearchField::name, u"Compose"_qs)};
    // Variant 4 scores for the commandName match and the others score 0. The match on the name
    // field belongs to the group as a whole and adds nothing to any variant, although each command
    // contains "compose".
    const CommandGroupVariants variants = commandGroupVariants(commands, matches, rowVariantPreviewLimit);
    // Three ids are expected, so this also pins rowVariantPreviewLimit to 3; changing that
    // constant means changing this list and the count below.
    EXPECT_EQ(ids(variants.shown), (QStringList{u"4"_qs, u"1"_qs, u"2"_qs}));
    // Five variants less the three shown leave 2.
    EXPECT_EQ(variants.hiddenCount, 2);
    EXPECT_EQ(moreVariantsText(variants.hiddenCount), u"+2 more"_qs);
}

// One command scored against a list of matches. The name serves as the printed title of the case
// and takes no part in the check.
struct RelevanceCase {
    const char* name;
    TavrineCommand command;
    std::vector<SearchMatch> matches;
    // Expected sum: 3 for each fitting commandName match and 2 for each fitting commandBody match.
    int relevance;
};

void PrintTo(const RelevanceCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandRelevanceTest : public ::testing::TestWithParam<RelevanceCase> {};

// Scores a single command on its own, so a wrong weight shows here and not only as a changed order
// in a group.
TEST_P(CommandRelevanceTest, AddsUpFittingMatches) {
    const RelevanceCase& c = GetParam();
    EXPECT_EQ(commandRelevance(c.command, c.matches), c.relevance);
}

// The cases below lean on these exact texts: "compose" occurs in both the name and the command,
// while "up" is used against the name only.
const TavrineCommand composeUp = variant(u"u"_qs, u"Compose Up"_qs, u"app compose up -d"_qs);

// A body match fits in either direction: "compose up" lies inside the command, and the command
// lies inside "sudo app compose up -d --wait". The dots of a cut window are stripped before
// comparing. Scores add up without a cap, so two name matches and one body match give 3 + 3 + 2 =
// 8. An empty text would count as contained in everything, which is why an empty command must
// score 0. Full case folding turns the sharp s into "ss", so it fits "STRASSE"; plain lower-casing
// would miss that.
INSTANTIATE_TEST_SUITE_P(
    Matches, CommandRelevanceTest,
    ::testing::Values(
        RelevanceCase{"no matches", composeUp, {}, 0},
        RelevanceCase{"name match contained, ignoring case",
                      composeUp,
                      {match(SearchField::commandName, u"compose"_qs)},
                      3},
        RelevanceCase{
            "name match not contained", composeUp, {match(SearchField::commandName, u"Compose Down"_qs)}, 0},
        RelevanceCase{"command window with dots counts",
                      composeUp,
                      {match(SearchField::commandBody, u"...compose up..."_qs)},
                      2},
        RelevanceCase{"command inside the match text",
                      composeUp,
                      {match(SearchField::commandBody, u"sudo app compose up -d --wait"_qs)},
                      2},
        RelevanceCase{
            "command match elsewhere", composeUp, {match(SearchField::commandBody, u"kubectl"_qs)}, 0},
        RelevanceCase{"other fields count nothing",
                      composeUp,
                      {match(SearchField::name, u"Compose Up"_qs),
                       match(SearchField::description, u"compose"_qs),
                       match(SearchField::expectedOutput, u"up"_qs)},
                      0},
        RelevanceCase{"every fitting match counts",
                      composeUp,
                      {match(SearchField::commandName, u"Compose"_qs),
                       match(SearchField::commandName, u"up"_qs),
                       match(SearchField::commandBody, u"compose"_qs)},
                      8},
        // A bare window mark is empty once stripped: it fits nothing.
        RelevanceCase{
            "dots alone fit nothing",
            composeUp,
            {match(SearchField::commandName, u"..."_qs), match(SearchField::commandBody, u"..."_qs)},
            0},
        RelevanceCase{"an empty command fits nothing",
                      variant(u"e"_qs, u"Empty"_qs, u""_qs),
                      {match(SearchField::commandBody, u"anything"_qs)},
                      0},
        RelevanceCase{"full case folding",
                      variant(u"s"_qs, u"STRASSE"_qs, u"x"_qs),
                      {match(SearchField::commandName, u"stra\u00dfe"_qs)},
                      3}));

// The variants have distinct one-letter names and commands, so a body match on one letter lifts
// exactly one of them.
TEST(CommandGroupVariantsTest, LimitsAndTies) {
    const std::vector<TavrineCommand> three{variant(u"a"_qs, u"A"_qs, u"x"_qs),
                                            variant(u"b"_qs, u"B"_qs, u"y"_qs),
                                            variant(u"c"_qs, u"C"_qs, u"z"_qs)};
    // Equal relevance keeps file order; exactly the limit shows no count.
    EXPECT_EQ(commandGroupVariants(three, {}, 3), (CommandGroupVariants{three, 0}));
    // A limit above the number of variants must not produce a negative hidden count.
    EXPECT_EQ(commandGroupVariants(three, {}, 5), (CommandGroupVariants{three, 0}));
    // With no matches every score is 0, so cutting at 2 keeps the first two in file order and
    // hides one.
    EXPECT_EQ(ids(commandGroupVariants(three, {}, 2).shown), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(commandGroupVariants(three, {}, 2).hiddenCount, 1);
    // A limit of 0 shows nothing but still counts all three as hidden; a negative limit behaves
    // the same.
    EXPECT_EQ(commandGroupVariants(three, {}, 0), (CommandGroupVariants{{}, 3}));
    EXPECT_EQ(commandGroupVariants(three, {}, -1), (CommandGroupVariants{{}, 3}));
    // An empty group equals a default-constructed value: nothing shown and nothing hidden.
    EXPECT_EQ(commandGroupVariants({}, {}, 3), (CommandGroupVariants{}));
    // Variants b and c both score 2 and a scores 0. The match for c comes first in the list, yet b
    // leads, because ties follow file order and not match order.
    EXPECT_EQ(ids(orderedCommands(three, {match(SearchField::commandBody, u"z"_qs),
                                          match(SearchField::commandBody, u"y"_qs)})),
              (QStringList{u"b"_qs, u"c"_qs, u"a"_qs}));
}

// The expected values further down repeat these defaults: "What it does" as a description preview,
// "Name" as the match that yields no bug text, and the path in the metadata line. Change them
// together.
TavrineItem itemOfType(TavrineItemType type) {
    TavrineItem item;
    item.id = u"id"_qs;
    item.type = type;
    item.name = u"Name"_qs;
    item.description = u"What it does"_qs;
    item.relativePath = u"Git/Hooks/entry.md"_qs;
    return item;
}

// Takes the item by value so that callers can move theirs in or keep using it for further results,
// as the bug test does. Without matches or matched text it stands for a result that tells nothing
// about why it was found.
SearchResult resultFor(TavrineItem item, std::vector<SearchMatch> matches = {}, QString matchedText = {}) {
    SearchResult result;
    // The id has to be copied before the item is moved away on the next line; the other way round
    // it would be read from a moved-from string.
    result.id = item.id;
    result.item = std::move(item);
    result.matches = std::move(matches);
    result.matchedText = std::move(matchedText);
    return result;
}

// The contextual match is the first one in list order that is neither a name, bug ID or alias nor
// a field in the given bit mask. The list mixes such fields with ordinary ones, so each call has
// to step over something.
TEST(ResultRowContentTest, ContextualMatchSkipsIdentityAndExcludedFields) {
    const SearchResult result =
        resultFor(itemOfType(TavrineItemType::command),
                  {match(SearchField::name, u"Name"_qs), match(SearchField::bugID, u"B"_qs),
                   match(SearchField::commandBody, u"git"_qs), match(SearchField::alias, u"a"_qs),
                   match(SearchField::tags, u"@git"_qs), match(SearchField::notes, u"n"_qs)});
    // With an empty mask the name and bug ID in front are still passed over, which leaves the
    // command body.
    EXPECT_EQ(contextualMatch(result, 0)->field, SearchField::commandBody);
    // Excluding the command body moves on past the alias, skipped without being in the mask, to
    // the tags.
    EXPECT_EQ(contextualMatch(result, fieldBit(SearchField::commandBody))->field, SearchField::tags);
    // Bits combine with a bitwise or; with body and tags both excluded only the notes remain.
    EXPECT_EQ(
        contextualMatch(result, fieldBit(SearchField::commandBody) | fieldBit(SearchField::tags))->field,
        SearchField::notes);
    // With every field masked there is nothing left to show, the same outcome as a result without
    // matches.
    EXPECT_EQ(contextualMatch(result, allSearchFieldBits), std::nullopt);
    EXPECT_EQ(contextualMatch(resultFor(itemOfType(TavrineItemType::command)), 0), std::nullopt);
}

// The bug's name is "Name", its description "What it does", and both are told apart from the
// matched text by comparing whole strings.
TEST(ResultRowContentTest, BugPreviewPrefersTheMatchedTextOverTheName) {
    TavrineItem bug = itemOfType(TavrineItemType::bug);
    bug.bugID = u"BUG-7"_qs;
    EXPECT_EQ(bugPreview(resultFor(bug, {}, u"Workaround: restart the daemon"_qs)),
              (BugPreview{u"Workaround"_qs, u"restart the daemon"_qs}));
    // Only the item's name sends the preview to the description. Matched text equal to the bug ID
    // is still shown, under the fallback label.
    EXPECT_EQ(bugPreview(resultFor(bug, {}, u"BUG-7"_qs)), (BugPreview{u"Match"_qs, u"BUG-7"_qs}));
    // Best match on the name, or no matched text: the description.
    EXPECT_EQ(bugPreview(resultFor(bug, {}, u"Name"_qs)),
              (BugPreview{u"Description"_qs, u"What it does"_qs}));
    EXPECT_EQ(bugPreview(resultFor(bug)), (BugPreview{u"Description"_qs, u"What it does"_qs}));
}

// A complete result and the complete preview expected for it, so a part that should be empty is
// checked as well.
struct PreviewCase {
    const char* name;
    SearchResult result;
    RowPreview preview;
};

void PrintTo(const PreviewCase& c, std::ostream* out) {
    *out << c.name;
}

class RowPreviewTest : public ::testing::TestWithParam<PreviewCase> {};

// One comparison covers kind, text, variants, bug preview and further match together.
TEST_P(RowPreviewTest, ChoosesThePreviewByType) {
    const PreviewCase& c = GetParam();
    EXPECT_EQ(rowPreview(c.result), c.preview);
}

// A nullopt line builds a command item that has no command, which differs from one whose command
// is empty.
SearchResult command(std::optional<QString> line, std::vector<SearchMatch> matches) {
    TavrineItem item = itemOfType(TavrineItemType::command);
    item.command = std::move(line);
    return resultFor(std::move(item), std::move(matches));
}

// The variants are passed on as given; an empty list makes the group fall back to its description.
SearchResult group(std::vector<TavrineCommand> commands, std::vector<SearchMatch> matches) {
    TavrineItem item = itemOfType(TavrineItemType::commandGroup);
    item.commands = std::move(commands);
    return resultFor(std::move(item), std::move(matches));
}

// Every script keeps the default description, so its preview text is "What it does" in each case.
SearchResult script(std::vector<SearchMatch> matches) {
    TavrineItem item = itemOfType(TavrineItemType::script);
    item.scriptLanguage = u"python"_qs;
    return resultFor(std::move(item), std::move(matches));
}

// Replaces both default texts, since a note's preview chooses between them; an empty description
// is what brings the notes forward.
SearchResult note(QString description, QString notes, std::vector<SearchMatch> matches) {
    TavrineItem item = itemOfType(TavrineItemType::note);
    item.description = std::move(description);
    item.notes = std::move(notes);
    return resultFor(std::move(item), std::move(matches));
}

// Always carries a workaround match. The bug case expects no further match all the same, which
// shows that a bug row leaves it out.
SearchResult bug(QString matchedText) {
    return resultFor(itemOfType(TavrineItemType::bug), {match(SearchField::workaround, u"restart"_qs)},
                     std::move(matchedText));
}

// These constants serve both as input and as the expected further match, so a case checks that the
// very match put in comes out again.
const SearchMatch bodyMatch = match(SearchField::commandBody, u"git log"_qs);
const SearchMatch tagMatch = match(SearchField::tags, u"@git"_qs);
const SearchMatch nameMatch = match(SearchField::name, u"Name"_qs);
const SearchMatch aliasMatch = match(SearchField::alias, u"nm"_qs);
const SearchMatch descriptionMatch = match(SearchField::description, u"What"_qs);
const SearchMatch notesMatch = match(SearchField::notes, u"body"_qs);
const TavrineCommand logVariant = variant(u"l"_qs, u"Log"_qs, u"git log"_qs);

// A field the row already shows is not repeated as a further match: a command row passes over its
// body match, a group with variants passes over command names and bodies, and a script passes over
// its description. A command item without a command gives the default preview even though it has a
// tag match. A note looks only at matches in its notes or description, so the tag match listed
// first is passed over; lacking such a match it shows its description, or its notes if that is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Types, RowPreviewTest,
    ::testing::Values(
        PreviewCase{"command matched on its body alone", command(u"git log"_qs, {bodyMatch}),
                    RowPreview{RowPreviewKind::commandLine, u"git log"_qs, {}, {}, std::nullopt}},
        PreviewCase{"command matched on body and tag", command(u"git log"_qs, {bodyMatch, tagMatch}),
                    RowPreview{RowPreviewKind::commandLine, u"git log"_qs, {}, {}, tagMatch}},
        PreviewCase{"command without a command", command(std::nullopt, {tagMatch}), RowPreview{}},
        PreviewCase{
            "group with variants",
            group({logVariant}, {match(SearchField::commandName, u"Log"_qs), bodyMatch, descriptionMatch}),
            RowPreview{RowPreviewKind::commandGroup, {}, {{logVariant}, 0}, {}, descriptionMatch}},
        PreviewCase{"group without variants", group({}, {descriptionMatch}),
                    RowPreview{RowPreviewKind::groupDescription, u"What it does"_qs, {}, {}, std::nullopt}},
        PreviewCase{
            "bug", bug(u"Workaround: restart"_qs),
            RowPreview{
                RowPreviewKind::bug, {}, {}, BugPreview{u"Workaround"_qs, u"restart"_qs}, std::nullopt}},
        PreviewCase{"script matched on name and alias only",
                    script({nameMatch, aliasMatch, descriptionMatch}),
                    RowPreview{RowPreviewKind::scriptDescription, u"What it does"_qs, {}, {}, std::nullopt}},
        PreviewCase{"script with a further match",
                    script({nameMatch, match(SearchField::scriptBody, u"import"_qs)}),
                    RowPreview{RowPreviewKind::scriptDescription,
                               u"What it does"_qs,
                               {},
                               {},
                               match(SearchField::scriptBody, u"import"_qs)}},
        PreviewCase{"note with a notes match",
                    note(u"Desc"_qs, u"body"_qs, {tagMatch, notesMatch, descriptionMatch}),
                    RowPreview{RowPreviewKind::noteMatch, {}, {}, {}, notesMatch}},
        PreviewCase{"note with a description match", note(u"Desc"_qs, u"body"_qs, {descriptionMatch}),
                    RowPreview{RowPreviewKind::noteMatch, {}, {}, {}, descriptionMatch}},
        PreviewCase{"note without such a match", note(u"Desc"_qs, u"body"_qs, {tagMatch}),
                    RowPreview{RowPreviewKind::noteText, u"Desc"_qs, {}, {}, std::nullopt}},
        PreviewCase{"note without a description", note(u""_qs, u"body"_qs, {}),
                    RowPreview{RowPreviewKind::noteText, u"body"_qs, {}, {}, std::nullopt}}));

// A row shows three lines of a note at most, and the view lays out all it is given: a long note's row
// gets a start of it, cut after a whole character.
struct LongNoteCase {
    const char* name;
    QString notes;
    // The expected start of the notes, in these cases at most 4096 UTF-16 units.
    QString shown;
};

void PrintTo(const LongNoteCase& c, std::ostream* out) {
    *out << c.name;
}

class LongNoteRowTest : public ::testing::TestWithParam<LongNoteCase> {};

// The item has no description and the result no matches, so the preview must come from the notes.
TEST_P(LongNoteRowTest, GivesItsRowAStartCutAfterAWholeCharacter) {
    TavrineItem item;
    item.type = TavrineItemType::note;
    item.name = u"Long"_qs;
    item.notes = GetParam().notes;
    const RowPreview preview = rowPreview(resultFor(item));
    EXPECT_EQ(preview.kind, RowPreviewKind::noteText);
    // The size is compared first and the text only as a truth value, because comparing the strings
    // with EXPECT_EQ would print thousands of characters on a failure.
    EXPECT_EQ(preview.text.size(), GetParam().shown.size());
    EXPECT_TRUE(preview.text == GetParam().shown);
}

// A flag is one character of four UTF-16 units.
const QString flag = u"\U0001F1E9\U0001F1EA"_qs;

// The limit is 4096 UTF-16 units. After 4094 letters the flag would end at 4098; a cut at 4096
// would fall between its two code points, splitting no surrogate pair but leaving half a flag, so
// the text ends at 4094. After 4092 letters the flag ends exactly at 4096 and is kept whole. The
// last case passes 5 << 20 = 5242880 characters and still gets 4096.
INSTANTIATE_TEST_SUITE_P(
    ResultRowContentTest, LongNoteRowTest,
    ::testing::Values(LongNoteCase{"short", u"body"_qs, u"body"_qs},
                      LongNoteCase{"at the length", QString(4096, u'a'), QString(4096, u'a')},
                      LongNoteCase{"one over", QString(4097, u'a'), QString(4096, u'a')},
                      LongNoteCase{"a character across the cut", QString(4094, u'a') + flag + u"tail"_qs,
                                   QString(4094, u'a')},
                      LongNoteCase{"a character ending at the cut", QString(4092, u'a') + flag + u"tail"_qs,
                                   QString(4092, u'a') + flag},
                      LongNoteCase{"five megabytes", QString(5 << 20, u'b'), QString(4096, u'b')}));

struct BadgeWidthCase {
    const char* name;
    double available;
    double badge;
    // The width the bug's name wants; the underscore keeps it apart from the title of the case.
    double name_;
    // The width given to the badge, which is never more than the badge asks for.
    double expected;
};

void PrintTo(const BadgeWidthCase& c, std::ostream* out) {
    *out << c.name;
}

class BugIDBadgeWidthTest : public ::testing::TestWithParam<BadgeWidthCase> {};

// Spacing 8 between the badge and the name.
TEST_P(BugIDBadgeWidthTest, LeavesTheNameHalfTheLine) {
    const BadgeWidthCase& c = GetParam();
    EXPECT_DOUBLE_EQ(bugIDBadgeWidth(c.available, 8, c.badge, c.name_), c.expected);
}

// Of 408 the spacing leaves 400 to share. Wishes of 150 and 250 just fit, so the badge keeps 150.
// A badge wanting 2000 beside a name of 100 gets 400 - 100 = 300; beside a name of 900 it gets
// half, 200. A badge of 120 is below that half and stays 120. With only 4 available the remainder
// would be 4 - 8 = -4, so the width is held at 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, BugIDBadgeWidthTest,
    ::testing::Values(BadgeWidthCase{"both fit", 408, 100, 300, 100},
                      BadgeWidthCase{"both fit to the pixel", 408, 150, 250, 150},
                      BadgeWidthCase{"a long ID beside a short name takes what the name leaves", 408, 2000,
                                     100, 300},
                      BadgeWidthCase{"a long ID beside a long name gets half", 408, 2000, 900, 200},
                      BadgeWidthCase{"a short ID beside a long name keeps its width", 408, 120, 900, 120},
                      BadgeWidthCase{"no room at all", 4, 2000, 900, 0}));

// The three extras are bug ID, variants badge and script language, and each belongs to one item
// type.
TEST(ResultRowContentTest, TitleExtrasByType) {
    TavrineItem bugItem = itemOfType(TavrineItemType::bug);
    // A bug without an ID gets no badge at all, not an empty one.
    EXPECT_EQ(resultTitleExtras(bugItem), ResultTitleExtras{});
    bugItem.bugID = u"BUG-7"_qs;
    EXPECT_EQ(resultTitleExtras(bugItem), (ResultTitleExtras{u"BUG-7"_qs, std::nullopt, std::nullopt}));

    TavrineItem groupItem = itemOfType(TavrineItemType::commandGroup);
    // Five copies of one variant suffice, since the badge depends on the count alone.
    groupItem.commands.assign(5, logVariant);
    EXPECT_EQ(resultTitleExtras(groupItem).variantsBadge, u"5 variants"_qs);
    groupItem.commands.resize(1);
    EXPECT_EQ(resultTitleExtras(groupItem).variantsBadge, u"1 variants"_qs);

    TavrineItem scriptItem = itemOfType(TavrineItemType::script);
    // For a script the third extra is present even when no language is set: it is an empty string
    // here, not nullopt.
    EXPECT_EQ(resultTitleExtras(scriptItem), (ResultTitleExtras{std::nullopt, std::nullopt, u""_qs}));
    // Only bugs show a bug ID.
    TavrineItem commandItem = itemOfType(TavrineItemType::command);
    commandItem.bugID = u"BUG-7"_qs;
    EXPECT_EQ(resultTitleExtras(commandItem), ResultTitleExtras{});
    EXPECT_EQ(resultTitleExtras(itemOfType(TavrineItemType::note)), ResultTitleExtras{});
}

// The first two values change together: topics joined with " / " come with "folder", and the
// relative path comes with "doc.text".
TEST(ResultRowContentTest, MetadataLineShowsTopicsOrPathAndFourTags) {
    TavrineItem item = itemOfType(TavrineItemType::note);
    item.topics = QStringList{u"Git"_qs, u"Hooks"_qs};
    // Six tags against a limit of four: e and f are dropped without any mark for the rest.
    item.tags = QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs};
    EXPECT_EQ(rowMetadata(item), (RowMetadata{u"Git / Hooks"_qs, u"folder"_qs, u"@a @b @c @d"_qs}));
    item.topics.clear();
    item.tags = QStringList{u"ops"_qs};
    EXPECT_EQ(rowMetadata(item), (RowMetadata{u"Git/Hooks/entry.md"_qs, u"doc.text"_qs, u"@ops"_qs}));
    item.tags.clear();
    // Without tags the line is absent, not an empty string.
    EXPECT_EQ(rowMetadata(item).tagLine, std::nullopt);
}

} // namespace
