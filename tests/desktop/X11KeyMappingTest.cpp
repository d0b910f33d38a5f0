/*
 * Checks the translations between Qt's keys and modifiers and X11's keysyms and modifier bits
 * against maps built by hand, so the tests ask no server for its map. A table pairs keys with
 * keysyms, and the other tests pass a ModifierMap to the mask, lock and matching functions. In
 * that map a zero means that the modifier has no bit.
 */
#include "desktop/X11KeyMapping.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

namespace tavrine::x11 {
namespace {

struct KeysymCase {
    Qt::Key key;
    std::optional<Keysym> keysym;
};

void PrintTo(const KeysymCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "key", static_cast<int>(c.key));
}

class KeysymTest : public ::testing::TestWithParam<KeysymCase> {};

TEST_P(KeysymTest, QtKeysMapToTheKeysymOfTheUnshiftedKey) {
    EXPECT_EQ(keysymFor(GetParam().key), GetParam().keysym);
}

// Letters expect the lower-case keysym: Qt::Key_A is 0x41, but the unshifted key gives 0x61. Keys
// without a mapping must give nullopt, not a made-up keysym.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeysymTest,
    ::testing::Values(KeysymCase{Qt::Key_Space, 0x20}, KeysymCase{Qt::Key_A, 0x61},
                      KeysymCase{Qt::Key_Z, 0x7a}, KeysymCase{Qt::Key_0, 0x30},
                      KeysymCase{Qt::Key_Comma, 0x2c}, KeysymCase{Qt::Key_F1, 0xffbe},
                      KeysymCase{Qt::Key_F12, 0xffc9}, KeysymCase{Qt::Key_Escape, 0xff1b},
                      KeysymCase{Qt::Key_Return, 0xff0d}, KeysymCase{Qt::Key_Down, 0xff54},
                      KeysymCase{Qt::Key_section, 0xa7}, KeysymCase{Qt::Key_VolumeUp, std::nullopt},
                      KeysymCase{Qt::Key_Shift, std::nullopt}));

TEST(ModifierMaskTest, ModifiersTakeTheirBitsFromTheServersMap) {
    const ModifierMap usual;
    EXPECT_EQ(modifierMaskFor(Qt::ControlModifier | Qt::ShiftModifier, usual), controlMask | shiftMask);
    EXPECT_EQ(modifierMaskFor(Qt::AltModifier | Qt::MetaModifier, usual), mod1Mask | mod4Mask);
    EXPECT_EQ(modifierMaskFor(Qt::NoModifier, usual), 0);
    // The keypad flag has no bit in the map and is dropped; it does not make the whole mask fail.
    EXPECT_EQ(modifierMaskFor(Qt::ControlModifier | Qt::KeypadModifier, usual), controlMask);

    // With no bit for Meta the answer is nullopt, not 0, which would mean a shortcut with no
    // modifier.
    const ModifierMap noSuper{mod1Mask, 0, mod2Mask, 0};
    EXPECT_EQ(modifierMaskFor(Qt::MetaModifier, noSuper), std::nullopt);
    EXPECT_EQ(modifierMaskFor(Qt::ControlModifier, noSuper), controlMask);
}

TEST(LockVariantsTest, EveryCombinationOfTheLocksOnceEmptyFirst) {
    const QList<ModifierMask> usual = lockVariants(ModifierMap{});
    EXPECT_EQ(usual,
              (QList<ModifierMask>{0, lockMask, mod2Mask, static_cast<ModifierMask>(lockMask | mod2Mask)}));

    // Three locks that each have a bit give 2 * 2 * 2 = 8 combinations.
    const ModifierMap withScrollLock{mod1Mask, mod4Mask, mod2Mask, 1 << 7};
    const QList<ModifierMask> all = lockVariants(withScrollLock);
    EXPECT_EQ(all.size(), 8);
    EXPECT_EQ(all.front(), 0);
    EXPECT_TRUE(all.contains(static_cast<ModifierMask>(lockMask | mod2Mask | (1 << 7))));

    // A lock without a bit must add no variant, or 0 and lockMask would each appear twice.
    const ModifierMap noNumLock{mod1Mask, mod4Mask, 0, 0};
    EXPECT_EQ(lockVariants(noNumLock), (QList<ModifierMask>{0, lockMask}));
}

TEST(WithoutLocksTest, LocksAndPointerButtonsDoNotTakePartInTheMatch) {
    const ModifierMap map;
    // Bit 8 lies just above X11's eight modifier bits, where the state of the pointer buttons
    // begins.
    constexpr std::uint16_t button1 = 1 << 8;
    EXPECT_EQ(withoutLocks(controlMask | shiftMask | lockMask | mod2Mask | button1, map),
              controlMask | shiftMask);
    EXPECT_EQ(withoutLocks(controlMask | mod1Mask, map), controlMask | mod1Mask);
}

} // namespace
} // namespace tavrine::x11
