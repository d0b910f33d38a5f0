// Reads lines from standard input, scores each against the query with one warm scoring buffer on one thread,
// and prints the matching lines best first (equal scores in input order), as a fuzzy finder's filter mode
// does. Usage: sievemark-filter [--algorithm edit-distance|smith-waterman] QUERY < lines

#include "sievemark/Sievemarker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Calls each(line) for every line of the text in order, as splitting at every newline does, and returns
// what follows the last newline.
template <typename Each> std::string_view forEachWholeLine(std::string_view text, Each&& each) {
    std::size_t start = 0;
    while (const void* newline = std::memchr(text.data() + start, '\n', text.size() - start)) {
        const auto end = static_cast<std::size_t>(static_cast<const char*>(newline) - text.data());
        each(text.substr(start, end - start));
        start = end + 1;
    }
    return text.substr(start);
}

// Standard input, line by line. A regular file is mapped with its pages read in up front, since faulting them
// in one by one or copying them costs more than scoring many queries, and its lines stay where they are.
// Anything else is read through one buffer that stays in the cache, so a line handed out lasts only until
// the next one unless kept; keep() copies it to storage that lasts as long as the input.
class Input {
public:
    explicit Input(int fd)
        : fd_(fd) {
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            void* mapped = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                                MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (mapped != MAP_FAILED) {
                mapped_ = mapped;
                size_ = static_cast<std::size_t>(info.st_size);
            }
        }
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input() {
        if (mapped_)
            munmap(mapped_, size_);
    }

    template <typename Each> void forEachLine(Each&& each) {
        if (mapped_) {
            const std::string_view rest = forEachWholeLine({static_cast<const char*>(mapped_), size_}, each);
            if (!rest.empty())
                each(rest);
            return;
        }
        std::vector<char> buffer(std::size_t{1} << 20);
        std::size_t unfinished = 0; // bytes of a line not yet ended, at the buffer's start
        for (;;) {
            if (unfinished == buffer.size())
                buffer.resize(2 * buffer.size()); // a line longer than the buffer
            const ssize_t got = read(fd_, buffer.data() + unfinished, buffer.size() - unfinished);
            if (got <= 0) {
                if (unfinished > 0)
                    each(std::string_view(buffer.data(), unfinished));
                return;
            }
            const std::string_view rest =
                forEachWholeLine({buffer.data(), unfinished + static_cast<std::size_t>(got)}, each);
            std::memmove(buffer.data(), rest.data(), rest.size());
            unfinished = rest.size();
        }
    }

    std::string_view keep(std::string_view line) {
        if (mapped_)
            return line;
        constexpr std::size_t blockSize = std::size_t{1} << 20;
        if (line.size() > room_) {
            const std::size_t size = std::max(blockSize, line.size());
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
            free_ = blocks_.back().get();
            room_ = size;
        }
        char* kept = free_;
        std::memcpy(kept, line.data(), line.size());
        free_ += line.size();
        room_ -= line.size();
        return {kept, line.size()};
    }

private:
    int fd_;
    void* mapped_ = nullptr;
    std::size_t size_ = 0;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    std::size_t room_ = 0;
};

struct Hit {
    double score;
    std::string_view line;
};

// Best first, equal scores in input order: a stable radix sort on the scores' bits, as a comparison sort
// spends more on a few hundred thousand hits than the scoring of them. Hits arrive in input order.
void sortBestFirst(std::vector<Hit>& hits) {
    constexpr unsigned digitBits = 11;
    constexpr std::size_t buckets = std::size_t{1} << digitBits;
    constexpr unsigned passes = (64 + digitBits - 1) / digitBits;
    // Larger scores get smaller keys; negative doubles order by their complemented bits.
    auto key = [](const Hit& hit) {
        const auto bits = std::bit_cast<std::uint64_t>(hit.score);
        const std::uint64_t ordered = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
        return ~ordered;
    };
    std::vector<std::array<std::size_t, buckets>> counts(passes);
    for (const Hit& hit : hits) {
        const std::uint64_t k = key(hit);
        for (unsigned pass = 0; pass < passes; ++pass)
            ++counts[pass][(k >> (pass * digitBits)) & (buckets - 1)];
    }
    std::vector<Hit> other(hits.size());
    for (unsigned pass = 0; pass < passes; ++pass) {
        std::array<std::size_t, buckets>& count = counts[pass];
        // A digit every hit shares moves nothing.
        if (std::find(count.begin(), count.end(), hits.size()) != count.end())
            continue;
        std::size_t offset = 0;
        for (std::size_t& c : count)
            offset += std::exchange(c, offset);
        for (const Hit& hit : hits)
            other[count[(key(hit) >> (pass * digitBits)) & (buckets - 1)]++] = hit;
        hits.swap(other);
    }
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

    Input source(fileno(stdin));
    const Sievemarker matcher(config);
    const FuzzyQuery query = matcher.prepare(queryText);
    ScoringBuffer buffer = matcher.makeBuffer();

    // Lines are scored as they are found: keeping a list of every line would cost more than the scoring of
    // a selective query. Only a hit's line is kept.
    std::vector<Hit> hits;
    source.forEachLine([&](std::string_view line) {
        if (const std::optional<ScoredMatch> match = matcher.score(line, query, buffer))
            hits.push_back({match->score, source.keep(line)});
    });
    sortBestFirst(hits);

    std::string out;
    out.reserve(1 << 20);
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // Sorted hits jump about the input; asking for a line a few hits ahead hides the wait for it.
        if (i + 8 < hits.size())
            __builtin_prefetch(hits[i + 8].line.data());
        out.append(hits[i].line);
        out.push_back('\n');
        if (out.size() >= (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
