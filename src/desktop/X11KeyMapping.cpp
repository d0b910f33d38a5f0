/*
 * Turns a Qt key and its modifiers into the keysym and mask of an X grab, and reduces an event's
 * state to the same form. Keys are matched by range first and by a small table last. Modifiers
 * depend on the ModifierMap passed in, so a grab and the events compared with it need the same
 * map.
 */
#include "desktop/X11KeyMapping.h"

#include <array>
#include <utility>

namespace tavrine::x11 {

namespace {

// Keys outside Latin-1 that a shortcut may reasonably use; keysyms from X11's keysymdef.h.
constexpr std::array<std::pair<Qt::Key, Keysym>, 20> specialKeys{{
    {Qt::Key_Escape, 0xff1b},     {Qt::Key_Tab, 0xff09},      {Qt::Key_Backspace, 0xff08},
    {Qt::Key_Return, 0xff0d},     {Qt::Key_Enter, 0xff8d},    {Qt::Key_Insert, 0xff63},
    {Qt::Key_Delete, 0xffff},     {Qt::Key_Pause, 0xff13},    {Qt::Key_Print, 0xff61},
    {Qt::Key_Home, 0xff50},       {Qt::Key_End, 0xff57},      {Qt::Key_Left, 0xff51},
    {Qt::Key_Up, 0xff52},         {Qt::Key_Right, 0xff53},    {Qt::Key_Down, 0xff54},
    {Qt::Key_PageUp, 0xff55},     {Qt::Key_PageDown, 0xff56}, {Qt::Key_Menu, 0xff67},
    {Qt::Key_ScrollLock, 0xff14}, {Qt::Key_CapsLock, 0xffe5},
}};

constexpr Keysym f1Keysym = 0xffbe;

} // namespace

std::optional<Keysym> keysymFor(Qt::Key key) {
    const int code = static_cast<int>(key);
    // Must come before the range below, which holds the capitals too: Key_A (0x41) becomes 0x61
    // here and would stay 0x41 there.
    if (code >= Qt::Key_A && code <= Qt::Key_Z)
        return static_cast<Keysym>(code - Qt::Key_A + 'a'); // the unshifted letter
    if ((code >= Qt::Key_Space && code <= Qt::Key_AsciiTilde) || (code >= 0xa0 && code <= 0xff))
        return static_cast<Keysym>(code); // ASCII and Latin-1 keysyms are their code points
    // The function keysyms are consecutive, so F5 gives 0xffbe + 4 = 0xffc2.
    if (code >= Qt::Key_F1 && code <= Qt::Key_F35)
        return static_cast<Keysym>(f1Keysym + (code - Qt::Key_F1));
    for (const auto& [qtKey, keysym] : specialKeys) {
        if (qtKey == key)
            return keysym;
    }
    return std::nullopt;
}

std::optional<ModifierMask> modifierMaskFor(Qt::KeyboardModifiers modifiers, const ModifierMap& map) {
    ModifierMask mask = 0;
    const std::array<std::pair<Qt::KeyboardModifier, ModifierMask>, 4> table{{
        {Qt::ShiftModifier, shiftMask},
        {Qt::ControlModifier, controlMask},
        {Qt::AltModifier, map.alt},
        {Qt::MetaModifier, map.super},
    }};
    for (const auto& [modifier, bit] : table) {
        if (!modifiers.testFlag(modifier))
            continue;
        // One modifier without a bit fails the whole combination: if it were skipped, Meta+K would
        // become plain K.
        if (bit == 0)
            return std::nullopt;
        mask |= bit;
    }
    return mask;
}

QList<ModifierMask> lockVariants(const ModifierMap& map) {
    const std::array<ModifierMask, 3> locks{lockMask, map.numLock, map.scrollLock};
    QList<ModifierMask> variants;
    // Each bit of subset picks one lock, so 5 is Caps Lock with Scroll Lock.
    for (unsigned subset = 0; subset < 8; ++subset) {
        ModifierMask mask = 0;
        for (unsigned bit = 0; bit < locks.size(); ++bit) {
            if (subset & (1u << bit))
                mask |= locks[bit];
        }
        // A lock mapped to 0 adds nothing and makes subsets coincide: the default map leaves 0,
        // 0x02, 0x10 and 0x12.
        if (!variants.contains(mask))
            variants.append(mask);
    }
    return variants;
}

ModifierMask withoutLocks(std::uint16_t state, const ModifierMap& map) {
    const auto locks = static_cast<ModifierMask>(lockMask | map.numLock | map.scrollLock);
    // With the default map, 0x114 (button 1, Num Lock, Ctrl) becomes 0x04, plain Ctrl.
    return static_cast<ModifierMask>(state & allModifiers & ~locks);
}

} // namespace tavrine::x11
