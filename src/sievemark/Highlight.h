#pragma once

#include "sievemark/AttributedText.h"
#include "sievemark/FuzzyQuery.h"
#include "sievemark/Sievemarker.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace sievemark {

// Half-open range of UTF-8 byte offsets into a candidate.
struct ByteRange {
    std::size_t lower = 0;
    std::size_t upper = 0;

    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// Which bytes of the candidate made it match the query, following the way it was scored: ascending,
// non-empty ranges that neither overlap nor touch. Empty for an empty query (whatever the candidate), absent
// when the candidate does not match. The query is scored with the configuration it was prepared with.
std::optional<std::vector<ByteRange>> highlight(const Sievemarker& matcher, std::string_view candidate,
                                                const FuzzyQuery& query);

// The same after preparing the query with the matcher.
std::optional<std::vector<ByteRange>> highlight(const Sievemarker& matcher, std::string_view candidate,
                                                std::string_view query);

// Fills the attributes that highlighted text receives.
using AttributeFiller = std::function<void(AttributeContainer&)>;

// The candidate with the filler's attributes merged into its highlighted ranges (new values winning); a
// range whose bounds fall inside a character is left out. Absent when the candidate does not match.
std::optional<AttributedText> attributedHighlight(const Sievemarker& matcher, std::string_view candidate,
                                                  const FuzzyQuery& query, const AttributeFiller& applying);
std::optional<AttributedText> attributedHighlight(const Sievemarker& matcher, std::string_view candidate,
                                                  std::string_view query, const AttributeFiller& applying);

} // namespace sievemark
