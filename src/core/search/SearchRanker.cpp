/*
 * Scores library entries against a query and picks the texts and highlights to show for them. plan
 * prepares the query once: lower-cased text, words with variants, bug id keys and filters. rank
 * then takes one entry at a time, drops it if a filter fails, sends its texts through fieldMatch
 * and adds up whole-value bonuses, word coverage and the strongest match of each field. Positions
 * are found in the trimmed text, merged, and then shifted to fit the snippet. No state is kept
 * between calls, so a plan can serve many entries.
 */
#include "core/search/SearchRanker.h"

#include "core/search/QueryNormalizer.h"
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

// Counted in characters, not UTF-16 units, and without the ellipses added at the cut ends.
constexpr qsizetype snippetLength = 160;
// A shorter query earns neither the phrase highlight nor the phrase score; only its words can
// match.
constexpr qsizetype phraseMinimumLength = 3;
constexpr qsizetype substringMinimumLength = 4;
constexpr qsizetype variantMinimumLength = 3;
// Limits the matches handed back, not the score: weaker fields are still counted in the total.
constexpr size_t matchesKept = 8;

qsizetype characterCount(QStringView text) {
    return text::Graphemes::count(text);
}

// Composing after lower-casing makes a precomposed accented letter equal to the same letter with a
// combining mark. Whole-value comparisons need both sides in this form.
QString lowerKey(const QString& text) {
    return text::nfc(text::lower(text));
}

// The characters of a text as views, for the edit distance.
std::vector<QStringView> characters(QStringView text) {
    const text::Graphemes graphemes(text);
    std::vector<QStringView> out;
    out.reserve(static_cast<size_t>(graphemes.count()));
    for (qsizetype i = 0; i < graphemes.count(); ++i)
        out.push_back(graphemes.at(i));
    return out;
}

// Levenshtein distance: insertion, deletion and substitution cost 1 each. Only two rows of the
// table are kept, so memory grows with b alone. For "cat" and "cart" the result is 1, the inserted
// r.
std::int64_t distance(const std::vector<QString>& a, const std::vector<QString>& b) {
    if (a.empty())
        return static_cast<std::int64_t>(b.size());
    if (b.empty())
        return static_cast<std::int64_t>(a.size());
    std::vector<std::int64_t> previous(b.size() + 1);
    std::vector<std::int64_t> current(b.size() + 1);
    // Row zero: turning nothing into the first j characters of b takes j insertions.
    for (size_t j = 0; j <= b.size(); ++j)
        previous[j] = static_cast<std::int64_t>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<std::int64_t>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const std::int64_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    // The last swap moved the finished row into previous; current holds the row before it.
    return previous[b.size()];
}

// Characters compared in composed form, so canonically equivalent characters are equal.
std::vector<QString> composedCharacters(QStringView text) {
    std::vector<QString> out;
    // A single ASCII unit is already in composed form, so the normalization call is spared for it.
    for (const QStringView character : characters(text))
        out.push_back(character.size() == 1 && character[0].unicode() < 0x80
                          ? character.toString()
                          : text::nfc(character.toString()));
    return out;
}

std::optional<text::TextRange>
approximateRangeIn(const QString& token, const std::vector<SearchTokenizer::TokenRange>& textTokens) {
    const std::vector<QString> tokenCharacters = composedCharacters(token);
    const auto length = static_cast<std::int64_t>(tokenCharacters.size());
    // Up to five characters one edit is tolerated, from six on two. The five-character "serch"
    // thus finds "search" at distance 1. The first candidate within the allowance wins, even if a
    // later one is closer.
    const std::int64_t allowance = length < 6 ? 1 : 2;
    for (const SearchTokenizer::TokenRange& candidate : textTokens) {
        const std::vector<QString> candidateCharacters = composedCharacters(candidate.token);
        // The distance can't be smaller than the difference in length, so such a candidate would
        // fail anyway and the table need not be computed.
        if (std::abs(static_cast<std::int64_t>(candidateCharacters.size()) - length) > allowance)
            continue;
        if (distance(candidateCharacters, tokenCharacters) <= allowance)
            return candidate.range;
    }
    return std::nullopt;
}

} // namespace

// The result is also used as an index into four-slot arrays in evidenceScore and rank. A fifth
// category would need both arrays enlarged.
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
    return MatchCategory::metadata;
}

// Words and whole text come from the same lower-cased form. fieldMatch and rank compare against
// that form directly, so a plan built by hand must be lower-cased and composed as well.
SearchQueryPlan plan(const ParsedSearchQuery& parsed) {
    const QueryNormalizer normalizer;
    SearchQueryPlan result;
    result.rawText = text::trimmed(parsed.text);
    result.lowerText = lowerKey(result.rawText);
    const QStringList queryTokens = SearchTokenizer::queryTokens(result.lowerText);

    // Two-character words count only when the query has no longer word.
    const bool anyLong = std::any_of(queryTokens.begin(), queryTokens.end(),
                                     [](const QString& token) { return characterCount(token) >= 3; });
    // With "ls docker" only "docker" becomes a token, while "ls" alone is kept. This matters for
    // coverage, since rank requires a share of the tokens kept here.
    for (const QString& token : queryTokens) {
        const qsizetype length = characterCount(token);
        if (anyLong && length < 3)
            continue;
        QStringList variants = SearchTokenizer::variants(token);
        // A longer word loses its variants under three characters, because a prefix test on one or
        // two letters would hit unrelated words.
        if (length >= 3) {
            variants.removeIf(
                [&](const QString& variant) { return variant != token && characterCount(variant) < 3; });
        }
        result.tokens.push_back({token, std::move(variants)});
    }

    QSet<QString> keys;
    // Different spellings can share one compact key, and the set lets each key in once.
    const auto addKeys = [&](const QString& value) {
        for (const QString& variant : normalizer.normalizedBugIDVariants(value)) {
            const QString key = compactBugIDKey(variant);
            if (!keys.contains(key)) {
                keys.insert(key);
                result.bugIDVariants.append(key);
            }
        }
    };
    // The whole query is tried as well as its words, so an id spread over several words has a
    // chance to match. The words include the short ones left out of the tokens above.
    addKeys(result.rawText);
    for (const QString& token : queryTokens)
        addKeys(token);
    std::sort(result.bugIDVariants.begin(), result.bugIDVariants.end(),
              [](const QString& a, const QString& b) { return text::codePointLess(a, b); });

    for (const QString& filter : parsed.filters)
        result.filters.append(lowerKey(filter));
    return result;
}

// Each filter must equal a whole tag or topic after lowerKey; a prefix is not enough. Tags and
// topics share one set, so a filter can't tell them apart. Filters are keyed again here, which
// lets callers pass them as typed.
bool matchesFilters(const TavrineItem& item, const QStringList& filters) {
    if (filters.isEmpty())
        return true;
    QSet<QString> carried;
    for (const QString& tag : item.tags)
        carried.insert(lowerKey(tag));
    for (const QString& topic : item.topics)
        carried.insert(lowerKey(topic));
    return std::all_of(filters.begin(), filters.end(),
                       [&](const QString& filter) { return carried.contains(lowerKey(filter)); });
}

std::vector<SearchTokenizer::TokenRange> tokenRanges(QStringView text) {
    return SearchTokenizer::tokenRanges(text);
}

// Counts edits between composed characters and keeps case, so "A" and "a" are one edit apart.
std::int64_t editDistance(QStringView a, QStringView b) {
    return distance(composedCharacters(a), composedCharacters(b));
}

std::optional<text::TextRange> approximateRange(QStringView token, QStringView text) {
    return approximateRangeIn(token.toString(), SearchTokenizer::tokenRanges(text));
}

// The ranges must be sorted by their lower end, as only the current range is compared with the
// next. Overlapping and touching ranges join: 0-3 and 3-5 become 0-5, while 0-3 and 4-5 stay
// apart. The upper end takes the maximum because the next range may lie inside the current one.
std::vector<text::TextRange> merged(const std::vector<text::TextRange>& ranges) {
    std::vector<text::TextRange> out;
    if (ranges.empty())
        return out;
    text::TextRange current = ranges.front();
    for (size_t i = 1; i < ranges.size(); ++i) {
        const text::TextRange& next = ranges[i];
        if (next.lower > current.upper) {
            out.push_back(current);
            current = next;
        } else {
            current.upper = std::max(current.upper, next.upper);
        }
    }
    out.push_back(current);
    return out;
}

// Cuts a long text to a window around its first range and moves the ranges along. Ranges must be
// in ascending order for the front one to be the first. Without ranges the text comes back whole,
// even beyond maxLength.
DisplayText displayTextAndRanges(const QString& text, const std::vector<text::TextRange>& ranges,
                                 qsizetype maxLength) {
    if (ranges.empty())
        return {text, {}};
    const text::Graphemes graphemes(text);
    qsizetype windowStart = 0;
    qsizetype windowEnd = text.size();
    if (graphemes.count() > maxLength) {
        const qsizetype firstCharacter = graphemes.indexAtOffset(ranges.front().lower);
        // Half the window goes before the first match. With a limit of 160 and a match at
        // character 200 of 300, the window runs from 120 to 280. A match at 290 gives 210 to 300,
        // because the window isn't moved back to fill up at the end.
        const qsizetype startCharacter = std::max<qsizetype>(0, firstCharacter - maxLength / 2);
        const qsizetype endCharacter =
            std::min(graphemes.count(), startCharacter + std::max<qsizetype>(maxLength, 0));
        // The window is chosen in characters and converted to offsets here, so a cut can't fall
        // inside a character.
        windowStart = graphemes.offset(startCharacter);
        windowEnd = graphemes.offset(endCharacter);
    }
    const bool cutBefore = windowStart > 0;
    const bool cutAfter = windowEnd < text.size();
    const QString ellipsis = u"..."_qs;
    DisplayText display;
    display.text = (cutBefore ? ellipsis : QString()) + text.mid(windowStart, windowEnd - windowStart) +
                   (cutAfter ? ellipsis : QString());
    // The leading ellipsis pushes the shown text three units to the right. With one unit per
    // character, a match at 200-206 in a window from 120 is shown at start 83, length 6. Display
    // ranges hold start and length, unlike TextRange with its lower and upper ends.
    const qsizetype lead = cutBefore ? ellipsis.size() : 0;
    for (const text::TextRange& range : ranges) {
        // A range wholly outside the window clamps to nothing (or to lower > upper): drop it.
        const qsizetype lower = std::max(range.lower, windowStart);
        const qsizetype upper = std::min(range.upper, windowEnd);
        if (upper <= lower)
            continue;
        display.ranges.push_back({lead + (lower - windowStart), upper - lower});
    }
    return display;
}

// Matches one text against the plan: first the whole phrase, then each word, with looser tests
// only where stricter ones failed. A blank text or one without a hit gives nullopt. exactOverride
// is for a caller that has already established equality by other means, and guarantees a match for
// any text that isn't blank.
std::optional<ScoredMatch> fieldMatch(SearchField field, const QString& text, const QString& label,
                                      double weight, const SearchQueryPlan& plan, bool exactOverride) {
    // Ranges count from the start of the trimmed text, so the display step must receive this same
    // text, not the original.
    const QString trimmedText = text::trimmed(text);
    if (trimmedText.isEmpty())
        return std::nullopt;
    const auto n = static_cast<qsizetype>(plan.tokens.size());
    std::vector<text::TextRange> ranges;
    std::vector<qsizetype> matched;
    qsizetype exactCount = 0;
    bool phraseMatched = false;

    const qsizetype lowerLength = characterCount(plan.lowerText);
    if (lowerLength >= phraseMinimumLength) {
        if (const auto found = text::foldSearch(trimmedText, plan.lowerText)) {
            ranges.push_back(*found);
            phraseMatched = true;
        }
    }

    const std::vector<SearchTokenizer::TokenRange> textTokens = SearchTokenizer::tokenRanges(trimmedText);
    // A word yields at most one range, from the first stage that finds it: equal token, variant,
    // substring, then approximate. Only the first stage raises exactCount, which later separates
    // exact hits from loose ones in the score.
    for (qsizetype i = 0; i < n; ++i) {
        const SearchQueryPlan::Token& token = plan.tokens[static_cast<size_t>(i)];
        std::optional<text::TextRange> hit;
        for (const SearchTokenizer::TokenRange& candidate : textTokens) {
            if (candidate.token == token.text) {
                hit = candidate.range;
                ++exactCount;
                break;
            }
        }
        if (!hit) {
            for (const SearchTokenizer::TokenRange& candidate : textTokens) {
                for (const QString& variant : token.variants) {
                    if (variant == token.text || characterCount(variant) < variantMinimumLength)
                        continue;
                    // A text token may also just begin with the variant, so a variant "deploy"
                    // hits "deployment". The word itself is skipped in this stage and is left to
                    // the substring search.
                    if (candidate.token == variant || text::hasCharacterPrefix(candidate.token, variant)) {
                        hit = candidate.range;
                        break;
                    }
                }
                if (hit)
                    break;
            }
        }
        // Words under four characters stop here, since short pieces occur inside many words. The
        // flag is set before either loose stage runs, so a word already found skips both.
        const bool longToken = !hit && characterCount(token.text) >= substringMinimumLength;
        if (longToken)
            hit = text::foldSearch(trimmedText, token.text);
        if (!hit && longToken)
            hit = approximateRangeIn(token.text, textTokens);
        if (hit) {
            ranges.push_back(*hit);
            matched.push_back(i);
        }
    }

    // The equality may rest on a compact key while none of the query words occurs in the text. The
    // whole text is then highlighted and all words count as exact hits.
    if (exactOverride && ranges.empty()) {
        ranges.push_back({0, trimmedText.size()});
        matched.clear();
        for (qsizetype i = 0; i < n; ++i)
            matched.push_back(i);
        exactCount = std::max(exactCount, n);
    }
    if (ranges.empty())
        return std::nullopt;

    // The phrase range was added first and the others follow query order, not text order, but
    // merged needs ascending positions.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const text::TextRange& a, const text::TextRange& b) { return a.lower < b.lower; });
    const std::vector<text::TextRange> mergedRanges = merged(ranges);

    const auto m = static_cast<qsizetype>(matched.size());
    const double coverage = n == 0 ? 1.0 : static_cast<double>(m) / static_cast<double>(n);
    const double exactRatio = m == 0 ? 0.0 : static_cast<double>(exactCount) / static_cast<double>(m);
    const bool allMatched = n > 0 && m == n;

    double score = 0;
    // These points depend on a separate test of the lower-cased text, not on phraseMatched, which
    // follows from foldSearch.
    if (lowerLength >= phraseMinimumLength &&
        text::containsCharacters(text::lower(trimmedText), plan.lowerText))
        score += 2.4 * weight;
    // Full coverage pays by exactness. For weight 32000 and two words, both found but one exact,
    // the ratio is 0.5 and adds 1.05 * 32000 = 33600. With only one word found, coverage 0.5 adds
    // 0.18 * 0.5 * 32000 = 2880.
    if (allMatched)
        score += weight * (exactRatio >= 1.0 ? 1.5 : (exactRatio > 0 ? 1.05 : 0.45));
    else
        score += 0.18 * coverage * weight;
    // For a one-word query this comes on top of the step above, so an exact hit totals 2.8 times
    // the weight.
    if (n == 1)
        score += weight * (exactCount > 0 ? 1.3 : 0.25);
    if (exactOverride)
        score += 2 * weight;
    score += 8.0 * static_cast<double>(mergedRanges.size());

    DisplayText display = displayTextAndRanges(trimmedText, mergedRanges, snippetLength);
    return ScoredMatch{score, SearchMatch(field, label, std::move(display.text), std::move(display.ranges)),
                       std::move(matched), phraseMatched};
}

// Keeps one match per field, so an entry with many aliases or commands gains nothing from their
// number. The array has a slot per enumerator, indexed by its value, and the result follows that
// order. On equal scores the earlier match stays.
std::vector<ScoredMatch> strongestMatchPerField(const std::vector<ScoredMatch>& matches) {
    std::array<const ScoredMatch*, allSearchFields.size()> strongest{};
    for (const ScoredMatch& match : matches) {
        const ScoredMatch*& kept = strongest[static_cast<size_t>(match.match.field)];
        if (kept == nullptr || match.score > kept->score)
            kept = &match;
    }
    std::vector<ScoredMatch> out;
    for (const ScoredMatch* match : strongest) {
        if (match != nullptr)
            out.push_back(*match);
    }
    return out;
}

// Within a category the best score counts in full, the next two at 18 percent and the rest not at
// all. Scores 100, 50, 50 and 50 in one category give 100 + 9 + 9 = 118. Related fields repeating
// the same words therefore can't outweigh a strong hit.
double evidenceScore(const std::vector<ScoredMatch>& matches) {
    std::array<std::vector<double>, 4> byCategory;
    for (const ScoredMatch& match : matches)
        byCategory[static_cast<size_t>(category(match.match.field))].push_back(match.score);
    double evidence = 0;
    for (std::vector<double>& scores : byCategory) {
        std::sort(scores.begin(), scores.end(), std::greater<>());
        for (size_t i = 0; i < scores.size() && i < 3; ++i)
            evidence += i == 0 ? scores[i] : 0.18 * scores[i];
    }
    return evidence;
}

// Uses only the first match, so the list must be sorted best first. A name is shown whole instead
// of as a snippet, and an id without its label.
QString matchedText(const TavrineItem& item, const std::vector<SearchMatch>& matches) {
    if (matches.empty())
        return item.description.isEmpty() ? item.name : item.description;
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

// Returns nullopt if a filter fails, too few words match or no score results. An entry has to pass
// the word requirement whatever its bonuses.
std::optional<RankedItem> rank(const TavrineItem& item, const SearchQueryPlan& plan, double backendScore,
                               double usageScore) {
    if (!matchesFilters(item, plan.filters))
        return std::nullopt;
    // Usage is capped at 650 and the backend at 8 * 500 = 4000. Their sum stays far below the
    // bonuses for equal values, so they mainly order entries that match about equally well.
    const double usagePart = usageScore <= 0 ? 0 : std::min(usageScore, 650.0);
    const double backendPart = backendScore <= 0 ? 0 : (backendScore <= 500 ? 8 * backendScore : 4000.0);
    const double base = usagePart + backendPart;
    // An empty query ranks what the filters let through by this base alone, and a base of zero is
    // still returned.
    if (plan.rawText.isEmpty())
        return RankedItem{base, {}, matchedText(item, {})};

    double bonus = 0;
    std::vector<ScoredMatch> recorded;
    const auto record = [&](std::optional<ScoredMatch> match) {
        if (match)
            recorded.push_back(std::move(*match));
    };

    // Both sides are reduced to compact keys, so differently written ids can meet. The id is
    // scored only on such a hit; a query that merely resembles part of it gains nothing from this
    // field.
    if (item.bugID) {
        const QStringList variants = QueryNormalizer().normalizedBugIDVariants(*item.bugID);
        const bool hit = std::any_of(variants.begin(), variants.end(), [&](const QString& variant) {
            return plan.bugIDVariants.contains(compactBugIDKey(variant));
        });
        if (hit) {
            bonus += 200000;
            record(fieldMatch(SearchField::bugID, *item.bugID, u"Bug ID"_qs, 40000, plan, true));
        }
    }

    // Compares whole values with the whole query, unlike the word matching below. The bonuses add
    // up across kinds but count once per list: an equal name and two equal aliases give 170000 +
    // 160000.
    const auto equalsQuery = [&](const QString& value) { return lowerKey(value) == plan.lowerText; };
    const auto anyEqualsQuery = [&](const QStringList& values) {
        return std::any_of(values.begin(), values.end(), equalsQuery);
    };
    const std::optional<QString> displayLabel = item.display ? item.display->label : std::nullopt;
    if (equalsQuery(item.name))
        bonus += 170000;
    if (anyEqualsQuery(item.aliases))
        bonus += 160000;
    if (displayLabel && equalsQuery(*displayLabel))
        bonus += 160000;
    if (anyEqualsQuery(item.tags))
        bonus += 120000;
    if (anyEqualsQuery(item.topics))
        bonus += 90000;

    const auto match = [&](SearchField field, const QString& text, const QString& label, double weight) {
        record(fieldMatch(field, text, label, weight, plan, false));
    };
    match(SearchField::name, item.name, u"Name"_qs, 32000);
    for (const QString& alias : item.aliases)
        match(SearchField::alias, alias, u"Alias"_qs, 30000);
    if (displayLabel)
        match(SearchField::alias, *displayLabel, u"Alias"_qs, 30000);
    // Joined in the same "@a @b" form as in SearchDocument, so one field match can cover words
    // from several tags.
    if (!item.tags.isEmpty()) {
        QStringList marked;
        for (const QString& tag : item.tags)
            marked.append(u'@' + tag);
        match(SearchField::tags, marked.join(u' '), u"Tags"_qs, 19000);
    }
    if (!item.topics.isEmpty())
        match(SearchField::topics, item.topics.join(u" / "_qs), u"Topics"_qs, 17000);
    for (const TavrineCommand& command : item.commands) {
        match(SearchField::commandName, command.name, u"Command name"_qs, 26000);
        match(SearchField::commandBody, command.command, u"Command"_qs, 24000);
        match(SearchField::expectedOutput, command.expectedOutput, u"Expected output"_qs, 16000);
    }
    if (item.command)
        match(SearchField::commandBody, *item.command, u"Command"_qs, 24000);
    match(SearchField::scriptLanguage, item.scriptLanguage, u"Language"_qs, 20000);
    match(SearchField::scriptBody, item.script, u"Script"_qs, 22000);
    const bool bug = item.type == TavrineItemType::bug;
    match(SearchField::description, item.description, u"Description"_qs, bug ? 24000 : 18000);
    match(SearchField::workaround, item.workaround, u"Workaround"_qs, 21000);
    match(SearchField::resolution, item.resolution, u"Resolution"_qs, 21000);
    match(SearchField::expectedOutput, item.expectedOutput, u"Expected output"_qs, 16000);
    match(SearchField::notes, item.notes, u"Notes"_qs,
          bug ? 14000 : (item.type == TavrineItemType::note ? 23000 : 10000));

    const auto n = static_cast<qsizetype>(plan.tokens.size());
    // Fields cover the query together: one word found in the name and another in the notes make m
    // 2. A word found in several fields counts once.
    std::vector<bool> covered(static_cast<size_t>(n), false);
    qsizetype m = 0;
    for (const ScoredMatch& scored : recorded) {
        for (const qsizetype index : scored.matchedTokenIndexes) {
            if (index >= 0 && index < n && !covered[static_cast<size_t>(index)]) {
                covered[static_cast<size_t>(index)] = true;
                ++m;
            }
        }
    }
    // Up to two words one must match; from three, half of them and at least two.
    const qsizetype required = n < 3 ? 1 : std::max<qsizetype>(2, (n + 1) / 2);
    if (m < required)
        return std::nullopt;

    std::vector<ScoredMatch> strongest = strongestMatchPerField(recorded);
    // A fully covered query of two words earns 52000 + 8000 = 60000, a half covered one only 6000.
    // This gap puts complete matches ahead of many partial ones.
    const double coverageBonus =
        m == n ? 52000.0 + 4000.0 * static_cast<double>(n)
               : 12000.0 * static_cast<double>(m) / static_cast<double>(std::max<qsizetype>(n, 1));
    // Each category counts once: a phrase in both name and alias adds 8000, in name and notes
    // 16000.
    std::array<bool, 4> phraseCategories{};
    for (const ScoredMatch& scored : strongest) {
        if (scored.phraseMatched)
            phraseCategories[static_cast<size_t>(category(scored.match.field))] = true;
    }
    const double varietyBonus =
        8000.0 * static_cast<double>(std::count(phraseCategories.begin(), phraseCategories.end(), true));

    std::stable_sort(strongest.begin(), strongest.end(), [](const ScoredMatch& a, const ScoredMatch& b) {
        if (a.score != b.score)
            return a.score > b.score;
        // Equal scores fall back to the field's case name, which gives a fixed order independent
        // of the enumerators' order.
        return text::codePointLess(rawValue(a.match.field), rawValue(b.match.field));
    });
    const double total = base + bonus + coverageBonus + varietyBonus + evidenceScore(strongest);
    if (total <= 0 || strongest.empty())
        return std::nullopt;

    std::vector<SearchMatch> kept;
    // The total is already complete here, so cutting the list changes only what is shown. The
    // strongest match stays in front, where matchedText looks for it.
    for (size_t i = 0; i < strongest.size() && i < matchesKept; ++i)
        kept.push_back(std::move(strongest[i].match));
    QString shown = matchedText(item, kept);
    return RankedItem{total, std::move(kept), std::move(shown)};
}

} // namespace tavrine::SearchRanker
