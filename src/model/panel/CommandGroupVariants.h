#pragma once

#include "core/library/TavrineCommand.h"
#include "core/search/SearchResult.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tavrine {

// Which variants of a command group a result row shows, and in which order: those the query's
// command-name and command matches fit best first, the rest in file order.
struct CommandGroupVariants {
    std::vector<TavrineCommand> shown; // display order, at most the preview limit
    std::int64_t hiddenCount = 0;      // variants left out; the row then reads "+N more"

    friend bool operator==(const CommandGroupVariants&, const CommandGroupVariants&) = default;
};

// A result row shows three variants.
inline constexpr std::int64_t rowVariantPreviewLimit = 3;

// 3 for every command-name match the variant's name contains, 2 for every command match that its
// command contains or that contains its command, ignoring case; matches on other fields count
// nothing. A match text cut from a longer field counts without its "..." marks.
int commandRelevance(const TavrineCommand& command, const std::vector<SearchMatch>& matches);

// The variants by falling relevance, keeping file order among equals.
std::vector<TavrineCommand> orderedCommands(const std::vector<TavrineCommand>& commands,
                                            const std::vector<SearchMatch>& matches);

// The first `previewLimit` ordered variants and how many are left out; a negative limit shows none.
CommandGroupVariants commandGroupVariants(const std::vector<TavrineCommand>& commands,
                                          const std::vector<SearchMatch>& matches, std::int64_t previewLimit);

// "+2 more".
QString moreVariantsText(std::int64_t hiddenCount);

} // namespace tavrine
