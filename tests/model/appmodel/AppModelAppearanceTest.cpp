// Appearance actions: what each writes, publishes and counts.

#include "ModelTestSupport.h"

#include "core/appearance/AppearanceSettingsStore.h"
#include "core/appearance/IdentityBadgeSettingsStore.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"

using namespace tavrine;
using namespace tavrine::testing;

namespace {

IdentityBadgePreset identity(const QString& id, const QString& label) {
    IdentityBadgePreset badge;
    badge.id = id;
    badge.label = label;
    badge.icon = u"seal"_qs;
    badge.color = u"green"_qs;
    return badge;
}

struct Counters {
    qint64 theme = 0;
    qint64 badgeDefaults = 0;
    qint64 appearance = 0;

    friend bool operator==(const Counters&, const Counters&) = default;
};

void PrintTo(const Counters& c, std::ostream* out) {
    *out << "theme " << c.theme << ", badge defaults " << c.badgeDefaults << ", appearance " << c.appearance;
}

class AppModelAppearanceTest : public ModelTest {
protected:
    Counters counters() const {
        return {model->themeRevision(), model->badgeDefaultsRevision(), model->appearanceRevision()};
    }
};

TEST_F(AppModelAppearanceTest, TheChoicesAreReadFromTheSettingsAtStart) {
    AppearanceSettingsStore::saveTheme(AppThemePreset::pixelArt, *settings);
    AppearanceSettingsStore::saveFont(AppFontPreset::compact, *settings);
    AppearanceSettingsStore::saveBadgePreset(TypeBadgePreset::cyber, *settings);
    IdentityBadgeSettingsStore::save({identity(u"A"_qs, u"Acme"_qs)}, *settings);
    options.pluginEngineUserDefaults =
        std::make_shared<QSettings>(home.filePath(u"other.conf"_qs), QSettings::IniFormat);
    createLoaded();
    EXPECT_EQ(model->themePreset(), AppThemePreset::pixelArt);
    EXPECT_EQ(model->fontPreset(), AppFontPreset::compact);
    EXPECT_EQ(model->badgePreset(), TypeBadgePreset::cyber);
    ASSERT_EQ(model->identityBadges().size(), 1);
    EXPECT_EQ(model->identityBadges().front().label, u"Acme"_qs);
    EXPECT_EQ(counters(), Counters{});
}

// A stored list that cannot be read is said once, with the file, instead of adding and removing
// badges silently doing nothing; starting afresh replaces it and adding works again.
TEST_F(AppModelAppearanceTest, UnreadableIdentityBadgesAreReportedUntilTheListIsStartedAfresh) {
    settings->setValue(IdentityBadgeSettingsStore::key, QByteArray("{not a list"));
    createLoaded();
    ASSERT_TRUE(model->identityBadgesProblem());
    EXPECT_TRUE(model->identityBadgesProblem()->contains(settings->fileName()));
    EXPECT_TRUE(model->identityBadges().isEmpty());

    int reports = 0;
    QObject::connect(model.get(), &AppModel::identityBadgesProblemChanged, [&] { ++reports; });
    EXPECT_FALSE(model->addIdentityBadge(identity(u"B"_qs, u"Beta"_qs)));
    model->removeIdentityBadge(u"B"_qs);
    EXPECT_TRUE(model->identityBadges().isEmpty());
    EXPECT_TRUE(model->identityBadgesProblem());
    EXPECT_EQ(reports, 0) << "said once, not again at every attempt";
    EXPECT_EQ(settings->value(IdentityBadgeSettingsStore::key), QVariant(QByteArray("{not a list")));

    model->startIdentityBadgesAfresh();
    EXPECT_EQ(model->identityBadgesProblem(), std::nullopt);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(model->addIdentityBadge(identity(u"B"_qs, u"Beta"_qs)));
    ASSERT_EQ(model->identityBadges().size(), 1);
    EXPECT_EQ(IdentityBadgeSettingsStore::load(*settings), model->identityBadges());

    // A value damaged behind the model's back is found at the next attempt.
    settings->setValue(IdentityBadgeSettingsStore::key, u"text"_qs);
    EXPECT_FALSE(model->addIdentityBadge(identity(u"C"_qs, u"Gamma"_qs)));
    EXPECT_TRUE(model->identityBadgesProblem());
}

TEST_F(AppModelAppearanceTest, AFreshStartHasTheDefaultChoices) {
    createLoaded();
    EXPECT_EQ(model->themePreset(), AppThemePreset::nativeGlass);
    EXPECT_EQ(model->fontPreset(), AppFontPreset::systemRounded);
    EXPECT_EQ(model->badgePreset(), TypeBadgePreset::playful);
    EXPECT_TRUE(model->identityBadges().isEmpty());
}

TEST_F(AppModelAppearanceTest, AThemeBringsItsFontAndBadgesAndReplacesCustomBadges) {
    createLoaded();
    TypeBadgeDefault custom{u"Oops"_qs, u"ant"_qs, u"red"_qs, std::nullopt};
    model->updateTypeBadgeDefault(custom, TavrineItemType::bug);
    const Counters before = counters();
    model->applyThemePreset(AppThemePreset::sakuraArchive);
    EXPECT_EQ(model->themePreset(), AppThemePreset::sakuraArchive);
    EXPECT_EQ(model->fontPreset(), AppFontPreset::systemRounded);
    EXPECT_EQ(model->badgePreset(), TypeBadgePreset::utility);
    EXPECT_EQ(counters(), (Counters{before.theme + 1, before.badgeDefaults + 1, before.appearance + 3}));
    EXPECT_EQ(AppearanceSettingsStore::selectedTheme(*settings), AppThemePreset::sakuraArchive);
    EXPECT_EQ(AppearanceSettingsStore::selectedBadgePreset(*settings), TypeBadgePreset::utility);
    EXPECT_EQ(TypeBadgeDefaultsStore::resolved(TavrineItemType::bug, *settings),
              TypeBadgeDefaultsStore::presetDefaults(TypeBadgePreset::utility).at(TavrineItemType::bug));
}

TEST_F(AppModelAppearanceTest, ReapplyingTheSameThemeCountsAgain) {
    createLoaded();
    model->applyThemePreset(AppThemePreset::nativeGlass);
    model->applyThemePreset(AppThemePreset::nativeGlass);
    EXPECT_EQ(counters(), (Counters{2, 2, 6}));
}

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

struct CounterCase {
    const char* name;
    Action action;
    Counters delta;
};

void PrintTo(const CounterCase& c, std::ostream* out) {
    *out << c.name;
}

class AppearanceCounterTest : public AppModelAppearanceTest,
                              public ::testing::WithParamInterface<CounterCase> {};

TEST_P(AppearanceCounterTest, EachActionRaisesItsCounters) {
    IdentityBadgeSettingsStore::save({identity(u"A"_qs, u"Acme"_qs)}, *settings);
    createLoaded();
    const QList<IdentityBadgePreset> badgesBefore = model->identityBadges();
    const Counters before = counters();
    switch (GetParam().action) {
    case Action::font:
        model->updateFontPreset(AppFontPreset::serif);
        EXPECT_EQ(model->fontPreset(), AppFontPreset::serif);
        EXPECT_EQ(AppearanceSettingsStore::selectedFont(*settings), AppFontPreset::serif);
        break;
    case Action::badgePreset:
        model->applyBadgePreset(TypeBadgePreset::cyber);
        EXPECT_EQ(model->badgePreset(), TypeBadgePreset::cyber);
        EXPECT_EQ(model->themePreset(), AppThemePreset::nativeGlass);
        break;
    case Action::typeBadge:
        model->updateTypeBadgeDefault({u"Fix"_qs, u"wrench"_qs, u"orange"_qs, std::nullopt},
                                      TavrineItemType::script);
        EXPECT_TRUE(TypeBadgeDefaultsStore::isCustomized(TavrineItemType::script, *settings));
        break;
    case Action::resetTypeBadge:
        model->resetTypeBadgeDefault(TavrineItemType::note); // never customised
        EXPECT_FALSE(TypeBadgeDefaultsStore::isCustomized(TavrineItemType::note, *settings));
        break;
    case Action::addBadge:
        model->addIdentityBadge(identity(u"B"_qs, u"Beta Corp"_qs));
        EXPECT_EQ(model->identityBadges(), IdentityBadgeSettingsStore::load(*settings));
        EXPECT_EQ(model->identityBadges().size(), 2);
        break;
    case Action::addBlankBadge:
        model->addIdentityBadge(identity(u"C"_qs, u"   "_qs));
        EXPECT_EQ(model->identityBadges(), badgesBefore);
        break;
    case Action::removeBadge:
        model->removeIdentityBadge(u"A"_qs);
        EXPECT_TRUE(model->identityBadges().isEmpty());
        EXPECT_TRUE(IdentityBadgeSettingsStore::load(*settings).isEmpty());
        break;
    case Action::removeMissing:
        model->removeIdentityBadge(u"nope"_qs);
        EXPECT_EQ(model->identityBadges(), badgesBefore);
        break;
    }
    const Counters delta{model->themeRevision() - before.theme,
                         model->badgeDefaultsRevision() - before.badgeDefaults,
                         model->appearanceRevision() - before.appearance};
    EXPECT_EQ(delta, GetParam().delta);
}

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
    QObject::connect(model.get(), &AppModel::themePresetChanged, [&] { ++themes; });
    QObject::connect(model.get(), &AppModel::fontPresetChanged, [&] { ++fonts; });
    QObject::connect(model.get(), &AppModel::badgePresetChanged, [&] { ++presets; });
    QObject::connect(model.get(), &AppModel::appearanceRevisionChanged, [&] { ++revisions; });
    model->applyThemePreset(AppThemePreset::terminalAscii);
    EXPECT_EQ(themes, 1);
    EXPECT_EQ(fonts, 1);
    EXPECT_EQ(presets, 1);
    EXPECT_EQ(revisions, 3);
}

} // namespace
