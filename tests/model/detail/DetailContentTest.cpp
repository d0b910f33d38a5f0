// Which parts the detail overlay shows of each type of entry, and what their copy controls copy.

#include "model/detail/DetailContent.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace tavrine {

// Declared outside the anonymous namespace because argument-dependent lookup for a tavrine type
// searches tavrine itself and ignores the unnamed namespace within it. The source is not printed,
// so a part that carries its Markdown there shows an empty text.
inline void PrintTo(const DetailPart& part, std::ostream* out) {
    *out << "{kind " << int(part.kind) << ", \"" << part.title.toStdString() << "\", \""
         << part.text.toStdString() << "\"}";
}

namespace {

using PartKind = DetailPartKind;

// A part as the table writes it: its kind, title, text and copied text; the sizes follow the title.
struct Expected {
    // Rows hold plain UTF-16 literals, which the test turns into QString up to their terminating
    // null, so a text with an embedded null cannot be written here.
    PartKind kind;
    const char16_t* title;
    const char16_t* text;
    // Without a value the part has no copy control; an empty literal means there is a control and
    // it copies the empty text. The default lets rows leave out the first case.
    std::optional<const char16_t*> copied = std::nullopt;
};

// Runs `fill` last, so a case can override the defaults set here. The path "a/b.md" is the one the
// metadata cases expect back.
TavrineItem entry(TavrineItemType type, const std::function<void(TavrineItem&)>& fill) {
    TavrineItem item;
    item.id = u"ID"_qs;
    item.type = type;
    item.name = u"Name"_qs;
    item.relativePath = u"a/b.md"_qs;
    fill(item);
    return item;
}

// The spacing and the kinds of part depend on the item's type. `notes` is the separate section
// beneath the body; without a value there must be none.
struct ContentCase {
    const char* name;
    TavrineItem item;
    double spacing;
    std::vector<Expected> body;
    std::optional<const char16_t*> notes;
};

void PrintTo(const ContentCase& c, std::ostream* out) {
    *out << c.name;
}

class DetailContentTable : public ::testing::TestWithParam<ContentCase> {};

TEST_P(DetailContentTable, ShowsThePartsOfTheType) {
    const ContentCase& c = GetParam();
    // The whole description of the overlay comes from this one call on the item, so each row needs
    // only an item and the expected result.
    const DetailContent content = detailContent(c.item);
    EXPECT_EQ(content.bodySpacing, c.spacing);
    // Fatal on failure, because the loop indexes both lists with the same `i`, and a shorter body
    // would be read past its end.
    ASSERT_EQ(content.body.size(), c.body.size());
    for (size_t i = 0; i < c.body.size(); ++i) {
        const DetailPart& part = content.body[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(part.kind, c.body[i].kind);
        EXPECT_EQ(part.title, QString::fromUtf16(c.body[i].title));
        // A note's Markdown is handed on as kept, decoded where it is shown and copied.
        EXPECT_EQ(part.kind == PartKind::markdown ? part.source.toString() : part.text,
                  QString::fromUtf16(c.body[i].text));
        // A part carries its words in one place only: either decoded in `text` or undecoded in
        // `source`.
        EXPECT_TRUE(part.source.isNull() || part.text.isEmpty());
        // Keeps the difference between no control and a control copying empty text while turning
        // the literal into a QString.
        const std::optional<QString> copied =
            c.body[i].copied ? std::optional(QString::fromUtf16(*c.body[i].copied)) : std::nullopt;
        // A part's own copyText decides, except for a note header without one: its control copies
        // the source instead. In the note row the header therefore has an empty text, yet is
        // expected to copy the whole Markdown.
        EXPECT_EQ(part.copyText || part.kind != PartKind::noteHeader ? part.copyText
                                                                     : std::optional(part.source.toString()),
                  copied);
    }
    // Fatal on failure, because the block below dereferences content.notes whenever the row
    // expects notes.
    ASSERT_EQ(content.notes.has_value(), c.notes.has_value());
    if (c.notes) {
        EXPECT_EQ(content.notes->title, u"Notes"_qs);
        EXPECT_EQ(content.notes->text, QString::fromUtf16(*c.notes));
        // These sizes hold for short notes under any type. Descriptions use a larger font and a
        // height that depends on the type.
        EXPECT_EQ(content.notes->fontSize, 13);
        EXPECT_EQ(content.notes->maxHeight, 110);
    }
}

// The rows set apart a field that was never set, which shows no part, from one set to an empty
// string, which shows an empty part. So `i.command = QString()` gives a command part with empty
// text, while leaving it out gives an empty body. Scripts differ: their language row and code
// block appear even when nothing is set. The spacing is 16 for commands, 10 for groups and 12 for
// bugs, scripts and notes.
INSTANTIATE_TEST_SUITE_P(
    Entries, DetailContentTable,
    ::testing::Values(
        ContentCase{"a command with everything",
                    entry(TavrineItemType::command,
                          [](TavrineItem& i) {
                              // The description, command and output land in the body in that
                              // order, and the notes go to their own section. Only the command
                              // gets a copy control.
                              i.description = u"Lists files."_qs;
                              i.command = u"ls -la"_qs;
                              i.expectedOutput = u"total 0"_qs;
                              i.notes = u"See also."_qs;
                          }),
                    16,
                    {{PartKind::textSection, u"Description", u"Lists files."},
                     {PartKind::command, u"", u"ls -la", u"ls -la"},
                     {PartKind::expectedOutput, u"Expected Output", u"total 0"}},
                    u"See also."},
        ContentCase{"a command without a command shows only its header",
                    entry(TavrineItemType::command, [](TavrineItem&) {}),
                    16,
                    {},
                    std::nullopt},
        ContentCase{"an empty command is still a command",
                    entry(TavrineItemType::command, [](TavrineItem& i) { i.command = QString(); }),
                    16,
                    {{PartKind::command, u"", u"", u""}},
                    std::nullopt},
        ContentCase{"a description of spaces is shown",
                    entry(TavrineItemType::command, [](TavrineItem& i) { i.description = u"   "_qs; }),
                    16,
                    {{PartKind::textSection, u"Description", u"   "}},
                    std::nullopt},
        ContentCase{"a group's own output comes before its variants",
                    entry(TavrineItemType::commandGroup,
                          [](TavrineItem& i) {
                              // The group's output is expected first although it belongs to no
                              // variant. The second variant has no output of its own; names and
                              // outputs of variants are checked in a separate test, since Expected
                              // has no place for them.
                              i.expectedOutput = u"ok"_qs;
                              i.commands = {{u"v1"_qs, u"Create"_qs, u"tar -czf a.tgz a"_qs, u"a/"_qs},
                                            {u"v2"_qs, u"Extract"_qs, u"tar -xzf a.tgz"_qs, {}}};
                          }),
                    10,
                    {{PartKind::expectedOutput, u"Expected Output", u"ok"},
                     {PartKind::variant, u"", u"tar -czf a.tgz a", u"tar -czf a.tgz a"},
                     {PartKind::variant, u"", u"tar -xzf a.tgz", u"tar -xzf a.tgz"}},
                    std::nullopt},
        ContentCase{"a group without variants",
                    entry(TavrineItemType::commandGroup, [](TavrineItem& i) { i.notes = u"n"_qs; }),
                    10,
                    {},
                    u"n"},
        ContentCase{"a bug with all its fields",
                    entry(TavrineItemType::bug,
                          [](TavrineItem& i) {
                              // Only the ID can be copied; the three texts follow it as plain
                              // sections.
                              i.bugID = u"BUG-7"_qs;
                              i.description = u"d"_qs;
                              i.workaround = u"w"_qs;
                              i.resolution = u"r"_qs;
                          }),
                    12,
                    {{PartKind::bugID, u"", u"BUG-7", u"BUG-7"},
                     {PartKind::textSection, u"Description", u"d"},
                     {PartKind::textSection, u"Workaround", u"w"},
                     {PartKind::textSection, u"Resolution", u"r"}},
                    std::nullopt},
        ContentCase{"a bug without an ID has no copy button",
                    entry(TavrineItemType::bug, [](TavrineItem& i) { i.workaround = u"w"_qs; }),
                    12,
                    {{PartKind::textSection, u"Workaround", u"w"}},
                    std::nullopt},
        ContentCase{"a bug with an empty ID copies the empty text",
                    entry(TavrineItemType::bug, [](TavrineItem& i) { i.bugID = QString(); }),
                    12,
                    {{PartKind::bugID, u"", u"", u""}},
                    std::nullopt},
        ContentCase{"an empty script still shows its language row and code block",
                    entry(TavrineItemType::script, [](TavrineItem& i) { i.notes = u"n"_qs; }),
                    12,
                    {{PartKind::scriptHeader, u"", u"", u""}, {PartKind::codeBlock, u"", u""}},
                    u"n"},
        ContentCase{"a script",
                    entry(TavrineItemType::script,
                          [](TavrineItem& i) {
                              // The language row shows "python", but its control copies the
                              // script, "print(1)". The code block itself has no control.
                              i.description = u"d"_qs;
                              i.scriptLanguage = u"python"_qs;
                              i.script = u"print(1)"_qs;
                          }),
                    12,
                    {{PartKind::textSection, u"Description", u"d"},
                     {PartKind::scriptHeader, u"", u"python", u"print(1)"},
                     {PartKind::codeBlock, u"", u"print(1)"}},
                    std::nullopt},
        ContentCase{
            "a note shows its notes only as Markdown",
            entry(TavrineItemType::note, [](TavrineItem& i) { i.notes = u"# Title\n\nLong text."_qs; }),
            12,
            {{PartKind::noteHeader, u"", u"", u"# Title\n\nLong text."},
             {PartKind::markdown, u"", u"# Title\n\nLong text."}},
            std::nullopt}));

TEST(DetailContent, DescriptionsAreShorterBesideCommands) {
    for (const auto& [type, height] :
         std::vector<std::pair<TavrineItemType, double>>{{TavrineItemType::command, 60},
                                                         {TavrineItemType::commandGroup, 60},
                                                         {TavrineItemType::bug, 70},
                                                         {TavrineItemType::script, 70},
                                                         {TavrineItemType::note, 70}}) {
        // With only the description filled in, it is the first part under each type, even for a
        // script, whose language row and code block are shown regardless and follow it.
        const DetailContent content =
            detailContent(entry(type, [](TavrineItem& i) { i.description = u"d"_qs; }));
        ASSERT_FALSE(content.body.empty());
        EXPECT_EQ(content.body.front().maxHeight, height) << rawValue(type).toStdString();
        EXPECT_EQ(content.body.front().fontSize, 14);
    }
    // With neither ID nor description, the workaround is part 0 and the resolution part 1.
    const DetailContent bug = detailContent(entry(TavrineItemType::bug, [](TavrineItem& i) {
        i.workaround = u"w"_qs;
        i.resolution = u"r"_qs;
    }));
    EXPECT_EQ(bug.body[0].maxHeight, 80);
    EXPECT_EQ(bug.body[1].maxHeight, 80);
}

// Another entry's notes of megabytes are handed on undecoded, to be drawn as a note's are, off the
// interface thread; shorter notes stay a text section.
TEST(DetailContent, LongNotesOfOtherEntriesAreHandedOnUndecoded) {
    // 42 characters repeated 4000 times make 168000, well past the length at which notes are no
    // longer decoded. The exact limit is not fixed by this test: it only needs this text above it
    // and "Short." below it.
    const QString body = u"Rebuild every shard, then check each one. "_qs.repeated(4000);
    // The note type is left out because its notes are its body, and it has no separate notes
    // section to look at.
    for (const TavrineItemType type : {TavrineItemType::command, TavrineItemType::commandGroup,
                                       TavrineItemType::bug, TavrineItemType::script}) {
        const DetailContent content = detailContent(entry(type, [&](TavrineItem& i) { i.notes = body; }));
        ASSERT_TRUE(content.notes) << rawValue(type).toStdString();
        EXPECT_EQ(content.notes->kind, PartKind::markdown);
        EXPECT_EQ(content.notes->title, u"Notes"_qs);
        // The text stays empty because the source alone carries the notes; filling both would mean
        // decoding them after all.
        EXPECT_TRUE(content.notes->text.isEmpty());
        EXPECT_EQ(content.notes->source.toString(), body);
    }
    const DetailContent shortNotes =
        detailContent(entry(TavrineItemType::command, [](TavrineItem& i) { i.notes = u"Short."_qs; }));
    ASSERT_TRUE(shortNotes.notes);
    EXPECT_EQ(shortNotes.notes->kind, PartKind::textSection);
}

TEST(DetailContent, VariantsKeepTheirNamesIdentitiesAndOutputs) {
    const DetailContent content = detailContent(entry(TavrineItemType::commandGroup, [](TavrineItem& i) {
        // The values are the variant's id, name, command and expected output, in that order.
        i.commands = {{u"v1"_qs, u"Create"_qs, u"tar -czf a.tgz a"_qs, u"a/"_qs}};
    }));
    ASSERT_EQ(content.body.size(), 1u);
    EXPECT_EQ(content.body[0].name, u"Create"_qs);
    EXPECT_EQ(content.body[0].variantID, u"v1"_qs);
    EXPECT_EQ(content.body[0].expectedOutput, u"a/"_qs);
}

// An expected line without a value means the overlay has no such line, which is different from an
// empty one.
struct MetadataCase {
    const char* name;
    QStringList topics;
    QStringList tags;
    DetailMetadata expected;
};

void PrintTo(const MetadataCase& c, std::ostream* out) {
    *out << c.name;
}

class DetailMetadataTable : public ::testing::TestWithParam<MetadataCase> {};

TEST_P(DetailMetadataTable, JoinsTopicsAndTags) {
    const MetadataCase& c = GetParam();
    // The type does not matter for these lines, so a command stands for them all; the path comes
    // from entry().
    const TavrineItem item = entry(TavrineItemType::command, [&](TavrineItem& i) {
        i.topics = c.topics;
        i.tags = c.tags;
    });
    const DetailMetadata metadata = detailMetadata(item);
    EXPECT_EQ(metadata.topics, c.expected.topics);
    EXPECT_EQ(metadata.tags, c.expected.tags);
    EXPECT_EQ(metadata.path, c.expected.path);
}

// Topics are joined with " / ", while each tag gets an "@" and a space goes between them: "dns"
// and "macos" become "@dns @macos". An empty list gives no value. The tags "zsh" and "bash" stay
// in that order, so sorting them would fail the last row.
INSTANTIATE_TEST_SUITE_P(
    Lines, DetailMetadataTable,
    ::testing::Values(MetadataCase{"topics and tags",
                                   {u"Networking"_qs, u"DNS"_qs},
                                   {u"dns"_qs, u"macos"_qs},
                                   {u"Networking / DNS"_qs, u"@dns @macos"_qs, u"a/b.md"_qs}},
                      MetadataCase{"only the path", {}, {}, {std::nullopt, std::nullopt, u"a/b.md"_qs}},
                      MetadataCase{"tags keep their stored order",
                                   {},
                                   {u"zsh"_qs, u"bash"_qs},
                                   {std::nullopt, u"@zsh @bash"_qs, u"a/b.md"_qs}}));

// `natural` is the width each part would take if there were room, and 0 means the part is not
// shown and needs no spacing.
struct WidthsCase {
    const char* name;
    double available;
    MetadataWidths natural;
    MetadataWidths expected;
};

void PrintTo(const WidthsCase& c, std::ostream* out) {
    *out << c.name;
}

class MetadataWidthsTable : public ::testing::TestWithParam<WidthsCase> {};

// Spacing 8 between the parts shown.
TEST_P(MetadataWidthsTable, KeepsThePathReadable) {
    const WidthsCase& c = GetParam();
    // The line's full width goes in, and the gaps are taken off inside: three parts shown cost 16,
    // two cost 8 and one costs nothing.
    const MetadataWidths widths = metadataWidths(c.available, 8, c.natural);
    EXPECT_DOUBLE_EQ(widths.topics, c.expected.topics);
    EXPECT_DOUBLE_EQ(widths.tags, c.expected.tags);
    EXPECT_DOUBLE_EQ(widths.path, c.expected.path);
}

// A width of 416 leaves 400 after two gaps. If all three are long, the path gets half, 200, and
// topics and tags 100 each. Tags of 40 leave topics 160 of their 200. If topics and tags need only
// 60 and 40, the path takes the other 300. A path of 100 stays whole, and the remaining 300 is
// split into 150 and 150. With a width of 10 the gaps alone are too wide, and the widths stop at 0
// instead of going negative.
INSTANTIATE_TEST_SUITE_P(
    Lines, MetadataWidthsTable,
    ::testing::Values(WidthsCase{"everything fits", 316, {100, 100, 100}, {100, 100, 100}},
                      WidthsCase{"a long path alone is cut to the line", 300, {0, 0, 900}, {0, 0, 300}},
                      WidthsCase{"a short path keeps its width", 416, {300, 300, 100}, {150, 150, 100}},
                      WidthsCase{"a long path keeps half the room", 416, {300, 300, 500}, {100, 100, 200}},
                      WidthsCase{
                          "short tags keep theirs beside long topics", 416, {300, 40, 500}, {160, 40, 200}},
                      WidthsCase{"the path takes what the others leave", 416, {60, 40, 500}, {60, 40, 300}},
                      WidthsCase{"no tags: the topics take the rest", 308, {500, 0, 500}, {150, 0, 150}},
                      WidthsCase{"no room at all", 10, {50, 50, 50}, {0, 0, 0}}));

} // namespace
} // namespace tavrine
