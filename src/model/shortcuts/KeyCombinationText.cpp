/*
 * Turns a key combination into text and back, reading the same name tables and function key range
 * in both directions. Going out, the key is named first, as there is no text without it, and the
 * modifiers go in front. Coming back, the text is cut at one "+" into modifiers and key, and one
 * unknown name makes the whole result none.
 */
#include "model/shortcuts/KeyCombinationText.h"

#include <QChar>
#include <QList>

#include <array>

namespace tavrine {
namespace {

struct NamedKey {
    Qt::Key key;
    const char16_t* name;
};

// The size must equal the number of rows: a surplus row would be zero, so key 0 would get an empty
// name instead of none.
constexpr std::array<NamedKey, 25> namedKeys{{
    {Qt::Key_Space, u"Space"},
    {Qt::Key_Escape, u"Esc"},
    {Qt::Key_Tab, u"Tab"},
    {Qt::Key_Backtab, u"Backtab"},
    {Qt::Key_Backspace, u"Backspace"},
    {Qt::Key_Return, u"Return"},
    {Qt::Key_Enter, u"Enter"},
    {Qt::Key_Insert, u"Ins"},
    {Qt::Key_Delete, u"Del"},
    {Qt::Key_Pause, u"Pause"},
    {Qt::Key_Print, u"Print"},
    {Qt::Key_SysReq, u"SysReq"},
    {Qt::Key_Home, u"Home"},
    {Qt::Key_End, u"End"},
    {Qt::Key_Left, u"Left"},
    {Qt::Key_Up, u"Up"},
    {Qt::Key_Right, u"Right"},
    {Qt::Key_Down, u"Down"},
    {Qt::Key_PageUp, u"PgUp"},
    {Qt::Key_PageDown, u"PgDown"},
    {Qt::Key_CapsLock, u"CapsLock"},
    {Qt::Key_NumLock, u"NumLock"},
    {Qt::Key_ScrollLock, u"ScrollLock"},
    {Qt::Key_Menu, u"Menu"},
    {Qt::Key_Help, u"Help"},
}};

struct NamedModifier {
    Qt::KeyboardModifier modifier;
    const char16_t* name;
};

// In the order the text lists them.
constexpr std::array<NamedModifier, 4> namedModifiers{{
    {Qt::ControlModifier, u"Ctrl"},
    {Qt::AltModifier, u"Alt"},
    {Qt::ShiftModifier, u"Shift"},
    {Qt::MetaModifier, u"Meta"},
}};

constexpr int functionKeyCount = 35; // Qt::Key_F1 ... Qt::Key_F35

std::optional<QString> keyName(Qt::Key key) {
    for (const NamedKey& named : namedKeys) {
        if (named.key == key)
            return QString::fromUtf16(named.name);
    }
    // Relies on Qt numbering these keys in sequence: Key_F1 + 4 gives "F5".
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + functionKeyCount)
        return u"F"_qs + QString::number(key - Qt::Key_F1 + 1);
    // Printable keys are their character's code point, upper case for letters.
    const auto code = static_cast<char32_t>(key);
    // Qt's special keys start at 0x01000000, so one that is not in the table gets no name rather
    // than a wrong character.
    if (code > 0x20 && code < 0x01000000 && QChar::isPrint(code) && !QChar::isSpace(code))
        return QString::fromUcs4(&code, 1);
    return std::nullopt;
}

std::optional<Qt::Key> keyFromName(QStringView name) {
    if (name.isEmpty())
        return std::nullopt;
    for (const NamedKey& named : namedKeys) {
        if (name.compare(QStringView(named.name), Qt::CaseInsensitive) == 0)
            return named.key;
    }
    // A lone "F" is the letter key and goes on to the character case below. "F05" and "F36" are
    // refused here and again there, being longer than one character.
    if ((name.front() == u'F' || name.front() == u'f') && name.size() > 1) {
        bool isNumber = false;
        const int number = name.mid(1).toInt(&isNumber);
        if (isNumber && number >= 1 && number <= functionKeyCount && !name.mid(1).startsWith(u'0'))
            return static_cast<Qt::Key>(Qt::Key_F1 + number - 1);
    }
    // Qt's letter keys have upper case values, so "a" becomes "A", 0x41. Code points are counted
    // because one character can take two UTF-16 units.
    const QList<uint> codePoints = name.toString().toUpper().toUcs4();
    if (codePoints.size() != 1)
        return std::nullopt;
    const char32_t code = codePoints.front();
    if (code <= 0x20 || !QChar::isPrint(code) || QChar::isSpace(code))
        return std::nullopt;
    return static_cast<Qt::Key>(code);
}

} // namespace

std::optional<QString> keyCombinationText(QKeyCombination combination) {
    const std::optional<QString> key = keyName(combination.key());
    if (!key)
        return std::nullopt;
    QString text;
    for (const NamedModifier& named : namedModifiers) {
        // A modifier outside the table, such as the keypad flag, is dropped from the text.
        if (combination.keyboardModifiers().testFlag(named.modifier))
            text += QString::fromUtf16(named.name) + u'+';
    }
    return text + *key;
}

std::optional<QKeyCombination> keyCombinationFromText(QStringView text) {
    // The key is the part after the last "+" that is not the text's last character, so that "Ctrl++"
    // names the plus key.
    qsizetype split = text.size() >= 2 ? text.lastIndexOf(u'+', text.size() - 2) : -1;
    // "Ctrl++" splits at index 4, which leaves "+" as the key; a lone "+" has no split.
    const QStringView keyPart = split < 0 ? text : text.mid(split + 1);
    const std::optional<Qt::Key> key = keyFromName(keyPart);
    if (!key)
        return std::nullopt;
    Qt::KeyboardModifiers modifiers;
    if (split >= 0) {
        // Empty parts are kept and match no modifier, so "+A" and "Ctrl++A" give none. Modifiers
        // may come in any order or repeat.
        for (QStringView name : text.left(split).split(u'+')) {
            bool known = false;
            for (const NamedModifier& named : namedModifiers) {
                if (name.compare(QStringView(named.name), Qt::CaseInsensitive) == 0) {
                    modifiers |= named.modifier;
                    known = true;
                }
            }
            if (!known)
                return std::nullopt;
        }
    }
    return QKeyCombination(modifiers, *key);
}

} // namespace tavrine
