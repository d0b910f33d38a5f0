// Reads lines from standard input, scores each against the query with one warm scoring buffer on one thread,
// and prints the matching lines best first (equal scores in input order), as a fuzzy finder's filter mode
// does. Usage: sievemark-filter [--algorithm edit-distance|smith-waterman] QUERY < lines

#include "sievemark/Sievemarker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace {

// Reads standard input in one go when it is a file, so the text is not copied while it grows.
std::string readAll(std::FILE* in) {
    std::string data;
    struct stat info {};
    if (fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        data.reserve(static_cast<std::size_t>(info.st_size) + 1);
    std::vector<char> chunk(1 << 20);
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0)
        data.append(chunk.data(), got);
    return data;
}

int usage() {
    std::fputs("usage: sievemark-filter [--algorithm edit-distance|smith-waterman] QUERY < lines\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace sievemark;
    MatchConfig config = MatchConfig::editDistance();
    const char* queryText = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--algorithm") == 0 && i + 1 < argc) {
            const std::string_view name = argv[++i];
            if (name == "edit-distance")
                config = MatchConfig::editDistance();
            else if (name == "smith-waterman")
                config = MatchConfig::smithWaterman();
            else
                return usage();
        } else if (!queryText) {
            queryText = argv[i];
        } else {
            return usage();
        }
    }
    if (!queryText)
        return usage();

    const std::string input = readAll(stdin);
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < input.size();) {
        const void* newline = std::memchr(input.data() + start, '\n', input.size() - start);
        const std::size_t end =
            newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - input.data())
                    : input.size();
        lines.emplace_back(input.data() + start, end - start);
        start = end + 1;
    }

    const Sievemarker matcher(config);
    const FuzzyQuery query = matcher.prepare(queryText);
    ScoringBuffer buffer = matcher.makeBuffer();
    struct Hit {
        double score;
        std::size_t line;
    };
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (const std::optional<ScoredMatch> match = matcher.score(lines[i], query, buffer))
            hits.push_back({match->score, i});
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });

    std::string out;
    out.reserve(1 << 20);
    for (const Hit& hit : hits) {
        out.append(lines[hit.line]);
        out.push_back('\n');
        if (out.size() >= (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
