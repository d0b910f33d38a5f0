/*
 * Chooses a noun by its count and writes the number before it.
 */
#include "model/CountedNoun.h"

namespace tavrine {

// The result refers to one of the arguments, so a temporary noun must not be used after the
// calling expression.
const QString& nounFor(std::int64_t count, const QString& singular, const QString& plural) {
    return count == 1 ? singular : plural;
}

QString countedNoun(std::int64_t count, const QString& singular, const QString& plural) {
    return QString::number(count) + u' ' + nounFor(count, singular, plural);
}

} // namespace tavrine
