#pragma once

// For the text kit and its tests; not part of the layer's surface.

#include <QStringView>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace tavrine::text {

// ICU takes lengths as int32_t, and QString's reach further.
inline constexpr qsizetype icuLengthLimit = std::numeric_limits<std::int32_t>::max();

struct IcuPiece {
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const IcuPiece&, const IcuPiece&) = default;
};

// Splits a text into pieces of at most `limit` UTF-16 units (at least 2) that ICU can take one by one: each
// cut falls before a character `mayCutBefore` accepts, as far on as the limit allows, and never inside a
// surrogate pair. Where no character in reach is accepted, the cut falls at the limit all the same. One
// piece when the text fits; none when it is empty.
std::vector<IcuPiece> icuPieces(QStringView text, qsizetype limit,
                                const std::function<bool(char32_t)>& mayCutBefore);

} // namespace tavrine::text
