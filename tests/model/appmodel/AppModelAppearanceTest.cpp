// Appearance actions: what each writes, publishes and counts.

#include "ModelTestSupport.h"

#include "core/appearance/AppearanceSettingsStore.h"
#include "core/appearance/IdentityBadgeSettingsStore.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// The icon and colour are fixed, so badges made here differ only in id and label, and a test needs
// to name just those two.
IdentityBadgePreset identity(const QString& id, const QString& label) {
    IdentityBadgePreset badge;
    badge.id = id;
    badge.label = label;
    badge.icon = u"seal"_qs;
    badge.color = u"green"_qs;
    return badge;
}

// Holds either a reading of the model's three revisions or the difference between two readings.
// The braced values below fill it by position, so {0, 1, 1} means no theme step, one badge
// defaults step and one appearance step; reordering the fields would silently change what those
// expectations mean.
struct Counters {
    qint64 theme = 0;
    qint64 badgeDefaults = 0;
    qint64 appearance = 0;

    // Compares all three fields, so an expectation also fails when a counter moves that should
    // have stayed still.
    friend bool operator==(const Counters&, const Counters&) = default;
};

// GoogleTest finds this by argument-dependent lookup when an expectation fails; without it the
// message would show the struct's raw bytes.
void PrintTo(const Counters& c, std::ostream* out) {
    *out << "theme " << c.theme << ", badge defaults " << c.badgeDefaults << ", appearance " << c.appearance;
}

class AppModelAppearanceTest : public ModelTest {
protected:
    // Reads through the model, so createLoaded() has to come first, as it does in the tests that
    // call this.
    Counters counters() const {
        return {model->appearance().themeRevision(), model->appearance().badgeDefaultsRevision(),
                model->appearance().appearanceRevision()};
    }
};

// The choices are stored before createLoaded(), because the test is about what the model picks up
// while it starts.
TEST_F(AppModelAppearanceTest, TheChoicesAreReadFromTheSettingsAtStart) {
    AppearanceSettingsStore::saveTheme(AppThemePreset::pixelArt, *settings);
    AppearanceSettingsStore::saveFont(AppFontPreset::compact, *settings);
    AppearanceSettingsStore::saveBadgePreset(TypeBadgePreset::cyber, *settings);
    IdentityBadgeSettingsStore::save({identity(u"A"_qs, u"Acme"_qs)}, *settings);
    // The plugin engine's defaults get a second file, into which this test writes none of the
    // choices, so finding them in the model shows that they came from settings.
    options.pluginEngineUserDefaults =
        std::make_shared<QSettings>(home.filePath(u"other.conf"_qs), QSettings::IniFormat);
    createLoaded();
    EXPECT_EQ(model->appearance().themePreset(), AppThemePreset::pixelArt);
    EXPECT_EQ(model->appearance().fontPreset(), AppFontPreset::compact);
    EXPECT_EQ(model->appearance().badgePreset(), TypeBadgePreset::cyber);
    ASSERT_EQ(model->appearance().identityBadges().size(), 1);
    EXPECT_EQ(model->appearance().identityBadges().front().label, u"Acme"_qs);
    // Reading stored choices is not a change: all three counters are still zero after loading,
    // which is what lets a later test compare with absolute numbers.
    EXPECT_EQ(counters(), Counters{});
}

// A stored list that cannot be read is said once, with the file, instead of adding and removing
// badges silently doing nothing; starting afresh replaces it and adding works again.
TEST_F(AppModelAppearanceTest, UnreadableIdentityBadgesAreReportedUntilTheListIsStartedAfresh) {
    // Written straight to the key, past the store's own save, and before the model exists, so that
    // loading at start is what meets the damage.
    settings->setValue(IdentityBadgeSettingsStore::key, QByteArray("{not a list"));
    createLoaded();
    ASSERT_TRUE(model->appearance().identityBadgesProblem());
    EXPECT_TRUE(model->appearance().identityBadgesProblem()->contains(settings->fileName()));
    EXPECT_TRUE(model->appearance().identityBadges().isEmpty());

    // Counting begins after the load, so the problem found at start is not included, and any
    // report counted here comes from the attempts that follow.
    int reports = 0;
    QObject::connect(&model->appearance(), &AppearanceModel::identityBadgesProblemChanged,
                     [&] { ++reports; });
    EXPECT_FALSE(model->appearance().addIdentityBadge(identity(u"B"_qs, u"Beta"_qs)));
    model->appearance().removeIdentityBadge(u"B"_qs);
    EXPECT_TRUE(model->appearance().identityBadges().isEmpty());
    EXPECT_TRUE(model->appearance().identityBadgesProblem());
    EXPECT_EQ(reports, 0) << "said once, not again at every attempt";
    // Neither the refused addition nor the removal may overwrite the stored bytes; they stay
    // exactly as found until the list is started afresh.
    EXPECT_EQ(settings->value(IdentityBadgeSettingsStore::key), QVariant(QByteArray("{not a list")));

    model->appearance().startIdentityBadgesAfresh();
    EXPECT_EQ(model->appearance().identityBadgesProblem(), std::nullopt);
    // The signal also announces that the problem has gone: this one report is the change from a
    // message to nullopt.
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(model->appearance().addIdentityBadge(identity(u"B"_qs, u"Beta"_qs)));
    ASSERT_EQ(model->appearance().identityBadges().size(), 1);
    EXPECT_EQ(IdentityBadgeSettingsStore::load(*settings), model->appearance().identityBadges());

    // A value damaged behind the model's back is found at the next attempt.
    settings->setValue(IdentityBadgeSettingsStore::key, u"text"_qs);
    // The model's own list is still good here and holds Beta, so the refusal shows that adding
    // consults the stored value again and does not rely on memory alone.
    EXPECT_FALSE(model->appearance().addIdentityBadge(identity(u"C"_qs, u"Gamma"_qs)));
    EXPECT_TRUE(model->appearance().identityBadgesProblem());
}

// These defaults are also the starting point of the counter cases below: the badge preset case
// expects nativeGlass to be still in place without ever setting it.
TEST_F(AppModelAppearanceTest, AFreshStartHasTheDefaultChoices) {
    createLoaded();
    EXPECT_EQ(model->appearance().themePreset(), AppThemePreset::nativeGlass);
    EXPECT_EQ(model->appearance().fontPreset(), AppFontPreset::systemRounded);
    EXPECT_EQ(model->appearance().badgePreset(), TypeBadgePreset::playful);
    EXPECT_TRUE(model->appearance().identityBadges().isEmpty());
}

TEST_F(AppModelAppearanceTest, AThemeBringsItsFontAndBadgesAndReplacesCustomBadges) {
    createLoaded();
    TypeBadgeDefault custom{u"Oops"_qs, u"ant"_qs, u"red"_qs, std::nullopt};
    model->appearance().updateTypeBadgeDefault(custom, TavrineItemType::bug);
    // Taken after the custom badge is made, so the steps which that update causes stay out of the
    // sums below.
    const Counters before = counters();
    model->appearance().applyThemePreset(AppThemePreset::sakuraArchive);
    EXPECT_EQ(model->appearance().themePreset(), AppThemePreset::sakuraArchive);
    EXPECT_EQ(model->appearance().fontPreset(), AppFontPreset::systemRounded);
    EXPECT_EQ(model->appearance().badgePreset(), TypeBadgePreset::utility);
    // The sum agrees with the table below: a font counts {0, 0, 1} and a badge preset {0, 1, 1},
    // which leaves {1, 0, 1} for the theme itself, {1, 1, 3} together. The font is counted
    // although systemRounded was already the choice.
    EXPECT_EQ(counters(), (Counters{before.theme + 1, before.badgeDefaults + 1, before.appearance + 3}));
    EXPECT_EQ(AppearanceSettingsStore::selectedTheme(*settings), AppThemePreset::sakuraArchive);
    EXPECT_EQ(AppearanceSettingsStore::selectedBadgePreset(*settings), TypeBadgePreset::utility);
    // The bug badge resolves to the preset's own entry again, so the custom "Oops" no longer
    // overrides it.
    EXPECT_EQ(TypeBadgeDefaultsStore::resolved(TavrineItemType::bug, *settings),
              TypeBadgeDefaultsStore::presetDefaults(TypeBadgePreset::utility).at(TavrineItemType::bug));
}

TEST_F(AppModelAppearanceTest, ThePublishedBadgeDefaultsFollowTheirRevision) {
    createLoaded();
    // This reference serves only the check before the update; afterwards badgeDefaults() is asked
    // again, so the test does not depend on whether the model changes the object in place or
    // replaces it.
    const TypeBadgeDefaults& defaults = model->appearance().badgeDefaults();
    EXPECT_EQ(defaults.revision, model->appearance().badgeDefaultsRevision());
    const TypeBadgeDefault custom{u"Oops"_qs, u"ant"_qs, u"red"_qs, std::nullopt};
    model->appearance().updateTypeBadgeDefault(custom, TavrineItemType::bug);
    EXPECT_EQ(model->appearance().badgeDefaults().revision, model->appearance().badgeDefaultsRevision());
    EXPECT_EQ(model->appearance().badgeDefaults().of(TavrineItemType::bug),
              TypeBadgeDefaultsStore::resolved(TavrineItemType::bug, *settings));
    // The comparison with the store would also pass if both sides had missed the update; the
    // literal label rules that out.
    EXPECT_EQ(model->appearance().badgeDefaults().of(TavrineItemType::bug).label, u"Oops");
    model->appearance().resetTypeBadgeDefault(TavrineItemType::bug);
    EXPECT_NE(model->appearance().badgeDefaults().of(TavrineItemType::bug).label, u"Oops");
    EXPECT_EQ(model->appearance().badgeDefaults().of(TavrineItemType::bug),
              TypeBadgeDefaultsStore::resolved(TavrineItemType::bug, *settings));
}

TEST_F(AppModelAppearanceTest, ReapplyingTheSameThemeCountsAgain) {
    createLoaded();
    model->appearance().applyThemePreset(AppThemePreset::nativeGlass);
    model->appearance().applyThemePreset(AppThemePreset::nativeGlass);
    // Two rounds of {1, 1, 3}, though the theme was already nativeGlass: counters follow the
    // calls, not whether a value differs. Absolute numbers work because a loaded model starts at
    // zero.
    EXPECT_EQ(counters(), (Counters{2, 2, 6}));
}

// Each value selects one case of the switch in the test below, so a new action needs a case there
// and a row in the table of instances.
enum class Action {
    font,
    badgePreset,
    typeBadge,
    resetTypeBadge,
    addBadge,
    addBlankBadge,
    removeBadge,
    removeMissing
};

// The delta is what the action adds to the counters, not their final values; the name labels the
// case in failure messages and becomes part of the test's name.
struct CounterCase {
    const char* name;
    Action action;
    Counters delta;
};

void PrintTo(const CounterCase& c, std::ostream* out) {
    *out << c.name;
}

// The shared fixture takes no parameter, so the parameter interface is mixed in here to provide
// GetParam().
class AppearanceCounterTest : public AppModelAppearanceTest,
                              public ::testing::WithParamInterface<CounterCase> {};

TEST_P(AppearanceCounterTest, EachActionRaisesItsCounters) {
    // One stored badge gives removal something to remove and makes the successful addition end at
    // two.
    IdentityBadgeSettingsStore::save({identity(u"A"_qs, u"Acme"_qs)}, *settings);
    createLoaded();
    // A copy rather than a reference, so the two cases that must leave the list alone compare with
    // its state before the action.
    const QList<IdentityBadgePreset> badgesBefore = model->appearance().identityBadges();
    const Counters before = counters();
    switch (GetParam().action) {
    case Action::font:
        model->appearance().updateFontPreset(AppFontPreset::serif);
        EXPECT_EQ(model->appearance().fontPreset(), AppFontPreset::serif);
        EXPECT_EQ(AppearanceSettingsStore::selectedFont(*settings), AppFontPreset::serif);
        break;
    case Action::badgePreset:
        model->appearance().applyBadgePreset(TypeBadgePreset::cyber);
        EXPECT_EQ(model->appearance().badgePreset(), TypeBadgePreset::cyber);
        EXPECT_EQ(model->appearance().themePreset(), AppThemePreset::nativeGlass);
        break;
    case Action::typeBadge:
        model->appearance().updateTypeBadgeDefault({u"Fix"_qs, u"wrench"_qs, u"orange"_qs, std::nullopt},
                                                   TavrineItemType::script);
        EXPECT_TRUE(TypeBadgeDefaultsStore::isCustomized(TavrineItemType::script, *settings));
        break;
    case Action::resetTypeBadge:
        model->appearance().resetTypeBadgeDefault(TavrineItemType::note); // never customised
        EXPECT_FALSE(TypeBadgeDefaultsStore::isCustomized(TavrineItemType::note, *settings));
        break;
    case Action::addBadge:
        model->appearance().addIdentityBadge(identity(u"B"_qs, u"Beta Corp"_qs));
        EXPECT_EQ(model->appearance().identityBadges(), IdentityBadgeSettingsStore::load(*settings));
        EXPECT_EQ(model->appearance().identityBadges().size(), 2);
        break;
    case Action::addBlankBadge:
        // A label of spaces only is not added, yet the table expects the appearance counter to
        // rise by one all the same.
        model->appearance().addIdentityBadge(identity(u"C"_qs, u"   "_qs));
        EXPECT_EQ(model->appearance().identityBadges(), badgesBefore);
        break;
    case Action::removeBadge:
        model->appearance().removeIdentityBadge(u"A"_qs);
        EXPECT_TRUE(model->appearance().identityBadges().isEmpty());
        EXPECT_TRUE(IdentityBadgeSettingsStore::load(*settings).isEmpty());
        break;
    case Action::removeMissing:
        model->appearance().removeIdentityBadge(u"nope"_qs);
        EXPECT_EQ(model->appearance().identityBadges(), badgesBefore);
        break;
    }
    const Counters delta{model->appearance().themeRevision() - before.theme,
                         model->appearance().badgeDefaultsRevision() - before.badgeDefaults,
                         model->appearance().appearanceRevision() - before.appearance};
    EXPECT_EQ(delta, GetParam().delta);
}

// The appearance counter rises by one in each row, even where nothing changes, as with a blank
// badge or a missing id. Badge defaults rise only for the preset, the type badge and its reset,
// and the theme counter stays put.
INSTANTIATE_TEST_SUITE_P(Actions, AppearanceCounterTest,
                         ::testing::Values(CounterCase{"font", Action::font, {0, 0, 1}},
                                           CounterCase{"badge preset", Action::badgePreset, {0, 1, 1}},
                                           CounterCase{"type badge", Action::typeBadge, {0, 1, 1}},
                                           CounterCase{"reset type badge", Action::resetTypeBadge, {0, 1, 1}},
                                           CounterCase{"add badge", Action::addBadge, {0, 0, 1}},
                                           CounterCase{"add blank badge", Action::addBlankBadge, {0, 0, 1}},
                                           CounterCase{"remove badge", Action::removeBadge, {0, 0, 1}},
                                           CounterCase{"remove missing", Action::removeMissing, {0, 0, 1}}),
                         [](const ::testing::TestParamInfo<CounterCase>& tested) {
                             std::string name = tested.param.name;
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "badge preset" becomes "badge_preset"; two names must not become
                             // equal this way. The cast is needed because isalnum is undefined for
                             // negative char values.
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST_F(AppModelAppearanceTest, EveryChangeIsSignalled) {
    createLoaded();
    int themes = 0;
    int fonts = 0;
    int presets = 0;
    int revisions = 0;
    QObject::connect(&model->appearance(), &AppearanceModel::themePresetChanged, [&] { ++themes; });
    QObject::connect(&model->appearance(), &AppearanceModel::fontPresetChanged, [&] { ++fonts; });
    QObject::connect(&model->appearance(), &AppearanceModel::badgePresetChanged, [&] { ++presets; });
    QObject::connect(&model->appearance(), &AppearanceModel::appearanceRevisionChanged, [&] { ++revisions; });
    model->appearance().applyThemePreset(AppThemePreset::terminalAscii);
    EXPECT_EQ(themes, 1);
    EXPECT_EQ(fonts, 1);
    EXPECT_EQ(presets, 1);
    // One signal for each step of the counter: the three steps of a theme change are not merged
    // into one.
    EXPECT_EQ(revisions, 3);
}

} // namespace
