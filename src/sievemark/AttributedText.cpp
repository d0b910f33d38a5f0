/*
 * Keeps attributes on a text as a sorted list of runs, starting from one run without attributes. A
 * merge cuts the runs at both ends of its span, changes the whole runs between, then joins equal
 * neighbours again.
 */
#include "sievemark/AttributedText.h"

#include <algorithm>
#include <utility>

namespace sievemark {

AttributedText::AttributedText(std::string text)
    : text_(std::move(text)) {
    if (!text_.empty())
        runs_.push_back({0, text_.size(), {}});
}

std::optional<std::size_t> AttributedText::index(std::size_t utf8Offset) const {
    if (utf8Offset > text_.size())
        return std::nullopt;
    // Bytes of the form 10xxxxxx continue a character: in "é" (C3 A9) offset 1 is refused, while 0
    // and the end, 2, are valid.
    if (utf8Offset < text_.size() && (static_cast<unsigned char>(text_[utf8Offset]) & 0xC0) == 0x80)
        return std::nullopt;
    return utf8Offset;
}

void AttributedText::splitAt(std::size_t at) {
    const auto run = std::find_if(runs_.begin(), runs_.end(),
                                  [at](const AttributedRun& r) { return r.begin < at && at < r.end; });
    if (run == runs_.end())
        return;
    // The tail takes the old end before the run is shortened: [0, 10) cut at 4 gives [0, 4) and
    // [4, 10). The insert comes last because it invalidates `run`.
    AttributedRun tail{at, run->end, run->attributes};
    run->end = at;
    runs_.insert(std::next(run), std::move(tail));
}

void AttributedText::coalesce() {
    std::vector<AttributedRun> merged;
    for (AttributedRun& run : runs_) {
        if (!merged.empty() && merged.back().attributes == run.attributes)
            merged.back().end = run.end;
        else
            merged.push_back(std::move(run));
    }
    runs_ = std::move(merged);
}

void AttributedText::mergeAttributes(const AttributeContainer& attributes, std::size_t begin,
                                     std::size_t end) {
    end = std::min(end, text_.size());
    if (begin >= end)
        return;
    // After both cuts no run straddles an end of the span, so the loop can take or skip each run
    // whole.
    splitAt(begin);
    splitAt(end);
    for (AttributedRun& run : runs_) {
        if (run.begin >= begin && run.end <= end) {
            for (const auto& [name, value] : attributes)
                run.attributes.insert_or_assign(name, value);
        }
    }
    coalesce();
}

} // namespace sievemark
