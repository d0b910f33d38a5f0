#pragma once

#include <QString>

#include <cstdint>

namespace tavrine {

// Every text that counts something says "1 item" and "2 items" (and "0 items"): the noun for a
// count is its singular for exactly one and its plural for any other number.
const QString& nounFor(std::int64_t count, const QString& singular, const QString& plural);
// The count in decimal, a space and its noun: "1 issue", "3 issues".
QString countedNoun(std::int64_t count, const QString& singular, const QString& plural);

} // namespace tavrine
