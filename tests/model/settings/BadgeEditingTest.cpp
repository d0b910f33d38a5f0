// The new identity badge's form on a real appearance model (its settings in a temporary file), what
// editing a behaviour badge stores and which icons its picker offers.

#include "model/settings/BadgeEditing.h"

#include "core/appearance/IdentityBadgeSettingsStore.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "model/appearance/AppearanceModel.h"

#include "QtPrinters.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tavrine {
namespace {

// Builds real appearance models on one settings file in a temporary folder, which each test gets
// afresh.
class IdentityFormTest : public ::testing::Test {
protected:
    // The stored bytes go in before the model is built, so that it starts out with them. Each call
    // opens the same file again, so a later call in one test changes what an earlier one left
    // there.
    std::unique_ptr<AppearanceModel> appearanceWith(std::optional<QByteArray> storedBadges = std::nullopt) {
        settings = std::make_shared<QSettings>(home.filePath(u"tavrine.conf"_qs), QSettings::IniFormat);
        if (storedBadges)
            settings->setValue(IdentityBadgeSettingsStore::key, *storedBadges);
        return std::make_unique<AppearanceModel>(settings);
    }
    // Gives the fields values that differ from a new form, an old image error among them, so a
    // comparison with the defaults notices a field that was not reset.
    static SettingsViewState filled(const QString& label) {
        SettingsViewState form;
        form.identityLabel = label;
        form.identityIcon = u"cloud"_qs;
        form.identityColor = u"red"_qs;
        form.identityImageError = u"An earlier error."_qs;
        return form;
    }

    // Declared before the settings and so destroyed after them: the folder is still there when the
    // fixture lets go of its settings.
    QTemporaryDir home;
    std::shared_ptr<QSettings> settings;
};

TEST_F(IdentityFormTest, OnlyALabelWithTextMaySaveAndOnlyWhileTheListCanBeStored) {
    // Must be built first, while the file holds no badges; the next line stores bytes in that same
    // file which cannot be read as a list.
    const auto readable = appearanceWith();
    const auto unreadable = appearanceWith(QByteArray("{not a list"));
    ASSERT_TRUE(unreadable->identityBadgesProblem());
    const struct {
        const char* name;
        QString label;
        bool savable;
    } cases[] = {{"empty", u""_qs, false},
                 {"spaces", u"   "_qs, false},
                 {"tab and line break", u"\t\n"_qs, false},
                 {"text", u" Acme "_qs, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canSaveIdentityBadge(filled(c.label), *readable), c.savable);
        // Even the label with text is refused here: with an unreadable stored list, no label makes
        // the form savable.
        EXPECT_FALSE(canSaveIdentityBadge(filled(c.label), *unreadable));
    }
}

TEST_F(IdentityFormTest, ASavedBadgeEmptiesTheFormAndOneNotKeptStaysInIt) {
    const auto appearance = appearanceWith();
    SettingsViewState form = filled(u" Acme "_qs);
    saveIdentityBadge(form, *appearance);
    ASSERT_EQ(appearance->identityBadges().size(), 1);
    const IdentityBadgePreset& saved = appearance->identityBadges().front();
    // The blanks around the label are cut off when saving, so " Acme " is stored as Acme.
    EXPECT_EQ(saved.label, u"Acme"_qs);
    EXPECT_EQ(saved.icon, u"cloud"_qs);
    EXPECT_EQ(saved.color, u"red"_qs);
    EXPECT_FALSE(saved.id.isEmpty());
    EXPECT_EQ(form, SettingsViewState()) << "the form starts again from its defaults";

    const auto unreadable = appearanceWith(QByteArray("{not a list"));
    SettingsViewState kept = filled(u"Beta"_qs);
    saveIdentityBadge(kept, *unreadable);
    // The whole form is compared, the earlier error included: a save that stores nothing must not
    // touch what was typed.
    EXPECT_EQ(kept, filled(u"Beta"_qs));
}

TEST_F(IdentityFormTest, TheDraftPreviewsPreviewWhileBlankAndAnIconReplacesTheImage) {
    SettingsViewState form = filled(u"  "_qs);
    form.identityImageIcon = u"/library/badge.png"_qs;
    EXPECT_EQ(identityDraftBadge(form).label, u"Preview"_qs);
    EXPECT_EQ(identityDraftBadge(form).imageIcon, u"/library/badge.png"_qs);
    selectIdentityIcon(form, u"star.fill"_qs);
    EXPECT_EQ(form.identityIcon, u"star.fill"_qs);
    EXPECT_EQ(form.identityImageIcon, std::nullopt);
    form.identityLabel = u"Acme"_qs;
    EXPECT_EQ(identityDraftBadge(form).label, u"Acme"_qs);
}

TEST(BadgeEditingTest, EditingAFieldDropsTheImageAndForeignIconsComeFirstAsCurrent) {
    const TypeBadgeDefault pixel{u"Cmd"_qs, u"terminal"_qs, u"green"_qs,
                                 u"BadgeThemes/Pixel/pixel-command.svg"_qs};
    // Each of the three fields must drop the image, whichever one is edited.
    for (TypeBadgeField field : {TypeBadgeField::label, TypeBadgeField::icon, TypeBadgeField::color})
        EXPECT_EQ(editedTypeBadge(pixel, field, u"x"_qs).imageIcon, std::nullopt);
    // Apart from the edited colour and the dropped image, the badge keeps its label and icon.
    EXPECT_EQ(editedTypeBadge(pixel, TypeBadgeField::color, u"red"_qs),
              (TypeBadgeDefault{u"Cmd"_qs, u"terminal"_qs, u"red"_qs, std::nullopt}));
    const QList<BadgeIconSuggestion> offered = TypeBadgeDefaultsStore::pickerIcons(TavrineItemType::bug);
    // An icon the picker already offers adds no entry, so the list comes back unchanged.
    EXPECT_EQ(typeBadgeIconChoices(TavrineItemType::bug, offered.first().icon), offered);
    const QList<BadgeIconSuggestion> withCurrent =
        typeBadgeIconChoices(TavrineItemType::bug, u"flame.circle"_qs);
    EXPECT_EQ(withCurrent.first(), (BadgeIconSuggestion{u"Current"_qs, u"flame.circle"_qs}));
    // The foreign icon is added in front and pushes none of the offered ones out.
    EXPECT_EQ(withCurrent.size(), offered.size() + 1);
}

} // namespace
} // namespace tavrine
