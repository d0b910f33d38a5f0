/*
 * Covers the way from an entry draft to a Markdown file in the library. The tests start with the
 * text that markdown() produces, go on to slugs, folders and free names, and then write real files
 * in a temporary library. Failure cases check both the message and what is left on disk. The last
 * parts read written files back with MarkdownImporter and MarkdownParser, so that writer and
 * reader agree on names, topics and field values.
 */
#include "core/library/MarkdownEntryWriter.h"
#include "core/library/MarkdownImporter.h"
#include "core/library/MarkdownParser.h"
#include "core/library/TavrineError.h"

#include "QtPrinters.h"
#include "support/ChildProcess.h"
#include "support/ItemTypePrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <ostream>
#include <sys/resource.h>
#include <unistd.h>

using namespace tavrine;

namespace {

// Fills only what a command needs; the other fields keep their defaults and stay out of the
// written text.
TavrineEntryDraft commandDraft(const QString& name, const QString& command) {
    TavrineEntryDraft draft;
    draft.type = TavrineItemType::command;
    draft.name = name;
    draft.command = command;
    return draft;
}

// Returns a marker when the file cannot be opened, so a missing file is not mistaken for an empty
// one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every file and folder below `root`, relative, sorted.
QStringList tree(const QString& root) {
    QStringList paths;
    // Hidden and System are needed to see leftover dot files and dangling links. Without
    // FollowSymlinks a linked folder is listed but not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(root).relativeFilePath(it.next()));
    paths.sort();
    return paths;
}

// ---- File text ---------------------------------------------------------------------------------

TEST(MarkdownEntryWriterTest, WritesTheExactFrontMatterOfACommand) {
    TavrineEntryDraft draft = commandDraft(u"Status"_qs, u"git status"_qs);
    draft.tags = {u"git"_qs};
    const QString expected =
        u"---\ncommand: git status\nname: Status\nschema: tavrine/v1\ntags:\n- git\ntype: command\n---\n"_qs;
    // The keys come out in alphabetical order, not in the order the draft was filled.
    EXPECT_EQ(MarkdownEntryWriter().markdown(draft), expected);
    draft.notes = u"\n  Shows the working tree.\n\n"_qs;
    // Notes are trimmed, set off from the front matter by one blank line and closed with a single
    // line break.
    EXPECT_EQ(MarkdownEntryWriter().markdown(draft), expected + u"\nShows the working tree.\n"_qs);
}

// Without quotes YAML would read 4711 as an integer, 1.0 as a float and yes as a boolean, and the
// colon followed by a space in "Git: Status" would look like a mapping.
TEST(MarkdownEntryWriterTest, QuotesTextThatWouldReadAsAnotherType) {
    TavrineEntryDraft draft;
    draft.type = TavrineItemType::bug;
    draft.name = u"Git: Status"_qs;
    draft.bugID = u"4711"_qs;
    draft.tags = {u"yes"_qs};
    draft.description = u"1.0"_qs;
    EXPECT_EQ(MarkdownEntryWriter().markdown(draft), u"---\n"
                                                     "bug_id: '4711'\n"
                                                     "description: '1.0'\n"
                                                     "name: 'Git: Status'\n"
                                                     "schema: tavrine/v1\n"
                                                     "tags:\n"
                                                     "- 'yes'\n"
                                                     "type: bug\n"
                                                     "---\n"_qs);
}

// Non-ASCII text is escaped inside the front matter only; the body keeps its characters. The
// script loses its outer whitespace and then becomes a literal block, where "|-" means no final
// line break.
TEST(MarkdownEntryWriterTest, EscapesNonAsciiTextAndWritesBlocks) {
    TavrineEntryDraft draft;
    draft.type = TavrineItemType::script;
    draft.name = u"Caf\u00e9"_qs;
    draft.scriptLanguage = u"sh"_qs;
    draft.script = u"  echo a\necho b\n"_qs;
    draft.notes = u"Body with caf\u00e9 stays as it is."_qs;
    EXPECT_EQ(MarkdownEntryWriter().markdown(draft), u"---\n"
                                                     "language: sh\n"
                                                     "name: \"Caf\\xE9\"\n"
                                                     "schema: tavrine/v1\n"
                                                     "script: |-\n"
                                                     "  echo a\n"
                                                     "  echo b\n"
                                                     "type: script\n"
                                                     "---\n"
                                                     "\n"
                                                     "Body with caf\u00e9 stays as it is.\n"_qs);
    draft.script = u"echo\ta\necho b"_qs;
    // A tab rules out the block form, so the same two lines become one double-quoted string with
    // escapes.
    EXPECT_TRUE(MarkdownEntryWriter().markdown(draft).contains(u"\nscript: \"echo\\ta\\necho b\"\n"_qs));
}

TEST(MarkdownEntryWriterTest, WritesVariantsDisplayAndListsAsTheyQualify) {
    TavrineEntryDraft draft;
    draft.type = TavrineItemType::commandGroup;
    draft.name = u"Listing"_qs;
    // The first variant has a blank command and is dropped. The second has a blank name and is
    // called "Command 2" after its place in the draft, although it is the only one written.
    draft.commands = {{u"a"_qs, u"First"_qs, u"  "_qs, u"dropped"_qs},
                      {u"b"_qs, u" "_qs, u" ls "_qs, u" out \n"_qs}};
    draft.expectedOutput = u"group"_qs;
    // Tags are trimmed and blank ones removed, but order and duplicates stay: " b ", "", "a", "b"
    // becomes b, a, b.
    draft.tags = {u" b "_qs, u""_qs, u"a"_qs, u"b"_qs};
    // With nothing but blank aliases the whole key is left out, rather than written as an empty
    // list.
    draft.aliases = {u" "_qs, u"\n"_qs};
    draft.display = TavrineDisplay{u" L "_qs, u" "_qs, std::nullopt, u"i.png"_qs, u"#FF0000"_qs};
    EXPECT_EQ(MarkdownEntryWriter().markdown(draft), u"---\n"
                                                     "commands:\n"
                                                     "- command: ls\n"
                                                     "  expected_output: out\n"
                                                     "  name: Command 2\n"
                                                     "display:\n"
                                                     "  color: '#FF0000'\n"
                                                     "  image_icon: i.png\n"
                                                     "  label: L\n"
                                                     "expected_output: group\n"
                                                     "name: Listing\n"
                                                     "schema: tavrine/v1\n"
                                                     "tags:\n"
                                                     "- b\n"
                                                     "- a\n"
                                                     "- b\n"
                                                     "type: command-group\n"
                                                     "---\n"_qs);
    draft.display = TavrineDisplay{u" "_qs, std::nullopt, u""_qs, std::nullopt, u"\t"_qs};
    // When every display field is blank or absent, the display mapping disappears as well.
    EXPECT_FALSE(MarkdownEntryWriter().markdown(draft).contains(u"display"_qs));
}

TEST(MarkdownEntryWriterTest, AnInvalidDraftThrowsItsValidationMessage) {
    // A name of spaces counts as no name, since it is judged after trimming.
    TavrineEntryDraft draft = commandDraft(u"  "_qs, u"ls"_qs);
    try {
        MarkdownEntryWriter().markdown(draft);
        // Reached only when markdown() did not throw. A plain EXPECT_THROW could not check the
        // message.
        FAIL() << "expected a TavrineError";
    } catch (const TavrineError& error) {
        EXPECT_EQ(error, TavrineError::database(u"Name is required."_qs));
        EXPECT_EQ(error.description(), u"Name is required."_qs);
    }
}

// ---- Names and folders -------------------------------------------------------------------------

TEST(MarkdownEntryWriterTest, SlugKeepsLettersMarksAndDigits) {
    // Each run of other characters becomes one dash, dashes at the ends go, and an empty result
    // becomes "entry". In "v1.2/../x" the first dot gives one dash and the four characters "/../"
    // give one more: "v1-2-x".
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Deploy", u"deploy"},
        {u"Git & Tips", u"git-tips"},
        {u"!!!", u"entry"},
        {u"", u"entry"},
        {u"  a  --  b__c  ", u"a-b-c"},
        {u"-x-", u"x"},
        {u"Caf\u00e9 \u00dcber", u"caf\u00e9-\u00fcber"},
        {u"e\u0301t\u00e9", u"e\u0301t\u00e9"}, // a combining mark stays
        {u"\u0130stanbul", u"i\u0307stanbul"},  // full lower-casing
        {u"\u65e5\u672c \u0661\u0662", u"\u65e5\u672c-\u0661\u0662"},
        {u"Deploy \U0001F680 now", u"deploy-now"},
        {u"v1.2/../x", u"v1-2-x"},
    };
    for (const auto& [text, slug] : cases)
        EXPECT_EQ(MarkdownEntryWriter::slug(QString::fromUtf16(text)), QString::fromUtf16(slug))
            << QString::fromUtf16(text).toStdString();
}

// The temporary folder serves as the library root unless a test makes a folder inside it for that.
class MarkdownEntryWriterFileTest : public ::testing::Test {
protected:
    QString root() const { return dir.path(); }
    QString at(const QString& relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
    MarkdownEntryWriter writer;
};

TEST_F(MarkdownEntryWriterFileTest, PlacesEntriesByTypeTopicAndSlug) {
    TavrineEntryDraft command = commandDraft(u"Status"_qs, u"git status"_qs);
    // The topic is split at "/", and each part is trimmed. Empty parts, "." and ".." are dropped
    // rather than resolved, so "git" stays in spite of the ".." after it. The colon and backslash
    // turn into dashes: "a:b\c" becomes "a-b-c".
    command.topicPath = u"/ Dev Tools /git/../a:b\\c/./"_qs;
    EXPECT_EQ(writer.destinationPath(command, root()), at(u"Commands/Dev Tools/git/a-b-c/status.md"_qs));
    EXPECT_FALSE(QFileInfo::exists(at(u"Commands"_qs))) << "destinationPath creates nothing";
    EXPECT_EQ(writer.write(command, root()), at(u"Commands/Dev Tools/git/a-b-c/status.md"_qs));

    TavrineEntryDraft bug;
    bug.type = TavrineItemType::bug;
    bug.name = u"Login fails"_qs;
    // A bug with an id is filed under the trimmed id, not under its name.
    bug.bugID = u" 4711 "_qs;
    EXPECT_EQ(writer.write(bug, root()), at(u"Bugs/4711.md"_qs));
    EXPECT_TRUE(readAll(at(u"Bugs/4711.md"_qs)).contains("\nbug_id: '4711'\n"));

    TavrineEntryDraft note;
    note.type = TavrineItemType::note;
    note.name = u"Caf\u00e9 Notes"_qs;
    note.notes = u"x"_qs;
    EXPECT_EQ(writer.write(note, root()), at(u"Notes/caf\u00e9-notes.md"_qs));
}

TEST_F(MarkdownEntryWriterFileTest, NeverReplacesAnExistingName) {
    const TavrineEntryDraft deploy = commandDraft(u"Deploy"_qs, u"make deploy"_qs);
    EXPECT_EQ(writer.write(deploy, root()), at(u"Commands/deploy.md"_qs));
    // Asking for the destination reserves nothing, so the next write still takes "-2".
    EXPECT_EQ(writer.destinationPath(deploy, root()), at(u"Commands/deploy-2.md"_qs));
    EXPECT_EQ(writer.write(deploy, root()), at(u"Commands/deploy-2.md"_qs));
    EXPECT_EQ(writer.write(deploy, root()), at(u"Commands/deploy-3.md"_qs));
    EXPECT_EQ(tree(root()), QStringList({u"Commands"_qs, u"Commands/deploy-2.md"_qs,
                                         u"Commands/deploy-3.md"_qs, u"Commands/deploy.md"_qs}));
}

TEST_F(MarkdownEntryWriterFileTest, AFileThatAppearsAfterTheDestinationWasChosenIsKept) {
    const TavrineEntryDraft deploy = commandDraft(u"Deploy"_qs, u"make deploy"_qs);
    const QString chosen = writer.destinationPath(deploy, root());
    // Someone else creates the chosen name (a file, a dangling link, a folder) before the write.
    ASSERT_TRUE(QDir().mkpath(at(u"Commands"_qs)));
    QFile other(chosen);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("theirs");
    other.close();
    // The link points nowhere, so a check that follows links would call the name free; the writer
    // must count the link itself as taken.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(at(u"Commands/deploy-2.md"_qs)).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(at(u"Commands/deploy-3.md"_qs)));

    // "deploy" is held by a file, "-2" by a link and "-3" by a folder, so "-4" is the first free
    // name. The path chosen earlier plays no part.
    EXPECT_EQ(writer.write(deploy, root()), at(u"Commands/deploy-4.md"_qs));
    EXPECT_EQ(readAll(chosen), QByteArray("theirs"));
    // Still pointing at "nowhere": the writer neither replaced the link nor wrote through it.
    EXPECT_EQ(QFileInfo(at(u"Commands/deploy-2.md"_qs)).symLinkTarget(), at(u"Commands/nowhere"_qs));
    EXPECT_TRUE(readAll(at(u"Commands/deploy-4.md"_qs)).startsWith("---\ncommand: make deploy\n"));
    // No staging file is left behind.
    EXPECT_EQ(tree(root()),
              QStringList({u"Commands"_qs, u"Commands/deploy-2.md"_qs, u"Commands/deploy-3.md"_qs,
                           u"Commands/deploy-4.md"_qs, u"Commands/deploy.md"_qs}));
}

TEST_F(MarkdownEntryWriterFileTest, AnInvalidDraftCreatesNoFolders) {
    TavrineEntryDraft draft;
    draft.type = TavrineItemType::script;
    draft.name = u"Backup"_qs;
    // A topic is set so that there would be folders to create if the draft were checked too late.
    draft.topicPath = u"ops/nightly"_qs;
    draft.scriptLanguage = u"bash"_qs;
    try {
        writer.write(draft, root());
        FAIL() << "expected a TavrineError";
    } catch (const TavrineError& error) {
        EXPECT_EQ(error.description(), u"Script is required."_qs);
    }
    // Validation has to come before any folder is made, otherwise a rejected draft would leave
    // "ops/nightly" behind.
    EXPECT_EQ(tree(root()), QStringList());
}

TEST_F(MarkdownEntryWriterFileTest, FailuresNameWhatCouldNotBeCreated) {
    // A file where the type folder should be.
    QFile blocker(at(u"Commands"_qs));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The type folder cannot be made while a file has its name.
    EXPECT_THROW(writer.write(commandDraft(u"x"_qs, u"ls"_qs), root()), IoError);

    // A NUL cannot sneak a ".." past the topic cleaning.
    TavrineEntryDraft note;
    note.type = TavrineItemType::note;
    note.name = u"x"_qs;
    note.notes = u"x"_qs;
    // Each part is "..", a NUL and "x", which is not equal to ".."; but a system call that stops
    // at the NUL would see just "..".
    note.topicPath = u".."_qs + QChar(0) + u"x/.."_qs + QChar(0) + u"x"_qs;
    EXPECT_THROW(writer.write(note, root()), IoError);
    // Only the blocking file is there: the refused note did not even leave its type folder.
    EXPECT_EQ(tree(root()), QStringList({u"Commands"_qs}));
}

// A library that is gone (a disk unmounted, a folder moved away) is not made again around one entry:
// the next import would take that one entry for the whole library.
TEST_F(MarkdownEntryWriterFileTest, AMissingLibraryFolderIsReportedAndNotMade) {
    QFile file(at(u"file.md"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A missing folder, a missing folder below a missing one, and a file where a folder is
    // expected get the same message.
    for (const QString& library : {at(u"moved"_qs), at(u"moved/deeper"_qs), at(u"file.md"_qs)}) {
        SCOPED_TRACE(library.toStdString());
        try {
            writer.write(commandDraft(u"Status"_qs, u"git status"_qs), library);
            ADD_FAILURE() << "expected an IoError";
        } catch (const IoError& error) {
            EXPECT_EQ(error.description(),
                      u"The library folder "_qs + library + u" is missing or unreadable."_qs);
        }
    }
    // Neither "moved" nor anything below it was created on the way to the error.
    EXPECT_EQ(tree(root()), QStringList({u"file.md"_qs}));
}

// Topics the import would pass over, and folders on the way that are symbolic links: an entry written
// there would be gone after the next rescan, or written outside the library.
struct RefusedPlace {
    // Also becomes the test's name, so it is limited to letters, digits and underscores.
    const char* name;
    const char16_t* topicPath;
    // Prepares the library (and `outside`, a folder beside it) before the write.
    void (*prepare)(const QString& library, const QString& outside);
    // The folder the message must name. It can lie above the end of the topic: for "ops/ .cache
    // /x" it is "Commands/ops/.cache".
    const char16_t* refusedFolder; // relative to the library
    const char16_t* reason;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the
// struct's raw bytes.
void PrintTo(const RefusedPlace& place, std::ostream* out) {
    *out << place.name;
}

// Makes the parent folders first. A relative target is resolved from the link's own folder, not
// from the working directory. A failed ASSERT here ends only this helper, and the caller carries
// on.
void link(const QString& target, const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

const char16_t* const hiddenReason = u"begins with \".\", and the library's import skips hidden folders.";
// The opening words "it is" also tell the test below which of the two sentence patterns to expect.
const char16_t* const linkReason = u"it is a symbolic link, and the library's import does not follow links.";

// Dots count after trimming: " .cache " is hidden, and so is "..x", which is not the parent
// folder. Links are refused wherever they lead: outside the library, to a real folder inside it,
// or nowhere.
const RefusedPlace refusedPlaces[] = {
    {"AHiddenTopic", u".secret", nullptr, u"Commands/.secret", hiddenReason},
    {"AHiddenTopicBelowAnother", u"ops/ .cache /x", nullptr, u"Commands/ops/.cache", hiddenReason},
    {"ATopicOfDotsAndMore", u"..x", nullptr, u"Commands/..x", hiddenReason},
    {"ATypeFolderLinkedOutOfTheLibrary", u"",
     [](const QString& library, const QString& outside) { link(outside, library + u"/Commands"_qs); },
     u"Commands", linkReason},
    {"ATopicFolderLinkedOutOfTheLibrary", u"ops/shared",
     [](const QString& library, const QString& outside) {
         link(outside, library + u"/Commands/ops/shared"_qs);
     },
     u"Commands/ops/shared", linkReason},
    {"ATopicFolderLinkedWithinTheLibrary", u"alias",
     [](const QString& library, const QString&) {
         QDir().mkpath(library + u"/Commands/real"_qs);
         link(u"real"_qs, library + u"/Commands/alias"_qs);
     },
     u"Commands/alias", linkReason},
    {"ADanglingLinkWhereATopicFolderWouldBe", u"gone",
     [](const QString& library, const QString&) { link(u"nowhere"_qs, library + u"/Commands/gone"_qs); },
     u"Commands/gone", linkReason},
};

// Takes the temporary folder and the writer from the file fixture and adds one RefusedPlace as the
// parameter.
class RefusedPlaceTest : public MarkdownEntryWriterFileTest,
                         public ::testing::WithParamInterface<RefusedPlace> {};

TEST_P(RefusedPlaceTest, TheWriterRefusesWhatTheImportWouldSkip) {
    const RefusedPlace& place = GetParam();
    // The library and the outside folder sit side by side under the fixture's root, so a listing
    // of the root covers both.
    const QString library = at(u"library"_qs);
    const QString outside = at(u"outside"_qs);
    ASSERT_TRUE(QDir().mkpath(library));
    ASSERT_TRUE(QDir().mkpath(outside));
    if (place.prepare)
        place.prepare(library, outside);
    // Taken after prepare(), so that the links and folders it made are not counted as the
    // writer's.
    const QStringList before = tree(root());

    TavrineEntryDraft draft = commandDraft(u"Status"_qs, u"git status"_qs);
    draft.topicPath = QString::fromUtf16(place.topicPath);
    const QString folder = library + u'/' + QString::fromUtf16(place.refusedFolder);
    // Link refusals name the folder alone, while hidden-folder refusals also quote the topic part,
    // which is the last name in the folder's path.
    const QString expected =
        QString::fromUtf16(place.reason).startsWith(u"it is")
            ? u"Could not create an entry in "_qs + folder + u": "_qs + QString::fromUtf16(place.reason)
            : u"Could not create the folder "_qs + folder + u": the topic \""_qs +
                  QFileInfo(folder).fileName() + u"\" "_qs + QString::fromUtf16(place.reason);
    try {
        writer.write(draft, library);
        ADD_FAILURE() << "expected an IoError";
    } catch (const IoError& error) {
        EXPECT_EQ(error.description(), expected);
    }
    // Checked on the real folder, because the listing of the root does not go through the link.
    EXPECT_EQ(tree(outside), QStringList());
    // Compares only names containing ".md", so folders made before the refusal do not fail the
    // test.
    EXPECT_EQ(tree(root()).filter(u".md"_qs), before.filter(u".md"_qs)) << "no entry anywhere";
}

INSTANTIATE_TEST_SUITE_P(Places, RefusedPlaceTest, ::testing::ValuesIn(refusedPlaces),
                         [](const auto& param) { return std::string(param.param.name); });

// What the writer accepts, the import reads: whatever the topic, an entry is either refused or found by
// the next import.
TEST_F(MarkdownEntryWriterFileTest, EveryWrittenEntryIsImported) {
    const QString library = at(u"library"_qs);
    // Sets up a real topic folder and a link to it, so that "real" is accepted while "alias" and
    // "alias/x" are refused.
    ASSERT_TRUE(QDir().mkpath(library + u"/Notes/real"_qs));
    link(u"real"_qs, library + u"/Notes/alias"_qs);
    // Sixteen topics, six of them refused: ".x", "a/.x/b", "a/ ..b /c" and "..." contain a part
    // that begins with a dot, and the two "alias" topics pass through a link.
    const QStringList topics{u""_qs,        u"a"_qs,     u"a/b c/d"_qs,   u".x"_qs,
                             u"a/.x/b"_qs,  u"x."_qs,    u"a/ ..b /c"_qs, u"alias"_qs,
                             u"alias/x"_qs, u"real"_qs,  u"..."_qs,       u"a:b\\c"_qs,
                             u"x.md"_qs,    u"~/tmp"_qs, u"-"_qs,         u"\u00e9t\u00e9"_qs};
    QStringList written;
    for (const QString& topic : topics) {
        TavrineEntryDraft note;
        note.type = TavrineItemType::note;
        note.name = u"Entry"_qs;
        note.notes = u"x"_qs;
        note.topicPath = topic;
        try {
            written.append(writer.write(note, library));
        } catch (const IoError&) {
        }
    }
    // Without a fixed count, a writer that refused everything would pass, since two empty lists
    // are equal.
    EXPECT_EQ(written.size(), 10) << written.join(u", "_qs).toStdString();
    std::vector<QString> imported = MarkdownImporter(MarkdownParser(), nullptr).scanMarkdownFiles(library);
    QStringList importedPaths(imported.begin(), imported.end());
    // Both lists are sorted because only the set of files matters, not the order of writing or
    // scanning.
    importedPaths.sort();
    written.sort();
    EXPECT_EQ(importedPaths, written);
}

// A staged file that cannot be written (a full disk) leaves nothing behind: no temporary file, no open
// descriptor. Run in a child whose files may not grow past a few bytes.
TEST_F(MarkdownEntryWriterFileTest, AFailedWriteLeavesNoStagedFileAndNoDescriptor) {
    const QString library = root();
    TavrineEntryDraft draft;
    draft.type = TavrineItemType::note;
    draft.name = u"Big"_qs;
    // 4096 characters are far more than the 64 bytes a file may hold in the child, so each attempt
    // has to fail.
    draft.notes = QString(4096, u'x');
    // The lowered limit and the ignored signal apply to a whole process. In a child they end with
    // it and do not affect later tests.
    const std::string seen = tavrine::testing::runInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
        const rlimit limit{64, 64};
        // Returns text that cannot match the expected outcome, so an environment without the limit
        // fails visibly.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("<no limit>");
        // Reading /proc/self/fd takes a descriptor of its own. Both counts are made in the same
        // way, so it cancels out in the difference.
        const qsizetype descriptors =
            QDir(u"/proc/self/fd"_qs).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
        std::string outcome;
        // Repeats the failure so that a descriptor lost on each attempt would add up to three.
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                writer.write(draft, library);
                outcome += "written;";
            } catch (const IoError& error) {
                outcome += error.description().toStdString() + ";";
            }
        }
        const qsizetype after =
            QDir(u"/proc/self/fd"_qs).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
        return outcome + " descriptors " + std::to_string(after - descriptors);
    });
    const std::string failure =
        "Could not write a file in " + at(u"Notes"_qs).toStdString() + ": the file is too large.;";
    EXPECT_EQ(seen, failure + failure + failure + " descriptors 0");
    // The type folder may stay, but the listing includes hidden files, so a leftover staged file
    // would appear here.
    EXPECT_EQ(tree(root()), QStringList({u"Notes"_qs}));
}

// A file name holds at most 255 bytes: a long name is cut after a whole character, leaving room for
// ".md" and any "-N" suffix.
TEST_F(MarkdownEntryWriterFileTest, ALongNameIsCutToAFileNameThatFits) {
    const auto repeated = [](const QString& piece, int times) { return piece.repeated(times); };
    // A digit followed by two marks: the slug keeps all three code points, and the cut has to
    // treat them as one.
    const QString keycap = u"1\uFE0F\u20E3"_qs; // one character of seven bytes
    const QString decomposed = u"e\u0301"_qs;   // one character of three bytes
    struct Case {
        const char* name;
        QString text;
        QString stem;
    };
    // The stem may take 232 bytes; with ".md" that makes 235 and leaves 20 for a suffix.
    // Three-byte characters stop at 77 (231 bytes), since 78 would need 234. "ab" and 76
    // decomposed characters take 230, and one more would reach 233. For 231 letters and " b", the
    // cut at 232 ends on the dash, which is then removed.
    const Case cases[] = {
        {"ascii that fits", repeated(u"a"_qs, 232), repeated(u"a"_qs, 232)},
        {"ascii one over", repeated(u"a"_qs, 233), repeated(u"a"_qs, 232)},
        {"ascii far over", repeated(u"a"_qs, 300), repeated(u"a"_qs, 232)},
        {"a dash at the cut goes", repeated(u"a"_qs, 231) + u" b"_qs, repeated(u"a"_qs, 231)},
        {"cjk", repeated(u"\u65e5"_qs, 100), repeated(u"\u65e5"_qs, 77)},
        {"keycap emoji", repeated(keycap, 40), repeated(keycap, 33)},
        {"a character across the cut", u"ab"_qs + repeated(decomposed, 80),
         u"ab"_qs + repeated(decomposed, 76)},
        {"cjk between ascii", u"x"_qs + repeated(u"\u4e2d"_qs, 80) + u"y"_qs,
         u"x"_qs + repeated(u"\u4e2d"_qs, 77)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavrineEntryDraft draft = commandDraft(c.text, u"ls"_qs);
        // Gives each case a folder of its own. Several share the same stem and would otherwise
        // push each other to "-2".
        draft.topicPath = QString::fromUtf8(c.name);
        const QString first = writer.write(draft, root());
        EXPECT_EQ(QFileInfo(first).fileName(), c.stem + u".md"_qs);
        EXPECT_LE(QFile::encodeName(QFileInfo(first).fileName()).size(), 255);
        // The second write of the same draft needs a suffix, which must fit without shortening the
        // stem further.
        const QString second = writer.write(draft, root());
        EXPECT_EQ(QFileInfo(second).fileName(), c.stem + u"-2.md"_qs);
        // Only the file name is cut; the front matter still holds the full text.
        EXPECT_EQ(MarkdownParser().parse(second, root()).name, c.text) << "the name itself is whole";
    }
}

// A folder name holds at most 255 bytes too: each topic folder is cut after a whole character, and the
// import reads the folders it was written to as the entry's topics.
TEST_F(MarkdownEntryWriterFileTest, ALongTopicIsCutToFolderNamesThatFit) {
    const auto repeated = [](const QString& piece, int times) { return piece.repeated(times); };
    const QString a = u"a"_qs;
    const QString cjk = u"\u65e5"_qs;                            // three bytes
    const QString keycap = u"1\uFE0F\u20E3"_qs;                  // one character of seven bytes
    const QString decomposed = u"e\u0301"_qs;                    // one character of three bytes
    // One byte for the letter and two for each of the 300 marks. This character cannot fit whole,
    // so it is cut between code points: the letter and 127 marks take 255 bytes, hence left(128)
    // below.
    const QString marks = u"a"_qs + repeated(u"\u0301"_qs, 300); // one character of 601 bytes
    struct Case {
        const char* name;
        QString topicPath;
        QStringList folders;
    };
    // Folders may use all 255 bytes, as they need no extension or suffix. 252 letters and a
    // three-byte character fit exactly; with 253 letters the total is 256 and the whole character
    // goes. 85 three-byte characters also make 255. For 254 letters and " bb", the cut leaves a
    // space at the end, which is removed as well.
    const Case cases[] = {
        {"just under", repeated(a, 254), {repeated(a, 254)}},
        {"at the limit", repeated(a, 255), {repeated(a, 255)}},
        {"one over", repeated(a, 256), {repeated(a, 255)}},
        {"far over", repeated(a, 1000), {repeated(a, 255)}},
        {"a three-byte character ending at the limit", repeated(a, 252) + cjk, {repeated(a, 252) + cjk}},
        {"a three-byte character across the limit", repeated(a, 253) + cjk, {repeated(a, 253)}},
        {"only three-byte characters", repeated(cjk, 100), {repeated(cjk, 85)}},
        {"an emoji across the limit", repeated(a, 250) + keycap + a, {repeated(a, 250)}},
        {"a combining mark across the limit", repeated(a, 253) + decomposed, {repeated(a, 253)}},
        {"a space at the cut goes", repeated(a, 254) + u" bb"_qs, {repeated(a, 254)}},
        {"one character longer than a name", marks, {marks.left(128)}},
        {"several folders",
         u"x/"_qs + repeated(a, 256) + u"/y/"_qs + repeated(cjk, 90) + u"/z"_qs,
         {u"x"_qs, repeated(a, 255), u"y"_qs, repeated(cjk, 85), u"z"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavrineEntryDraft draft = commandDraft(u"Status"_qs, u"git status"_qs);
        draft.topicPath = c.topicPath;
        const QString expected = at(u"Commands/"_qs + c.folders.join(u'/') + u"/status.md"_qs);
        // The announced path must already be cut in the same way as the one write() uses.
        EXPECT_EQ(writer.destinationPath(draft, root()), expected);
        QString written;
        try {
            written = writer.write(draft, root());
        } catch (const IoError& error) {
            ADD_FAILURE() << error.description().toStdString();
            // There is no file to parse after a refused write, so the other checks of this case
            // are skipped.
            continue;
        }
        EXPECT_EQ(written, expected);
        for (const QString& folder : c.folders)
            EXPECT_LE(QFile::encodeName(folder).size(), 255);
        // The cut affects the path only; the caller's draft keeps its full topic.
        EXPECT_EQ(draft.topicPath, c.topicPath);
        const TavrineItem item = MarkdownParser().parse(written, root());
        // The parser takes topics from the folders, type folder first, so a cut topic is read back
        // in its cut form.
        EXPECT_EQ(item.topics.toList(), QStringList{u"Commands"_qs} + c.folders);
        EXPECT_EQ(item.name, u"Status"_qs);
        // Several cases end in the same folder of 255 letters. Without the removal, the next one
        // would be written as "status-2.md".
        QDir(at(u"Commands"_qs)).removeRecursively();
    }
}

// ---- Round trips --------------------------------------------------------------------------------

// Tricky texts for every field: typed words, indicators, non-ASCII, several lines, tabs.
const QStringList trickyTexts{u"yes"_qs,
                              u"1.0"_qs,
                              u"2024-05-01"_qs,
                              u"~"_qs,
                              u"Git: Status"_qs,
                              u"#hash"_qs,
                              u"- dash"_qs,
                              u"'quoted'"_qs,
                              u"Caf\u00e9 \U0001F600"_qs,
                              u"two\nlines"_qs,
                              u"tab\tand\nline"_qs,
                              u"@at *star &amp"_qs};

// The parameter is the item type, so each type goes through the full list of tricky texts.
class WriterRoundTripTest : public ::testing::TestWithParam<TavrineItemType> {};

TEST_P(WriterRoundTripTest, TheParserReadsBackWhatTheWriterWrote) {
    QTemporaryDir dir;
    // Files pile up in the one folder during this loop, which is why paths are compared with what
    // write() returned and not with fixed names.
    for (const QString& tricky : trickyTexts) {
        SCOPED_TRACE(tricky.toStdString());
        TavrineEntryDraft draft;
        draft.type = GetParam();
        draft.topicPath = u"Topic/Sub"_qs;
        // The leading spaces check the trimming, and the added word keeps a real name behind a
        // text that is only punctuation, such as "~".
        draft.name = u"  "_qs + tricky + u" name"_qs;
        draft.description = tricky;
        draft.tags = {tricky, u" "_qs, u"plain"_qs};
        draft.aliases = {tricky};
        // The colour is in capitals on purpose: the writer keeps the case, and the parser returns
        // "#abcdef".
        draft.display = TavrineDisplay{tricky, u"star"_qs, u"a.svg"_qs, u"b.png"_qs, u"#ABCDEF"_qs};
        draft.notes = u"Body: "_qs + tricky;
        // From here on fields of every type are filled, whatever the draft's type; the switch
        // below reads back those that belong to the type.
        draft.command = tricky;
        // One variant lacks a name and the other an expected output: they come back as "Command 1"
        // and as empty text.
        draft.commands = {{u"1"_qs, u""_qs, u"ls"_qs, tricky}, {u"2"_qs, tricky, tricky, u""_qs}};
        draft.expectedOutput = tricky;
        draft.bugID = tricky;
        draft.workaround = tricky;
        draft.resolution = tricky;
        draft.scriptLanguage = tricky;
        draft.script = tricky + u"\nsecond line"_qs;

        const QString path = MarkdownEntryWriter().write(draft, dir.path());
        const TavrineItem item = MarkdownParser().parse(path, dir.path());
        EXPECT_EQ(item.type, draft.type);
        EXPECT_EQ(item.name, draft.name.trimmed());
        EXPECT_EQ(item.description, tricky);
        EXPECT_EQ(item.tags, QStringList({tricky, u"plain"_qs}));
        EXPECT_EQ(item.aliases, QStringList({tricky}));
        EXPECT_EQ(item.display,
                  (TavrineDisplay{tricky, u"star"_qs, u"a.svg"_qs, u"b.png"_qs, u"#abcdef"_qs}));
        EXPECT_EQ(item.notes, draft.notes);
        EXPECT_EQ(item.relativePath, QDir(dir.path()).relativeFilePath(path));
        // Skips the first topic, which is the folder of the type and so differs with the
        // parameter.
        EXPECT_EQ(item.topics.toList().mid(1), QStringList({u"Topic"_qs, u"Sub"_qs}));
        switch (draft.type) {
        case TavrineItemType::command:
            EXPECT_EQ(item.command, tricky);
            EXPECT_EQ(item.expectedOutput, tricky);
            break;
        case TavrineItemType::commandGroup:
            // Stops before indexing if a variant was lost.
            ASSERT_EQ(item.commands.size(), 2u);
            EXPECT_EQ(item.commands[0].name, u"Command 1"_qs);
            EXPECT_EQ(item.commands[0].command, u"ls"_qs);
            EXPECT_EQ(item.commands[0].expectedOutput, tricky);
            EXPECT_EQ(item.commands[1].name, tricky);
            EXPECT_EQ(item.commands[1].command, tricky);
            EXPECT_EQ(item.commands[1].expectedOutput, u""_qs);
            EXPECT_EQ(item.expectedOutput, tricky);
            break;
        case TavrineItemType::bug:
            EXPECT_EQ(item.bugID, tricky);
            EXPECT_EQ(item.workaround, tricky);
            EXPECT_EQ(item.resolution, tricky);
            break;
        case TavrineItemType::script:
            EXPECT_EQ(item.scriptLanguage, tricky);
            // Always several lines, so the script goes through either the block form or, when it
            // contains a tab, the quoted form.
            EXPECT_EQ(item.script, draft.script);
            break;
        // A note has no fields of its own; its text was compared above.
        case TavrineItemType::note:
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Types, WriterRoundTripTest, ::testing::ValuesIn(allTavrineItemTypes),
                         [](const ::testing::TestParamInfo<TavrineItemType>& param) {
                             // Test names may not contain a dash, so "command-group" becomes
                             // "commandgroup".
                             return rawValue(param.param).remove(u'-').toStdString();
                         });

} // namespace
