#pragma once

namespace sievemark {

// How a candidate matched the query.
enum class MatchKind { exact, prefix, substring, acronym, alignment };

} // namespace sievemark
