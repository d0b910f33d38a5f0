/*
 * Checks how plugin run records and run contexts turn into JSON and back, and how both are cut to
 * size limits. Record tests encode with toJson, decode through JsonReader and compare whole
 * structs, so a field is covered only while operator== looks at it. Context tests compare document
 * text, then fit oversized contexts in a fixed order: whole fingerprint, short fingerprint, fewer
 * changed paths. The last group bounds stored output by its escaped JSON size, not its character
 * count. Tests start from sampleRecord and manualContext and alter their own copies.
 */
#include "core/plugins/PluginRunRecord.h"
#include "core/plugins/JsonReader.h"
#include "core/plugins/JsonText.h"
#include "core/plugins/PluginRunContext.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonDocument>

using namespace tavrine;

namespace {

// Leaves exitCode, automationID and eventID unset. AbsentOptionalsAreLeftOut depends on that, so
// set them in the test that needs them.
PluginRunRecord sampleRecord() {
    PluginRunRecord record;
    record.id = u"8F0C2D3E-1A2B-4C5D-8E9F-0A1B2C3D4E5F"_qs;
    record.pluginID = u"demo.tools"_qs;
    record.pluginName = u"Demo"_qs;
    record.commandID = u"run"_qs;
    record.commandTitle = u"Run"_qs;
    record.trigger = PluginTriggerEvent::manual;
    record.startedAt = 1714555800;
    record.finishedAt = 1714555802;
    record.status = PluginRunStatus::succeeded;
    record.standardOutput = u"done"_qs;
    return record;
}

// Leaves the trigger, library path, automation and event at their defaults.
// AManualRunSendsOnlyWhatItHas compares the whole document, so filling in another field here
// changes its expected text.
PluginRunContext manualContext() {
    PluginRunContext context;
    context.runID = u"8F0C2D3E-1A2B-4C5D-8E9F-0A1B2C3D4E5F"_qs;
    context.pluginID = u"demo.tools"_qs;
    context.commandID = u"run"_qs;
    context.timestamp = 1714555800;
    return context;
}

TEST(PluginRunRecordTest, AbsentOptionalsAreLeftOut) {
    const PluginRunRecord record = sampleRecord();
    const QJsonObject json = toJson(record);
    for (const QString& key : {u"exitCode"_qs, u"automationID"_qs, u"eventID"_qs})
        EXPECT_FALSE(json.contains(key)) << key.toStdString();
    EXPECT_EQ(decodePluginRunRecord(JsonReader(json, QString())), record);
    // An explicit null reads the same as a missing key and does not throw.
    QJsonObject nullExit = json;
    nullExit.insert(u"exitCode"_qs, QJsonValue::Null);
    EXPECT_EQ(decodePluginRunRecord(JsonReader(nullExit, QString())).exitCode, std::nullopt);
    EXPECT_EQ(record.duration(), 2.0);
}

TEST(PluginRunRecordTest, EveryFieldRoundTrips) {
    PluginRunRecord record = sampleRecord();
    record.automationID = u"demo.tools:nightly"_qs;
    record.eventID = u"E1"_qs;
    record.trigger = PluginTriggerEvent::scheduled;
    record.status = PluginRunStatus::timedOut;
    // The smallest 32-bit int, written as a subtraction because 2147483648 alone does not fit an
    // int. The decoder has to accept this end of the range.
    record.exitCode = -2147483647 - 1;
    record.standardError = u"late \u00E9"_qs;
    record.outputWasTruncated = true;
    const QJsonObject json = toJson(record);
    EXPECT_EQ(json.value(u"status"_qs).toString(), u"timed-out"_qs);
    EXPECT_EQ(decodePluginRunRecord(JsonReader(json, QString())), record);
    PluginRunRecord other = record;
    other.outputWasTruncated = false;
    EXPECT_NE(other, record);
}

TEST(PluginRunRecordTest, DecodingIsStrict) {
    const QJsonObject json = toJson(sampleRecord());
    // The written form is timed-out, so a different separator, a capital letter and the
    // enumerator's own name are refused rather than mapped to some default status.
    for (const char* status : {"timed_out", "Timed-out", "timedOut"}) {
        QJsonObject bad = json;
        bad.insert(u"status"_qs, QString::fromLatin1(status));
        EXPECT_THROW(decodePluginRunRecord(JsonReader(bad, QString())), JsonDecodingError) << status;
    }
    // toJson writes standardError even for sampleRecord, which sets none, so its absence is an
    // error, unlike that of exitCode.
    QJsonObject noError = json;
    noError.remove(u"standardError"_qs);
    EXPECT_THROW(decodePluginRunRecord(JsonReader(noError, QString())), JsonDecodingError);
    QJsonObject wideExit = json;
    // 2^40 is 1099511627776, beyond a 32-bit int. Its low 32 bits are zero, so a decoder that
    // narrowed it silently would report exit code 0.
    wideExit.insert(u"exitCode"_qs, qint64(1) << 40);
    EXPECT_THROW(decodePluginRunRecord(JsonReader(wideExit, QString())), JsonDecodingError);
}

TEST(PluginRunContextTest, AManualRunSendsOnlyWhatItHas) {
    const QByteArray document = runContextDocument(manualContext());
    // Keys come out sorted because QJsonObject keeps them in order. An empty configuration is
    // still written as {}, while the unset automation, library path and event have no key at all.
    EXPECT_EQ(document,
              QByteArray(R"({"apiVersion":1,"commandID":"run","configuration":{},"pluginID":"demo.tools",)"
                         R"("runID":"8F0C2D3E-1A2B-4C5D-8E9F-0A1B2C3D4E5F",)"
                         R"("timestamp":"2024-05-01T09:30:00Z","trigger":"manual"})"));
}

TEST(PluginRunContextTest, AnAutomationRunSendsItsEvent) {
    PluginRunContext context = manualContext();
    context.automationID = u"demo.tools:nightly"_qs;
    context.trigger = PluginTriggerEvent::libraryChanged;
    context.libraryPath = u"/home/u/lib"_qs;
    context.configuration = {{u"mode"_qs, u"fast"_qs}};
    PluginEventContext event;
    event.id = u"E1"_qs;
    event.origin = u"filesystem"_qs;
    event.occurredAt = 1714555790;
    context.event = event;
    const QByteArray document = runContextDocument(context);
    // The writer escapes a slash as \/, which JSON permits, so the search text has to carry the
    // backslashes too.
    EXPECT_TRUE(document.contains(R"("libraryPath":"\/home\/u\/lib")")) << document.constData();
    EXPECT_TRUE(document.contains(R"("event":{"causalDepth":0,"changedPaths":[],"id":"E1",)"
                                  R"("occurredAt":"2024-05-01T09:29:50Z","origin":"filesystem"})"))
        << document.constData();
    EXPECT_FALSE(document.contains('\n'));
    // A JSON reader gets every value back unchanged.
    const QJsonObject read = QJsonDocument::fromJson(document).object();
    EXPECT_EQ(read.value(u"libraryPath"_qs).toString(), u"/home/u/lib"_qs);
    EXPECT_EQ(decodePluginRunContext(JsonReader(read, QString())), context);
}

TEST(PluginRunContextTest, EventsRoundTripWithTheirOptionalFields) {
    PluginEventContext event;
    event.id = u"E2"_qs;
    event.origin = u"plugin"_qs;
    event.originPluginID = u"a.one"_qs;
    event.originPluginIDs = QStringList{u"a.one"_qs, u"b.two"_qs};
    event.occurredAt = 1714555790;
    event.scheduledFor = 1714555800;
    event.libraryFingerprint = u"x:1:2|y:3:4"_qs;
    event.changedPaths = {u"Notes/a.md"_qs};
    event.causalDepth = 2;
    event.causingRunID = u"R1"_qs;
    event.causingRunIDs = QStringList{u"R1"_qs, u"R2"_qs};
    EXPECT_EQ(decodePluginEventContext(JsonReader(toJson(event), QString())), event);
}

// The library-changed context of a library of `files` Markdown files, `paths` of which changed,
// padded with a setting value to a document of `bytes` when that is more than it has.
PluginRunContext libraryContext(int files, int paths, qsizetype bytes = 0) {
    PluginRunContext context = manualContext();
    context.trigger = PluginTriggerEvent::libraryChanged;
    PluginEventContext event;
    event.id = u"E3"_qs;
    event.origin = u"filesystem"_qs;
    event.occurredAt = 1714555790;
    // Each entry has 39 characters, so 100 files joined by | give 100 * 39 + 99 = 3999 characters
    // and 2000 files give 79999.
    QStringList lines;
    for (int i = 0; i < files; ++i)
        lines.append(u"Notes/entry-%1.md:1714555790.25:2048"_qs.arg(i, 5, 10, QChar(u'0')));
    // With no files the fingerprint stays unset instead of becoming an empty string.
    if (files > 0)
        event.libraryFingerprint = lines.join(u'|');
    for (int i = 0; i < paths; ++i)
        event.changedPaths.append(u"Notes/entry-%1.md"_qs.arg(i, 5, 10, QChar(u'0')));
    context.event = event;
    // The empty pad goes in before measuring, and after the event, so base already counts the
    // event and the pad's key and quotes. Each x then adds exactly one byte: a base of 5000 and a
    // target of 8192 take 3192 of them. A target at or below base leaves the pad empty.
    context.configuration.insert(u"pad"_qs, QString());
    const qsizetype base = runContextDocument(context).size();
    if (bytes > base)
        context.configuration[u"pad"_qs] = QString(bytes - base, u'x');
    return context;
}

// Large enough for a 100-file fingerprint of 3999 characters, too small for a 2000-file one or for
// 2000 changed paths of 20 characters each. Changing it can move a test onto a different way of
// fitting.
constexpr qsizetype smallLimit = 8192;

TEST(PluginRunContextTest, AContextWithinItsLimitIsSentAsItIs) {
    // The limit is inclusive: a document of exactly 8192 bytes goes unchanged, as does one of
    // 8191.
    for (const qsizetype bytes : {smallLimit - 1, smallLimit}) {
        const PluginRunContext context = libraryContext(100, 3, bytes);
        ASSERT_EQ(runContextDocument(context).size(), bytes);
        EXPECT_EQ(fittedRunContext(context, smallLimit), context) << bytes;
    }
}

TEST(PluginRunContextTest, ALibraryFingerprintTooLongForTheContextGoesInItsShortForm) {
    // One byte over the limit, and a fingerprint longer than the limit by itself.
    for (const PluginRunContext& context :
         {libraryContext(100, 3, smallLimit + 1), libraryContext(2000, 3)}) {
        const PluginRunContext fitted = fittedRunContext(context, smallLimit);
        EXPECT_LE(runContextDocument(fitted).size(), smallLimit);
        // Swapping the fingerprint must be the only change: the three paths stay and the
        // truncation flag is not raised. The short form has 71 characters, which easily makes up
        // for one excess byte.
        PluginRunContext expected = context;
        expected.event->libraryFingerprint = shortLibraryFingerprint(*context.event->libraryFingerprint);
        EXPECT_EQ(fitted, expected);
    }
}

TEST(PluginRunContextTest, ChangedPathsThatDoNotFitAreCutWithAFlag) {
    // With a fingerprint, which goes in its short form first, and without one.
    for (const int files : {100, 0}) {
        const PluginRunContext context = libraryContext(files, 2000);
        const PluginRunContext fitted = fittedRunContext(context, smallLimit);
        ASSERT_TRUE(fitted.event) << files;
        const PluginEventContext& event = *fitted.event;
        EXPECT_LE(runContextDocument(fitted).size(), smallLimit) << files;
        EXPECT_TRUE(event.changedPathsWereTruncated);
        ASSERT_GT(event.changedPaths.size(), 0);
        EXPECT_EQ(event.changedPaths, context.event->changedPaths.first(event.changedPaths.size()));
        // As many as fit: one more does not.
        PluginRunContext oneMore = fitted;
        // The flag and fingerprint stay as fitted, so only the extra path is measured. Asking for
        // size + 1 is in range because 2000 paths need over 40000 bytes and cannot all fit.
        oneMore.event->changedPaths = context.event->changedPaths.first(event.changedPaths.size() + 1);
        EXPECT_GT(runContextDocument(oneMore).size(), smallLimit) << files;
        EXPECT_EQ(event.libraryFingerprint,
                  files > 0 ? std::optional(shortLibraryFingerprint(*context.event->libraryFingerprint))
                            : std::nullopt);
        // Nothing else changes.
        PluginRunContext rest = fitted;
        rest.event->changedPaths = context.event->changedPaths;
        rest.event->changedPathsWereTruncated = false;
        rest.event->libraryFingerprint = context.event->libraryFingerprint;
        EXPECT_EQ(rest, context);
    }
}

TEST(PluginRunContextTest, AContextTooLongForOtherReasonsStaysTooLong) {
    // The excess sits in the configuration, with no fingerprint to shorten and no path to drop.
    // The context comes back unaltered at 8193 bytes, so fitting alone does not guarantee the
    // limit.
    const PluginRunContext context = libraryContext(0, 0, smallLimit + 1);
    EXPECT_EQ(fittedRunContext(context, smallLimit), context);
}

TEST(PluginRunContextTest, TheFittedDocumentIsTheFittedContextsDocument) {
    // Each way of fitting: as it is, the short fingerprint, cut paths, too long anyway, no event.
    for (const PluginRunContext& context :
         {libraryContext(100, 3, smallLimit), libraryContext(2000, 3), libraryContext(100, 2000),
          libraryContext(0, 2000), libraryContext(0, 0, smallLimit + 1), manualContext()})
        EXPECT_EQ(fittedRunContextDocument(context, smallLimit),
                  runContextDocument(fittedRunContext(context, smallLimit)));
}

TEST(PluginRunContextTest, TheShortFingerprintIsTheDigestOfTheWholeOne) {
    const QString fingerprint = u"Notes/a.md:1714555790.25:2048|Scripts/\u00E9t\u00E9.md:1714555791:12"_qs;
    // The hash runs over UTF-8 bytes, which matters for the accented letters in the sample. The
    // result is 7 characters of prefix plus 64 hex digits, however long the input is.
    EXPECT_EQ(shortLibraryFingerprint(fingerprint),
              u"sha256:"_qs +
                  QString::fromLatin1(
                      QCryptographicHash::hash(fingerprint.toUtf8(), QCryptographicHash::Sha256).toHex()));
    // A file touched, added or removed gives another.
    const QStringList others{u"Notes/a.md:1714555790.26:2048|Scripts/\u00E9t\u00E9.md:1714555791:12"_qs,
                             u"Notes/a.md:1714555790.25:2048"_qs,
                             fingerprint + u"|Scripts/z.md:1714555792:1"_qs};
    for (const QString& other : others)
        EXPECT_NE(shortLibraryFingerprint(other), shortLibraryFingerprint(fingerprint))
            << other.toStdString();
}

TEST(PluginRunContextTest, TheTruncationFlagIsWrittenOnlyWhenSet) {
    PluginEventContext event;
    event.id = u"E4"_qs;
    event.origin = u"user"_qs;
    EXPECT_FALSE(toJson(event).contains(u"changedPathsWereTruncated"_qs));
    EXPECT_FALSE(decodePluginEventContext(JsonReader(toJson(event), QString())).changedPathsWereTruncated);
    event.changedPathsWereTruncated = true;
    EXPECT_EQ(toJson(event).value(u"changedPathsWereTruncated"_qs), QJsonValue(true));
    EXPECT_EQ(decodePluginEventContext(JsonReader(toJson(event), QString())), event);
}

// The bytes a text takes in the history file, quotes excluded.
qsizetype storedBytes(const QString& text) {
    // The two taken off are the quotes around the string. A single line break is written as \n and
    // so counts as 2.
    return jsonText(QJsonValue(text), JsonStyle::compact).size() - 2;
}

struct StoredTextCase {
    const char* name;
    QString text;
    qsizetype keptUnits;
    bool truncated;
};

void PrintTo(const StoredTextCase& c, std::ostream* out) {
    *out << c.name;
}

class StoredRunRecordTest : public ::testing::TestWithParam<StoredTextCase> {};

TEST_P(StoredRunRecordTest, KeepsEachTextWithinItsEscapedBound) {
    const StoredTextCase& c = GetParam();
    for (const bool onError : {false, true}) {
        // A fresh record per pass keeps the two texts apart. In the second pass of plainAt,
        // standardOutput still holds "done" beside a standardError of full length and nothing is
        // cut, so the bound applies to each text, not to their sum.
        PluginRunRecord record = sampleRecord();
        (onError ? record.standardError : record.standardOutput) = c.text;
        const PluginRunRecord stored = storedRunRecord(record);
        const QString& kept = onError ? stored.standardError : stored.standardOutput;
        EXPECT_EQ(kept, c.text.first(c.keptUnits)) << onError;
        EXPECT_LE(storedBytes(kept), maximumStoredTextBytes);
        EXPECT_EQ(escapedJsonSize(kept), storedBytes(kept));
        EXPECT_EQ(stored.outputWasTruncated, c.truncated);
    }
}

const qsizetype bound = maximumStoredTextBytes;
const QString emoji = u"\U0001F600"_qs; // four bytes, two units

// Integer division matters for control characters: were the bound 100, 16 of them would take 96
// bytes and a 17th would need 102. For the pair, bound - 3 letters plus 4 bytes is one too many,
// while bound - 4 letters plus 4 bytes lands exactly on the bound and keeps bound - 4 + 2 units.
INSTANTIATE_TEST_SUITE_P(
    Bounds, StoredRunRecordTest,
    ::testing::Values(StoredTextCase{"plainJustUnder", QString(bound - 1, u'a'), bound - 1, false},
                      StoredTextCase{"plainAt", QString(bound, u'a'), bound, false},
                      StoredTextCase{"plainOver", QString(bound + 1, u'a'), bound, true},
                      // Each control byte takes six bytes as \u00XX.
                      StoredTextCase{"controlJustUnder", QString(bound / 6, u'\x01'), bound / 6, false},
                      StoredTextCase{"controlOver", QString(bound, u'\x01'), bound / 6, true},
                      // Slashes and line breaks take two, so half the bound of them fits.
                      StoredTextCase{"slashesAt", QString(bound / 2, u'/'), bound / 2, false},
                      StoredTextCase{"lineBreaksOver", QString(bound / 2 + 1, u'\n'), bound / 2, true},
                      // A pair that would pass the bound is left out whole, never split.
                      StoredTextCase{"pairAtTheEdge", QString(bound - 3, u'a') + emoji, bound - 3, true},
                      StoredTextCase{"pairJustFits", QString(bound - 4, u'a') + emoji, bound - 2, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(StoredRunRecordTest, EscapedSizesMatchTheWrittenText) {
    // Covers short escapes, control characters without one, characters of two, three and four
    // UTF-8 bytes, and a lone high surrogate, which is invalid UTF-16 but still has to be counted
    // as it is written.
    for (const QString& text : {u""_qs, u"plain"_qs, u"\"q\" \\ / \b\f\n\r\t"_qs, u"\x01\x1f\x7f"_qs,
                                u"\u00e9\u20ac"_qs + emoji, QString(QChar(0xD800)) + u"x"_qs})
        EXPECT_EQ(escapedJsonSize(text), storedBytes(text)) << text.toStdString();
}

// The texts are short here, so the flag can only come from the input: storing may raise it but
// must not clear it.
TEST(StoredRunRecordTest, AnAlreadyTruncatedRecordStaysTruncated) {
    PluginRunRecord record = sampleRecord();
    record.outputWasTruncated = true;
    EXPECT_TRUE(storedRunRecord(record).outputWasTruncated);
    EXPECT_EQ(storedRunRecord(record), record);
}

} // namespace
