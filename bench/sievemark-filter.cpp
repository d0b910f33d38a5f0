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

#include <sys/mman.h>
#include <sys/stat.h>

namespace {

// Standard input as one text: a regular file is mapped with its pages read in up front, since faulting them
// in one by one or copying them costs more than scoring many queries; a pipe is read in chunks.
class Input {
public:
    explicit Input(std::FILE* in) {
        struct stat info {};
        const int fd = fileno(in);
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            void* mapped = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                                MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (mapped != MAP_FAILED) {
                mapped_ = mapped;
                size_ = static_cast<std::size_t>(info.st_size);
                return;
            }
        }
        std::vector<char> chunk(1 << 20);
        std::size_t got = 0;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0)
            read_.append(chunk.data(), got);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input() {
        if (mapped_)
            munmap(mapped_, size_);
    }

    std::string_view text() const {
        if (mapped_)
            return {static_cast<const char*>(mapped_), size_};
        return read_;
    }

private:
    void* mapped_ = nullptr;
    std::size_t size_ = 0;
    std::string read_;
};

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

    const Input source(stdin);
    const std::string_view input = source.text();
    std::vector<std::string_view> lines;
    // Counting first sizes the list once instead of copying it at every doubling.
    lines.reserve(static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1);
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
