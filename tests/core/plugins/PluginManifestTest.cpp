/*
 * Exercises the plugin manifest decoder, encoder, equality and enum text conversions through
 * GoogleTest. JSON text goes through decodePluginManifest, and the tests then check either the
 * resulting fields or the JsonDecodingError that was thrown. Two parameterized suites hold the
 * bulk of the cases as tables: one for trigger defaults, one for decoding failures with their
 * coding path and kind. The remaining tests cover a round trip through toJson, building a trigger
 * directly, and the exact strings that manifests store. No state is shared between tests, so they
 * can run in any order.
 */
#include "core/plugins/PluginManifest.h"
#include "core/plugins/JsonDecodingError.h"
#include "core/plugins/JsonReader.h"
#include "core/plugins/JsonText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace tavrine;

namespace {

// Lets a decoding exception pass through to the caller, which the failure suite depends on. The
// text must be NUL-terminated, because QByteArray finds its length from the terminator.
PluginManifest decoded(const char* json) {
    return decodePluginManifest(QByteArray(json));
}

TEST(PluginManifestTest, MinimalManifestTakesEveryDefault) {
    const PluginManifest manifest = decoded(R"({"id": "demo.tools", "name": "Demo", "version": "1.0",
        "commands": [{"id": "run", "title": "Run", "entrypoint": "run.sh"}]})");
    EXPECT_EQ(manifest.apiVersion, 1);
    EXPECT_EQ(manifest.author, u""_qs);
    EXPECT_EQ(manifest.description, u""_qs);
    EXPECT_TRUE(manifest.capabilities.isEmpty());
    EXPECT_TRUE(manifest.settings.isEmpty());
    EXPECT_TRUE(manifest.triggers.isEmpty());
    // An assertion that stops the test here, since indexing an empty list below would be out of
    // bounds.
    ASSERT_EQ(manifest.commands.size(), 1);
    const PluginCommand& command = manifest.commands[0];
    EXPECT_EQ(command.runtime, PluginRuntime::shell);
    EXPECT_EQ(command.detail, u""_qs);
    EXPECT_TRUE(command.arguments.isEmpty());
    // The manifest gives no timeout, so 60 comes from the decoder and not from the JSON.
    EXPECT_EQ(command.timeoutSeconds, 60);
}

struct TriggerDefaultCase {
    // Becomes the suffix of the generated test name, so it must be unique within the table and use
    // only letters, digits and underscores.
    const char* name;
    const char* trigger;
    QString id;
    QString title;
    // std::nullopt means that the trigger has no schedule at all, which is distinct from holding
    // an empty text.
    std::optional<QString> schedule;
    qint64 delaySeconds;
    qint64 debounceSeconds;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. It makes a failing case print its short name in place of a dump of the object.
void PrintTo(const TriggerDefaultCase& c, std::ostream* out) {
    *out << c.name;
}

class TriggerDefaultTest : public ::testing::TestWithParam<TriggerDefaultCase> {};

// Wraps one trigger object in an otherwise minimal manifest, so a difference in the result can
// only come from the trigger text of the row. The commands list is empty although the triggers
// name commands such as "sync", so decoding does not require the referenced command to exist.
TEST_P(TriggerDefaultTest, MissingOrNullKeysTakeTheirDefaults) {
    const TriggerDefaultCase& c = GetParam();
    const QByteArray json = R"({"id": "demo.tools", "name": "Demo", "version": "1", "commands": [],
        "triggers": [)" + QByteArray(c.trigger) +
                            "]}";
    const PluginManifest manifest = decodePluginManifest(json);
    ASSERT_EQ(manifest.triggers.size(), 1);
    const PluginTriggerDefinition& trigger = manifest.triggers[0];
    EXPECT_EQ(trigger.id, c.id);
    EXPECT_EQ(trigger.title, c.title);
    EXPECT_EQ(trigger.schedule, c.schedule);
    EXPECT_EQ(trigger.delaySeconds, c.delaySeconds);
    EXPECT_EQ(trigger.debounceSeconds, c.debounceSeconds);
}

// A missing or null id is built from the event's raw value, a dot and the command id: "app-launch"
// with "sync" gives "app-launch.sync". A missing title comes from the event, so "library-changed"
// gives "Library changed". Delay falls back to 0 and debounce to 30 seconds. The emptyTextsStay
// row shows that a text which is present but empty counts as given and is not replaced.
INSTANTIATE_TEST_SUITE_P(
    Triggers, TriggerDefaultTest,
    ::testing::Values(
        TriggerDefaultCase{"appLaunch", R"({"event": "app-launch", "commandID": "sync"})",
                           u"app-launch.sync"_qs, u"App launch"_qs, std::nullopt, 0, 30},
        TriggerDefaultCase{"libraryChanged", R"({"event": "library-changed", "commandID": "index"})",
                           u"library-changed.index"_qs, u"Library changed"_qs, std::nullopt, 0, 30},
        TriggerDefaultCase{"scheduled",
                           R"({"event": "scheduled", "commandID": "index", "schedule": "every 5m"})",
                           u"scheduled.index"_qs, u"Scheduled"_qs, u"every 5m"_qs, 0, 30},
        TriggerDefaultCase{
            "nulls",
            R"({"event": "manual", "commandID": "run", "id": null, "title": null, "schedule": null,
                               "delaySeconds": null, "debounceSeconds": null})",
            u"manual.run"_qs, u"Manual"_qs, std::nullopt, 0, 30},
        TriggerDefaultCase{"emptyTextsStay",
                           R"({"event": "manual", "commandID": "run", "id": "", "title": ""})", u""_qs,
                           u""_qs, std::nullopt, 0, 30},
        TriggerDefaultCase{"given",
                           R"({"event": "app-launch", "commandID": "run", "id": "boot", "title": "Boot",
                               "delaySeconds": 12, "debounceSeconds": 7})",
                           u"boot"_qs, u"Boot"_qs, std::nullopt, 12, 7}),
    [](const auto& row) { return std::string(row.param.name); });

// An explicit null on an optional key acts like a missing key. The JSON also carries "homepage",
// which the assertions never mention: decoding must succeed in spite of it, so unknown keys are
// ignored.
TEST(PluginManifestTest, NullOptionalKeysTakeTheirDefaults) {
    const PluginManifest manifest = decoded(R"({"apiVersion": null, "id": "demo.tools", "name": "Demo",
        "version": "1", "author": null, "description": null, "capabilities": null,
        "triggers": null, "homepage": "https://example.org",
        "commands": [{"id": "run", "title": "Run", "entrypoint": "run.sh", "runtime": null, "detail": null,
                      "arguments": null, "timeoutSeconds": null}],
        "settings": [{"key": "greeting", "title": "Greeting", "kind": null, "defaultValue": null,
                      "choices": null, "isRequired": null, "detail": null}]})");
    EXPECT_EQ(manifest.apiVersion, 1);
    EXPECT_EQ(manifest.commands[0].runtime, PluginRuntime::shell);
    EXPECT_EQ(manifest.commands[0].timeoutSeconds, 60);
    ASSERT_EQ(manifest.settings.size(), 1);
    EXPECT_EQ(manifest.settings[0].kind, PluginSettingKind::string);
    EXPECT_EQ(manifest.settings[0].defaultValue, u""_qs);
    EXPECT_FALSE(manifest.settings[0].isRequired);
}

struct DecodingErrorCase {
    const char* name;
    const char* json;
    // The place the error names, in the order the keys are read.
    QString codingPath;
    // The table tells four kinds apart: keyNotFound for an absent required key, valueNotFound for
    // a required key set to null, typeMismatch for the wrong JSON type or a number that does not
    // fit, and dataCorrupted for unparsable JSON or a text outside the known enum values.
    JsonDecodingError::Kind kind;
};

void PrintTo(const DecodingErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class ManifestDecodingErrorTest : public ::testing::TestWithParam<DecodingErrorCase> {};

// Reaching the line after the decode call means that nothing was thrown, which is reported as a
// failure. Only JsonDecodingError is caught; another exception type escapes and GoogleTest reports
// it as a failure too.
TEST_P(ManifestDecodingErrorTest, FailsAtTheFirstProblem) {
    const DecodingErrorCase& c = GetParam();
    try {
        decoded(c.json);
        FAIL() << "decoded";
    } catch (const JsonDecodingError& error) {
        EXPECT_EQ(error.codingPath(), c.codingPath) << error.description().toStdString();
        EXPECT_EQ(error.kind(), c.kind) << error.description().toStdString();
        EXPECT_FALSE(error.description().isEmpty());
    }
}

// Joins adjacent string literals at compile time, so the argument must itself be a literal. The
// prefix already ends in a comma, so the argument has to start with a key and must not be empty.
#define MANIFEST(rest) R"({"id": "demo.tools", "name": "Demo", "version": "1", )" rest "}"
// Adds keys to a single command that already has its required ones. COMMAND(R"("timeoutSeconds":
// 60.5)") therefore yields a full manifest whose only problem sits at commands[0].timeoutSeconds.
#define COMMAND(rest)                                                                                        \
    MANIFEST(R"("commands": [{"id": "run", "title": "Run", "entrypoint": "run.sh", )" rest "}]")

using Kind = JsonDecodingError::Kind;

// Rows with several problems pin the reading order. In firstProblemWins both id and name are
// numbers and version is missing, yet id is reported. In triggerEventFirst the id has the wrong
// type, but the missing event is reported because it is read earlier. The value in
// timeoutBeyond64Bits is 2^63, one more than a signed 64-bit integer can hold, and must be
// rejected instead of wrapped or clamped. Enum texts are matched exactly, so "Shell" and "Network"
// fail.
INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestDecodingErrorTest,
    ::testing::Values(
        DecodingErrorCase{"notJson", "{\"id\": ", u""_qs, Kind::dataCorrupted},
        DecodingErrorCase{"notAnObject", "[1, 2]", u""_qs, Kind::typeMismatch},
        DecodingErrorCase{"commandsMissing", R"({"id": "a", "name": "b", "version": "1"})", u"commands"_qs,
                          Kind::keyNotFound},
        DecodingErrorCase{"idNull", R"({"id": null, "name": "b", "version": "1", "commands": []})", u"id"_qs,
                          Kind::valueNotFound},
        DecodingErrorCase{"nameNumber", R"({"id": "a", "name": 3, "version": "1", "commands": []})",
                          u"name"_qs, Kind::typeMismatch},
        DecodingErrorCase{"firstProblemWins", R"({"id": 1, "name": 2, "commands": []})", u"id"_qs,
                          Kind::typeMismatch},
        DecodingErrorCase{"commandNotObject", MANIFEST(R"("commands": ["run"])"), u"commands[0]"_qs,
                          Kind::typeMismatch},
        DecodingErrorCase{"entrypointMissing", MANIFEST(R"("commands": [{"id": "run", "title": "Run"}])"),
                          u"commands[0].entrypoint"_qs, Kind::keyNotFound},
        DecodingErrorCase{"timeoutString", COMMAND(R"("timeoutSeconds": "60")"),
                          u"commands[0].timeoutSeconds"_qs, Kind::typeMismatch},
        DecodingErrorCase{"timeoutFraction", COMMAND(R"("timeoutSeconds": 60.5)"),
                          u"commands[0].timeoutSeconds"_qs, Kind::typeMismatch},
        DecodingErrorCase{"timeoutBeyond64Bits", COMMAND(R"("timeoutSeconds": 9223372036854775808)"),
                          u"commands[0].timeoutSeconds"_qs, Kind::typeMismatch},
        DecodingErrorCase{"runtimeUnknown", COMMAND(R"("runtime": "Shell")"), u"commands[0].runtime"_qs,
                          Kind::dataCorrupted},
        DecodingErrorCase{"argumentNotString", COMMAND(R"("arguments": ["a", 1])"),
                          u"commands[0].arguments[1]"_qs, Kind::typeMismatch},
        DecodingErrorCase{"capabilityCase",
                          MANIFEST(R"("commands": [], "capabilities": ["network", "Network"])"),
                          u"capabilities[1]"_qs, Kind::dataCorrupted},
        DecodingErrorCase{
            "isRequiredString",
            MANIFEST(R"("commands": [], "settings": [{"key": "k1", "title": "K", "isRequired": "true"}])"),
            u"settings[0].isRequired"_qs, Kind::typeMismatch},
        DecodingErrorCase{
            "defaultValueBoolean",
            MANIFEST(R"("commands": [], "settings": [{"key": "k1", "title": "K", "kind": "boolean",
                                      "defaultValue": true}])"),
            u"settings[0].defaultValue"_qs, Kind::typeMismatch},
        DecodingErrorCase{
            "kindUnknown",
            MANIFEST(R"("commands": [], "settings": [{"key": "k1", "title": "K", "kind": "text"}])"),
            u"settings[0].kind"_qs, Kind::dataCorrupted},
        DecodingErrorCase{"triggerEventFirst",
                          MANIFEST(R"("commands": [], "triggers": [{"id": 5, "commandID": "run"}])"),
                          u"triggers[0].event"_qs, Kind::keyNotFound},
        DecodingErrorCase{
            "triggerEventUnknown",
            MANIFEST(R"("commands": [], "triggers": [{"event": "appLaunch", "commandID": "run"}])"),
            u"triggers[0].event"_qs, Kind::dataCorrupted},
        DecodingErrorCase{"scheduleNumber",
                          MANIFEST(R"("commands": [], "triggers": [{"event": "scheduled", "commandID": "run",
                                      "schedule": 15}])"),
                          u"triggers[0].schedule"_qs, Kind::typeMismatch}),
    [](const auto& row) { return std::string(row.param.name); });

// What counts is the value, not the spelling: 60.0 is accepted while 60.5 fails in the table
// above. The negative timeout shows that decoding checks the type but not the range.
TEST(PluginManifestTest, WholeNumbersWrittenWithAFractionAreIntegers) {
    EXPECT_EQ(decoded(COMMAND(R"("timeoutSeconds": 60.0)")).commands[0].timeoutSeconds, 60);
    EXPECT_EQ(decoded(COMMAND(R"("timeoutSeconds": -5)")).commands[0].timeoutSeconds, -5);
}

TEST(PluginManifestTest, EncodingThenDecodingGivesAnEqualManifest) {
    // Runtime python and timeout 12 differ from the defaults shell and 60, so an encoder that
    // dropped them would break the equality check below.
    const PluginManifest manifest = decoded(MANIFEST(R"(
        "author": "A. Author", "description": "Tools/with a slash",
        "capabilities": ["library.read", "automation"],
        "commands": [{"id": "run", "title": "Run", "entrypoint": "run.sh", "runtime": "python",
                      "arguments": ["--fast", ""], "timeoutSeconds": 12}],
        "settings": [{"key": "mode", "title": "Mode", "kind": "choice", "choices": ["a", "b"], "defaultValue": "a",
                      "isRequired": true}],
        "triggers": [{"event": "scheduled", "commandID": "run", "schedule": "daily at 9:00"},
                     {"event": "manual", "commandID": "run"}])"));
    const QJsonObject json = toJson(manifest);
    EXPECT_EQ(decodePluginManifest(JsonReader(json, QString())), manifest);
    const QJsonArray triggers = json.value(u"triggers"_qs).toArray();
    // An unset schedule is left out of the JSON entirely instead of being written as null.
    EXPECT_TRUE(triggers[0].toObject().contains(u"schedule"_qs));
    EXPECT_FALSE(triggers[1].toObject().contains(u"schedule"_qs));
    // Every default is written, so a stored manifest needs no defaults to read back.
    EXPECT_EQ(json.value(u"commands"_qs).toArray()[0].toObject().keys().size(), 7);
    // A trigger has seven possible keys; this one has no schedule, which leaves six.
    EXPECT_EQ(triggers[1].toObject().keys().size(), 6);
}

// Lists compare in order, so the same two capabilities swapped make the manifests unequal. Names
// compare by canonical Unicode equivalence, not by code units.
TEST(PluginManifestTest, EqualityKeepsListOrderAndComparesCanonically) {
    PluginManifest a;
    a.id = u"demo"_qs;
    a.capabilities = {PluginCapability::network, PluginCapability::ai};
    PluginManifest b = a;
    b.capabilities = {PluginCapability::ai, PluginCapability::network};
    EXPECT_NE(a, b);
    // Resets the capabilities to match again; otherwise they would still differ and the name
    // comparisons below would prove nothing.
    b = a;
    // A single precomposed character here, against a plain "e" followed by a combining accent in
    // the other manifest. The code units differ but the text is canonically the same.
    a.name = u"Caf\u00E9"_qs;
    b.name = u"Cafe\u0301"_qs;
    EXPECT_EQ(a, b);
    b.name = u"Cafe"_qs;
    EXPECT_NE(a, b);
}

// The two arguments ask for a default in different ways: std::nullopt for the id, an empty QString
// for the title. An empty QString passed as the id counts as given and stays empty. Decoding
// differs for titles, since an empty title in JSON is kept.
TEST(PluginManifestTest, TriggerInitializerFillsIdAndTitle) {
    const auto made = PluginTriggerDefinition::make(std::nullopt, QString(), PluginTriggerEvent::appLaunch,
                                                    u"sync"_qs, std::nullopt, 0, 30);
    EXPECT_EQ(made.id, u"app-launch.sync"_qs);
    EXPECT_EQ(made.title, u"App launch"_qs);
    const auto empty = PluginTriggerDefinition::make(QString(), u"Mine"_qs, PluginTriggerEvent::manual,
                                                     u"run"_qs, std::nullopt, 0, 30);
    EXPECT_EQ(empty.id, u""_qs);
    EXPECT_EQ(empty.title, u"Mine"_qs);
}

// The raw values are the texts used in stored manifests, so changing one would stop existing
// manifests from decoding. The loop also fixes the order of allPluginCapabilities.
TEST(PluginManifestTest, EnumsKeepTheirRawValuesTitlesAndOrder) {
    QStringList raws;
    for (const PluginCapability capability : allPluginCapabilities)
        raws.append(rawValue(capability));
    EXPECT_EQ(raws,
              (QStringList{u"library.read"_qs, u"library.write"_qs, u"filesystem.user-selected"_qs,
                           u"network"_qs, u"clipboard"_qs, u"notifications"_qs, u"ai"_qs, u"automation"_qs}));
    EXPECT_EQ(title(PluginCapability::ai), u"AI providers"_qs);
    EXPECT_EQ(summary(PluginCapability::automation),
              u"May run unattended from approved schedules and app events."_qs);
    EXPECT_EQ(title(PluginRuntime::javascript), u"JavaScript for Automation"_qs);
    EXPECT_EQ(rawValue(PluginTriggerEvent::libraryChanged), u"library-changed"_qs);
    EXPECT_EQ(pluginTriggerEventFromRaw(u"library-changed"), PluginTriggerEvent::libraryChanged);
    // Lookup from raw text neither folds case nor trims spaces; a near miss gives std::nullopt,
    // not a fallback value.
    EXPECT_EQ(pluginTriggerEventFromRaw(u"Library-changed"), std::nullopt);
    EXPECT_EQ(pluginSettingKindFromRaw(u" choice"), std::nullopt);
    EXPECT_EQ(PluginManifest::filename, u"tavrine-plugin.json"_qs);
}

} // namespace
