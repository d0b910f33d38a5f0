#include "core/plugins/PluginRunRecord.h"
#include "core/plugins/JsonReader.h"
#include "core/plugins/PluginRunContext.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace tavrine;

namespace {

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
    for (const char* status : {"timed_out", "Timed-out", "timedOut"}) {
        QJsonObject bad = json;
        bad.insert(u"status"_qs, QString::fromLatin1(status));
        EXPECT_THROW(decodePluginRunRecord(JsonReader(bad, QString())), JsonDecodingError) << status;
    }
    QJsonObject noError = json;
    noError.remove(u"standardError"_qs);
    EXPECT_THROW(decodePluginRunRecord(JsonReader(noError, QString())), JsonDecodingError);
    QJsonObject wideExit = json;
    wideExit.insert(u"exitCode"_qs, qint64(1) << 40);
    EXPECT_THROW(decodePluginRunRecord(JsonReader(wideExit, QString())), JsonDecodingError);
}

TEST(PluginRunContextTest, AManualRunSendsOnlyWhatItHas) {
    const QByteArray document = runContextDocument(manualContext());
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

} // namespace
