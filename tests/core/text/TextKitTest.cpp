/*
 * Exercises the text helpers: splitting into user-perceived characters, ordering by code point and
 * by locale, normalisation, trimming, fresh ids and timestamps. The random tests check a fast path
 * against a slower or independently built answer: boundaries against the known joins between whole
 * characters, and number prefixes against the full comparison. The tests of localized comparison
 * work through the process-wide default locale, so each sets the one it needs first and ends on US
 * English. The test of ids across processes forks and passes the child's id back through a pipe.
 */
#include "core/text/Graphemes.h"
#include "core/text/Text.h"
#include "core/text/Timestamp.h"
#include "core/text/Uuid.h"

#include "QtPrinters.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tavrine;

namespace {

// The text is a null-terminated UTF-16 literal, so a case cannot hold U+0000: the conversion would
// stop there.
struct GraphemeCase {
    const char16_t* text;
    qsizetype count;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const GraphemeCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "text", c.text);
}

class GraphemeCountTest : public ::testing::TestWithParam<GraphemeCase> {};

// The count is reachable in two ways, the static function and a built object, and both must give
// the same number for each case.
TEST_P(GraphemeCountTest, CountsUserPerceivedCharacters) {
    const GraphemeCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(text::Graphemes::count(text), c.count);
    EXPECT_EQ(text::Graphemes(text).count(), c.count);
}

// A line feed joins only the carriage return directly before it: CR CR LF LF splits as CR, CR LF,
// LF, which makes 3.
INSTANTIATE_TEST_SUITE_P(Texts, GraphemeCountTest,
                         ::testing::Values(GraphemeCase{u"", 0}, GraphemeCase{u"abc", 3},
                                           GraphemeCase{u"a\r\nb", 3}, GraphemeCase{u"\r\r\n\n", 3},
                                           GraphemeCase{u"e\u0301t\u00e9", 3},
                                           // A ZWJ family is one character, a flag pair is one.
                                           GraphemeCase{u"x\U0001F468\u200D\U0001F469\u200D\U0001F467y", 3},
                                           GraphemeCase{u"\U0001F1E9\U0001F1EA", 1},
                                           GraphemeCase{u"\U0001F600 deploy", 8}));

// The text has 10 characters in 11 code units: x at 0, a space at 1, the emoji at 2 and 3, a space
// at 4, and "deploy" from 5 to 10.
TEST(GraphemesTest, OffsetsAreUtf16AndIndexLookupFindsTheContainingCharacter) {
    const QString text = QString::fromUtf16(u"x \U0001F600 deploy");
    const text::Graphemes g(text);
    EXPECT_EQ(g.offset(2), 2);
    EXPECT_EQ(g.offset(3), 4); // the emoji is two code units
    EXPECT_EQ(g.at(2), QString::fromUtf16(u"\U0001F600"));
    // Offset 3 is the emoji's low surrogate, inside character 2, so the lookup goes back to the
    // character that contains it.
    EXPECT_EQ(g.indexAtOffset(3), 2);
    // The end of the text is a valid offset and gives the index one past the last character.
    EXPECT_EQ(g.indexAtOffset(text.size()), g.count());
    // Both arguments count characters: "deploy" starts at character 4, although its code unit
    // offset is 5.
    EXPECT_EQ(g.mid(4, 6), u"deploy"_qs);
}

// Texts strung together from whole characters, ASCII among them, must split exactly where the
// characters meet: ASCII next to a combining mark, a prepended sign or a line break joins.
TEST(GraphemesTest, MixedTextsSplitWhereTheirCharactersMeet) {
    // Each entry must be one whole character that does not join with whatever entry comes before
    // or after it. A lone combining mark, a lone CR or half a flag here would make the expected
    // boundaries wrong.
    const std::vector<QString> characters{u"a"_qs,
                                          u"Z"_qs,
                                          u" "_qs,
                                          u"-"_qs,
                                          u"\r\n"_qs,
                                          QString::fromUtf16(u"e\u0301"),
                                          QString::fromUtf16(u"\u00e9"),
                                          QString::fromUtf16(u"\u06001"), // a prepended sign holds the digit
                                          QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"),
                                          QString::fromUtf16(u"\U0001F1E9\U0001F1EA"),
                                          QString::fromUtf16(u"\u1100\u1161\u11A8"),
                                          QString::fromUtf16(u"\u0e01\u0e33"),
                                          QString::fromUtf16(u"\U0001F600"),
                                          QString::fromUtf16(u"x\u0308\u0301")};
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        QString text;
        // Boundaries include both 0 and the end of the text. For "e" with its accent followed by
        // "a" the list is 0, 2, 3.
        std::vector<qsizetype> expected{0};
        const auto length = std::uniform_int_distribution<int>(1, 12)(random);
        for (int i = 0; i < length; ++i) {
            text += characters[std::uniform_int_distribution<size_t>(0, characters.size() - 1)(random)];
            expected.push_back(text.size());
        }
        EXPECT_EQ(text::Graphemes(text).boundaries(), expected) << text.toStdString();
    }
}

TEST(TextTest, CodePointOrderPutsSupplementaryCharactersAfterTheBmp) {
    // In UTF-16 this is D83D DE00, and D83D is below E000, so comparing code units would put it
    // before the private-use character. By code point 1F600 comes after E000.
    const QString high = QString::fromUtf16(u"\U0001F600");
    const QString privateUse = QString::fromUtf16(u"\uE000");
    EXPECT_TRUE(text::codePointLess(privateUse, high));
    EXPECT_FALSE(text::codePointLess(high, privateUse));
    EXPECT_TRUE(text::codePointLess(u"Zulu", u"alpha"));
    EXPECT_TRUE(text::codePointLess(u"ab", u"abc"));
    EXPECT_EQ(text::compareCodePoints(u"same", u"same"), 0);
}

TEST(TextTest, NormalisationAndFullCaseFolding) {
    EXPECT_EQ(text::nfc(QString::fromUtf16(u"e\u0301")), QString::fromUtf16(u"\u00e9"));
    EXPECT_EQ(text::nfd(QString::fromUtf16(u"\u00e9")), QString::fromUtf16(u"e\u0301"));
    // Full folding may lengthen a text: the one letter ß becomes "ss", which a mapping of one
    // character to one character could not give.
    EXPECT_EQ(text::foldCase(QString::fromUtf16(u"Stra\u00dfe")), u"strasse"_qs);
    EXPECT_EQ(text::upper(QString::fromUtf16(u"stra\u00dfe")), u"STRASSE"_qs);
    EXPECT_EQ(text::foldCase(QString()), QString());
}

TEST(TextTest, BlankMeansOnlyWhiteSpaceAndLineBreaks) {
    EXPECT_TRUE(text::isBlank(QString::fromUtf16(u" \t\n\u00a0\u0085\u2028")));
    // A zero-width space is a format character in Unicode, not white space, so a text holding only
    // that is not blank.
    EXPECT_FALSE(text::isBlank(QString::fromUtf16(u"\u200b")));
    EXPECT_EQ(text::trimmed(QString::fromUtf16(u"\u3000 x \r\n")), u"x"_qs);
}

// Over random texts made of `pieces`: wherever two texts' prefixes differ, they order the texts as
// `compare` does. Most pairs must be decided by their prefixes alone.
template <typename Prefix, typename Compare>
void expectPrefixesAgree(const QStringList& pieces, int longest, std::uint32_t seed, Prefix prefix,
                         Compare compare) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
    const auto randomText = [&] {
        QString text;
        // The count of pieces may be 0, so empty texts are compared too.
        for (int n = std::uniform_int_distribution<int>(0, longest)(random); n > 0; --n)
            text += pieces[pick(random)];
        return text;
    };
    int decided = 0;
    for (int round = 0; round < 20000; ++round) {
        const QString a = randomText();
        const QString b = randomText();
        const std::uint64_t x = prefix(a);
        const std::uint64_t y = prefix(b);
        // Equal prefixes say nothing about the order, since the texts may still differ further on;
        // callers then need the full comparison.
        if (x == y)
            continue;
        ++decided;
        // A failed assertion returns from this helper only, so a caller that changed the default
        // locale still goes on to set it back.
        ASSERT_EQ(x < y, compare(a, b) < 0) << a.toStdString() << " / " << b.toStdString();
    }
    // Without this floor, a prefix function that gave one constant number would skip every round
    // and pass.
    EXPECT_GT(decided, 10000);
}

// IDs are ordered by this number first; it must never contradict code-point order.
TEST(TextTest, CodePointOrderPrefixesAgreeWithCodePointOrder) {
    // The BMP characters from E000 up, next to an emoji whose first unit is D83D, catch a prefix
    // built from plain code units.
    const QStringList pieces = {u"a"_qs,
                                u"B"_qs,
                                u"0"_qs,
                                u"-"_qs,
                                QString(QChar(0xE000)),
                                QString(QChar(0xFFFD)),
                                QString::fromUcs4(U"\U0001F600"),
                                QString(QChar(0x00E9)),
                                QString()};
    expectPrefixesAgree(pieces, 6, 9, text::codePointOrderPrefix,
                        [](const QString& a, const QString& b) { return text::compareCodePoints(a, b); });
}

// The C locale orders names by these numbers first; they must never contradict its comparison.
TEST(TextTest, CaseFoldedOrderPrefixesAgreeWithTheCLocale) {
    QLocale::setDefault(QLocale::c());
    const QStringList pieces = {u"a"_qs,
                                u"A"_qs,
                                u"b"_qs,
                                u"B"_qs,
                                u"0"_qs,
                                u"-"_qs,
                                u" "_qs,
                                QString(QChar(0x00E9)),           // é
                                QString(QChar(0x00C9)),           // É
                                QString(QChar(0x00DF)),           // ß
                                QString(QChar(0xE000)),           // above the surrogates
                                QString(QChar(0xFF21)),           // fullwidth A
                                QString(QChar(0xFF41)),           // fullwidth a
                                QString::fromUcs4(U"\U00010400"), // Deseret capital, folds to ...
                                QString::fromUcs4(U"\U00010428"), // ... this small letter
                                QString::fromUcs4(U"\U0001F600"),
                                QString()};
    expectPrefixesAgree(pieces, 5, 11, text::caseFoldedOrderPrefix, text::compareLocalizedCaseInsensitive);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(TextTest, LocalizedCaseInsensitiveComparison) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(text::compareLocalizedCaseInsensitive(u"x/Readme.md"_qs, u"x/README.md"_qs), 0);
    EXPECT_LT(text::compareLocalizedCaseInsensitive(u"alpha"_qs, u"Beta"_qs), 0);
}

// Listings sort many names by keys made once; the keys must agree with comparing the names.
TEST(TextTest, SortKeysCompareAsTheirTexts) {
    // The two locales order some names differently: Swedish puts Å after Z, English sorts it with
    // A. Keys tied to one fixed locale would therefore disagree with the comparison.
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Swedish)}) {
        QLocale::setDefault(locale);
        const QStringList names = {u"alpha"_qs,    u"Alpha"_qs,       u"ALPHA beta"_qs,  u"Ångström"_qs,
                                   u"angstrom"_qs, u"Zebra"_qs,       u"café"_qs,        u"cafe"_qs,
                                   u"Café"_qs,     u"x/README.md"_qs, u"x/readme.md"_qs, u"10 items"_qs,
                                   u"9 items"_qs,  QString(),         u"日本"_qs,        u"-dash"_qs};
        // Only the sign of a comparison has meaning, so results such as 5 and 1 are both reduced
        // to 1 before they are compared.
        const auto sign = [](int value) { return (value > 0) - (value < 0); };
        // Each name meets each name, itself included and in both orders, so equality and symmetry
        // are covered. The keys are dereferenced unchecked, so a locale added above must be one
        // that has keys.
        for (const QString& a : names)
            for (const QString& b : names)
                EXPECT_EQ(sign(text::localizedCaseInsensitiveKey(a)->compare(
                              *text::localizedCaseInsensitiveKey(b))),
                          sign(text::compareLocalizedCaseInsensitive(a, b)))
                    << locale.name().toStdString() << ": " << a.toStdString() << " / " << b.toStdString();
    }
    // The C locale's keys would put "Beta" before "alpha": it has none.
    QLocale::setDefault(QLocale::c());
    EXPECT_LT(text::compareLocalizedCaseInsensitive(u"alpha"_qs, u"Beta"_qs), 0);
    EXPECT_FALSE(text::localizedCaseInsensitiveKey(u"alpha"_qs).has_value());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(TextTest, UuidsAreUpperCaseAndFresh) {
    // Enough ids to use up several batches of random bytes.
    const QRegularExpression form(
        u"^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"_qs);
    QSet<QString> seen;
    for (int i = 0; i < 3000; ++i) {
        const QString id = newUuidText();
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        ASSERT_FALSE(seen.contains(id));
        seen.insert(id);
        // The text form QUuid reads back as the same id.
        ASSERT_EQ(QUuid::fromString(id).toString(QUuid::WithoutBraces).toUpper(), id);
    }
}

// A forked child starts with a copy of its parent's memory, unused random bytes included. Unless
// the generator notices the fork, both processes would take the same next bytes.
TEST(TextTest, AForkedChildMakesOtherUuidsThanItsParent) {
    newUuidText(); // the parent's batch of random bytes is half used
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const QByteArray id = newUuidText().toLatin1();
        // An id is 36 characters: 32 hex digits and 4 hyphens. The child leaves through _exit, so
        // it runs neither the exit handlers nor the remaining tests it inherited from the parent.
        const bool written = ::write(fds[1], id.constData(), 36) == 36;
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    char buffer[36];
    // The parent has closed its own write end by now, so if the child dies without writing, this
    // read returns 0 instead of blocking for good.
    ASSERT_EQ(::read(fds[0], buffer, sizeof buffer), 36);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The parent draws its id only after the fork, so it is the counterpart of the child's: with
    // shared bytes the two would be equal.
    EXPECT_NE(QString::fromLatin1(buffer, 36), newUuidText());
}

TEST(TextTest, TimestampsAreSecondsSince1970) {
    // The fraction is dropped, not rounded: 0.75 of a second past 10:30:00 still reads 10:30:00.
    EXPECT_EQ(time::iso8601(1714559400.75), u"2024-05-01T10:30:00Z"_qs);
    // 1.7e9 seconds falls in November 2023, so this needs a machine whose clock is set later than
    // that.
    EXPECT_GT(time::now(), 1.7e9);
    EXPECT_FALSE(time::fileModificationTime(u"/nonexistent/file"_qs).has_value());
}

} // namespace
