#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tavrine {

// Why the result area is empty, first rule first: no library folder and nothing indexed; the last
// import left issues; the query matched nothing.
enum class EmptySearchState { noLibrary, importIssues, noResults };

// The app model's state the decision reads.
struct EmptySearchInput {
    bool isSearching = false;
    std::int64_t itemCount = 0;
    bool hasLibrary = false; // a library folder is chosen
    std::int64_t issueCount = 0;

    friend bool operator==(const EmptySearchInput&, const EmptySearchInput&) = default;
};

struct EmptySearchTexts {
    QString icon; // a symbol name
    QString title;
    QString message;

    friend bool operator==(const EmptySearchTexts&, const EmptySearchTexts&) = default;
};

EmptySearchState emptySearchState(const EmptySearchInput& input);
EmptySearchTexts emptySearchTexts(EmptySearchState state, std::int64_t issueCount);

// What the empty result area shows: nothing while a search is pending or running, so that no
// "No results" flashes between keystrokes.
std::optional<EmptySearchTexts> emptySearchContent(const EmptySearchInput& input);

} // namespace tavrine
