/*
 * Runs directory imports against temporary folders and checks both the returned summary and what
 * reaches the destination. The fixture owns the folder and an in-memory destination that stands
 * for the store; a test fills the folder, calls the import and compares paths, fields, issues or
 * the error thrown. Cases that depend on file permissions run in a child process, whose result
 * comes back as one string because its memory is not the parent's. Cases that change the library
 * in mid-import hook into the walk and act when it reaches a chosen path. The sorting test needs
 * no files and compares with a plain stable sort.
 */
#include "core/library/MarkdownImporter.h"

#include "ImportWalkTesting.h"
#include "QtPrinters.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrine;

namespace tavrine {
// GoogleTest finds this through argument-dependent lookup, so it sits in the namespace of the
// type; a failed comparison then prints path and message in readable form.
void PrintTo(const ImportIssue& issue, std::ostream* out) {
    *out << '{' << issue.path.toStdString() << ", " << issue.message.toStdString() << '}';
}
} // namespace tavrine

namespace {

// Records what the importer hands over; can be told to fail.
class RecordingEngine : public ImportDestination {
public:
    // The call is counted before the possible throw, so a failed call still shows up in the
    // counter, while the earlier content stays as it was.
    void replaceAll(std::vector<TavrineItem> items) override {
        ++replaceAllCalls;
        if (failReplaceAll)
            throw Error(u"The database is locked."_qs);
        content = std::move(items);
    }

    // Paths come out in the order the importer delivered them, unsorted, so comparing this list
    // also checks the order of the entries.
    QStringList relativePaths() const {
        QStringList paths;
        for (const TavrineItem& item : content)
            paths.append(item.relativePath);
        return paths;
    }

    int replaceAllCalls = 0;
    bool failReplaceAll = false;
    std::vector<TavrineItem> content;
};

// Hidden entries have to be asked for explicitly, as the tests rely on them being present and then
// ignored. An ASSERT here leaves only this function: the failure is recorded, but the calling test
// runs on.
void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The path relative to the source root is hung under the target, so Notes/a.md below
        // `from` becomes Notes/a.md below `to`.
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir())
            ASSERT_TRUE(QDir().mkpath(target));
        else
            ASSERT_TRUE(QFile::copy(source, target)) << source.toStdString();
    }
}

// Creates missing parent folders and replaces an existing file. The file closes when the function
// returns, so the bytes are written out before a following import reads them.
void writeFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A small note that parses without an issue, for tests where only the path or the number of files
// matters.
const QByteArray noteFile = "---\nschema: tavrine/v1\ntype: note\nname: A note\n---\nBody.\n";

class MarkdownImporterTest : public ::testing::Test {
protected:
    // Paths are sorted by a locale-aware collator, so the default locale is pinned; otherwise the
    // expected order could change with the machine the tests run on.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Each call builds a new importer around the same engine, so the effect of an import can be
    // read from `engine` afterwards, even when the call threw.
    ImportSummary import(const QString& root) {
        return MarkdownImporter(MarkdownParser(), engine).importDirectory(root);
    }
    QString at(const QString& relative) const { return library.filePath(relative); }

    QTemporaryDir library;
    // Shared with the importer, while the test keeps its own handle for inspection. GoogleTest
    // builds a new fixture for each test, so counters and content start fresh.
    std::shared_ptr<RecordingEngine> engine = std::make_shared<RecordingEngine>();
};

TEST_F(MarkdownImporterTest, ImportsTheFixtureLibraryAndReportsEveryBrokenFile) {
    copyTree(QStringLiteral(TAVRINE_TEST_DATA_DIR "/library"), library.path());
    // Too large to keep in the repository: one byte over the limit.
    writeFile(at(u"Broken/huge.md"_qs), noteFile + QByteArray(MarkdownParser::maxFileSize, 'x'));

    const ImportSummary summary = import(library.path());

    EXPECT_EQ(engine->replaceAllCalls, 1);
    EXPECT_EQ(summary.importedCount, 10);
    // The order ignores case: archive.md comes before Bugs, although by code unit 'B' (0x42) would
    // precede 'a' (0x61). The first entry also shows that a folder whose name ends in .md is
    // entered like any other, and Upper.MD that the extension matches in either case.
    EXPECT_EQ(
        engine->relativePaths(),
        QStringList({u"archive.md/inside.md"_qs, u"Bugs/4711.md"_qs, u"Commands/Containers/docker-ps.md"_qs,
                     u"Commands/git-status.md"_qs, u"Groups/git-log.md"_qs,
                     u"Notes/Caf\u00e9/\u00fcber-notiz.md"_qs, u"Notes/Upper.MD"_qs,
                     u"Notes/windows-crlf.md"_qs, u"Scripts/backup.md"_qs, u"Scripts/crlf-script.md"_qs}))
        << "hidden items, other extensions and broken files stay out";
    const std::vector<ImportIssue> expectedIssues{
        {at(u"Broken/alias-bomb.md"_qs), u"alias-bomb.md is missing required field bug_id."_qs},
        {at(u"Broken/bad-yaml.md"_qs),
         u"bad-yaml.md has malformed YAML: did not find expected ',' or ']' while parsing a flow sequence at line 5, column 1."_qs},
        {at(u"Broken/deep-nesting.md"_qs),
         u"deep-nesting.md has malformed YAML: nesting is deeper than 512 levels at line 5, column 515."_qs},
        {at(u"Broken/huge.md"_qs), u"huge.md is larger than 8 MiB."_qs},
        {at(u"Broken/invalid-utf8.md"_qs), u"invalid-utf8.md is not valid UTF-8 text."_qs},
        {at(u"Broken/missing-name.md"_qs), u"missing-name.md is missing required field name."_qs},
        {at(u"Broken/no-front-matter.md"_qs), u"no-front-matter.md is missing YAML front matter."_qs},
        {at(u"Broken/numeric-bug-id.md"_qs), u"numeric-bug-id.md is missing required field bug_id."_qs},
        {at(u"Broken/unknown-type.md"_qs), u"unknown-type.md has invalid type snippet."_qs},
        {at(u"Broken/wrong-schema.md"_qs), u"wrong-schema.md uses unsupported schema tavrine/v2."_qs},
    };
    // The vectors are compared element by element, so the issues must come in path order as well
    // as with the exact wording.
    EXPECT_EQ(summary.issues, expectedIssues);
}

TEST_F(MarkdownImporterTest, FixtureEntriesCarryTheirFields) {
    copyTree(QStringLiteral(TAVRINE_TEST_DATA_DIR "/library"), library.path());
    import(library.path());
    // Lookups below use at(), which throws for a path that was not imported, so a missing entry
    // fails the test instead of being compared as a default item.
    std::map<QString, TavrineItem> byPath;
    for (const TavrineItem& item : engine->content)
        byPath[item.relativePath] = item;

    const TavrineItem& docker = byPath.at(u"Commands/Containers/docker-ps.md"_qs);
    EXPECT_EQ(docker.command, u"docker ps --format '{{.Names}}'"_qs);
    EXPECT_EQ(docker.expectedOutput, u"web\ndb\n"_qs);
    // The topics equal the folders on the relative path, outermost first:
    // Commands/Containers/docker-ps.md gives Commands, then Containers. The file name is not among
    // them.
    EXPECT_EQ(docker.topics, QStringList({u"Commands"_qs, u"Containers"_qs}));
    EXPECT_EQ(docker.display->color, u"#1d63ed"_qs);
    EXPECT_EQ(docker.sourcePath, at(u"Commands/Containers/docker-ps.md"_qs));

    const TavrineItem& group = byPath.at(u"Groups/git-log.md"_qs);
    // Asserted, not just expected, because the next check reads index 1.
    ASSERT_EQ(group.commands.size(), 2u);
    EXPECT_EQ(group.commands[1].name, u"Command 2"_qs);
    EXPECT_EQ(group.primaryCopyText(), u"git log --oneline"_qs);

    EXPECT_EQ(byPath.at(u"Bugs/4711.md"_qs).primaryCopyText(), u"4711"_qs);
    EXPECT_EQ(byPath.at(u"Bugs/4711.md"_qs).expectedOutput, u""_qs);

    const TavrineItem& note = byPath.at(u"Notes/Caf\u00e9/\u00fcber-notiz.md"_qs);
    // Non-ASCII text is written as escapes, which fixes the exact code points: a decomposed U
    // followed by a combining diaeresis would not compare equal.
    EXPECT_EQ(note.name, u"\u00dcber Zeichen"_qs);
    EXPECT_EQ(note.tags, QStringList({u"Stra\u00dfe"_qs, u"\u65e5\u672c\u8a9e"_qs}));
    EXPECT_EQ(note.topics, QStringList({u"Notes"_qs, u"Caf\u00e9"_qs}));
    EXPECT_EQ(note.notes,
              u"Ein Absatz mit Umlauten: \u00e4\u00f6\u00fc \u00df.\n\nZweiter Absatz \U0001F600."_qs);

    // Windows line ends read as single breaks: no blank line is gained anywhere.
    EXPECT_EQ(byPath.at(u"Notes/windows-crlf.md"_qs).notes,
              u"First line\nSecond line\n\nAfter a blank line"_qs);
    const TavrineItem& script = byPath.at(u"Scripts/crlf-script.md"_qs);
    EXPECT_EQ(script.script, u"Get-Process\nStop-Process -Name x"_qs);
    EXPECT_EQ(script.notes, u"Body line one\nBody line two"_qs);
}

TEST_F(MarkdownImporterTest, ImportsOnlyVisibleMarkdownFilesInPathOrder) {
    writeFile(at(u"Notes/a.md"_qs), noteFile);
    writeFile(at(u"Notes/B.MD"_qs), noteFile);
    writeFile(at(u"Notes/c.markdown"_qs), noteFile);
    // This name is just "md" without a dot, so it has no extension and must not count as Markdown.
    writeFile(at(u"Notes/md"_qs), noteFile);
    writeFile(at(u".hidden/d.md"_qs), noteFile);
    writeFile(at(u".e.md"_qs), noteFile);
    // A relative link target is resolved from the folder holding the link, so link.md points to
    // Notes/a.md. If links were followed, the same note would be imported twice.
    ASSERT_EQ(::symlink("a.md", QFile::encodeName(at(u"Notes/link.md"_qs)).constData()), 0);
    // The same check for a folder: following it would add Linked/a.md and Linked/B.MD.
    ASSERT_EQ(::symlink("Notes", QFile::encodeName(at(u"Linked"_qs)).constData()), 0);

    // The empty issue list matters too: skipped files are passed over silently, not reported as
    // broken.
    EXPECT_EQ(import(library.path()), (ImportSummary{2, {}}));
    EXPECT_EQ(engine->relativePaths(), QStringList({u"Notes/a.md"_qs, u"Notes/B.MD"_qs}));
}

// Large libraries are parsed on several threads; entries and issues must still come in file order.
TEST_F(MarkdownImporterTest, ALargeLibraryKeepsFileOrderForEntriesAndIssues) {
    QStringList expectedEntries;
    std::vector<ImportIssue> expectedIssues;
    for (int i = 0; i < 1000; ++i) {
        const QString relative = u"Notes/%1.md"_qs.arg(i, 4, 10, QChar(u'0'));
        // Hits 0, 97, 194 and so on up to 970, which makes 11 broken files spread through the list
        // and leaves 989 entries. Gaps in the middle would reveal results that are joined in the
        // wrong order.
        if (i % 97 == 0) {
            writeFile(at(relative), "no front matter\n");
            // The message stays empty because only the path is compared below; of the real message
            // the test asks just that there is one.
            expectedIssues.push_back({at(relative), {}});
        } else {
            writeFile(at(relative), noteFile);
            expectedEntries.append(relative);
        }
    }
    const ImportSummary summary = import(library.path());
    EXPECT_EQ(summary.importedCount, expectedEntries.size());
    EXPECT_EQ(engine->relativePaths(), expectedEntries);
    // The loop indexes both lists by the same counter, so unequal sizes have to end the test here.
    ASSERT_EQ(summary.issues.size(), expectedIssues.size());
    for (std::size_t i = 0; i < expectedIssues.size(); ++i) {
        EXPECT_EQ(summary.issues[i].path, expectedIssues[i].path);
        EXPECT_FALSE(summary.issues[i].message.isEmpty());
    }
}

// Large lists are sorted in runs on several threads and merged; the order must be that of one
// stable sort, paths equal but for case keeping their given order across run boundaries.
TEST(SortPathsTest, SortingOnSeveralThreadsGivesTheOrderOfOneStableSort) {
    std::vector<QString> paths;
    // A fixed seed makes the sequence repeatable, so a failure can be reproduced.
    std::uint32_t state = 7;
    const auto next = [&state] {
        // A linear congruential generator; the unsigned 32-bit arithmetic wraps, which serves as
        // the modulus. From state 7 the first step gives 1025555898, and the shift below returns
        // 4006077.
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped before
        // callers take a remainder.
        return state >> 8;
    };
    // Several names differ only in case, such as readme, Readme and README. They compare as equal
    // and so make a sort that is not stable visible; the accented names exercise the locale's
    // rules.
    const QStringList names = {u"readme"_qs, u"Readme"_qs, u"README"_qs, u"caf\u00e9"_qs,  u"Cafe"_qs,
                               u"zeta"_qs,   u"Alpha"_qs,  u"alpha"_qs,  u"\u00c4rger"_qs, u"b"_qs};
    // At most 10 * 10 * 50 = 5000 different paths exist, so 20000 draws are certain to contain
    // repeats, and ties are likely to land in different runs.
    for (int i = 0; i < 20000; ++i)
        paths.push_back(u"/lib/"_qs + names[qsizetype(next() % 10)] + u"/"_qs +
                        names[qsizetype(next() % 10)] + u"-%1.md"_qs.arg(next() % 50));
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Three threads cannot split 20000 paths evenly, and eight threads get fewer paths than
    // threads when the size is 7, so uneven and empty shares are covered along with the
    // single-threaded case.
    for (std::size_t threads :
         {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5), std::size_t(8)}) {
        SCOPED_TRACE(threads);
        for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(7), paths.size()}) {
            SCOPED_TRACE(size);
            std::vector<QString> sorted(paths.begin(), paths.begin() + std::ptrdiff_t(size));
            std::vector<QString> reference = sorted;
            std::stable_sort(reference.begin(), reference.end(),
                             [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
            MarkdownImporter::sortPaths(sorted, threads);
            // This comparison is case-sensitive, unlike the collator, so two tied paths in swapped
            // order count as a difference.
            EXPECT_EQ(sorted, reference);
        }
    }
}

TEST_F(MarkdownImporterTest, PathsEqualButForCaseKeepTheirListingOrder) {
    writeFile(at(u"x/Readme.md"_qs), noteFile);
    writeFile(at(u"x/README.md"_qs), noteFile);
    writeFile(at(u"x/readme.md"_qs), noteFile);
    // The unsorted listing is the order in which the file system names the files. As the three
    // names tie in the collator, a stable sort has to leave them in just this order.
    const QStringList listed = QDir(at(u"x"_qs)).entryList(QDir::Files, QDir::Unsorted);
    import(library.path());
    QStringList imported;
    for (const TavrineItem& item : engine->content)
        imported.append(QFileInfo(item.sourcePath).fileName());
    EXPECT_EQ(imported, listed);
}

TEST_F(MarkdownImporterTest, AnEmptyLibraryEmptiesTheEngine) {
    // The entry placed beforehand shows that the import really clears the store: an empty folder
    // is a valid library and is handed over as an empty list.
    engine->content.push_back(TavrineItem{});
    EXPECT_EQ(import(library.path()), (ImportSummary{0, {}}));
    EXPECT_EQ(engine->replaceAllCalls, 1);
    EXPECT_TRUE(engine->content.empty());
}

TEST_F(MarkdownImporterTest, AMissingLibraryFolderLeavesTheEngineAlone) {
    engine->content.push_back(TavrineItem{});
    writeFile(at(u"file.md"_qs), noteFile);
    // Covers a path that does not exist, one that is a file, and a null string, which must be
    // refused and not taken for the current folder.
    for (const QString& root : {at(u"gone"_qs), at(u"file.md"_qs), QString()}) {
        SCOPED_TRACE(root.toStdString());
        try {
            import(root);
            // Reached only when nothing was thrown; without it an import that wrongly succeeds
            // would pass unnoticed. An exception of another type is not caught here and fails the
            // test through GoogleTest.
            FAIL() << "expected an IoError";
        } catch (const IoError& error) {
            EXPECT_EQ(error.description(),
                      u"The library folder "_qs + root + u" is missing or unreadable."_qs);
        }
    }
    // The error must come before the hand-over, or a mistyped root would wipe the store.
    EXPECT_EQ(engine->replaceAllCalls, 0);
    EXPECT_EQ(engine->content.size(), 1u);
}

// The import as a user to whom permissions apply (the tests may run as root), in a child process: what it
// threw, or what it imported, and what the engine was handed.
std::string importAsUnprivilegedUser(const std::function<ImportSummary()>& import,
                                     const RecordingEngine& engine) {
    // The callback runs in the child, so changes to the engine and failed checks there do not
    // reach the parent. Everything worth knowing is therefore packed into the returned string.
    return tavrine::testing::runInChild(
        [&] {
            // The child starts with the parent's test state, so a failure recorded earlier must
            // not be blamed on a check made in the child.
            const bool failedBefore = ::testing::Test::HasFailure();
            std::string outcome;
            try {
                // If the import throws, the assignment never happens, and the handler below fills
                // the outcome with the error text instead.
                outcome = "imported " + std::to_string(import().importedCount);
            } catch (const Error& error) {
                outcome = error.description().toStdString();
            }
            outcome += "; replaceAll calls " + std::to_string(engine.replaceAllCalls) + ", entries " +
                       std::to_string(engine.content.size());
            if (!failedBefore && ::testing::Test::HasFailure())
                outcome += "; a check in the child failed";
            return outcome;
        },
        tavrine::testing::ChildUser::unprivileged);
}

// Passing an unreadable folder over would drop its entries, and their copy counters, from the store.
TEST_F(MarkdownImporterTest, AnUnreadableFolderInsideTheLibraryFailsTheImport) {
    engine->content.push_back(TavrineItem{});
    writeFile(at(u"open/a.md"_qs), noteFile);
    writeFile(at(u"closed/b.md"_qs), noteFile);
    // Comes after the files are written and before the child starts: an ordinary user may change
    // the mode only of files it owns.
    tavrine::testing::handToUnprivilegedUser(library.path());
    const std::string seen = importAsUnprivilegedUser(
        [&] {
            // The mode is changed on disk and outlives the child, so the parent sets it back to
            // 0755 afterwards; otherwise the temporary folder might not be removable.
            EXPECT_EQ(::chmod(QFile::encodeName(at(u"closed"_qs)).constData(), 0), 0);
            return import(library.path());
        },
        *engine);
    ::chmod(QFile::encodeName(at(u"closed"_qs)).constData(), 0755);
    // The outcome names the folder and the system's reason, and the untouched engine shows that
    // open/a.md was not handed over as a partial library.
    EXPECT_EQ(seen, "Could not read the folder " + at(u"closed"_qs).toStdString() +
                        " of the library: Permission denied.; replaceAll calls 0, entries 1");
}

// Something done to the library while an import runs, set off when the walk has listed the folder or
// is about to read the file `when` (relative to the library; empty for the library folder itself).
struct Disturbance {
    // Becomes part of the test's name, so it must be unique and made only of letters and digits.
    const char* name;
    const char* when;
    // A plain function pointer, so the lambdas in the table cannot capture and get the library
    // path as an argument.
    void (*act)(const QString& library);
    const char* failingFolder; // the folder the error names, relative; null for the library itself
    const char* reason;        // the system's words for why that folder could not be read
};

// Without this overload GoogleTest would print the parameter as raw bytes.
void PrintTo(const Disturbance& disturbance, std::ostream* out) {
    *out << disturbance.name;
}

// A failed rename is recorded but does not throw; in the child it shows up in the outcome string,
// so a disturbance that did not take place cannot pass as a success.
void moveFolder(const QString& from, const QString& to) {
    EXPECT_EQ(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
}

void changeMode(const QString& path, mode_t mode) {
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The trigger sets the phase. An empty one fires when the library has been listed but b has not;
// "b" fires once the last folder is listed; "a.md" fires when reading begins, so a change to b
// then has to be noticed although its listing had succeeded. Rows with null expect the message
// about the library folder itself.
const Disturbance disturbances[] = {
    {"AFolderRenamedBeforeItIsListed", "",
     [](const QString& lib) { moveFolder(lib + u"/b"_qs, lib + u"/b2"_qs); }, "b",
     "No such file or directory"},
    {"AFolderReplacedByAFileBeforeItIsListed", "",
     [](const QString& lib) {
         // The folder has to go first, since a file cannot be created under a name that a folder
         // still holds.
         EXPECT_TRUE(QDir(lib + u"/b"_qs).removeRecursively());
         writeFile(lib + u"/b"_qs, noteFile);
     },
     "b", "Not a directory"},
    {"AFolderMadeUnreadableBeforeItIsListed", "", [](const QString& lib) { changeMode(lib + u"/b"_qs, 0); },
     "b", "Permission denied"},
    {"AFolderRemovedWhileItsFilesAreRead", "a.md",
     [](const QString& lib) { EXPECT_TRUE(QDir(lib + u"/b"_qs).removeRecursively()); }, "b",
     "No such file or directory"},
    {"AFolderMadeUnreadableWhileItsFilesAreRead", "a.md",
     [](const QString& lib) { changeMode(lib + u"/b"_qs, 0); }, "b", "Permission denied"},
    {"TheLibraryRenamedAfterItsLastFolderWasListed", "b",
     [](const QString& lib) { moveFolder(lib, lib + u".gone"_qs); }, nullptr, nullptr},
    {"TheLibraryRenamedWhileItsFilesAreRead", "a.md",
     [](const QString& lib) { moveFolder(lib, lib + u".gone"_qs); }, nullptr, nullptr},
    {"TheLibraryReplacedByACopyWhileItsFilesAreRead", "a.md",
     [](const QString& lib) {
         // Every file still reads, from the copy: only the folder's identity tells.
         copyTree(lib, lib + u".copy"_qs);
         // A folder cannot be renamed onto one that is not empty, so the original moves aside
         // first. As it still exists under the new name, its inode stays taken and the copy must
         // have a different one.
         moveFolder(lib, lib + u".old"_qs);
         moveFolder(lib + u".copy"_qs, lib);
     },
     nullptr, nullptr},
    {"TheLibraryMadeUnreadableWhileItsFilesAreRead", "a.md", [](const QString& lib) { changeMode(lib, 0); },
     nullptr, nullptr},
};

class ImportDisturbanceTest : public MarkdownImporterTest, public ::testing::WithParamInterface<Disturbance> {
protected:
    // The library is opened up before b, because changing b needs search permission on its parent.
    // Results are ignored, since a case may have moved or removed either folder.
    void TearDown() override {
        // Let the temporary folder be removed whatever the case left behind.
        for (const QString& folder : {lib(), lib() + u"/b"_qs})
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        // The override replaces the base version, so the call is needed to put the default locale
        // back.
        MarkdownImporterTest::TearDown();
    }
    // A subfolder of the temporary folder, so that the library itself can be renamed; siblings
    // such as lib.gone and lib.old then still lie inside the temporary folder and vanish with it.
    QString lib() const { return at(u"lib"_qs); }
};

// The library is a.md and the folder b with two files; the store holds what an earlier import gave.
// Whatever happens to a folder while it is walked or read, the import fails with an error naming it
// and the store keeps its entries.
TEST_P(ImportDisturbanceTest, TheImportFailsAndTheStoreKeepsItsEntries) {
    const Disturbance& disturbance = GetParam();
    writeFile(lib() + u"/a.md"_qs, noteFile);
    writeFile(lib() + u"/b/c.md"_qs, noteFile);
    writeFile(lib() + u"/b/d.md"_qs, noteFile);
    engine->content.push_back(TavrineItem{});
    tavrine::testing::handToUnprivilegedUser(library.path());

    // Paths are compared exactly, so the empty case yields the library path without a trailing
    // slash, while "b" yields that path followed by /b.
    const QString trigger = *disturbance.when ? lib() + u'/' + QString::fromUtf8(disturbance.when) : lib();
    const QString expected =
        disturbance.failingFolder
            ? u"Could not read the folder "_qs + lib() + u'/' + QString::fromUtf8(disturbance.failingFolder) +
                  u" of the library: "_qs + QString::fromUtf8(disturbance.reason) + u"."_qs
            : u"The library folder "_qs + lib() +
                  u" was moved, removed or made unreadable during the import."_qs;
    // As a user to whom the permissions the disturbance takes away apply.
    const std::string seen = importAsUnprivilegedUser(
        [&] {
            // Counts only visits to the trigger path, since the comparison is evaluated first, and
            // the disturbance acts on the first of them alone.
            int touches = 0;
            const tavrine::testing::ImportWalkTouch touch([&](const QString& path) {
                if (path == trigger && touches++ == 0)
                    disturbance.act(lib());
            });
            try {
                return import(lib());
            } catch (...) {
                // Proves that the error followed the disturbance: 0 would mean the walk never got
                // to the trigger, 2 that it came by twice. The exception then goes on to be turned
                // into the outcome text.
                EXPECT_EQ(touches, 1);
                throw;
            }
        },
        *engine);
    EXPECT_EQ(seen, expected.toStdString() + "; replaceAll calls 0, entries 1");
}

// The names from the table replace the default numeric suffixes, so a single case can be picked by
// a readable filter.
INSTANTIATE_TEST_SUITE_P(WhileImporting, ImportDisturbanceTest, ::testing::ValuesIn(disturbances),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(MarkdownImporterTest, FilesDeletedDuringTheImportAreOrdinaryDeletions) {
    writeFile(at(u"a.md"_qs), noteFile);
    writeFile(at(u"b/c.md"_qs), noteFile);
    writeFile(at(u"b/d.md"_qs), noteFile);
    const tavrine::testing::ImportWalkTouch touch([&](const QString& path) {
        // Listing b happens after the library folder was listed, so a.md is already on the list
        // and its absence shows only when it is read.
        if (path == at(u"b"_qs)) {
            EXPECT_TRUE(QFile::remove(at(u"a.md"_qs))); // listed already
        }
        // The hook runs before c.md is read, so c.md itself still imports while d.md is gone by
        // its turn.
        if (path == at(u"b/c.md"_qs)) {
            EXPECT_TRUE(QFile::remove(at(u"b/d.md"_qs))); // about to be read
        }
    });
    const ImportSummary summary = import(library.path());
    // A vanished file is an issue in the summary, whereas a vanished folder makes the import
    // throw. The remaining entry is still handed over, so the store loses the two deleted notes.
    EXPECT_EQ(summary,
              (ImportSummary{1,
                             {{at(u"a.md"_qs), u"Could not read a.md: No such file or directory."_qs},
                              {at(u"b/d.md"_qs), u"Could not read d.md: No such file or directory."_qs}}}));
    EXPECT_EQ(engine->relativePaths(), QStringList({u"b/c.md"_qs}));
}

TEST_F(MarkdownImporterTest, AnEngineFailureEndsTheImport) {
    writeFile(at(u"a.md"_qs), noteFile);
    engine->failReplaceAll = true;
    // The destination's error passes through to the caller and is not turned into an issue of the
    // summary.
    EXPECT_THROW(import(library.path()), Error);
}

TEST_F(MarkdownImporterTest, RootGivenWithATrailingSlashOrDotsGivesCleanPaths) {
    writeFile(at(u"Notes/a.md"_qs), noteFile);
    import(library.path() + u"/Notes/../"_qs);
    // Guards the two index accesses below. The root given ends in /Notes/../, yet both paths must
    // read as if the plain library path had been passed.
    ASSERT_EQ(engine->content.size(), 1u);
    EXPECT_EQ(engine->content[0].sourcePath, at(u"Notes/a.md"_qs));
    EXPECT_EQ(engine->content[0].relativePath, u"Notes/a.md"_qs);
}

} // namespace
