/*
 * Pins the exact sentence that PluginSystemError gives for its various kinds, and how two errors
 * compare. A table pairs an error built by its factory function with the expected text of
 * description(), and one parameterised test runs every row, so rewording a message means editing
 * its row as well. Some kinds insert their payload into fixed wording, some consist of the payload
 * alone, and others take none. A separate test covers equality, which depends on the kind and not
 * just on the text.
 */
#include "core/plugins/PluginSystemError.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

struct DescriptionCase {
    // Ends up as the suffix of the test's name, so Google Test needs it to be unique and made only
    // of letters, digits or underscores.
    const char* name;
    PluginSystemError error;
    QString description;
};

// Google Test finds this overload through the argument's namespace, so it has to stay in the same
// one as the struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const DescriptionCase& c, std::ostream* out) {
    *out << c.name;
}

class PluginSystemErrorTest : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(PluginSystemErrorTest, DescribesItselfInOneSentence) {
    EXPECT_EQ(GetParam().error.description(), GetParam().description);
}

using E = PluginSystemError;

// Payloads go in untouched: " ../x " keeps its outer spaces, so two spaces follow the colon in the
// expected text. invalidManifest adds no words of its own, hence an empty payload gives an empty
// description. Zero and negative API versions are printed like any other number.
INSTANTIATE_TEST_SUITE_P(
    Cases, PluginSystemErrorTest,
    ::testing::Values(
        DescriptionCase{"malformedManifest", E::malformedManifest(u"“id” is missing."_qs),
                        u"The plugin manifest is invalid: “id” is missing."_qs},
        DescriptionCase{"unsupportedAPIVersion", E::unsupportedAPIVersion(2),
                        u"Plugin API version 2 is not supported."_qs},
        DescriptionCase{"unsupportedAPIVersionZero", E::unsupportedAPIVersion(0),
                        u"Plugin API version 0 is not supported."_qs},
        DescriptionCase{"unsupportedAPIVersionNegative", E::unsupportedAPIVersion(-3),
                        u"Plugin API version -3 is not supported."_qs},
        DescriptionCase{"invalidIdentifier", E::invalidIdentifier(u"Command identifier “Run”"_qs),
                        u"Command identifier “Run” is not a valid plugin identifier."_qs},
        DescriptionCase{"invalidManifest", E::invalidManifest(u"Plugin name is required."_qs),
                        u"Plugin name is required."_qs},
        DescriptionCase{"invalidManifestEmpty", E::invalidManifest(QString()), QString()},
        DescriptionCase{"invalidEntrypoint", E::invalidEntrypoint(u" ../x "_qs),
                        u"The plugin entrypoint is invalid or missing:  ../x "_qs},
        DescriptionCase{"symbolicLinksNotAllowed", E::symbolicLinksNotAllowed(u"link"_qs),
                        u"Plugin packages cannot contain symbolic links: link"_qs},
        DescriptionCase{"alreadyInstalled", E::alreadyInstalled(u"demo.tools"_qs),
                        u"demo.tools is already installed. Remove it before installing another copy."_qs},
        DescriptionCase{"notInstalled", E::notInstalled(u"tools.sample"_qs),
                        u"Plugin tools.sample is not installed."_qs},
        DescriptionCase{"commandNotFound", E::commandNotFound(u"run"_qs),
                        u"Plugin command run was not found."_qs},
        DescriptionCase{"runtimeUnavailable", E::runtimeUnavailable(u"Python"_qs),
                        u"The Python runtime is not available on this computer."_qs},
        DescriptionCase{"executionFailed", E::executionFailed(u"Plugin context is larger than 1 MB."_qs),
                        u"Plugin context is larger than 1 MB."_qs},
        DescriptionCase{"engineDisabled", E::engineDisabled(),
                        u"Turn on the Plugin Engine in Settings before using plugins or automations."_qs},
        DescriptionCase{"manifestMissing", E::manifestMissing(),
                        u"The folder does not contain tavrine-plugin.json."_qs},
        DescriptionCase{"manifestTooLarge", E::manifestTooLarge(),
                        u"The plugin manifest is larger than 256 KB."_qs},
        DescriptionCase{"packageTooLarge", E::packageTooLarge(),
                        u"The plugin package is larger than 25 MB."_qs},
        DescriptionCase{"packageHasTooManyFiles", E::packageHasTooManyFiles(),
                        u"The plugin package has more than 10,000 files and folders."_qs},
        DescriptionCase{"packageTooDeep", E::packageTooDeep(),
                        u"The plugin package has folders nested more than 32 deep."_qs},
        DescriptionCase{"notEnabled", E::notEnabled(), u"Enable this plugin before running it."_qs},
        DescriptionCase{"permissionsNotApproved", E::permissionsNotApproved(),
                        u"Review and approve this plugin's declared access before running it."_qs}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PluginSystemErrorEqualityTest, ComparesCaseAndPayload) {
    EXPECT_NE(E::alreadyInstalled(u"x"_qs), E::alreadyInstalled(u"y"_qs));
    EXPECT_EQ(E::manifestMissing(), E::manifestMissing());
    // Both describe themselves as plain m, yet they must differ, so comparing descriptions is no
    // substitute for comparing errors.
    EXPECT_NE(E::invalidManifest(u"m"_qs), E::executionFailed(u"m"_qs));
    EXPECT_EQ(E::invalidManifest(u"m"_qs).description(), E::executionFailed(u"m"_qs).description());
}

} // namespace
