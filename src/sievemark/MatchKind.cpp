/*
 * Maps a match kind to its case name, which the JSON coding also uses as the key for that kind.
 */
#include "sievemark/MatchKind.h"

namespace sievemark {

std::string_view description(MatchKind kind) {
    switch (kind) {
    case MatchKind::exact:
        return "exact";
    case MatchKind::prefix:
        return "prefix";
    case MatchKind::substring:
        return "substring";
    case MatchKind::acronym:
        return "acronym";
    case MatchKind::alignment:
        return "alignment";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

} // namespace sievemark
