/*
 * Feeds entries made of YAML front matter and a Markdown body to MarkdownParser and compares the
 * resulting TavrineItem, or the description of the thrown error, with exact values. Most tests
 * hand the text straight to the four-argument parse through parseText or rejection, with made-up
 * paths and a made-up time, so no file has to exist. The file tests write bytes into a temporary
 * folder and use the two-argument parse, which reads the content and the modification time from
 * disk itself. Ids are random on each parse, so whole items are compared only after withoutIds has
 * cleared them.
 */
#include "core/library/MarkdownParser.h"
#include "core/library/TavrineError.h"
#include "core/store/YamlNode.h"

#include "QtPrinters.h"
#include "support/ItemTypePrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tavrine;

namespace {

// The last component, f.md, is the name that starts each message expected in the rejection cases.
const QString filePath = u"/lib/f.md"_qs;
const QString rootPath = u"/lib"_qs;

// The defaults suit tests that don't care about paths; the path tests pass their own.
TavrineItem parseText(const QString& content, const QString& path = filePath,
                      const QString& root = rootPath) {
    // The time is handed in and comes back as modifiedAt. Its fraction of .5 is exact in a double,
    // so a test can compare it with EXPECT_EQ.
    return MarkdownParser().parse(content, path, root, 1700000000.5);
}

// The description of whatever the parser throws, or "" when it accepts the text.
QString rejection(const QString& content) {
    // Only Error is caught, so an exception of an unrelated type escapes and fails the test.
    // Accepted text gives an empty string, which matches no expected message.
    try {
        parseText(content);
    } catch (const Error& error) {
        return error.description();
    }
    return {};
}

// The front matter must end with its own line break unless it is empty. Without one, the closing
// dashes would join its last line and no longer stand alone as a delimiter.
QString entry(const char* frontMatter, const char* body = "") {
    return u"---\n"_qs + QString::fromUtf8(frontMatter) + u"---\n"_qs + QString::fromUtf8(body);
}

// Entries compared without their random ids.
TavrineItem withoutIds(TavrineItem item) {
    // The item is a copy, so the caller's ids stay. Variants carry random ids of their own and
    // have to be cleared as well, or two parses of one command group would never compare equal.
    item.id.clear();
    for (TavrineCommand& variant : item.commands)
        variant.id.clear();
    return item;
}

// ---- Rejections, in the order the checks run ---------------------------------------------------

struct RejectionCase {
    // Serves only as the label that PrintTo writes; the parser never sees it.
    const char* name;
    QString content;
    const char16_t* message;
};

// GoogleTest finds this overload through the namespace of the argument. Without it, a failing case
// would be printed as raw bytes instead of its name.
void PrintTo(const RejectionCase& c, std::ostream* out) {
    *out << c.name;
}

class ParserRejectionTest : public ::testing::TestWithParam<RejectionCase> {};

// The whole description is compared, so a change of wording, file name or reported position fails
// here as well as a change in which check fires.
TEST_P(ParserRejectionTest, GivesTheFirstFailingCheck) {
    EXPECT_EQ(rejection(GetParam().content), QString::fromUtf16(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ParserRejectionTest,
    ::testing::Values(
        RejectionCase{"blank first line", u"\n---\nschema: tavrine/v1\n---\n"_qs,
                      u"f.md is missing YAML front matter."},
        RejectionCase{"space first", u" ---\nschema: tavrine/v1\n---\n"_qs,
                      u"f.md is missing YAML front matter."},
        RejectionCase{"four dashes", u"----\nschema: tavrine/v1\n---\n"_qs,
                      u"f.md is missing YAML front matter."},
        RejectionCase{"trailing space", u"--- \nschema: tavrine/v1\n---\n"_qs,
                      u"f.md is missing YAML front matter."},
        RejectionCase{"plain markdown", u"# Title\n"_qs, u"f.md is missing YAML front matter."},
        RejectionCase{"only the opening", u"---"_qs,
                      u"f.md has malformed YAML: Missing closing front matter delimiter."},
        RejectionCase{"no closing", u"---\nschema: tavrine/v1\n"_qs,
                      u"f.md has malformed YAML: Missing closing front matter delimiter."},
        RejectionCase{"closing with a space", u"---\nschema: tavrine/v1\n--- \n"_qs,
                      u"f.md has malformed YAML: Missing closing front matter delimiter."},
        RejectionCase{"empty front matter", u"---\n---\nbody"_qs,
                      u"f.md has malformed YAML: Expected a YAML mapping."},
        RejectionCase{"a list", entry("- a\n- b\n"), u"f.md has malformed YAML: Expected a YAML mapping."},
        RejectionCase{"a scalar", entry("just text\n"), u"f.md has malformed YAML: Expected a YAML mapping."},
        RejectionCase{"a number key", entry("schema: tavrine/v1\n1: x\n"),
                      u"f.md has malformed YAML: Expected a YAML mapping."},
        RejectionCase{"a true key", entry("true: x\nschema: tavrine/v1\n"),
                      u"f.md has malformed YAML: Expected a YAML mapping."},
        RejectionCase{"syntax error", entry("schema: tavrine/v1\nname: [x\n"),
                      u"f.md has malformed YAML: did not find expected ',' or ']' while parsing a flow "
                      u"sequence at line 4, column 1."},
        RejectionCase{"no schema", entry("type: note\nname: x\n"), u"f.md uses unsupported schema nil."},
        RejectionCase{"schema not text", entry("schema: 1\n"), u"f.md uses unsupported schema nil."},
        RejectionCase{"schema capitalised", entry("schema: Tavrine/v1\n"),
                      u"f.md uses unsupported schema Tavrine/v1."},
        RejectionCase{"schema quoted space", entry("schema: 'tavrine/v1 '\n"),
                      u"f.md uses unsupported schema tavrine/v1 ."},
        RejectionCase{"no type", entry("schema: tavrine/v1\nname: x\n"),
                      u"f.md is missing required field type."},
        RejectionCase{"type not text", entry("schema: tavrine/v1\ntype: [note]\n"),
                      u"f.md is missing required field type."},
        RejectionCase{"type capitalised", entry("schema: tavrine/v1\ntype: Note\n"),
                      u"f.md has invalid type Note."},
        RejectionCase{"type underscore", entry("schema: tavrine/v1\ntype: command_group\n"),
                      u"f.md has invalid type command_group."},
        RejectionCase{"no name", entry("schema: tavrine/v1\ntype: note\n", "body"),
                      u"f.md is missing required field name."},
        RejectionCase{"blank name", entry("schema: tavrine/v1\ntype: note\nname: '  '\n", "body"),
                      u"f.md is missing required field name."},
        RejectionCase{"bare yes name", entry("schema: tavrine/v1\ntype: note\nname: yes\n", "body"),
                      u"f.md is missing required field name."},
        RejectionCase{"no command", entry("schema: tavrine/v1\ntype: command\nname: x\n"),
                      u"f.md is missing required field command."},
        RejectionCase{"commands as texts",
                      entry("schema: tavrine/v1\ntype: command-group\nname: x\ncommands: [ls, pwd]\n"),
                      u"f.md is missing required field commands."},
        RejectionCase{"commands empty",
                      entry("schema: tavrine/v1\ntype: command-group\nname: x\ncommands: []\n"),
                      u"f.md is missing required field commands."},
        RejectionCase{"commands one mapping",
                      entry("schema: tavrine/v1\ntype: command-group\nname: x\ncommands: {command: ls}\n"),
                      u"f.md is missing required field commands."},
        RejectionCase{
            "second variant without command",
            entry("schema: tavrine/v1\ntype: command-group\nname: x\ncommands: [{command: ls}, {name: y}]\n"),
            u"f.md is missing required field commands[1].command."},
        RejectionCase{"numeric bug id",
                      entry("schema: tavrine/v1\ntype: bug\nname: Login fails\nbug_id: 4711\n"),
                      u"f.md is missing required field bug_id."},
        RejectionCase{"no language, no script", entry("schema: tavrine/v1\ntype: script\nname: x\n"),
                      u"f.md is missing required field language."},
        RejectionCase{"no script", entry("schema: tavrine/v1\ntype: script\nname: x\nlanguage: sh\n"),
                      u"f.md is missing required field script."},
        RejectionCase{"blank note body", entry("schema: tavrine/v1\ntype: note\nname: x\n", "\n  \n\t\n"),
                      u"f.md is missing required field Markdown body."}));

// ---- Accepted files ---------------------------------------------------------------------------

TEST(MarkdownParserTest, ReadsACommandEntry) {
    // Mixes padded, empty, foreign and unknown fields in one entry to show which values are
    // trimmed, which are kept as written and which are ignored without an error.
    const TavrineItem item = parseText(entry("schema: tavrine/v1\n"
                                             "type: command\n"
                                             "name: '  Status  '\n"
                                             "description: ' as written '\n"
                                             "command: \"  git status\\n\"\n"
                                             "expected_output: |\n  clean\n"
                                             "tags: [git, '', ' spaced ']\n"
                                             "aliases: st, stat\n"
                                             "bug_id: ignored\n"
                                             "unknown: ignored\n",
                                             "\n\n  Body text  \n\n"),
                                       u"/lib/Commands/Git/status.md"_qs);
    // 36 characters is the length of a UUID in text form, hyphens included.
    EXPECT_EQ(item.id.toString().size(), 36);
    EXPECT_EQ(item.id, item.id.toString().toUpper());
    EXPECT_EQ(item.schema, u"tavrine/v1"_qs);
    EXPECT_EQ(item.type, TavrineItemType::command);
    EXPECT_EQ(item.sourcePath, u"/lib/Commands/Git/status.md"_qs);
    // The root is taken off the front, and the folders that remain become the topics in order. The
    // file name itself is not a topic.
    EXPECT_EQ(item.relativePath, u"Commands/Git/status.md"_qs);
    EXPECT_EQ(item.topics, QStringList({u"Commands"_qs, u"Git"_qs}));
    EXPECT_EQ(item.name, u"Status"_qs);
    // Unlike name and command, the description keeps its outer spaces.
    EXPECT_EQ(item.description, u" as written "_qs);
    // Trimming removes the line break at the end as well as the spaces.
    EXPECT_EQ(item.command, u"git status"_qs);
    EXPECT_EQ(item.expectedOutput, u"clean\n"_qs); // as written, line break of the block included
    // Elements of a list are neither trimmed nor dropped when empty.
    EXPECT_EQ(item.tags, QStringList({u"git"_qs, u""_qs, u" spaced "_qs}));
    EXPECT_EQ(item.aliases, QStringList({u"st, stat"_qs})); // one text, not split at commas
    // The file does have a bug_id, but a command entry does not take it over.
    EXPECT_EQ(item.bugID, std::nullopt);
    EXPECT_TRUE(item.commands.empty());
    EXPECT_EQ(item.display, std::nullopt);
    // Blank lines and spaces around the body are cut off at both ends.
    EXPECT_EQ(item.notes, u"Body text"_qs);
    EXPECT_EQ(item.modifiedAt, 1700000000.5);
}

TEST(MarkdownParserTest, ReadsACommandGroupEntry) {
    // Three variants cover no name, a padded name and a blank name. The output of the group and
    // the outputs of its variants are separate fields that do not override each other.
    const TavrineItem item = parseText(entry("schema: tavrine/v1\n"
                                             "type: command-group\n"
                                             "name: Logs\n"
                                             "expected_output: group output\n"
                                             "commands:\n"
                                             "  - command: ' git log '\n"
                                             "    id: not-read\n"
                                             "  - name: ' Graph '\n"
                                             "    command: git log --graph\n"
                                             "    expected_output: \"a graph \"\n"
                                             "  - command: git log -p\n"
                                             "    name: '   '\n"));
    // An assertion, because the lines below index into the list and must not run if it is shorter.
    ASSERT_EQ(item.commands.size(), 3u);
    EXPECT_EQ(item.commands[0].name, u"Command 1"_qs);
    EXPECT_EQ(item.commands[0].command, u"git log"_qs);
    // An id written in the file is ignored; the variant gets a generated one.
    EXPECT_NE(item.commands[0].id, u"not-read"_qs);
    EXPECT_EQ(item.commands[0].id.toString().size(), 36);
    EXPECT_EQ(item.commands[1].name, u"Graph"_qs);
    EXPECT_EQ(item.commands[1].expectedOutput, u"a graph "_qs);
    // A blank name counts as none. The number in the fallback is the position in the list starting
    // at 1, so the third variant is Command 3 although it is only the second one without a usable
    // name.
    EXPECT_EQ(item.commands[2].name, u"Command 3"_qs);
    EXPECT_EQ(item.expectedOutput, u"group output"_qs);
    EXPECT_EQ(item.command, std::nullopt);
}

TEST(MarkdownParserTest, ReadsBugScriptAndNoteEntriesAndDropsForeignFields) {
    // The id is quoted so that YAML yields text; a bare number is refused by the numeric bug id
    // case above.
    const TavrineItem bug =
        parseText(entry("schema: tavrine/v1\ntype: bug\nname: Login fails\nbug_id: '4711'\n"
                        "workaround: ' restart '\nexpected_output: dropped\ncommand: dropped\n"));
    EXPECT_EQ(bug.bugID, u"4711"_qs);
    EXPECT_EQ(bug.workaround, u" restart "_qs);
    // An optional field that the file leaves out reads as empty text and does not cause a
    // rejection.
    EXPECT_EQ(bug.resolution, u""_qs);
    EXPECT_EQ(bug.expectedOutput, u""_qs);
    EXPECT_EQ(bug.command, std::nullopt);

    const TavrineItem script =
        parseText(entry("schema: tavrine/v1\ntype: script\nname: Backup\nlanguage: ' bash '\n"
                        "script: |\n  set -e\n  rsync -a a b\n\nexpected_output: dropped\n"));
    EXPECT_EQ(script.scriptLanguage, u"bash"_qs);
    // YAML strips the indentation of the block, and the parser then trims the line break left at
    // its end. Breaks between the lines of the script stay.
    EXPECT_EQ(script.script, u"set -e\nrsync -a a b"_qs);
    EXPECT_EQ(script.expectedOutput, u""_qs);

    const TavrineItem note =
        parseText(entry("schema: tavrine/v1\ntype: note\nname: Idea\nexpected_output: dropped\n",
                        "Line one\n---\nStill the body\n"));
    // Once the front matter is closed, a line of three dashes is ordinary body text.
    EXPECT_EQ(note.notes, u"Line one\n---\nStill the body"_qs);
    EXPECT_EQ(note.expectedOutput, u""_qs);
    EXPECT_EQ(note.primaryCopyText(), note.notes);
}

struct ListCase {
    // Complete front matter lines with their own line break, or an empty string for an entry
    // without tags.
    const char* yaml;
    QStringList tags;
};

TEST(MarkdownParserTest, ReadsTagsAsListsOrASingleText) {
    // A single text becomes a list of one. One element that is not text voids the whole list, so
    // [a, 1] gives no tags at all rather than just a. Mappings and numbers also give no tags, yet
    // the entry is still accepted. Quoting makes '12' text, and an empty element is kept.
    const ListCase cases[] = {
        {"tags: docker\n", {u"docker"_qs}},
        {"tags: [a, b]\n", {u"a"_qs, u"b"_qs}},
        {"tags: [a, 1]\n", {}},
        {"tags: {a: b}\n", {}},
        {"tags: 12\n", {}},
        {"tags: ['12', '']\n", {u"12"_qs, u""_qs}},
        {"", {}},
    };
    for (const ListCase& c : cases) {
        // Names the YAML in a failure message, as all cases share the same expectation line.
        SCOPED_TRACE(c.yaml);
        // A note without body text is rejected, so a body is always added here.
        const TavrineItem item = parseText(u"---\nschema: tavrine/v1\ntype: note\nname: x\n"_qs +
                                           QString::fromUtf8(c.yaml) + u"---\nbody"_qs);
        EXPECT_EQ(item.tags, c.tags);
    }
}

TEST(MarkdownParserTest, ReadsDisplayOverrides) {
    // Each call parses a complete note and returns only its display, so the checks below differ in
    // nothing but the display lines.
    const auto display = [](const char* yaml) {
        return parseText(u"---\nschema: tavrine/v1\ntype: note\nname: x\n"_qs + QString::fromUtf8(yaml) +
                         u"---\nbody"_qs)
            .display;
    };
    // The colour is trimmed and put in lower case. It has to be quoted in the YAML, where a #
    // after a space would otherwise begin a comment.
    EXPECT_EQ(display("display:\n  color: ' #FF00AA '\n"),
              (TavrineDisplay{std::nullopt, std::nullopt, std::nullopt, std::nullopt, u"#ff00aa"_qs}));
    EXPECT_EQ(
        display("display:\n  label: ' DKR '\n  icon: shippingbox\n  svg_icon: a.svg\n  image_icon: b.png\n"),
        (TavrineDisplay{u"DKR"_qs, u"shippingbox"_qs, u"a.svg"_qs, u"b.png"_qs, std::nullopt}));
    // A blank label, an empty colour and a number as icon are each unusable. With nothing left,
    // there is no display at all instead of one whose members are all empty.
    EXPECT_EQ(display("display:\n  label: ' '\n  color: ''\n  icon: 12\n"), std::nullopt);
    // A display that is not a mapping is ignored; it does not make the entry invalid.
    EXPECT_EQ(display("display: red\n"), std::nullopt);
    EXPECT_EQ(display("display: [a]\n"), std::nullopt);
}

// ---- Line breaks --------------------------------------------------------------------------------

TEST(MarkdownParserTest, CrLfFilesParseLikeLfFiles) {
    // A block scalar, a list and a body with a blank line put line breaks in each place where they
    // matter: delimiters, YAML and Markdown.
    const QString lf = entry("schema: tavrine/v1\n"
                             "type: script\n"
                             "name: Clean up\n"
                             "language: zsh\n"
                             "script: |\n  rm -rf build\n  mkdir build\n"
                             "tags:\n- a\n- b\n",
                             "First line\nSecond line\n\nThird after a blank line\n");
    const TavrineItem expected = withoutIds(parseText(lf));
    EXPECT_EQ(expected.script, u"rm -rf build\nmkdir build"_qs);
    EXPECT_EQ(expected.notes, u"First line\nSecond line\n\nThird after a blank line"_qs);

    // The comparison is against the item from the LF text, so breaks must come out as a plain line
    // feed inside script and notes too, not merely be recognised as line ends.
    QString crlf = lf;
    crlf.replace(u"\n"_qs, u"\r\n"_qs);
    EXPECT_EQ(withoutIds(parseText(crlf)), expected);
    // Every other line break of the format ends a line the same way.
    for (const char16_t* lineBreak : {u"\r", u"\u2028", u"\u2029", u"\u0085", u"\u000B", u"\u000C"}) {
        // Starts from the LF text each time, so exactly one kind of break is in use, around the
        // delimiters as well.
        QString other = lf;
        other.replace(u"\n"_qs, QString::fromUtf16(lineBreak));
        EXPECT_EQ(withoutIds(parseText(other)), expected);
    }
}

TEST(MarkdownParserTest, OnlyTheFirstClosingLineEndsTheFrontMatter) {
    // A "---" line inside a block scalar closes the front matter there; later ones are body.
    const TavrineItem item =
        parseText(entry("schema: tavrine/v1\ntype: note\nname: x\nextra: |\n  a\n---\n  b\n", "body\n"));
    // The block scalar ends up as just a. What follows the first closing line is the indented b,
    // the dashes that entry() adds and the body; trimming then removes the indentation before b.
    EXPECT_EQ(item.notes, u"b\n---\nbody"_qs);
}

// ---- Paths ----------------------------------------------------------------------------------------

struct PathCase {
    // These paths are UTF-8 bytes and are converted before parsing, which lets a case hold a
    // non-ASCII folder name.
    const char* file;
    const char* root;
    const char* relativePath;
    // The folders of the relative path in order, empty for a file directly in the root.
    QStringList topics;
};

TEST(MarkdownParserTest, DerivesRelativePathAndTopicsByPathComponents) {
    // File and root are both cleaned before they are compared: /lib/./Notes/../Notes/x.md against
    // /lib/sub/.. becomes /lib/Notes/x.md against /lib, which leaves Notes/x.md. Names such as
    // .hidden and ..x merely begin with dots and stay as folders. A file outside the root falls
    // back to its bare file name and gets no topics.
    const PathCase cases[] = {
        {"/lib/a.md", "/lib", "a.md", {}},
        {"/lib/Commands/Containers/x.md",
         "/lib",
         "Commands/Containers/x.md",
         {u"Commands"_qs, u"Containers"_qs}},
        {"/lib/Commands/Containers/x.md",
         "/lib/",
         "Commands/Containers/x.md",
         {u"Commands"_qs, u"Containers"_qs}},
        {"/lib/./Notes/../Notes/x.md", "/lib/sub/..", "Notes/x.md", {u"Notes"_qs}},
        {"/elsewhere/Notes/x.md", "/lib", "x.md", {}},
        // "/data/lib" is not a folder of "/data/library/a.md".
        {"/data/library/Notes/a.md", "/data/lib", "a.md", {}},
        {"/Notes/a.md", "/", "Notes/a.md", {u"Notes"_qs}},
        {"/lib//Caf\xc3\xa9//a.md", "/lib", "Caf\xc3\xa9/a.md", {QString::fromUtf8("Caf\xc3\xa9")}},
        // Paths that are clean already, and ones that only look it.
        {"lib/Notes/x.md", "lib", "Notes/x.md", {u"Notes"_qs}},
        {"//lib/Notes/a.md", "/lib", "Notes/a.md", {u"Notes"_qs}},
        {"/lib/.hidden/..x/a.md", "/lib/.", ".hidden/..x/a.md", {u".hidden"_qs, u"..x"_qs}},
        {"/lib/Notes/a.md/", "/lib", "Notes/a.md", {u"Notes"_qs}},
        {"/lib/../lib2/a.md", "/lib2", "a.md", {}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in " + c.root);
        const QString file = QString::fromUtf8(c.file);
        const TavrineItem item = parseText(entry("schema: tavrine/v1\ntype: note\nname: x\n", "body"), file,
                                           QString::fromUtf8(c.root));
        // The source path is kept exactly as passed, dots and doubled slashes included; only the
        // relative path is cleaned.
        EXPECT_EQ(item.sourcePath, file);
        EXPECT_EQ(item.relativePath, QString::fromUtf8(c.relativePath));
        EXPECT_EQ(item.topics, c.topics);
    }
}

TEST(MarkdownParserTest, ParsingTwiceDiffersOnlyInIds) {
    const QString text =
        entry("schema: tavrine/v1\ntype: command-group\nname: x\ncommands: [{command: ls}]\n");
    const TavrineItem first = parseText(text);
    const TavrineItem second = parseText(text);
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.commands[0].id, second.commands[0].id);
    // Text, path and time are the same for both parses, so any difference besides the ids would be
    // a value carried over or made up by the parser.
    EXPECT_EQ(withoutIds(first), withoutIds(second));
}

TEST(MarkdownParserTest, HostileYamlFailsCleanly) {
    // Ten levels of ten aliases: shared, never expanded; a list of lists is no tag list.
    std::string bomb =
        "schema: tavrine/v1\ntype: note\nname: x\na0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol]\n";
    // Each level is a list of ten aliases to the level before, as in a1: &a1 [*a0, *a0, ...].
    // Written out in full, a10 would hold ten to the tenth copies of a0, or 80 billion texts, so
    // the test can finish only if aliases share their node.
    for (int level = 1; level <= 10; ++level) {
        bomb += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
        // The first alias goes without the separating comma.
        for (int k = 0; k < 10; ++k)
            bomb += (k ? ", *a" : "*a") + std::to_string(level - 1);
        bomb += "]\n";
    }
    // Comes last because an alias may only refer to an anchor that stands before it.
    bomb += "tags: *a10\n";
    EXPECT_EQ(parseText(entry(bomb.c_str(), "body")).tags, QStringList());
    // The brackets are balanced, so the text can't be refused for a missing one; it is the nesting
    // of 100000 lists that has to end in an error rather than exhaust the stack.
    const std::string deep =
        "schema: tavrine/v1\nx: " + std::string(100000, '[') + std::string(100000, ']') + "\n";
    EXPECT_THROW(parseText(entry(deep.c_str())), yaml::YamlError);
}

// ---- Files ------------------------------------------------------------------------------------------

class MarkdownParserFileTest : public ::testing::Test {
protected:
    // Returns the full path, ready to be passed to the parser.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        // Closed by its destructor on return, which flushes the bytes before the parser opens the
        // path.
        QFile file(path);
        // An ASSERT is not possible here, as it needs a function that returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The counterpart of rejection() for files on disk, with the temporary folder as the library
    // root.
    QString parseError(const QString& path) {
        try {
            MarkdownParser().parse(path, dir.path());
        } catch (const Error& error) {
            return error.description();
        }
        return {};
    }

    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, which is
    // removed with its content afterwards.
    QTemporaryDir dir;
    // A note with no body, which would be refused on its own; the tests append the body they need.
    const QByteArray valid = "---\nschema: tavrine/v1\ntype: note\nname: x\n---\n";
};

TEST_F(MarkdownParserFileTest, ReadsTheFileAndItsModificationTime) {
    const QString path = write(u"a.md"_qs, valid + "Body \xc3\xa4\n");
    // Access time first, then modification time. 250000000 nanoseconds are a quarter of a second,
    // which a double holds exactly, so the fraction can be checked without rounding.
    const timespec times[2] = {{1700000000, 250000000}, {1700000000, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const TavrineItem item = MarkdownParser().parse(path, dir.path());
    EXPECT_EQ(item.notes, QString::fromUtf8("Body \xc3\xa4"));
    EXPECT_EQ(item.relativePath, u"a.md"_qs);
    EXPECT_DOUBLE_EQ(item.modifiedAt, 1700000000.25);
}

TEST_F(MarkdownParserFileTest, AByteOrderMarkIsDropped) {
    // The mark stands before the opening dashes, and a first line that is not exactly three dashes
    // counts as missing front matter. The body is reached only if the mark is removed first.
    EXPECT_EQ(MarkdownParser().parse(write(u"bom.md"_qs, "\xef\xbb\xbf" + valid + "body"), dir.path()).notes,
              u"body"_qs);
}

TEST_F(MarkdownParserFileTest, RefusesFilesItCannotReadWhole) {
    // The byte ff occurs nowhere in UTF-8. One such byte refuses the whole file instead of being
    // replaced in the text.
    EXPECT_EQ(parseError(write(u"bad.md"_qs, valid + "Bad \xff bytes\n")),
              u"bad.md is not valid UTF-8 text."_qs);
    // A character cut off at the very end is invalid too, not silently dropped.
    EXPECT_EQ(parseError(write(u"cut.md"_qs, valid + "body \xc3")), u"cut.md is not valid UTF-8 text."_qs);
    // This name was never written, so the reason in the message is the system's own text for a
    // missing file.
    EXPECT_EQ(parseError(dir.filePath(u"missing.md"_qs)),
              u"Could not read missing.md: No such file or directory."_qs);
    // A folder can carry the extension of an entry, and it gets a message of its own instead of a
    // system error.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.md"_qs));
    EXPECT_EQ(parseError(dir.filePath(u"folder.md"_qs)),
              u"Could not read folder.md: it is not a regular file."_qs);
}

TEST_F(MarkdownParserFileTest, RefusesFilesOverTheSizeLimit) {
    QByteArray atLimit = valid + "body ";
    // Pads the content with plain letters up to exactly the limit, so the size counts the whole
    // file, front matter included.
    atLimit += QByteArray(MarkdownParser::maxFileSize - atLimit.size(), 'x');
    ASSERT_EQ(atLimit.size(), 8 * 1024 * 1024);
    // The front matter takes 46 bytes, which leaves 8388562 for the body. It is ASCII, so bytes
    // and characters agree, and an equal count shows that nothing was cut off.
    EXPECT_EQ(MarkdownParser().parse(write(u"limit.md"_qs, atLimit), dir.path()).notes.toString().size(),
              atLimit.size() - valid.size());
    // One byte more is refused, so the limit itself is the largest accepted size.
    EXPECT_EQ(parseError(write(u"huge.md"_qs, atLimit + "x")), u"huge.md is larger than 8 MiB."_qs);
}

TEST_F(MarkdownParserFileTest, LoadsTheFrontMatterAlone) {
    // Gives the YAML document without building an item, so fields can be looked up directly.
    const yaml::Document document = MarkdownParser::loadFrontMatter(write(u"a.md"_qs, valid + "body"));
    // Must hold before the next line goes through the pointer.
    ASSERT_NE(document.root(), nullptr);
    EXPECT_EQ(document.root()->find(u"name")->text, u"x"_qs);
    // The check for front matter applies on this path too.
    EXPECT_THROW(MarkdownParser::loadFrontMatter(write(u"b.md"_qs, "no front matter")), TavrineError);
}

} // namespace
