#pragma once

// How a Qt key combination reads on an X server: the keysym of its key and the modifier mask of its
// modifiers. Pure; the grabber looks the keysym's keycodes and the modifier map up on the server.

#include <QKeyCombination>
#include <QList>

#include <cstdint>
#include <optional>

namespace tavrine::x11 {

using Keysym = std::uint32_t;
using ModifierMask = std::uint16_t;

// The core protocol's fixed masks.
inline constexpr ModifierMask shiftMask = 1 << 0;
inline constexpr ModifierMask lockMask = 1 << 1; // Caps Lock
inline constexpr ModifierMask controlMask = 1 << 2;
inline constexpr ModifierMask mod1Mask = 1 << 3;
inline constexpr ModifierMask mod2Mask = 1 << 4;
inline constexpr ModifierMask mod4Mask = 1 << 6;
inline constexpr ModifierMask allModifiers = 0xFF;

// Which of Mod1..Mod5 the server maps Alt, Super, Num Lock and Scroll Lock to (0 when none); the
// defaults are the usual XKB ones.
struct ModifierMap {
    ModifierMask alt = mod1Mask;
    ModifierMask super = mod4Mask;
    ModifierMask numLock = mod2Mask;
    ModifierMask scrollLock = 0;

    friend bool operator==(const ModifierMap&, const ModifierMap&) = default;
};

// The keysym of a Qt key; none for a key this table does not know.
std::optional<Keysym> keysymFor(Qt::Key key);

// The mask of Qt's modifiers (Ctrl, Shift, Alt, Meta); none when the map has no place for one of them.
// The keypad modifier is ignored.
std::optional<ModifierMask> modifierMaskFor(Qt::KeyboardModifiers modifiers, const ModifierMap& map);

// The masks a grab is repeated with so that it works whatever locks are on: every combination of Caps
// Lock, Num Lock and Scroll Lock, the empty one first, without repeats.
QList<ModifierMask> lockVariants(const ModifierMap& map);

// The event state with the lock modifiers and the pointer buttons taken away, to compare with a grab.
ModifierMask withoutLocks(std::uint16_t state, const ModifierMap& map);

} // namespace tavrine::x11
