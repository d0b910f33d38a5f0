/*
 * Checks three things about an installed plugin: when its approval still covers the package, how
 * it is written to JSON and read back, and which date texts the reader accepts. Approval and dates
 * are tables of cases, each run through one parameterized test. The JSON tests start from
 * samplePlugin() and change one key at a time, so that a refusal can only come from that key.
 */
#include "core/plugins/InstalledPlugin.h"
#include "core/plugins/JsonDecodingError.h"
#include "core/plugins/JsonReader.h"
#include "core/plugins/JsonText.h"

#include "QtPrinters.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

using Capabilities = QList<PluginCapability>;
constexpr auto network = PluginCapability::network;
constexpr auto ai = PluginCapability::ai;
constexpr auto clipboard = PluginCapability::clipboard;

struct ApprovalCase {
    const char* name;
    bool trusted;
    QString contentHash;
    // nullopt stands for a plugin that was never approved, which differs from an approved hash
    // that is empty.
    std::optional<QString> approvedHash;
    Capabilities declared;
    Capabilities approved;
    bool approvedNow;
};

void PrintTo(const ApprovalCase& c, std::ostream* out) {
    *out << c.name;
}

class ApprovalTest : public ::testing::TestWithParam<ApprovalCase> {};

TEST_P(ApprovalTest, CoversThePackageAsItIsNow) {
    const ApprovalCase& c = GetParam();
    InstalledPlugin plugin;
    plugin.isTrusted = c.trusted;
    plugin.contentHash = c.contentHash;
    plugin.approvedContentHash = c.approvedHash;
    plugin.manifest.capabilities = c.declared;
    plugin.approvedCapabilities = c.approved;
    // Approval must not depend on whether the plugin is enabled, so each case has to give the same
    // answer for both values.
    for (const bool enabled : {false, true}) {
        plugin.isEnabled = enabled;
        EXPECT_EQ(plugin.hasApprovedCurrentCapabilities(), c.approvedNow) << "enabled " << enabled;
    }
}

// The current content hash of most cases; the approved hash is then this text, a different one, or
// none.
const QString h = u"abc"_qs;

// Approval needs trust, a hash that is not empty and equals the approved one exactly, and each
// declared capability among the approved ones. In declaredTwice, network is found twice in
// {network, clipboard}, and the extra clipboard does no harm. In oneMissing, ai is not in
// {network}, so the plugin is not approved. Two equal but empty hashes are refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApprovalTest,
    ::testing::Values(ApprovalCase{"noCapabilities", true, h, h, {}, {}, true},
                      ApprovalCase{"untrusted", false, h, h, {}, {}, false},
                      ApprovalCase{"noApprovedHash", true, h, std::nullopt, {}, {}, false},
                      ApprovalCase{"emptyContentHash", true, QString(), QString(), {}, {}, false},
                      ApprovalCase{"otherHash", true, h, u"abd"_qs, {}, {}, false},
                      ApprovalCase{"hashCaseMatters", true, h, u"ABC"_qs, {}, {}, false},
                      ApprovalCase{
                          "declaredTwice", true, h, h, {network, network}, {network, clipboard}, true},
                      ApprovalCase{"oneMissing", true, h, h, {network, ai}, {network}, false},
                      ApprovalCase{"orderIgnored", true, h, h, {network, ai}, {ai, network}, true}),
    [](const auto& row) { return std::string(row.param.name); });

// Leaves approvedContentHash unset, which the first JSON test relies on to see that the key is
// left out.
InstalledPlugin samplePlugin() {
    InstalledPlugin plugin;
    plugin.manifest.id = u"demo.tools"_qs;
    plugin.manifest.name = u"Demo"_qs;
    plugin.manifest.version = u"1"_qs;
    plugin.packagePath = u"/data/Plugins/Packages/demo.tools"_qs;
    plugin.contentHash = QString(64, u'f');
    plugin.isEnabled = true;
    plugin.isTrusted = true;
    plugin.approvedCapabilities = {ai};
    plugin.configuration = {{u"mode"_qs, u"fast"_qs}};
    // This is 2024-05-01T09:30:00Z in seconds since 1970, the text expected in the JSON.
    plugin.installedAt = 1714555800;
    return plugin;
}

TEST(InstalledPluginTest, CodesEveryFieldAndLeavesOutAnAbsentApproval) {
    const InstalledPlugin plugin = samplePlugin();
    const QJsonObject json = toJson(plugin);
    // An absent approval is written as no key at all rather than as null.
    EXPECT_FALSE(json.contains(u"approvedContentHash"_qs));
    EXPECT_EQ(json.value(u"installedAt"_qs).toString(), u"2024-05-01T09:30:00Z"_qs);
    EXPECT_EQ(decodeInstalledPlugin(JsonReader(json, QString())), plugin);

    InstalledPlugin approved = plugin;
    approved.approvedContentHash = plugin.contentHash;
    EXPECT_EQ(decodeInstalledPlugin(JsonReader(toJson(approved), QString())), approved);
}

TEST(InstalledPluginTest, RequiredKeysHaveNoDefaults) {
    QJsonObject json = toJson(samplePlugin());
    // A null here reads the same as a missing key, so this optional field is the exception to the
    // required keys below.
    json.insert(u"approvedContentHash"_qs, QJsonValue::Null);
    EXPECT_EQ(decodeInstalledPlugin(JsonReader(json, QString())).approvedContentHash, std::nullopt);
    for (const QString& key :
         {u"configuration"_qs, u"approvedCapabilities"_qs, u"installedAt"_qs, u"isTrusted"_qs}) {
        // Works on a fresh copy each time, so exactly one key is missing and the exception must be
        // about that one.
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_THROW(decodeInstalledPlugin(JsonReader(missing, QString())), JsonDecodingError)
            << key.toStdString();
    }
    QJsonObject badDate = json;
    // Half a second is refused, as a stored time has whole seconds only.
    badDate.insert(u"installedAt"_qs, u"2024-05-01T09:30:00.5Z"_qs);
    EXPECT_THROW(decodeInstalledPlugin(JsonReader(badDate, QString())), JsonDecodingError);
    QJsonObject badConfiguration = json;
    // Configuration values must be strings; the number 3 is refused and not converted to "3".
    badConfiguration.insert(u"configuration"_qs, QJsonObject{{u"mode"_qs, 3}});
    EXPECT_THROW(decodeInstalledPlugin(JsonReader(badConfiguration, QString())), JsonDecodingError);
}

struct DateCase {
    const char* text;
    // nullopt means the text is refused. Zero is a valid result, namely the first second of 1970.
    std::optional<Timestamp> seconds;
};

void PrintTo(const DateCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "text", c.text);
}

class IsoDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(IsoDateTest, ReadsOnlyWholeSecondDateTimesWithAZone) {
    EXPECT_EQ(parseIsoDateTime(QString::fromLatin1(GetParam().text)), GetParam().seconds);
}

// The first three texts name one moment: 11:30 less two hours and 04:30 plus five hours are both
// 09:30 UTC. The refused ones each break one rule: a fraction, no zone, a space for the T, a day
// February lacks, hour 24, a small z, and a month of one digit.
INSTANTIATE_TEST_SUITE_P(Dates, IsoDateTest,
                         ::testing::Values(DateCase{"2024-05-01T09:30:00Z", 1714555800},
                                           DateCase{"2024-05-01T11:30:00+02:00", 1714555800},
                                           DateCase{"2024-05-01T04:30:00-05:00", 1714555800},
                                           DateCase{"1970-01-01T00:00:00Z", 0},
                                           DateCase{"2024-05-01T09:30:00.5Z", std::nullopt},
                                           DateCase{"2024-05-01T09:30:00", std::nullopt},
                                           DateCase{"2024-05-01 09:30:00Z", std::nullopt},
                                           DateCase{"2024-02-30T09:30:00Z", std::nullopt},
                                           DateCase{"2024-05-01T24:00:00Z", std::nullopt},
                                           DateCase{"2024-05-01T09:30:00z", std::nullopt},
                                           DateCase{"2024-5-01T09:30:00Z", std::nullopt}));

} // namespace
