/*
 * Turns a configuration into clamped 32-bit weights and tabulates the bonus for each pair of byte
 * classes. The constructor fills the weights first, then runs the branching rules once per pair,
 * so asciiBonus needs only a lookup per byte.
 */
#include "sievemark/SmithWatermanWeights.h"

#include "sievemark/SaturatingArithmetic.h"

namespace sievemark {

namespace {

// The bonus rules for an ASCII byte after another, by the two bytes' classes.
std::int32_t bonusOf(ByteClass before, ByteClass own, const SmithWatermanWeights& w) {
    switch (own) {
    case ByteClass::whitespace:
        return w.bonusBoundaryWhitespace;
    case ByteClass::delimiter:
    case ByteClass::other:
        return w.bonusBoundary;
    // A digit after an other byte earns the camel-case bonus, while a letter there earns the
    // boundary bonus: in "_2" and "_a" the second bytes score differently.
    case ByteClass::digit:
        switch (before) {
        case ByteClass::whitespace:
            return w.bonusBoundaryWhitespace;
        case ByteClass::delimiter:
            return w.bonusBoundaryDelimiter;
        case ByteClass::digit:
            return 0;
        default:
            return w.bonusCamelCase;
        }
    case ByteClass::upper:
        switch (before) {
        case ByteClass::whitespace:
            return w.bonusBoundaryWhitespace;
        case ByteClass::delimiter:
            return w.bonusBoundaryDelimiter;
        case ByteClass::lower:
            return w.bonusCamelCase;
        case ByteClass::other:
            return w.bonusBoundary;
        // Upper after upper or digit continues a word, so in "aBC" only B earns the camel-case
        // bonus.
        default:
            return 0;
        }
    case ByteClass::lower:
        switch (before) {
        case ByteClass::whitespace:
            return w.bonusBoundaryWhitespace;
        case ByteClass::delimiter:
            return w.bonusBoundaryDelimiter;
        case ByteClass::other:
            return w.bonusBoundary;
        default:
            return 0;
        }
    }
    return 0;
}

} // namespace

SmithWatermanWeights::SmithWatermanWeights(const SmithWatermanConfig& config) {
    forEachSmithWatermanWeight(
        [](const SmithWatermanWeightName&, std::int64_t from, std::int32_t& to) { to = clampToInt32(from); },
        config, *this);
    // Must follow the clamping, since bonusOf reads the weights from this object. Lower (4) before
    // upper (3) lands at 4 * 6 + 3 = 27, the index asciiBonus computes.
    for (std::size_t before = 0; before < classCount; ++before)
        for (std::size_t own = 0; own < classCount; ++own)
            bonusByClasses[before * classCount + own] =
                bonusOf(static_cast<ByteClass>(before), static_cast<ByteClass>(own), *this);
}

} // namespace sievemark
