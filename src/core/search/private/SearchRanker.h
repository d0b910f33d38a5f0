#pragma once

#include "core/library/TavrineItem.h"
#include "core/search/ParsedSearchQuery.h"
#include "core/search/SearchResult.h"
#include "core/search/private/MatchBounds.h"
#include "core/search/private/RankingWeights.h"
#include "core/search/private/SearchDocument.h"
#include "core/search/private/SearchQueryPlan.h"
#include "core/search/private/SearchTokenizer.h"
#include "core/text/TextRange.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavrine {

// Plans a query, matches it field by field against an entry and ranks the entry.
// Pure functions; none can fail.
namespace SearchRanker {

// One field's match: how strongly it matched, which plan tokens it satisfied, and where.
struct ScoredMatch {
    double score = 0;
    SearchMatch match;
    std::vector<qsizetype> matchedTokenIndexes; // ascending, no duplicates
    bool phraseMatched = false;

    friend bool operator==(const ScoredMatch&, const ScoredMatch&) = default;
};

// One entry judged to be a result.
struct RankedItem {
    double score = 0;
    std::vector<SearchMatch> matches; // strongest first, at most RankingWeights::matchesKept
    QString matchedText;

    friend bool operator==(const RankedItem&, const RankedItem&) = default;
};

enum class MatchCategory { identifier, technical, prose, metadata };
MatchCategory category(SearchField field);

struct DisplayText {
    QString text;
    std::vector<SearchTextRange> ranges;

    friend bool operator==(const DisplayText&, const DisplayText&) = default;
};

SearchQueryPlan plan(const ParsedSearchQuery& parsed);

std::optional<ScoredMatch> fieldMatch(SearchField field, const QString& text, const QString& label,
                                      double weight, const SearchQueryPlan& plan, bool exactOverride);

// Joins overlapping and touching ranges; the input is sorted by lower bound.
std::vector<text::TextRange> merged(const std::vector<text::TextRange>& ranges);

// A window of at most `maxLength` characters around the first range, with "..." where cut, and
// the ranges moved into it (in UTF-16 units of the display text).
DisplayText displayTextAndRanges(const QString& text, const std::vector<text::TextRange>& ranges,
                                 qsizetype maxLength);

// The same for a text given by its beginning (a long text's, past RankingWeights::longTextRead):
// none when the window reaches past what the beginning holds, and the whole text is needed.
std::optional<DisplayText> displayTextAndRangesFromBeginning(QStringView beginning,
                                                             const std::vector<text::TextRange>& ranges,
                                                             qsizetype maxLength);

// Whether and how strongly the entry answers the plan. backendScore is the candidate's evidence
// from the index, usageScore its copy history.
std::optional<RankedItem> rank(const TavrineItem& item, const SearchQueryPlan& plan, double backendScore,
                               double usageScore);

// The line shown for a result under the entry's name.
QString matchedText(const TavrineItem& item, const std::vector<SearchMatch>& matches);

// Ranks many entries against one plan. Judging an entry gives its score and which texts hold its
// strongest matches; only the entries that are kept are then explained with display texts. The
// plan is prepared once and buffers are reused, so judging allocates nothing once warm for entries
// of ASCII text. rank() is judge() then explain(). The plan must outlive the ranker.
class ItemRanker {
public:
    // Far more than adding a score's terms in another order can move it, far less than any term.
    static constexpr double scoreTolerance = 1e-6;

    struct Verdict {
        double score = 0;
        std::array<EntryText, RankingWeights::matchesKept> strongest{}; // the kept matches, strongest first
        std::size_t strongestCount = 0;
        // Of each, the plan tokens found in it (bit i for token i; all set from the 64th token on).
        std::array<std::uint64_t, RankingWeights::matchesKept> found{};
    };

    // How the ranker reads a long text: its beginning, and the whole only when that does not settle a
    // match; or always the whole, the direct route, for comparison in tests. Both give the same answers.
    enum class Reading { beginnings, wholeTexts };

    explicit ItemRanker(const SearchQueryPlan& plan, Reading reading = Reading::beginnings);
    ItemRanker(const ItemRanker&) = delete;
    ItemRanker& operator=(const ItemRanker&) = delete;
    ~ItemRanker();

    // `foldsWithinTokens` may be true only when SearchTokenizer::foldsWithinTokens() holds for every
    // text of the entry; it lets the ranker skip looking for folded words that no token holds.
    // `fields`, where the index tells them, lets it skip looking for a token past the words read of a
    // long text whose field cannot hold it.
    std::optional<Verdict> judge(const TavrineItem& item, double backendScore, double usageScore,
                                 bool foldsWithinTokens = false,
                                 const MatchBounds::EntryFields* fields = nullptr);
    RankedItem explain(const TavrineItem& item, const Verdict& verdict);

    // At least the score judge() gives the entry when its tokens and phrase can only be found in
    // the given fields, give or take scoreTolerance (the terms are added in another order); minus
    // infinity when it cannot cover enough tokens to be a result. With
    // `readTexts` it also looks in the entry's texts for the query text, which tightens the bound
    // when tightensByReading() and costs a scan of those texts. The entry itself is read only for
    // an identity (fields.identity) or with `readTexts`, so it may be null otherwise.
    double bound(const TavrineItem* item, const MatchBounds::EntryFields& fields, double backendScore,
                 double usageScore, bool readTexts);
    // Whether reading texts can give a lower bound than the index alone: the query text spans words.
    bool tightensByReading() const;
    // How many times the ranker has read a long text whole since it was made.
    qsizetype wholeTextReads() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace SearchRanker
} // namespace tavrine
