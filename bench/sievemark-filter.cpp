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
#include <string>
#include <string_view>
#include <utility>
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

struct Hit {
    double score;
    std::size_t start;
    std::size_t end;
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

    const Input source(stdin);
    const std::string_view input = source.text();
    const Sievemarker matcher(config);
    const FuzzyQuery query = matcher.prepare(queryText);
    ScoringBuffer buffer = matcher.makeBuffer();

    // Lines are scored as they are found: keeping a list of every line would cost more than the scoring of
    // a selective query. A line's text stays in the input, so a hit keeps only where it starts and ends.
    std::vector<Hit> hits;
    for (std::size_t start = 0; start < input.size();) {
        const void* newline = std::memchr(input.data() + start, '\n', input.size() - start);
        const std::size_t end =
            newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - input.data())
                    : input.size();
        if (const std::optional<ScoredMatch> match =
                matcher.score(input.substr(start, end - start), query, buffer))
            hits.push_back({match->score, start, end});
        start = end + 1;
    }
    sortBestFirst(hits);

    std::string out;
    out.reserve(1 << 20);
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // Sorted hits jump about the input; asking for a line a few hits ahead hides the wait for it.
        if (i + 8 < hits.size())
            __builtin_prefetch(input.data() + hits[i + 8].start);
        const Hit& hit = hits[i];
        out.append(input.substr(hit.start, hit.end - hit.start));
        out.push_back('\n');
        if (out.size() >= (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
