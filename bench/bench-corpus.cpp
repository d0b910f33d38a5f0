// Writes the fuzzy-finder benchmark corpus to standard output, one candidate a line.
// Usage: bench-corpus [--lines N]   (default 1000000)

#include "support/CandidateCorpus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    std::size_t count = 1000000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--lines") == 0)
            count = std::strtoull(argv[i + 1], nullptr, 10);
    const auto corpus = tavrine::bench::generateCandidateCorpus(count);
    for (const std::string& line : corpus.lines) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
