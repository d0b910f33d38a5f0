#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrine::bench {

// The four kinds of text people filter with a fuzzy finder.
enum class CandidateKind { filePath, commandLine, identifier, proseTitle };

struct CandidateCorpus {
    std::vector<std::string> lines;
    std::vector<CandidateKind> kinds; // parallel to lines
};

// `count` candidates, a quarter of each kind, interleaved; the same seed gives the same corpus.
CandidateCorpus generateCandidateCorpus(std::size_t count, std::uint32_t seed = 20261212);

// Query classes measured side by side with other fuzzy finders.
struct CorpusQuery {
    std::string label; // e.g. "short", "path", "typo"
    std::string text;
};
std::vector<CorpusQuery> corpusQueries();

} // namespace tavrine::bench
