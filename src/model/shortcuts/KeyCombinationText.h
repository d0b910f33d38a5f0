#pragma once

#include <QKeyCombination>
#include <QString>
#include <QStringView>

#include <optional>

namespace tavrine {

// The text of a key combination: its modifiers in the order Ctrl, Alt, Shift, Meta, then its key, joined
// by "+" ("Ctrl+Shift+Space"). The names are Qt's portable key names, so that the text reads as Qt's
// own key sequences do and the two can be exchanged. None for a combination without a key or with a
// key that has no name.
std::optional<QString> keyCombinationText(QKeyCombination combination);

// The combination a text of that form names, modifier and key names in any case; none when the text
// names no key or an unknown one.
std::optional<QKeyCombination> keyCombinationFromText(QStringView text);

} // namespace tavrine
