/*
 * Checks that a key combination turns into its text and back, running one table of pairs through
 * both directions. Separate tests cover what reading accepts beyond the written form, such as
 * names in another case, and the input for which either direction gives no result.
 */
#include "model/shortcuts/KeyCombinationText.h"

#include "QtPrinters.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

struct TextCase {
    QKeyCombination combination;
    const char16_t* text;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "text", c.text);
}

class KeyCombinationTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(KeyCombinationTextTest, WritesAndReadsBack) {
    const TextCase& c = GetParam();
    EXPECT_EQ(keyCombinationText(c.combination), QString::fromUtf16(c.text));
    EXPECT_EQ(keyCombinationFromText(QString::fromUtf16(c.text)), c.combination);
}

// Ctrl is written before Alt and Alt before Meta, whatever order the flags are combined in: Meta,
// Alt and Control with K give Ctrl+Alt+Meta+K. A plus sign can be separator or key, so Ctrl++ has
// to be read as Ctrl with the plus key.
INSTANTIATE_TEST_SUITE_P(
    Combinations, KeyCombinationTextTest,
    ::testing::Values(
        TextCase{QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Space),
                 u"Ctrl+Shift+Space"},
        TextCase{QKeyCombination(Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier, Qt::Key_K),
                 u"Ctrl+Alt+Meta+K"},
        TextCase{QKeyCombination(Qt::NoModifier, Qt::Key_F12), u"F12"},
        TextCase{QKeyCombination(Qt::AltModifier, Qt::Key_F35), u"Alt+F35"},
        TextCase{QKeyCombination(Qt::ControlModifier, Qt::Key_Plus), u"Ctrl++"},
        TextCase{QKeyCombination(Qt::NoModifier, Qt::Key_Plus), u"+"},
        TextCase{QKeyCombination(Qt::ShiftModifier, Qt::Key_PageDown), u"Shift+PgDown"},
        TextCase{QKeyCombination(Qt::ControlModifier, Qt::Key_Escape), u"Ctrl+Esc"},
        TextCase{QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(0x00C4)), u"Ctrl+\u00C4"}));

TEST(KeyCombinationTextTest, ReadsNamesInAnyCase) {
    EXPECT_EQ(keyCombinationFromText(u"ctrl+SHIFT+space"),
              QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Space));
    EXPECT_EQ(keyCombinationFromText(u"Ctrl+k"), QKeyCombination(Qt::ControlModifier, Qt::Key_K));
}

TEST(KeyCombinationTextTest, RefusesWhatNamesNoKey) {
    // F35 is read in the table above, but F36 is past the range, F0 is below it and F01 has a
    // leading zero. A modifier alone, two keys in one text and an unknown modifier name no
    // combination either.
    for (const char16_t* text : {u"", u"Ctrl+", u"Ctrl", u"Hyper+K", u"Ctrl+Space+K", u"F0", u"F36", u"F01",
                                 u"Ctrl+NoSuchKey", u" "}) {
        EXPECT_FALSE(keyCombinationFromText(text)) << QString::fromUtf16(text).toStdString();
    }
    EXPECT_FALSE(keyCombinationText(QKeyCombination(Qt::ControlModifier, Qt::Key_unknown)));
    EXPECT_FALSE(keyCombinationText(QKeyCombination(Qt::ControlModifier)));
}

} // namespace
