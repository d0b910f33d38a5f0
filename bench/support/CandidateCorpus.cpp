/*
 * Builds a reproducible list of text candidates for fuzzy matching, and a fixed set of queries to
 * run against it. One seeded random source is passed by reference through four builders, for
 * paths, command lines, identifiers and titles, which share a small word list. The main loop
 * cycles through the kinds by index and appends text and kind together. As each builder advances
 * the same engine, adding, removing or reordering a single draw changes the text that follows.
 */
#include "support/CandidateCorpus.h"

#include <array>
#include <random>
#include <string_view>

namespace tavrine::bench {
namespace {

// Entries must start with a lowercase ASCII letter, because identifier() and proseTitle()
// capitalise them by arithmetic.
constexpr std::array<std::string_view, 64> kWords{
    "config",    "server",     "client",   "deploy",     "cache",   "index",   "search",  "render",
    "parser",    "token",      "stream",   "buffer",     "socket",  "thread",  "worker",  "queue",
    "schema",    "model",      "view",     "controller", "handler", "router",  "session", "account",
    "billing",   "invoice",    "report",   "export",     "import",  "backup",  "restore", "network",
    "storage",   "volume",     "cluster",  "node",       "service", "gateway", "proxy",   "metric",
    "logger",    "trace",      "debug",    "release",    "branch",  "commit",  "docker",  "kubectl",
    "terraform", "ansible",    "postgres", "redis",      "kafka",   "nginx",   "python",  "rust",
    "golang",    "typescript", "react",    "widget",     "theme",   "font",    "badge",   "panel"};
constexpr std::array<std::string_view, 12> kExtensions{".cpp", ".h",  ".rs",   ".go",   ".py",   ".ts",
                                                       ".tsx", ".md", ".json", ".yaml", ".toml", ".sh"};
constexpr std::array<std::string_view, 10> kTools{"git",  "docker", "kubectl", "cargo", "npm",
                                                  "make", "ssh",    "rsync",   "grep",  "curl"};

class Source {
public:
    explicit Source(std::uint32_t seed)
        : random_(seed) {}
    // Gives an index from 0 to n - 1. n must be at least 1, as 0 would wrap the unsigned upper
    // bound round to the largest value.
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    std::string_view word() { return kWords[below(kWords.size())]; }

private:
    std::mt19937 random_;
};

// Root 2 means no prefix, and one to four folders follow, so src/cache/index_node.cpp and
// cache/index.h are both possible.
std::string filePath(Source& s) {
    const std::size_t root = s.below(3);
    std::string path = root == 0 ? "src/" : (root == 1 ? "lib/" : "");
    const std::size_t depth = 1 + s.below(4);
    for (std::size_t i = 0; i < depth; ++i) {
        path += s.word();
        path += '/';
    }
    path += s.word();
    if (s.below(2) == 0) {
        path += '_';
        path += s.word();
    }
    path += kExtensions[s.below(kExtensions.size())];
    return path;
}

std::string commandLine(Source& s) {
    std::string line{kTools[s.below(kTools.size())]};
    line += ' ';
    line += s.word();
    const std::size_t flags = s.below(4);
    for (std::size_t i = 0; i < flags; ++i) {
        line += s.below(2) ? " --" : " -";
        line += s.word();
    }
    if (s.below(2) == 0) {
        line += ' ';
        line += s.word();
        line += '/';
        line += s.word();
    }
    return line;
}

// Joins two to four words, in snake case one time in three, otherwise in camel case: stream and
// buffer give stream_buffer or streamBuffer.
std::string identifier(Source& s) {
    std::string id;
    const std::size_t parts = 2 + s.below(3);
    const bool snake = s.below(3) == 0;
    for (std::size_t i = 0; i < parts; ++i) {
        std::string part{s.word()};
        if (snake) {
            if (i > 0)
                id += '_';
        } else if (i > 0) {
            part[0] = static_cast<char>(part[0] - 'a' + 'A');
        }
        id += part;
    }
    return id;
}

std::string proseTitle(Source& s) {
    std::string title;
    const std::size_t n = 3 + s.below(6);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            title += ' ';
        std::string part{s.word()};
        if (i == 0)
            part[0] = static_cast<char>(part[0] - 'a' + 'A');
        title += part;
    }
    return title;
}

} // namespace

// i % 4 picks the kind, so the order of the CandidateKind enumerators sets the order of the
// corpus. A count of 10 gives three paths, three command lines, two identifiers and two titles.
CandidateCorpus generateCandidateCorpus(std::size_t count, std::uint32_t seed) {
    Source source(seed);
    CandidateCorpus corpus;
    corpus.lines.reserve(count);
    corpus.kinds.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto kind = static_cast<CandidateKind>(i % 4);
        switch (kind) {
        case CandidateKind::filePath:
            corpus.lines.push_back(filePath(source));
            break;
        case CandidateKind::commandLine:
            corpus.lines.push_back(commandLine(source));
            break;
        case CandidateKind::identifier:
            corpus.lines.push_back(identifier(source));
            break;
        case CandidateKind::proseTitle:
            corpus.lines.push_back(proseTitle(source));
            break;
        }
        corpus.kinds.push_back(kind);
    }
    return corpus;
}

// Some texts are tied to the word list: deplyo swaps two letters of deploy, and serv begins both
// server and service. No word, tool or extension above holds a z, so zqxj cannot match even as
// scattered letters.
std::vector<CorpusQuery> corpusQueries() {
    return {
        {"one-letter", "k"},
        {"short", "cfg"},
        {"word", "deploy"},
        {"word-prefix", "serv"},
        {"acronym", "sch"},
        {"path", "src/cache/index"},
        {"camel", "streamBuffer"},
        {"typo", "deplyo"},
        {"multi-word", "docker volume"},
        {"long", "kubectl rollout status deploy"},
        {"no-match", "zqxj"},
    };
}

} // namespace tavrine::bench
