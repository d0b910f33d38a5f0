/*
 * Runs the plugin package validator against real folders built in temporary directories and
 * compares what it throws with the exact sentence a user would read. A test builds a package,
 * bends one thing about it, and turns the validator's outcome into text, where an empty text means
 * the package was accepted. Tables of rows cover identifiers, number texts, limits and
 * entrypoints, while a folder of test data supplies further refused packages. The content hash is
 * checked both against fixed digests and against a second implementation of the same byte layout.
 * The last tests put links, FIFOs, unreadable folders and badly encoded names where the validator
 * walks, some of them under a watchdog because a mistake there would hang instead of failing.
 */
#include "core/plugins/PluginPackageValidator.h"
#include "core/plugins/PluginSystemError.h"

#include "PluginTestSupport.h"
#include "QtPrinters.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QtEndian>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Shared by the tests and const, so a test hands over the folder with each call and leaves nothing
// behind in the validator for the next one.
const PluginPackageValidator validator;

// The description of the error `work` throws, or "" when it throws none.
// A package with run.sh and the manifest given.
struct Package {
    // Must stay declared before `folder`, whose initializer asks it for a path; members are built
    // in declaration order and destroyed in reverse.
    TemporaryFolder temporary;
    PackageFolder folder{temporary.path(u"package"_qs)};

    // The default manifest names run.sh as its entrypoint, so the script is written along with it.
    // Tests that need another manifest write over the file afterwards or remove it first.
    explicit Package(const QJsonObject& manifest = minimalManifest()) {
        folder.write(u"run.sh"_qs, "echo hi\n", true);
        folder.writeManifest(manifest);
    }
    // An accepted package gives an empty string, which is why rows that should pass expect
    // QString().
    QString validate() const {
        return failureOf([&] { validator.loadAndValidate(folder.path()); });
    }
};

// Replaces one key of the first command. Qt's JSON containers hand out copies here, so the changed
// command has to go back into the array and the array back into the manifest; without either step
// the edit would be lost. The manifest must already hold a command, because index 0 is used
// unchecked.
QJsonObject withCommand(QJsonObject manifest, const QString& key, const QJsonValue& value) {
    QJsonArray commands = manifest.value(u"commands"_qs).toArray();
    QJsonObject command = commands[0].toObject();
    command.insert(key, value);
    commands[0] = command;
    manifest.insert(u"commands"_qs, commands);
    return manifest;
}

// Makes the given trigger the manifest's sole one. By default the capability list becomes just
// "automation", replacing whatever list was there, so that a refusal in these tests comes from the
// trigger's own fields.
QJsonObject withTrigger(const QJsonObject& trigger, bool automation = true) {
    QJsonObject manifest = minimalManifest();
    manifest.insert(u"triggers"_qs, QJsonArray{trigger});
    if (automation)
        manifest.insert(u"capabilities"_qs, QJsonArray{u"automation"_qs});
    return manifest;
}

// The given setting becomes the whole settings list; the rest of the minimal manifest stays as it
// is.
QJsonObject withSetting(const QJsonObject& setting) {
    QJsonObject manifest = minimalManifest();
    manifest.insert(u"settings"_qs, QJsonArray{setting});
    return manifest;
}

struct IdentifierCase {
    QString id;
    bool valid;
};

// GoogleTest finds this through argument-dependent lookup when it describes a row, so it has to
// live in the same namespace as the row type. Without it a failure would show the row as raw
// bytes.
void PrintTo(const IdentifierCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "id", c.id);
}

class IdentifierRuleTest : public ::testing::TestWithParam<IdentifierCase> {};

// The id goes through full package validation and not through a helper for identifiers, so this
// also shows that the rule is applied to the manifest's id.
TEST_P(IdentifierRuleTest, AcceptsLowerCaseIdentifiersOfTwoToAHundredCharacters) {
    const IdentifierCase& c = GetParam();
    QJsonObject manifest = minimalManifest();
    manifest.insert(u"id"_qs, c.id);
    // A refused id is quoted back unchanged between curly quotes: "Ab" must appear in the sentence
    // with its capital letter.
    const QString expected =
        c.valid ? QString()
                : u"Plugin identifier \u201C"_qs + c.id + u"\u201D is not a valid plugin identifier."_qs;
    EXPECT_EQ(Package(manifest).validate(), expected);
}

// Lengths 1 and 2 and lengths 100 and 101 sit on either side of the two bounds. "a._-b" shows that
// dot, underscore and hyphen are fine after the first character, while the rows that start with
// one of them are refused. "0x" shows that a digit may come first, and the accented row that a
// letter outside ASCII is refused.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, IdentifierRuleTest,
    ::testing::Values(IdentifierCase{u"a"_qs, false}, IdentifierCase{u"ab"_qs, true},
                      IdentifierCase{u"0x"_qs, true}, IdentifierCase{QString(100, u'a'), true},
                      IdentifierCase{QString(101, u'a'), false}, IdentifierCase{u"a._-b"_qs, true},
                      IdentifierCase{u"Ab"_qs, false}, IdentifierCase{u".ab"_qs, false},
                      IdentifierCase{u"_ab"_qs, false}, IdentifierCase{u"-ab"_qs, false},
                      IdentifierCase{u"a/b"_qs, false}, IdentifierCase{u"a b"_qs, false},
                      IdentifierCase{u"caf\u00E9"_qs, false}, IdentifierCase{u""_qs, false}));

// The three places share one rule but not one label, so the sentence tells the author which field
// to correct. "Run" breaks the rule by its capital, "x" by being a single character.
TEST(IdentifierLabelTest, EachPlaceNamesItsIdentifier) {
    EXPECT_EQ(Package(withCommand(minimalManifest(), u"id"_qs, u"Run"_qs)).validate(),
              u"Command identifier \u201CRun\u201D is not a valid plugin identifier."_qs);
    EXPECT_EQ(Package(withSetting({{u"key"_qs, u"K"_qs}, {u"title"_qs, u"K"_qs}})).validate(),
              u"Setting key \u201CK\u201D is not a valid plugin identifier."_qs);
    EXPECT_EQ(
        Package(withTrigger({{u"id"_qs, u"x"_qs}, {u"event"_qs, u"manual"_qs}, {u"commandID"_qs, u"run"_qs}}))
            .validate(),
        u"Trigger identifier \u201Cx\u201D is not a valid plugin identifier."_qs);
}

struct NumberCase {
    const char* text;
    bool finite;
};

void PrintTo(const NumberCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "text", c.text);
}

class NumberDefaultTest : public ::testing::TestWithParam<NumberCase> {};

// The check is a static function on text alone, so no package is built for these rows.
TEST_P(NumberDefaultTest, AcceptsWholeFiniteCLocaleNumbers) {
    EXPECT_EQ(PluginPackageValidator::isFiniteNumberText(QString::fromUtf8(GetParam().text)),
              GetParam().finite);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberDefaultTest,
    ::testing::Values(NumberCase{"1e3", true}, NumberCase{"0.5", true}, NumberCase{"-12", true},
                      NumberCase{".5", true}, NumberCase{"0x1p3", true}, NumberCase{"inf", false},
                      NumberCase{"nan", false}, NumberCase{"1,5", false}, NumberCase{" 1", false},
                      NumberCase{"1 ", false}, NumberCase{"1e999", false}, NumberCase{"1e-400", false},
                      NumberCase{"12abc", false}, NumberCase{"", false}, NumberCase{"\u00A01", false}));

// Each limit just under, at and over the boundary.
struct LimitCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    QJsonObject manifest;
    // Empty for a row that lies inside its limit.
    QString failure;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

class ManifestLimitTest : public ::testing::TestWithParam<LimitCase> {};

// A row inside the limit must pass validation as a whole, not merely avoid its own sentence,
// because the expected text is then empty.
TEST_P(ManifestLimitTest, RefusesOnlyWhatLiesOutside) {
    EXPECT_EQ(Package(GetParam().manifest).validate(), GetParam().failure);
}

// The trigger carries neither id nor title. The rows accepted with it, such as delay0, show that
// both may be left out.
QJsonObject appLaunch(qint64 delay) {
    return withTrigger(
        {{u"event"_qs, u"app-launch"_qs}, {u"commandID"_qs, u"run"_qs}, {u"delaySeconds"_qs, delay}});
}
QJsonObject libraryChanged(qint64 debounce) {
    return withTrigger({{u"event"_qs, u"library-changed"_qs},
                        {u"commandID"_qs, u"run"_qs},
                        {u"debounceSeconds"_qs, debounce}});
}

// These sentences serve the rows just below and just above a range: timeout0 and timeout301 must
// fail with the same words, which state both bounds.
const QString timeoutMessage = u"Command timeouts must be between 1 and 300 seconds."_qs;
const QString delayMessage = u"App-launch delays must be between 0 and 300 seconds."_qs;
const QString quietMessage = u"Library-change quiet periods must be between 5 seconds and 24 hours."_qs;

// 86400 seconds are the 24 hours of the quiet-period sentence. The schedule with spaces around it
// passes, so that text is trimmed before parsing, but the title " Monthly " is quoted untrimmed,
// which gives the doubled spaces in its sentence. In "a\0b" the literal operator receives the
// length, so the null character and the b after it reach the manifest.
INSTANTIATE_TEST_SUITE_P(
    Limits, ManifestLimitTest,
    ::testing::Values(
        LimitCase{"timeout0", withCommand(minimalManifest(), u"timeoutSeconds"_qs, 0), timeoutMessage},
        LimitCase{"timeout1", withCommand(minimalManifest(), u"timeoutSeconds"_qs, 1), QString()},
        LimitCase{"timeout2", withCommand(minimalManifest(), u"timeoutSeconds"_qs, 2), QString()},
        LimitCase{"timeout299", withCommand(minimalManifest(), u"timeoutSeconds"_qs, 299), QString()},
        LimitCase{"timeout300", withCommand(minimalManifest(), u"timeoutSeconds"_qs, 300), QString()},
        LimitCase{"timeout301", withCommand(minimalManifest(), u"timeoutSeconds"_qs, 301), timeoutMessage},
        LimitCase{"delayMinus1", appLaunch(-1), delayMessage}, LimitCase{"delay0", appLaunch(0), QString()},
        LimitCase{"delay299", appLaunch(299), QString()}, LimitCase{"delay300", appLaunch(300), QString()},
        LimitCase{"delay301", appLaunch(301), delayMessage},
        LimitCase{"quiet4", libraryChanged(4), quietMessage},
        LimitCase{"quiet5", libraryChanged(5), QString()}, LimitCase{"quiet6", libraryChanged(6), QString()},
        LimitCase{"quiet86399", libraryChanged(86399), QString()},
        LimitCase{"quiet86400", libraryChanged(86400), QString()},
        LimitCase{"quiet86401", libraryChanged(86401), quietMessage},
        LimitCase{"scheduleEvery4Minutes",
                  withTrigger({{u"event"_qs, u"scheduled"_qs},
                               {u"title"_qs, u"Nightly"_qs},
                               {u"commandID"_qs, u"run"_qs},
                               {u"schedule"_qs, u"every 4 minutes"_qs}}),
                  u"Schedule for Nightly is invalid: Intervals must be between 5 minutes and 30 days."_qs},
        LimitCase{"scheduleEvery5Minutes",
                  withTrigger({{u"event"_qs, u"scheduled"_qs},
                               {u"commandID"_qs, u"run"_qs},
                               {u"schedule"_qs, u" every 5 minutes "_qs}}),
                  QString()},
        LimitCase{"scheduleEvery30Days",
                  withTrigger({{u"event"_qs, u"scheduled"_qs},
                               {u"commandID"_qs, u"run"_qs},
                               {u"schedule"_qs, u"every 30 days"_qs}}),
                  QString()},
        LimitCase{"scheduleEvery31Days",
                  withTrigger({{u"event"_qs, u"scheduled"_qs},
                               {u"title"_qs, u" Monthly "_qs},
                               {u"commandID"_qs, u"run"_qs},
                               {u"schedule"_qs, u"every 31 days"_qs}}),
                  u"Schedule for  Monthly  is invalid: Intervals must be between 5 minutes and 30 days."_qs},
        LimitCase{"emptyArgument", withCommand(minimalManifest(), u"arguments"_qs, QJsonArray{u""_qs}),
                  QString()},
        LimitCase{"nullInArgument", withCommand(minimalManifest(), u"arguments"_qs, QJsonArray{u"a\0b"_qs}),
                  u"Command arguments cannot contain null characters."_qs}),
    [](const auto& row) { return std::string(row.param.name); });

// A manifest padded with spaces to exactly `size` bytes.
QByteArray manifestOfSize(qsizetype size) {
    // The compact form keeps the starting length small. `size` has to be at least that length,
    // since padding can lengthen the text but not shorten it.
    QByteArray bytes = jsonText(minimalManifest(), JsonStyle::compact);
    // Index 1 is just behind the opening brace, where JSON allows any amount of white space. If
    // the compact text had 200 bytes, a request for 262144 would insert 261944 spaces and leave
    // the meaning unchanged.
    bytes.insert(1, QByteArray(size - bytes.size(), ' '));
    return bytes;
}

// 262144 is 256 times 1024, and a manifest of exactly that size still passes.
TEST(PackageLimitTest, ManifestSizeJustUnderAtAndOver) {
    for (const qsizetype size : {262143, 262144, 262145}) {
        Package package;
        package.folder.write(u"tavrine-plugin.json"_qs, manifestOfSize(size));
        EXPECT_EQ(package.validate(),
                  size > 262144 ? u"The plugin manifest is larger than 256 KB."_qs : QString())
            << size;
    }
}

// 26214400 is 25 times 1024 times 1024. The manifest and run.sh count toward the total, so their
// sizes are taken off before the blob is sized.
TEST(PackageLimitTest, RegularFilesJustUnderAtAndOverTwentyFiveMegabytes) {
    for (const qint64 total : {26214399, 26214400, 26214401}) {
        Package package;
        // The size counts, not the bytes on disk: a sparse file makes the total cheaply.
        qint64 others = 0;
        for (const QString& name : {u"run.sh"_qs, u"tavrine-plugin.json"_qs})
            others += QFileInfo(package.folder.path(name)).size();
        package.folder.makeFolder(u"data/.hidden"_qs);
        // The blob sits below a folder whose name starts with a dot, so a walk that skipped hidden
        // entries would miss nearly the whole total and accept the package that is one byte too
        // large.
        QFile blob(package.folder.path(u"data/.hidden/blob"_qs));
        ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
        ASSERT_TRUE(blob.resize(total - others));
        // Closed before validation, so the validator meets a finished file of its final size.
        blob.close();
        EXPECT_EQ(package.validate(),
                  total > 26214400 ? u"The plugin package is larger than 25 MB."_qs : QString())
            << total;
    }
}

// Folders count like files here. For a total of 10001 the loop makes 9998 files, and run.sh, the
// manifest and the folder "data" bring the rest.
TEST(PackageLimitTest, FilesAndFoldersJustUnderAtAndOverTenThousand) {
    for (const qint64 total : {9999, 10000, 10001}) {
        Package package;
        // run.sh, the manifest, the folder "data" and empty files in it.
        package.folder.makeFolder(u"data"_qs);
        for (qint64 i = 0; i < total - 3; ++i) {
            // Plain system calls keep the creation of thousands of empty files cheap. The
            // assertion on the descriptor matters, because a file that was not made would lower
            // the count and let the largest case pass for the wrong reason.
            const int fd = ::open(QFile::encodeName(package.folder.path(u"data/"_qs + QString::number(i))),
                                  O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        const QString expected =
            total > 10000 ? u"The plugin package has more than 10,000 files and folders."_qs : QString();
        EXPECT_EQ(package.validate(), expected) << total;
        // Hashing walks the folder on its own and must stop at the same limit with the same
        // sentence; the digest it returns for the smaller totals is not looked at here.
        EXPECT_EQ(failureOf([&] { validator.contentHash(package.folder.path()); }), expected) << total;
    }
}

// Depth counts folders and not the file at the bottom: 32 folders with deepest.txt in the last one
// pass, and a 33rd folder fails both validation and hashing.
TEST(PackageLimitTest, FoldersNestedJustUnderAtAndOverThirtyTwoDeep) {
    for (const int depth : {31, 32, 33}) {
        Package package;
        QString nested;
        for (int level = 0; level < depth; ++level)
            nested += u"d/"_qs;
        package.folder.write(nested + u"deepest.txt"_qs, "x");
        const QString expected =
            depth > 32 ? u"The plugin package has folders nested more than 32 deep."_qs : QString();
        EXPECT_EQ(package.validate(), expected) << depth;
        EXPECT_EQ(failureOf([&] { validator.contentHash(package.folder.path()); }), expected) << depth;
    }
}

struct EntrypointCase {
    const char* name;
    QString entrypoint;
    bool valid;
};

void PrintTo(const EntrypointCase& c, std::ostream* out) {
    *out << c.name;
}

class EntrypointTest : public ::testing::TestWithParam<EntrypointCase> {};

// Calls entrypointPath directly with a command that has nothing but its entrypoint set, so no
// other manifest rule can interfere. The package holds run.sh at its top and tool.sh one folder
// down.
TEST_P(EntrypointTest, StaysInsideThePackage) {
    const EntrypointCase& c = GetParam();
    Package package;
    package.folder.makeFolder(u"sub"_qs);
    package.folder.write(u"sub/tool.sh"_qs, "echo tool\n");
    PluginCommand command;
    command.entrypoint = c.entrypoint;
    if (c.valid) {
        const QString resolved = validator.entrypointPath(command, package.folder.path());
        // The slash added to the root matters: without it a neighbouring folder such as
        // "package-other" would also begin with the path of "package" and count as inside.
        EXPECT_TRUE(resolved.startsWith(PluginPackageValidator::packageRoot(package.folder.path()) + u'/'))
            << resolved.toStdString();
    } else {
        // The sentence ends with the entrypoint as written and not its trimmed form, so the blank
        // row expects its two spaces and its tab at the end.
        EXPECT_EQ(failureOf([&] { validator.entrypointPath(command, package.folder.path()); }),
                  u"The plugin entrypoint is invalid or missing: "_qs + c.entrypoint);
    }
}

// "../package/run.sh" leads back to the real script and "sub/../run.sh" stays inside throughout,
// yet both are refused: a ".." part is enough, wherever it ends up. The folder row shows that
// existing is not sufficient. In the last row a C path call would stop at the null character and
// find run.sh, so the name has to be refused before it gets that far.
INSTANTIATE_TEST_SUITE_P(Entrypoints, EntrypointTest,
                         ::testing::Values(EntrypointCase{"plain", u"run.sh"_qs, true},
                                           EntrypointCase{"dotSlash", u"./run.sh"_qs, true},
                                           EntrypointCase{"spacesAround", u"  run.sh \n"_qs, true},
                                           EntrypointCase{"inSubfolder", u"sub/tool.sh"_qs, true},
                                           EntrypointCase{"empty", u""_qs, false},
                                           EntrypointCase{"blank", u"  \t"_qs, false},
                                           EntrypointCase{"absolute", u"/bin/sh"_qs, false},
                                           EntrypointCase{"dotDotFirst", u"../package/run.sh"_qs, false},
                                           EntrypointCase{"dotDotInside", u"sub/../run.sh"_qs, false},
                                           EntrypointCase{"dot", u"."_qs, false},
                                           EntrypointCase{"folder", u"sub"_qs, false},
                                           EntrypointCase{"missing", u"gone.sh"_qs, false},
                                           EntrypointCase{"nul", u"run.sh\0x"_qs, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Resolving an entrypoint and validating a package treat links differently. The resolver follows a
// link and asks where it ends, so a target outside is refused and one inside is returned;
// validating the package refuses the link in both cases.
TEST(EntrypointLinkTest, ALinkOutOfThePackageIsRefusedAndOneInsideFailsThePackage) {
    TemporaryFolder temporary;
    PackageFolder outside(temporary.path(u"outside"_qs));
    outside.write(u"secret.sh"_qs, "echo secret\n");
    Package package;
    package.folder.link(u"escape.sh"_qs, outside.path(u"secret.sh"_qs));
    PluginCommand command;
    command.entrypoint = u"escape.sh"_qs;
    EXPECT_EQ(failureOf([&] { validator.entrypointPath(command, package.folder.path()); }),
              u"The plugin entrypoint is invalid or missing: escape.sh"_qs);

    Package inside(withCommand(minimalManifest(), u"entrypoint"_qs, u"alias.sh"_qs));
    inside.folder.link(u"alias.sh"_qs, u"run.sh"_qs);
    command.entrypoint = u"alias.sh"_qs;
    // packageRoot is given a file here merely to bring the expected path into the same resolved
    // form. The answer must be run.sh, the target, and not alias.sh.
    EXPECT_EQ(validator.entrypointPath(command, inside.folder.path()),
              PluginPackageValidator::packageRoot(inside.folder.path(u"run.sh"_qs)));
    EXPECT_EQ(inside.validate(), u"Plugin packages cannot contain symbolic links: alias.sh"_qs);
}

// One package per rule, each with the sentence it must be refused with.
std::vector<std::string> invalidPackageNames() {
    std::vector<std::string> names;
    // The data directory is a string literal supplied as a macro, joined with the rest of the path
    // at compile time. Files lying directly in it are skipped, since a case is a folder.
    QDirIterator it(QStringLiteral(TAVRINE_TEST_DATA_DIR "/plugins/invalid"),
                    QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext())
        names.push_back(QFileInfo(it.next()).fileName().toStdString());
    // Directory iteration has no fixed order; sorting keeps the order of the tests the same from
    // one machine to the next.
    std::sort(names.begin(), names.end());
    return names;
}

class InvalidPackageTest : public ::testing::TestWithParam<std::string> {};

// To add a case, add a folder holding the faulty package and an expected-error.txt. The text is
// trimmed, so a newline at the end of that file does no harm.
TEST_P(InvalidPackageTest, IsRefusedWithItsRulesSentence) {
    const QString folder =
        QStringLiteral(TAVRINE_TEST_DATA_DIR "/plugins/invalid/") + QString::fromStdString(GetParam());
    QFile expected(folder + u"/expected-error.txt"_qs);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << folder.toStdString();
    const QString sentence = QString::fromUtf8(expected.readAll()).trimmed();
    EXPECT_EQ(failureOf([&] { validator.loadAndValidate(folder); }), sentence);
}

INSTANTIATE_TEST_SUITE_P(Rules, InvalidPackageTest, ::testing::ValuesIn(invalidPackageNames()),
                         [](const auto& row) {
                             std::string name = row.param;
                             // GoogleTest accepts letters, digits and underscores in a test name.
                             // A folder "a-b" is therefore listed as "a_b", and two folders that
                             // differ just in that character would clash.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The table is built from whatever folders are found, so it would shrink silently if test data
// went missing. With 39 folders this fails.
TEST(InvalidPackageSetTest, EveryRuleHasAPackage) {
    EXPECT_GE(invalidPackageNames().size(), 40u);
}

// SHA-256 over the tag, then per file: big-endian path length, path, big-endian size, bytes.
QString referenceHash(const QList<std::pair<QByteArray, QByteArray>>& files) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("tavrine-plugin-package-v1");
    // Lengths go in as eight big-endian bytes, so the digest does not depend on the machine's byte
    // order; "/run.sh" is preceded by seven zero bytes and a 7. They also keep neighbouring fields
    // apart, since without them path "/a" with content "bc" would feed the same bytes as "/ab"
    // with "c".
    const auto length = [&](quint64 n) {
        const quint64 big = qToBigEndian(n);
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&big), 8));
    };
    for (const auto& [path, bytes] : files) {
        length(quint64(path.size()));
        hash.addData(path);
        length(quint64(bytes.size()));
        hash.addData(bytes);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// The digests are written out so that a change of layout made in both the validator and
// referenceHash still shows. They must stay the same as long as stored hashes are to match.
// Hashing does not need a valid package: "{}" alone is enough.
TEST(ContentHashTest, KnownVectors) {
    TemporaryFolder temporary;
    PackageFolder folder(temporary.path(u"p"_qs));
    folder.write(u"tavrine-plugin.json"_qs, "{}");
    EXPECT_EQ(validator.contentHash(folder.path()),
              u"c6b7bebb862c82869a4e1ba5531b111e787e01f6ae95be88f425ef51125047e6"_qs);
    // An empty file whose name starts with a dot still changes the digest, through its path and
    // its length of zero.
    folder.write(u".hidden"_qs, "");
    EXPECT_EQ(validator.contentHash(folder.path()),
              u"86b4856f9698506dded59d77fb3fbef20e94f37ace9e4774968532e9ff284d27"_qs);
    // Removed again so that the third digest covers two files and nothing else.
    QFile::remove(folder.path(u".hidden"_qs));
    folder.write(u"run.sh"_qs, "echo hi\n");
    EXPECT_EQ(validator.contentHash(folder.path()),
              u"3546f361babae46c686d4e4de6c88b9332320e689eef0886ab9f953534558b64"_qs);
    // The same folder must match the fixed digest and the reference, which ties the two together
    // for the tests that use the reference alone.
    EXPECT_EQ(validator.contentHash(folder.path()),
              referenceHash({{"/run.sh", "echo hi\n"}, {"/tavrine-plugin.json", "{}"}}));
}

// Two folders at different places and depths get the same files and must hash alike. The names are
// written out of order, so equality with the sorted reference below shows that the validator
// sorts.
TEST(ContentHashTest, CoversPathsAndContentsButNotPlaceOrFolders) {
    TemporaryFolder temporary;
    PackageFolder first(temporary.path(u"one/p"_qs));
    PackageFolder second(temporary.path(u"two/deeper/q"_qs));
    for (const PackageFolder* folder : {&first, &second}) {
        folder->writeManifest(minimalManifest());
        // run.sh is executable in the first folder and not in the second, so the equal digests
        // also show that the permission is left out.
        folder->write(u"run.sh"_qs, "echo hi\n", folder == &first);
        folder->write(u"lib/b.txt"_qs, QByteArray(70000, 'b'));
        folder->write(u"lib/a.txt"_qs, "a");
        folder->write(u"Z.txt"_qs, "z");
        folder->write(u"\u00E9t\u00E9.txt"_qs, "summer");
    }
    const QString hash = validator.contentHash(first.path());
    EXPECT_EQ(validator.contentHash(second.path()), hash);
    // Capital Z comes before the lower-case names and the accented name comes last, so the order
    // follows character values and not a language's alphabet.
    EXPECT_EQ(hash, referenceHash({{"/Z.txt", "z"},
                                   {"/lib/a.txt", "a"},
                                   {"/lib/b.txt", QByteArray(70000, 'b')},
                                   {"/run.sh", "echo hi\n"},
                                   {"/tavrine-plugin.json", jsonText(minimalManifest(), JsonStyle::pretty)},
                                   {"/\xC3\xA9t\xC3\xA9.txt", "summer"}}));
    // Folders enter the digest through the paths of their files, so empty ones leave it unchanged,
    // whereas the empty file added next does not.
    second.makeFolder(u"empty/inner"_qs);
    EXPECT_EQ(validator.contentHash(second.path()), hash);
    second.write(u".empty"_qs, "");
    EXPECT_NE(validator.contentHash(second.path()), hash);
    QFile::remove(second.path(u".empty"_qs));
    // Z.txt becomes Y.txt with the same content and still sorts first, so the path itself is the
    // one difference the digest can pick up.
    QFile::rename(second.path(u"Z.txt"_qs), second.path(u"Y.txt"_qs));
    EXPECT_NE(validator.contentHash(second.path()), hash);
}

TEST(ContentHashTest, OrdersPathsByTheirComposedCodePoints) {
    TemporaryFolder temporary;
    PackageFolder folder(temporary.path(u"p"_qs));
    // Decomposed "é" sorts as the composed U+00E9, after "f"; above U+FFFF sorts after U+FFFD.
    folder.write(u"e\u0301.txt"_qs, "1");
    folder.write(u"f.txt"_qs, "2");
    folder.write(u"\U0001F600.txt"_qs, "3");
    folder.write(u"\uFFFD.txt"_qs, "4");
    // Composition affects the order alone; the bytes hashed are the name as stored, with e
    // followed by the combining accent. Sorting the stored bytes would put that file before
    // "/f.txt". Sorting by UTF-16 units would swap the last two, because U+1F600 starts with the
    // unit D83D, which is below FFFD.
    EXPECT_EQ(validator.contentHash(folder.path()), referenceHash({{"/f.txt", "2"},
                                                                   {"/e\xCC\x81.txt", "1"},
                                                                   {"/\xEF\xBF\xBD.txt", "4"},
                                                                   {"/\xF0\x9F\x98\x80.txt", "3"}}));
}

// Links and FIFOs at every path the validator reads. The manifest is never followed or waited
// on, a link anywhere fails the package, and a FIFO elsewhere is passed over unread.
TEST(PackageAttackTest, ManifestLinkedToAnEndlessDeviceIsRefusedUnread) {
    // /dev/zero has no end, so a validator that read through the link would never return. The
    // watchdog has to exist before the call that might hang.
    const Watchdog watchdog(std::chrono::seconds(20), "validating a manifest linked to /dev/zero");
    Package package;
    // The name has to be free before a link can be made under it.
    QFile::remove(package.folder.path(u"tavrine-plugin.json"_qs));
    package.folder.link(u"tavrine-plugin.json"_qs, u"/dev/zero"_qs);
    EXPECT_EQ(package.validate(), u"Plugin packages cannot contain symbolic links: tavrine-plugin.json"_qs);
}

// Opening a FIFO for reading normally blocks until some process opens it for writing, and none
// does here. A manifest that is not a regular file is reported as if it were absent.
TEST(PackageAttackTest, ManifestThatIsAFifoIsNotWaitedOn) {
    const Watchdog watchdog(std::chrono::seconds(20), "validating a FIFO manifest");
    Package package;
    QFile::remove(package.folder.path(u"tavrine-plugin.json"_qs));
    package.folder.fifo(u"tavrine-plugin.json"_qs);
    EXPECT_EQ(package.validate(), u"The folder does not contain tavrine-plugin.json."_qs);
}

// Ten megabytes are well below the limit for the whole package, so the sentence can only come from
// the manifest's own limit.
TEST(PackageAttackTest, TenMegabyteManifestIsRefused) {
    Package package;
    package.folder.write(u"tavrine-plugin.json"_qs, manifestOfSize(10 * 1024 * 1024));
    EXPECT_EQ(package.validate(), u"The plugin manifest is larger than 256 KB."_qs);
}

TEST(PackageAttackTest, LinksAnywhereFailValidationAndHashing) {
    TemporaryFolder temporary;
    PackageFolder outside(temporary.path(u"outside"_qs));
    outside.write(u"big"_qs, QByteArray(1000, 'x'));
    struct Placement {
        QString path;
        QString target;
    };
    // The targets differ in kind: a file and a folder outside, a path that does not exist, a link
    // to itself, and a file inside the package. The link alone decides, so a valid target does not
    // help and a broken one changes nothing.
    for (const Placement& placement :
         {Placement{u"lib/escape"_qs, outside.path(u"big"_qs)},
          Placement{u"lib/folder-link"_qs, outside.path()}, Placement{u"broken"_qs, u"/nonexistent/path"_qs},
          Placement{u"deep/er/loop"_qs, u"loop"_qs}, Placement{u".hidden-link"_qs, u"run.sh"_qs}}) {
        Package package;
        package.folder.link(placement.path, placement.target);
        // The sentence gives the last part of the path: a link at deep/er/loop is reported as
        // "loop".
        const QString expected =
            u"Plugin packages cannot contain symbolic links: "_qs + QFileInfo(placement.path).fileName();
        EXPECT_EQ(package.validate(), expected) << placement.path.toStdString();
        EXPECT_EQ(failureOf([&] { validator.contentHash(package.folder.path()); }), expected);
    }
}

// Unlike a link, a FIFO does not fail the package. The digest taken before the FIFOs were added
// must still hold afterwards, although one of them also brings a new folder "lib" along.
TEST(PackageAttackTest, FifosAreNeitherOpenedNorHashed) {
    const Watchdog watchdog(std::chrono::seconds(20), "validating a package holding FIFOs");
    Package package;
    const QString before = validator.contentHash(package.folder.path());
    package.folder.fifo(u"pipe"_qs);
    package.folder.fifo(u"lib/.pipe"_qs);
    EXPECT_EQ(package.validate(), QString());
    EXPECT_EQ(validator.contentHash(package.folder.path()), before);
}

// A path that is not a folder, does not exist or is empty gets one common sentence, before any
// question of a manifest arises.
TEST(PackageAttackTest, ThePackageFolderMustBeAFolder) {
    TemporaryFolder temporary;
    PackageFolder folder(temporary.path(u"p"_qs));
    folder.fifo(u"fifo"_qs);
    folder.write(u"file"_qs, "x");
    for (const QString& path :
         {folder.path(u"fifo"_qs), folder.path(u"file"_qs), folder.path(u"missing"_qs), QString()})
        EXPECT_EQ(failureOf([&] { validator.loadAndValidate(path); }), u"Choose a plugin folder."_qs)
            << path.toStdString();
    // A link to a package is followed: the package is what it leads to.
    Package package;
    folder.link(u"link"_qs, package.folder.path());
    // The rule against links covers what lies inside a package and not the chosen path itself, and
    // the digest is that of the folder the link leads to.
    EXPECT_EQ(failureOf([&] { validator.loadAndValidate(folder.path(u"link"_qs)); }), QString());
    EXPECT_EQ(validator.contentHash(folder.path(u"link"_qs)), validator.contentHash(package.folder.path()));
}

TEST(PackageAttackTest, AFolderThatCannotBeReadFailsInsteadOfBeingSkipped) {
    // The locked folder has no permissions at all, and the temporary directory is opened to 0755
    // so that another user can reach the package. Without that the child would already fail on the
    // way there, and the test would pass without touching the locked folder.
    Package package;
    package.folder.write(u"locked/inside.txt"_qs, "hidden from the walk");
    ::chmod(QFile::encodeName(package.folder.path(u"locked"_qs)).constData(), 0);
    ::chmod(QFile::encodeName(package.temporary.path()).constData(), 0755);
    const QString root = package.folder.path();
    // Root is not held back by permission bits, so the walk runs in a child as an ordinary user.
    // The child hands back one string, hence the two sentences joined by a slash. The folder gets
    // its permissions back before the check, so that it can be cleaned up whatever the outcome.
    const std::string failures = runInChild(
        [&] {
            return (failureOf([&] { validator.loadAndValidate(root); }) + u" / "_qs +
                    failureOf([&] { validator.contentHash(root); }))
                .toStdString();
        },
        ChildUser::unprivileged);
    ::chmod(QFile::encodeName(package.folder.path(u"locked"_qs)).constData(), 0755);
    EXPECT_EQ(failures, "The plugin folder could not be read. / The plugin folder could not be read.");
}

TEST(PackageAttackTest, FileNamesThatAreNotUtf8MakeThePackageUnreadable) {
    Package package;
    // The byte FF never occurs in UTF-8 and a QString could not carry it to the disk unchanged, so
    // the name is put together as bytes and the file is made with a system call.
    const QByteArray name = QFile::encodeName(package.folder.path()) + "/bad-\xFF-name";
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(package.validate(), u"The plugin folder could not be read."_qs);
    EXPECT_EQ(failureOf([&] { validator.contentHash(package.folder.path()); }),
              u"The plugin folder could not be read."_qs);
    ::unlink(name.constData()); // QTemporaryDir cannot name it to remove it
}

} // namespace
