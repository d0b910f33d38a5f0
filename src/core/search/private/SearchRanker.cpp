/*
 * Turns a parsed query into a plan, cuts display snippets out of matched texts and ranks single
 * entries. The plan from plan() is what fieldMatch() and rank() take: the first asks a
 * FieldMatcher for evidence and builds a snippet, the second leaves both judging and explaining to
 * an ItemRanker. Snippet ranges come in as lower and upper offsets in UTF-16 units and go out as
 * location and length within the display text. Lengths of words and snippets are counted in
 * characters, so the code converts between the two.
 */
#include "core/search/private/SearchRanker.h"

#include "core/search/QueryNormalizer.h"
#include "core/search/private/CharacterDistance.h"
#include "core/search/private/FieldMatcher.h"
#include "core/text/FoldedSearch.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tavrine::SearchRanker {
namespace {

qsizetype characterCount(QStringView text) {
    return text::Graphemes::count(text);
}

// Of a long text, how far either side of its first range the snippet's window may reach, in units: only
// that part is split into characters. Well past `maxLength` characters, however many units each takes.
qsizetype snippetReach(qsizetype maxLength) {
    // The floor of 64 keeps the reach at 512 units or more: a maxLength of 10 gives 512, one of
    // 200 gives 1600.
    return 8 * std::max<qsizetype>(maxLength, 64);
}

} // namespace

MatchCategory category(SearchField field) {
    switch (field) {
    case SearchField::name:
    case SearchField::alias:
    case SearchField::bugID:
        return MatchCategory::identifier;
    case SearchField::commandName:
    case SearchField::commandBody:
    case SearchField::scriptLanguage:
    case SearchField::scriptBody:
    case SearchField::expectedOutput:
        return MatchCategory::technical;
    case SearchField::description:
    case SearchField::workaround:
    case SearchField::resolution:
    case SearchField::notes:
        return MatchCategory::prose;
    case SearchField::tags:
    case SearchField::topics:
        return MatchCategory::metadata;
    }
    // Reached only by a value outside the enumerators. With no default case above, compilers can
    // warn when a new field lacks a category.
    return MatchCategory::metadata;
}

SearchQueryPlan plan(const ParsedSearchQuery& parsed) {
    const QueryNormalizer normalizer;
    SearchQueryPlan result;
    result.rawText = text::trimmed(parsed.text);
    result.lowerText = text::lowerKey(result.rawText);
    const QStringList queryTokens = SearchTokenizer::queryTokens(result.lowerText);

    // Short words count only when the query has no longer word.
    using RankingWeights::fullWordLength;
    const bool anyLong = std::any_of(queryTokens.begin(), queryTokens.end(), [](const QString& token) {
        return characterCount(token) >= fullWordLength;
    });
    for (const QString& token : queryTokens) {
        const qsizetype length = characterCount(token);
        if (anyLong && length < fullWordLength)
            continue;
        QStringList variants = SearchTokenizer::variants(token);
        if (length >= fullWordLength) {
            // Variants of a full-length token that are too short are dropped, but the token itself
            // stays whatever its length. Short tokens, kept only when the query has no long one,
            // keep all their variants.
            variants.removeIf([&](const QString& variant) {
                return variant != token && characterCount(variant) < RankingWeights::variantMinimumLength;
            });
        }
        result.tokens.push_back({token, std::move(variants)});
    }

    // Different spellings can shrink to the same compact key, so the set lets each key in once.
    QSet<QString> keys;
    const auto addKeys = [&](const QString& value) {
        for (const QString& variant : normalizer.normalizedBugIDVariants(value)) {
            const QString key = compactBugIDKey(variant);
            if (!keys.contains(key)) {
                keys.insert(key);
                result.bugIDVariants.append(key);
            }
        }
    };
    addKeys(result.rawText);
    // Goes through all query tokens, including the short words left out of the plan's tokens
    // above, so a short part of the query can still give a bug-ID key.
    for (const QString& token : queryTokens)
        addKeys(token);
    // Sorting makes the list independent of which token gave a key first. Plain QString order
    // compares UTF-16 units, which differs from code-point order for characters outside the basic
    // plane.
    std::sort(result.bugIDVariants.begin(), result.bugIDVariants.end(),
              [](const QString& a, const QString& b) { return text::codePointLess(a, b); });

    for (const QString& filter : parsed.filters)
        result.filters.append(text::lowerKey(filter));
    return result;
}

std::vector<text::TextRange> merged(const std::vector<text::TextRange>& ranges) {
    std::vector<text::TextRange> out;
    text::mergeSortedRanges(ranges, out);
    return out;
}

std::optional<DisplayText> displayTextAndRangesFromBeginning(QStringView beginning,
                                                             const std::vector<text::TextRange>& ranges,
                                                             qsizetype maxLength) {
    qsizetype begin = 0;
    // The ranges count from the first character that is not a space, so leading space must go
    // before they are applied.
    while (begin < beginning.size() && beginning[begin].isSpace())
        ++begin;
    const QStringView trimmed = beginning.sliced(begin);
    if (ranges.empty() || trimmed.size() <= RankingWeights::longTextRead)
        return std::nullopt;
    // The window of a long text ends at a space with more words after it: a part of the text that
    // ends past those words is shown as the whole would be.
    qsizetype to = ranges.front().upper + snippetReach(maxLength);
    while (to < trimmed.size() && !trimmed[to].isSpace())
        ++to;
    qsizetype after = to;
    while (after < trimmed.size() && trimmed[after].isSpace())
        ++after;
    // Nothing but space was seen after the window, so the whole text might end there, and whether
    // "..." belongs after it cannot be told from the beginning alone.
    if (after >= trimmed.size())
        return std::nullopt;
    // One unit past `after` leaves a word beyond the window, so the cut is marked with "...". One
    // unit past longTextRead makes the call below treat the part as a long text and find the same
    // window.
    return displayTextAndRanges(
        trimmed.first(std::max(after + 1, RankingWeights::longTextRead + 1)).toString(), ranges, maxLength);
}

DisplayText displayTextAndRanges(const QString& text, const std::vector<text::TextRange>& ranges,
                                 qsizetype maxLength) {
    if (ranges.empty())
        return {text, {}};
    // Of a long text only the part around the first range is split into characters, from and to a
    // space so that no character is cut.
    if (text.size() > RankingWeights::longTextRead) {
        const qsizetype reach = snippetReach(maxLength);
        // With a maxLength of 100 the reach is 800: for a first range of 5000 to 5010 the part
        // starts at 4200 or at the nearest word start before it, and ends at the first space from
        // 5810 on.
        qsizetype from = std::max<qsizetype>(0, ranges.front().lower - reach);
        while (from > 0 && !text[from - 1].isSpace())
            --from;
        qsizetype to = std::min(text.size(), ranges.front().upper + reach);
        while (to < text.size() && !text[to].isSpace())
            ++to;
        if (from > 0 || to < text.size()) {
            std::vector<text::TextRange> shifted;
            // Ranges outside the part are dropped and those across its edge are clipped, then
            // moved to count from its start: with `from` at 4200, 5000 to 5010 becomes 800 to 810.
            for (const text::TextRange& range : ranges)
                if (range.upper > from && range.lower < to)
                    shifted.push_back({std::max(range.lower, from) - from, std::min(range.upper, to) - from});
            // The part ends where the same search would end again, so the inner call takes it
            // whole and goes on to the character window below, even if the part is still a long
            // text.
            DisplayText part = displayTextAndRanges(text.mid(from, to - from), shifted, maxLength);
            // The inner call may have cut the part further and marked it already; the test avoids
            // a second "...". Only dots put in front move the ranges, by their 3 units.
            if (from > 0 && !part.text.startsWith(u"..."_qs)) {
                part.text.prepend(u"..."_qs);
                for (SearchTextRange& range : part.ranges)
                    range.location += 3;
            }
            if (to < text.size() && !part.text.endsWith(u"..."_qs))
                part.text.append(u"..."_qs);
            return part;
        }
    }
    const text::Graphemes graphemes(text);
    qsizetype windowStart = 0;
    qsizetype windowEnd = text.size();
    if (graphemes.count() > maxLength) {
        const qsizetype firstCharacter = graphemes.indexAtOffset(ranges.front().lower);
        // Half the window goes before the first range: with a maxLength of 100 and a match at
        // character 400 it runs from 350 to 450. Near the end it is not moved back, so a text of
        // 420 characters shows only the last 70.
        const qsizetype startCharacter = std::max<qsizetype>(0, firstCharacter - maxLength / 2);
        const qsizetype endCharacter =
            std::min(graphemes.count(), startCharacter + std::max<qsizetype>(maxLength, 0));
        // Taking offsets from whole characters keeps a surrogate pair or a combining sequence from
        // being split.
        windowStart = graphemes.offset(startCharacter);
        windowEnd = graphemes.offset(endCharacter);
    }
    const bool cutBefore = windowStart > 0;
    const bool cutAfter = windowEnd < text.size();
    const QString ellipsis = u"..."_qs;
    DisplayText display;
    display.text = (cutBefore ? ellipsis : QString()) + text.mid(windowStart, windowEnd - windowStart) +
                   (cutAfter ? ellipsis : QString());
    const qsizetype lead = cutBefore ? ellipsis.size() : 0;
    for (const text::TextRange& range : ranges) {
        // A range wholly outside the window clamps to nothing (or to lower > upper): drop it.
        const qsizetype lower = std::max(range.lower, windowStart);
        const qsizetype upper = std::min(range.upper, windowEnd);
        if (upper <= lower)
            continue;
        // With a window from unit 350 and dots in front, a range of 410 to 415 gets location 3 +
        // 60 = 63 and length 5.
        display.ranges.push_back({lead + (lower - windowStart), upper - lower});
    }
    return display;
}

std::optional<ScoredMatch> fieldMatch(SearchField field, const QString& text, const QString& label,
                                      double weight, const SearchQueryPlan& plan, bool exactOverride) {
    FieldMatcher matcher(plan);
    const std::optional<FieldEvidence> evidence = matcher.match(text, weight, exactOverride);
    if (!evidence)
        return std::nullopt;
    // The matcher's ranges are offsets into the trimmed text, so the snippet must be cut from that
    // text; leading spaces would shift every mark.
    DisplayText display =
        displayTextAndRanges(text::trimmed(text), matcher.ranges(), RankingWeights::snippetLength);
    return ScoredMatch{evidence->score,
                       SearchMatch(field, label, std::move(display.text), std::move(display.ranges)),
                       matcher.matchedTokens(), evidence->phraseMatched};
}

QString matchedText(const TavrineItem& item, const std::vector<SearchMatch>& matches) {
    // Without matches the line falls back to the description, or to the name when that is empty.
    if (matches.empty())
        return item.description.isEmpty() ? item.name.toString() : item.description.toString();
    const SearchMatch& first = matches.front();
    switch (first.field) {
    case SearchField::name:
        return item.name;
    case SearchField::bugID:
        return first.text;
    default:
        return first.label + u": "_qs + first.text;
    }
}

std::optional<RankedItem> rank(const TavrineItem& item, const SearchQueryPlan& plan, double backendScore,
                               double usageScore) {
    // Prepares the plan anew on each call; a caller with many entries should keep one ItemRanker.
    // The verdict must be explained with the entry it was judged on, since it refers to texts by
    // kind and index.
    ItemRanker ranker(plan);
    const std::optional<ItemRanker::Verdict> verdict = ranker.judge(item, backendScore, usageScore);
    if (!verdict)
        return std::nullopt;
    return ranker.explain(item, *verdict);
}

} // namespace tavrine::SearchRanker
