/*
 * Checks the list of identity badges kept as a JSON array of bytes under one settings key. A badge
 * is normalised before it is stored, and add and remove read the list, change it, write it back
 * and return the result. Damage is handled on two levels: an unreadable element is skipped but
 * kept, while a value that is no array blocks writing until startAfresh replaces it. Many tests
 * look at the raw stored bytes as well as the loaded list, because both the format and the refusal
 * to write matter.
 */
#include "core/appearance/IdentityBadgeSettingsStore.h"

#include "core/appearance/AppearanceTestSupport.h"
#include "core/appearance/SettingsFixture.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace tavrine;
namespace identityStore = tavrine::IdentityBadgeSettingsStore;

namespace {

// The arguments put colour before icon and image, so that tests can leave out the later ones,
// while the struct takes icon, image and colour. Most of them are strings, so a mix-up would still
// compile.
IdentityBadgePreset identityBadge(const QString& id, const QString& label, const QString& color = u"blue"_qs,
                                  const QString& icon = u"tag"_qs,
                                  std::optional<QString> image = std::nullopt) {
    return IdentityBadgePreset{id, label, icon, std::move(image), color};
}

class IdentityBadgeSettingsStoreTest : public tavrine::testing::SettingsFixture {
protected:
    // Returns the variant rather than its bytes, so comparisons can also notice a changed type.
    QVariant stored() { return settings().value(identityStore::key); }
    // Writes past the store, which lets a test plant JSON that the store itself would not produce.
    void storeData(const QByteArray& json) { settings().setValue(identityStore::key, json); }
    // Reduces a list to its labels, enough to check which badges are present and in what order.
    QList<QString> labels(const QList<IdentityBadgePreset>& badges) {
        QList<QString> out;
        for (const IdentityBadgePreset& b : badges)
            out.append(b.label);
        return out;
    }
};

// A colour as typed and the form it should have after normalising.
struct BadgeColorCase {
    const char16_t* given;
    const char16_t* stored;
};

void PrintTo(const BadgeColorCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "given", c.given);
}

class IdentityBadgeColorTest : public ::testing::TestWithParam<BadgeColorCase> {};

TEST_P(IdentityBadgeColorTest, ColoursAreNamesOrSixHexDigitsElseBlue) {
    // Id and label are fixed and not blank, so the colour is the only thing that varies between
    // cases.
    const std::optional<IdentityBadgePreset> normal =
        identityStore::normalized(identityBadge(u"A"_qs, u"x"_qs, QString::fromUtf16(GetParam().given)));
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->color, QString::fromUtf16(GetParam().stored));
}

// Outer white space goes and letters become lower case, but one leading hash is kept if given and
// not added if absent. This is stricter than BadgePalette::optionalColor: "grey", "##1e90ff" and
// "#1e90ff#" are colours there and fall back to blue here.
INSTANTIATE_TEST_SUITE_P(
    Colours, IdentityBadgeColorTest,
    ::testing::Values(BadgeColorCase{u" Purple ", u"purple"}, BadgeColorCase{u"GRAY", u"gray"},
                      BadgeColorCase{u"#1E90FF", u"#1e90ff"}, BadgeColorCase{u"1E90FF", u"1e90ff"},
                      BadgeColorCase{u"\t#abcdef\n", u"#abcdef"}, BadgeColorCase{u"#1E90F", u"blue"},
                      BadgeColorCase{u"1e90fg", u"blue"}, BadgeColorCase{u"##1e90ff", u"blue"},
                      BadgeColorCase{u"#1e90ff#", u"blue"}, BadgeColorCase{u"grey", u"blue"},
                      BadgeColorCase{u"teal", u"blue"}, BadgeColorCase{u"", u"blue"}));

TEST_F(IdentityBadgeSettingsStoreTest, AddingNormalisesAndStoresCompactJsonInFieldOrder) {
    // Each field needs work: the empty id is generated, the label and colour are trimmed, the
    // blank icon becomes "seal" and the blank image path becomes none.
    const QList<IdentityBadgePreset> badges = identityStore::add(
        identityBadge(u""_qs, u"  Acme  "_qs, u" Purple "_qs, u"  "_qs, u"  "_qs), settings());
    ASSERT_EQ(badges.size(), 1);
    const IdentityBadgePreset& added = badges.front();
    // Only the shape can be checked, as the id is new on each run: upper-case hex in groups of 8,
    // 4, 4, 4 and 12, without braces.
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_qs)
                    .match(added.id)
                    .hasMatch())
        << added.id.toStdString();
    EXPECT_EQ(added, (IdentityBadgePreset{added.id, u"Acme"_qs, u"seal"_qs, std::nullopt, u"purple"_qs}));

    QSettings& next = reopened();
    // The type is part of the format, since a string with the same text does not load.
    EXPECT_EQ(next.value(identityStore::key).typeId(), QMetaType::QByteArray);
    // The expected bytes are built around the generated id. Fields are written as id, label, icon,
    // color, and an absent image path leaves out its key instead of writing null.
    EXPECT_EQ(next.value(identityStore::key).toByteArray(),
              "[{\"id\":\"" + added.id.toUtf8() +
                  "\",\"label\":\"Acme\",\"icon\":\"seal\",\"color\":\"purple\"}]");
    EXPECT_EQ(identityStore::load(next), badges);

    // When there is an image path it is trimmed and goes between icon and color. Checking only the
    // end of the array avoids repeating the first badge.
    identityStore::add(identityBadge(u"B"_qs, u"Beta"_qs, u"red"_qs, u"tag"_qs, u" assets/b.png "_qs), next);
    EXPECT_TRUE(next.value(identityStore::key)
                    .toByteArray()
                    .endsWith("{\"id\":\"B\",\"label\":\"Beta\",\"icon\":\"tag\",\"imageIcon\":\"assets/"
                              "b.png\",\"color\":\"red\"}]"));
}

TEST_F(IdentityBadgeSettingsStoreTest, ABadgeWithoutALabelIsNeverStored) {
    // A label of nothing but white space counts as missing, because the check applies to the
    // trimmed text.
    EXPECT_TRUE(identityStore::add(identityBadge(u"A"_qs, u" \n\t"_qs), settings()).isEmpty());
    EXPECT_FALSE(settings().contains(identityStore::key)) << "nothing written";

    identityStore::add(identityBadge(u"A"_qs, u"Acme"_qs), settings());
    const QVariant before = stored();
    // A refused badge still returns the current list, so the caller can show the result without
    // checking for failure.
    EXPECT_EQ(labels(identityStore::add(identityBadge(u"B"_qs, u"  "_qs), settings())),
              QList<QString>{u"Acme"_qs});
    EXPECT_EQ(stored(), before);

    // Saving a whole list drops the badge without a label and keeps the rest, rather than refusing
    // them all.
    identityStore::save({identityBadge(u"C"_qs, u""_qs), identityBadge(u"D"_qs, u"Delta"_qs)}, settings());
    EXPECT_EQ(labels(identityStore::load(settings())), QList<QString>{u"Delta"_qs});
}

TEST_F(IdentityBadgeSettingsStoreTest, AddingAStoredIdReplacesTheBadgeAndMovesItToTheEnd) {
    identityStore::add(identityBadge(u"A"_qs, u"Alpha"_qs), settings());
    identityStore::add(identityBadge(u"B"_qs, u"Beta"_qs), settings());
    identityStore::add(identityBadge(u"C"_qs, u"Gamma"_qs), settings());
    // The id is trimmed before it is compared, so " A " replaces "A". The order goes from Alpha,
    // Beta, Gamma to Beta, Gamma, Alpha 2.
    EXPECT_EQ(labels(identityStore::add(identityBadge(u" A "_qs, u"Alpha 2"_qs), settings())),
              (QList<QString>{u"Beta"_qs, u"Gamma"_qs, u"Alpha 2"_qs}));
    EXPECT_EQ(labels(identityStore::load(reopened())),
              (QList<QString>{u"Beta"_qs, u"Gamma"_qs, u"Alpha 2"_qs}));
}

TEST_F(IdentityBadgeSettingsStoreTest, RemovingComparesTheIdExactlyAndAlwaysRewrites) {
    storeData(
        R"([{"id":"A","label":" Alpha ","icon":"tag","color":"RED"},{"id":"B","label":"Beta","icon":"tag","color":"red"}])");
    // Unlike add, remove does not trim the id it is given, so " A" matches nothing and both badges
    // stay.
    EXPECT_EQ(labels(identityStore::remove(u" A"_qs, settings())), (QList<QString>{u"Alpha"_qs, u"Beta"_qs}));
    // Though nothing was removed, the list was written again, turning " Alpha " into "Alpha" and
    // "RED" into "red".
    EXPECT_EQ(
        stored().toByteArray(),
        R"([{"id":"A","label":"Alpha","icon":"tag","color":"red"},{"id":"B","label":"Beta","icon":"tag","color":"red"}])")
        << "stored again, normalised";
    EXPECT_EQ(labels(identityStore::remove(u"A"_qs, settings())), QList<QString>{u"Beta"_qs});
    EXPECT_EQ(labels(identityStore::load(reopened())), QList<QString>{u"Beta"_qs});
}

TEST_F(IdentityBadgeSettingsStoreTest, AnImagePathThatIsNullOrMissingLoadsAsNone) {
    // The three forms an image path can take: null, no key at all, and a string. The second
    // element also has its keys in another order, since fields are read by name.
    storeData(R"([{"id":"A","label":"a","icon":"tag","imageIcon":null,"color":"red"},)"
              R"({"color":"red","icon":"tag","label":"b","id":"B"},)"
              R"({"id":"C","label":"c","icon":"tag","imageIcon":"assets/c.png","color":"red"}])");
    const QList<IdentityBadgePreset> badges = identityStore::load(settings());
    ASSERT_EQ(badges.size(), 3);
    EXPECT_EQ(badges[0].imageIcon, std::nullopt);
    EXPECT_EQ(badges[1].imageIcon, std::nullopt);
    EXPECT_EQ(badges[2].imageIcon, u"assets/c.png"_qs);
    // The display value takes over label, icon, image path and colour; the id is not part of it.
    EXPECT_EQ(badges[2].display(),
              (TavrineDisplay{u"c"_qs, u"tag"_qs, std::nullopt, u"assets/c.png"_qs, u"red"_qs}));
}

// One element that does not read must cost only itself, now and when the list is next written.
TEST_F(IdentityBadgeSettingsStoreTest, AnUnreadableElementIsSkippedAndKeptWhenTheListIsRewritten) {
    // Three ways for an element to fail: a required field is missing, a label is a number, and
    // further down the element is a bare string instead of an object.
    const QByteArray lacksColor = R"({"id":"X","label":"x","icon":"tag"})";
    const QByteArray wrongType = R"({"id":"Y","label":7,"icon":"tag","color":"red"})";
    storeData("[" + lacksColor + R"(,{"id":"A","label":"Alpha","icon":"tag","color":"red"},)" + wrongType +
              R"(,"text"])");
    EXPECT_EQ(labels(identityStore::load(settings())), QList<QString>{u"Alpha"_qs});

    // Add and remove both rewrite the array, so the unreadable elements have to survive two writes
    // before the bytes are checked.
    EXPECT_EQ(labels(identityStore::add(identityBadge(u"B"_qs, u"Beta"_qs), settings())),
              (QList<QString>{u"Alpha"_qs, u"Beta"_qs}));
    EXPECT_EQ(labels(identityStore::remove(u"A"_qs, settings())), QList<QString>{u"Beta"_qs});
    const QByteArray after = reopened().value(identityStore::key).toByteArray();
    // The kept elements stand ahead of the badge, in their old relative order. Qt's JSON objects
    // sort their keys, so these come out as color, icon, id, label, while a readable badge keeps
    // the store's own field order.
    EXPECT_EQ(after,
              R"([{"icon":"tag","id":"X","label":"x"},{"color":"red","icon":"tag","id":"Y","label":7},)"
              R"("text",{"id":"B","label":"Beta","icon":"tag","color":"blue"}])");
}

TEST_F(IdentityBadgeSettingsStoreTest, AValueThatIsNotAJsonArrayLoadsEmptyAndIsNeverWrittenOver) {
    // Broken JSON, an object instead of an array, empty bytes, and a valid array stored as a
    // string. Empty bytes differ from an absent key, under which a badge can be added.
    const QVariant unreadable[] = {QVariant(QByteArray("not json")), QVariant(QByteArray(R"({"id":"A"})")),
                                   QVariant(QByteArray()), QVariant(u"[]"_qs)};
    for (const QVariant& value : unreadable) {
        SCOPED_TRACE(value.toString().toStdString());
        settings().setValue(identityStore::key, value);
        EXPECT_TRUE(identityStore::load(settings()).isEmpty());
        // The returned list is empty because the badge was not stored; returning it would show the
        // user something that is lost at the next start.
        EXPECT_TRUE(identityStore::add(identityBadge(u"B"_qs, u"Beta"_qs), settings()).isEmpty());
        EXPECT_TRUE(identityStore::remove(u"B"_qs, settings()).isEmpty());
        EXPECT_EQ(stored(), value);
        // The second check reads the reopened settings, so a write that had not yet shown up in
        // the first would be caught.
        EXPECT_EQ(reopened().value(identityStore::key), value);
    }
}

// A damaged value is reported rather than silently left in the way, and starting afresh replaces it
// with an empty list that takes new badges.
TEST_F(IdentityBadgeSettingsStoreTest, ADamagedValueIsReportedAndStartingAfreshLetsBadgesBeAddedAgain) {
    // An absent key is the normal state of new settings and must not be reported as damage.
    EXPECT_FALSE(identityStore::isDamaged(settings())) << "nothing stored";
    // This object lacks its icon and colour and loads as no badge, yet the array around it is
    // sound.
    storeData(R"([{"id":"X","label":"x"}])");
    EXPECT_FALSE(identityStore::isDamaged(settings())) << "an unreadable element costs only itself";
    const QVariant damaged[] = {QVariant(QByteArray("not json")), QVariant(QByteArray(R"({"id":"A"})")),
                                QVariant(QByteArray()), QVariant(u"[]"_qs)};
    for (const QVariant& value : damaged) {
        SCOPED_TRACE(value.toString().toStdString());
        settings().setValue(identityStore::key, value);
        EXPECT_TRUE(identityStore::isDamaged(settings()));
        // The one step in this test that may discard the stored value. Until it runs, add would
        // refuse the badge, as the test above shows.
        identityStore::startAfresh(settings());
        EXPECT_FALSE(identityStore::isDamaged(reopened()));
        // An empty array is written rather than the key being removed.
        EXPECT_EQ(reopened().value(identityStore::key), QVariant(QByteArray("[]")));
        EXPECT_EQ(labels(identityStore::add(identityBadge(u"B"_qs, u"Beta"_qs), settings())),
                  QList<QString>{u"Beta"_qs});
        EXPECT_EQ(labels(identityStore::load(reopened())), QList<QString>{u"Beta"_qs});
    }
}

// Stored badges are normalised again on later writes, so a second pass that changed anything would
// make them drift with each save.
TEST(IdentityBadgeNormalisationTest, NormalisingIsIdempotent) {
    // The inputs cover blank fields, padded fields and a hex colour without its hash. For the
    // empty id, whatever the first pass puts there has to survive the second.
    const IdentityBadgePreset inputs[] = {
        identityBadge(u""_qs, u" a "_qs, u"#ABCDEF"_qs, u""_qs, u" "_qs),
        identityBadge(u" id "_qs, u"b\n"_qs, u"Yellow"_qs, u" star.fill "_qs, u" assets/x.png "_qs),
        identityBadge(u"C"_qs, u"c"_qs, u"ABCDEF"_qs),
    };
    for (const IdentityBadgePreset& input : inputs) {
        const std::optional<IdentityBadgePreset> once = identityStore::normalized(input);
        ASSERT_TRUE(once);
        EXPECT_EQ(identityStore::normalized(*once), once);
    }
}

} // namespace
