#pragma once

#include <QString>

#include <initializer_list>
#include <iterator>

// A string of exactly these UTF-16 units, lone surrogates included, which a literal cannot hold.
inline QString fromUtf16(std::initializer_list<char16_t> units) {
    return QString(reinterpret_cast<const QChar*>(std::data(units)), qsizetype(units.size()));
}
