/*
 * Scores one entry at a time against a search query plan. judge() checks the filters, matches the
 * entry's texts, keeps the strongest match of each field and adds bonuses and grouped scores into
 * a verdict. bound() puts together a score of the same shape from the field sets of the match
 * bounds, so an entry can be weighed without matching its texts. explain() takes a verdict and
 * repeats its strongest matches to get the snippets and ranges to show. All three work through one
 * State whose matcher and text buffers are overwritten from call to call, so calls on one ranker
 * must not overlap.
 */
#include "core/search/QueryNormalizer.h"
#include "core/search/private/FieldMatcher.h"
#include "core/search/private/RankingWeights.h"
#include "core/search/private/SearchDocument.h"
#include "core/search/private/SearchRanker.h"
#include "core/search/private/SearchTokenizer.h"
#include "core/text/Text.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tavrine::SearchRanker {
namespace {

using Kind = EntryText::Kind;
namespace weights = RankingWeights;

// judge(), bound() and explain() all read long texts through beginningOf() with this one limit, so
// they see the same beginning of a text.
constexpr qsizetype beginningRead = weights::beginningFor(weights::longTextRead);

bool isAsciiSpace(char16_t unit) {
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

using SearchTokenizer::asciiLower;

// text::lowerKey(value) == key, without building the key when the value is ASCII.
bool lowerKeyEquals(QStringView value, const QString& key, bool keyIsAscii) {
    // Lowering and composing can change the length of a non-ASCII value, so the unit-by-unit
    // comparison below would not hold for it and the key is built after all.
    if (!text::isAscii(value))
        return text::lowerKey(value.toString()) == key;
    // An ASCII value lowers to ASCII of the same length, so a non-ASCII key or one of another
    // length cannot be equal.
    if (!keyIsAscii || value.size() != key.size())
        return false;
    // Only the value is lowered here. The key must already be lower case: "Login" equals the key
    // "login", but would not equal a key "Login".
    for (qsizetype i = 0; i < value.size(); ++i)
        if (asciiLower(value[i].unicode()) != key[i].unicode())
            return false;
    return true;
}

// The heaviest ranking weight any text of the field has in an entry of this type.
double heaviestWeight(SearchField field, TavrineItemType type) {
    const auto weight = [&](Kind kind) { return weightsOf(kind, type).ranking; };
    switch (field) {
    case SearchField::name:
        return weight(Kind::name);
    case SearchField::alias:
        return weight(Kind::alias);
    case SearchField::bugID:
        return weight(Kind::bugID);
    case SearchField::description:
        return weight(Kind::description);
    case SearchField::commandName:
        return weight(Kind::variantName);
    case SearchField::commandBody:
        // Texts of two kinds count for this field. bound() does not know which of them matched, so
        // it needs the larger weight to stay at or above the real score.
        return std::max(weight(Kind::variantCommand), weight(Kind::command));
    case SearchField::scriptLanguage:
        return weight(Kind::scriptLanguage);
    case SearchField::scriptBody:
        return weight(Kind::script);
    case SearchField::expectedOutput:
        return std::max(weight(Kind::variantOutput), weight(Kind::expectedOutput));
    case SearchField::workaround:
        return weight(Kind::workaround);
    case SearchField::resolution:
        return weight(Kind::resolution);
    case SearchField::notes:
        return weight(Kind::notes);
    case SearchField::tags:
        return weight(Kind::tags);
    case SearchField::topics:
        return weight(Kind::topics);
    }
    return 0;
}

// Whether the entry's bug ID, in its compact form, is one of the plan's bug-ID keys.
bool bugIDHit(const TavrineItem& item, const QStringList& planKeys) {
    if (!item.bugID)
        return false;
    thread_local QString decoded; // reused: this runs for every ranked bug entry
    // The view may point into `decoded`, so it holds only until that buffer is written again.
    const QStringView bugID = item.bugID.compact().view(decoded);
    if (!text::isAscii(bugID)) {
        // Outside ASCII the spellings are left to the normalizer, and each variant is compacted
        // before it is compared with the plan's keys.
        const QStringList variants = QueryNormalizer().normalizedBugIDVariants(bugID.toString());
        return std::any_of(variants.begin(), variants.end(), [&](const QString& variant) {
            return planKeys.contains(compactBugIDKey(variant));
        });
    }
    // Every spelling of an ASCII bug ID compacts to one key: trimmed, upper-cased, no "-" or " ".
    qsizetype begin = 0;
    qsizetype end = bugID.size();
    while (begin < end && isAsciiSpace(bugID[begin].unicode()))
        ++begin;
    while (end > begin && isAsciiSpace(bugID[end - 1].unicode()))
        --end;
    // An ID of nothing but white space has no key and hits nothing.
    if (begin == end)
        return false;
    thread_local QString key;
    // Setting the size to 0 keeps the allocated memory for the next entry, which clear() would
    // give up.
    key.resize(0);
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t unit = bugID[i].unicode();
        // Dashes and spaces are dropped wherever they stand, while other white space goes only at
        // the ends. " core-12 " is first cut to "core-12" and then becomes "CORE12".
        if (unit != u'-' && unit != u' ')
            key.append(
                QChar(unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit));
    }
    return planKeys.contains(key);
}

// The bonuses for a queried bug ID and for a name, alias, label, tag or topic equal to the query.
// `buffer` holds the decoded name meanwhile.
double identityBonus(const TavrineItem& item, const QString& lowerText, bool lowerTextAscii, bool bugHit,
                     QString& buffer) {
    const auto equalsQuery = [&](QStringView value) {
        return lowerKeyEquals(value, lowerText, lowerTextAscii);
    };
    const auto anyEqualsQuery = [&](const CompactList<QString>& values) {
        return std::any_of(values.begin(), values.end(), equalsQuery);
    };
    // The bonuses add up: an entry whose name and one tag both equal the query gets both. Two
    // equal tags still count once, since each list is only asked whether any value is equal.
    double bonus = bugHit ? weights::bugIDBonus : 0;
    if (equalsQuery(item.name.view(buffer)))
        bonus += weights::equalNameBonus;
    if (anyEqualsQuery(item.aliases))
        bonus += weights::equalAliasBonus;
    // A display label is worth as much as an alias and counts on top of one that is equal too.
    if (item.display && item.display->label && equalsQuery(*item.display->label))
        bonus += weights::equalAliasBonus;
    if (anyEqualsQuery(item.tags))
        bonus += weights::equalTagBonus;
    if (anyEqualsQuery(item.topics))
        bonus += weights::equalTopicBonus;
    return bonus;
}

} // namespace

// What the ranker keeps between calls: the prepared query, buffers reused to spare allocations,
// and the per-entry tallies that judge() resets each time.
struct ItemRanker::State {
    // The strongest match of one field so far.
    struct Strongest {
        // Kept apart from the score, so that a match scoring 0 is not taken for no match.
        bool found = false;
        double score = 0;
        EntryText text;
        bool phraseMatched = false;
        std::uint64_t tokensFound = 0; // Verdict::found
    };

    // The plan is held by reference and must outlive the ranker.
    State(const SearchQueryPlan& searchPlan, Reading textReading)
        : reading(textReading)
        , plan(searchPlan)
        , matcher(searchPlan)
        , lowerTextAscii(text::isAscii(searchPlan.lowerText)) {
        // Lowered once here, since passesFilters() compares them with the tags and topics of each
        // entry judged.
        for (const QString& filter : searchPlan.filters)
            filters.append(text::lowerKey(filter));
    }

    bool passesFilters(const TavrineItem& item) const {
        // Every filter must be carried, each by some tag or topic. Without filters every entry
        // passes.
        return std::all_of(filters.begin(), filters.end(), [&](const QString& filter) {
            const bool ascii = text::isAscii(filter);
            const auto carries = [&](const QString& value) { return lowerKeyEquals(value, filter, ascii); };
            return std::any_of(item.tags.begin(), item.tags.end(), carries) ||
                   std::any_of(item.topics.begin(), item.topics.end(), carries);
        });
    }

    bool equalsQuery(const QString& value) const {
        return lowerKeyEquals(value, plan.lowerText, lowerTextAscii);
    }

    // The text, or of a long one only the beginning that the matcher reads words from; `whole` says
    // which. A note of megabytes is then neither unpacked nor decoded for most matches.
    QStringView beginningOf(const TavrineItem& item, EntryText which, bool& whole) {
        const CompactText* compact = compactTextOf(item, which);
        if (!compact || reading == Reading::wholeTexts) {
            whole = true;
            return textOf(item, which, joined);
        }
        // The view may point into `joined`, which the next beginningOf() and identityBonus()
        // overwrite. Finish with one text before asking for another.
        return compact->viewBeginning(joined, beginningRead, whole);
    }
    // Decodes into a buffer of its own, so the beginning held in `joined` stays valid while the
    // matcher asks for the rest.
    QStringView readWhole(const TavrineItem& item, EntryText which) {
        ++wholeReads;
        return textOf(item, which, wholeText);
    }
    // Matches a text read by beginningOf().
    std::optional<FieldEvidence> match(const TavrineItem& item, EntryText which, QStringView text, bool whole,
                                       double weight, bool exactOverride, bool foldsWithinTokens,
                                       std::uint64_t beyond) {
        if (whole)
            return matcher.match(text, {}, weight, exactOverride, foldsWithinTokens, beyond);
        // The matcher can fetch the rest in two ways: as decoded text, or as the stored bytes with
        // a flag for their encoding. Both callbacks refer to the arguments of this call and must
        // not be kept after it.
        const FieldMatcher::WholeText rest([&] { return readWhole(item, which); },
                                           [&]() -> std::optional<FieldMatcher::TextBytes> {
                                               bool utf8 = false;
                                               // beginningOf() clears `whole` only when it found a
                                               // compact text, so the pointer is not null here. The
                                               // bytes may lie in `wholeBytes`.
                                               const std::optional<QByteArrayView> kept =
                                                   compactTextOf(item, which)->bytes(wholeBytes, utf8);
                                               if (!kept)
                                                   return std::nullopt;
                                               // Counted only when bytes were given out. If there
                                               // are none and the matcher turns to readWhole(), the
                                               // read is counted there.
                                               ++wholeReads;
                                               return FieldMatcher::TextBytes{*kept, utf8};
                                           });
        return matcher.match(text, rest, weight, exactOverride, foldsWithinTokens, beyond);
    }

    Reading reading;
    const SearchQueryPlan& plan;
    FieldMatcher matcher;
    bool lowerTextAscii = false;
    QStringList filters; // lower-cased and composed
    QString joined;
    QString wholeText;            // of a long text, when its beginning does not settle a match
    std::vector<char> wholeBytes; // the same, unpacked
    qsizetype wholeReads = 0;
    std::vector<bool> covered;
    // Indexed by the field's numeric value, so the values must run from 0 and stay below the
    // number of fields.
    std::array<Strongest, allSearchFields.size()> strongest;
};

ItemRanker::ItemRanker(const SearchQueryPlan& plan, Reading reading)
    : state_(std::make_unique<State>(plan, reading)) {}

ItemRanker::~ItemRanker() = default;

// Returns nothing when a filter fails, too few tokens are found, no text matches or the total is
// not above 0. `fields` may be null; it only narrows which tokens are looked for past the
// beginning of long texts.
std::optional<ItemRanker::Verdict> ItemRanker::judge(const TavrineItem& item, double backendScore,
                                                     double usageScore, bool foldsWithinTokens,
                                                     const MatchBounds::EntryFields* fields) {
    State& state = *state_;
    const SearchQueryPlan& plan = state.plan;
    if (!state.passesFilters(item))
        return std::nullopt;
    const double base = weights::baseScore(backendScore, usageScore);
    // Without query text there is nothing to match: the entry keeps its base score and has no
    // matches to explain.
    if (plan.rawText.isEmpty())
        return Verdict{base, {}, 0};

    const auto n = static_cast<qsizetype>(plan.tokens.size());
    state.covered.assign(static_cast<size_t>(n), false);
    qsizetype m = 0;
    // The state still holds the previous entry's matches, which would otherwise count for this
    // one.
    state.strongest.fill({});
    // In the order the matches are recorded: among equal scores of one field the earliest stays.
    const auto record = [&](Kind kind, std::uint32_t index, bool exactOverride) {
        const EntryText which{kind, index};
        bool whole = true;
        const QStringView text = state.beginningOf(item, which, whole);
        const EntryTextWeights textWeights = weightsOf(kind, item.type);
        std::uint64_t beyond = FieldMatcher::allTokens;
        if (fields && !whole) {
            // Bit i stands for token i. If the index places tokens 0 and 2 in this field, the mask
            // is binary 101 and token 1 is not sought in the rest of the text. The mask has 64
            // bits, so the loop stops there.
            beyond = 0;
            const SearchFieldSet bit = fieldBit(textWeights.field);
            for (size_t i = 0; i < fields->tokens.size() && i < 64; ++i)
                if ((fields->tokens[i] & bit) != 0)
                    beyond |= std::uint64_t{1} << i;
        }
        const std::optional<FieldEvidence> evidence = state.match(
            item, which, text, whole, textWeights.ranking, exactOverride, foldsWithinTokens, beyond);
        if (!evidence)
            return;
        // With more than 64 tokens the mask cannot name them all, so it starts full and explain()
        // then rules none out.
        std::uint64_t found = n > 64 ? FieldMatcher::allTokens : 0;
        for (const qsizetype token : state.matcher.matchedTokens()) {
            if (token < 64)
                found |= std::uint64_t{1} << token;
            // m counts distinct tokens over the whole entry: one found in both name and notes
            // counts once, and different tokens may come from different fields.
            if (!state.covered[static_cast<size_t>(token)]) {
                state.covered[static_cast<size_t>(token)] = true;
                ++m;
            }
        }
        State::Strongest& kept = state.strongest[static_cast<size_t>(textWeights.field)];
        // The first match is taken whatever its score. After that only a higher one replaces it.
        if (!kept.found || evidence->score > kept.score)
            kept = {true, evidence->score, which, evidence->phraseMatched, found};
    };

    const bool bugHit = bugIDHit(item, plan.bugIDVariants);
    // Recorded ahead of the other texts and with the exact override, so this match stays if
    // another of the same field only equals its score.
    if (bugHit)
        record(Kind::bugID, 0, true);
    // This reuses `joined` for the name, which is fine here because no view from record() is still
    // in use.
    const double bonus = identityBonus(item, plan.lowerText, state.lowerTextAscii, bugHit, state.joined);
    forEachRankedText(item, [&](EntryText which) { record(which.kind, which.index, false); });

    // Tested before sorting and summing, which are wasted on an entry that covers too little of
    // the query.
    if (m < weights::requiredTokens(n))
        return std::nullopt;

    // The strongest match of each field, strongest first; equal scores by the field's raw value.
    std::array<SearchField, allSearchFields.size()> order{};
    size_t count = 0;
    std::array<bool, 4> phraseCategories{};
    for (const SearchField field : allSearchFields) {
        const State::Strongest& kept = state.strongest[static_cast<size_t>(field)];
        if (!kept.found)
            continue;
        order[count++] = field;
        // Several fields of one category set the same flag, so the variety bonus counts
        // categories, not fields.
        if (kept.phraseMatched)
            phraseCategories[static_cast<size_t>(category(field))] = true;
    }
    if (count == 0)
        return std::nullopt;
    const auto scoreOf = [&](SearchField field) { return state.strongest[static_cast<size_t>(field)].score; };
    // Only the first `count` places are filled, and the rest must stay out of the sort. std::sort
    // does not keep the order of equal elements, so the tie rule is what makes the result
    // repeatable.
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count),
              [&](SearchField a, SearchField b) {
                  if (scoreOf(a) != scoreOf(b))
                      return scoreOf(a) > scoreOf(b);
                  return text::codePointLess(rawValue(a), rawValue(b));
              });

    const double coverageBonus = weights::coverageBonus(m, n);
    const double varietyBonus =
        weights::varietyBonus *
        static_cast<double>(std::count(phraseCategories.begin(), phraseCategories.end(), true));
    // Group by group, each strongest first; `order` already is.
    double evidence = 0;
    for (const MatchCategory wanted : {MatchCategory::identifier, MatchCategory::technical,
                                       MatchCategory::prose, MatchCategory::metadata}) {
        // A group counts a limited number of matches. `order` runs from strongest to weakest, so
        // the first ones taken are the group's best and weaker ones add nothing.
        std::array<double, weights::groupMatchesCounted> group{};
        size_t taken = 0;
        for (size_t i = 0; i < count && taken < group.size(); ++i)
            if (category(order[i]) == wanted)
                group[taken++] = scoreOf(order[i]);
        evidence = weights::addGroupScore(evidence, std::span<const double>(group.data(), taken));
    }
    const double total = base + bonus + coverageBonus + varietyBonus + evidence;
    if (total <= 0)
        return std::nullopt;

    Verdict verdict;
    verdict.score = total;
    // The verdict has room for a fixed number of matches. Fields beyond it have already counted in
    // the score but are not explained.
    verdict.strongestCount = std::min(count, verdict.strongest.size());
    for (size_t i = 0; i < verdict.strongestCount; ++i) {
        verdict.strongest[i] = state.strongest[static_cast<size_t>(order[i])].text;
        verdict.found[i] = state.strongest[static_cast<size_t>(order[i])].tokensFound;
    }
    return verdict;
}

// A running total for the life of the ranker, adding up texts decoded whole and texts unpacked to
// bytes.
qsizetype ItemRanker::wholeTextReads() const {
    return state_->wholeReads;
}

// bound() reads texts only for a query text of more than one word, so with one word its
// `readTexts` changes nothing.
bool ItemRanker::tightensByReading() const {
    // The index places a one-word query text well enough.
    return !state_->matcher.phraseIsOneWord();
}

// `entry` may be null only if `fields.identity` is false and no texts are to be read. The filters
// are not checked here, so a high bound does not mean that judge() accepts the entry.
double ItemRanker::bound(const TavrineItem* entry, const MatchBounds::EntryFields& fields,
                         double backendScore, double usageScore, bool readTexts) {
    State& state = *state_;
    const SearchQueryPlan& plan = state.plan;
    const double base = weights::baseScore(backendScore, usageScore);
    const auto n = static_cast<qsizetype>(plan.tokens.size());
    const bool bugHit = fields.identity && bugIDHit(*entry, plan.bugIDVariants);
    const SearchFieldSet present = fields.present;
    // The index cannot tell whether the words of a longer query text stand side by side; the texts
    // can, cheaply.
    SearchFieldSet phraseFields = fields.phrase;
    // The result can only shrink the index's phrase fields: it starts empty and gains just those
    // fields where a text may hold the phrase.
    if (readTexts && !state.matcher.phraseIsOneWord() && fields.phrase != 0) {
        phraseFields = 0;
        const TavrineItem& item = *entry;
        forEachRankedText(item, [&](EntryText which) {
            const SearchFieldSet bit = fieldBit(fieldOf(which.kind));
            // Skips fields the index has ruled out and fields where an earlier text already may
            // hold the phrase, which saves reading more of them.
            if ((fields.phrase & bit) == 0 || (phraseFields & bit) != 0)
                return;
            bool whole = true;
            const QStringView text = state.beginningOf(item, which, whole);
            // For a long text the matcher also gets a way to read the whole, for when the
            // beginning does not settle it.
            const bool mayHold =
                whole ? state.matcher.mayHoldPhrase(text)
                      : state.matcher.mayHoldPhrase(text, [&] { return state.readWhole(item, which); });
            if (mayHold)
                phraseFields |= bit;
        });
    }

    qsizetype coverable = 0;
    SearchFieldSet anyToken = 0;
    for (const SearchFieldSet tokenFields : fields.tokens) {
        anyToken |= tokenFields;
        // A token counts only if some field it may stand in has text. With text in the name alone,
        // a token placed in name and notes counts and one placed in notes only does not.
        if ((tokenFields & present) != 0)
            ++coverable;
    }
    // The queried bug ID matches every token.
    const qsizetype m = bugHit ? n : coverable;
    // Lower than any finite score, so the entry loses every comparison with one.
    if (m < weights::requiredTokens(n))
        return -std::numeric_limits<double>::infinity();
    const double coverageBonus = weights::coverageBonus(m, n);

    // Each field at most: the phrase where it may stand, every token that may match there (as a word
    // where it may stand as one), and a range per token and for the phrase.
    std::array<std::array<double, weights::groupMatchesCounted>, 4> best{}; // per category, highest first
    std::array<bool, 4> phraseCategories{};
    const auto consider = [&](SearchField field, double fieldBound) {
        std::array<double, weights::groupMatchesCounted>& top = best[static_cast<size_t>(category(field))];
        // Inserts by swapping down the list, which keeps it sorted. With places 5, 3, 0 a bound of
        // 4 takes the place of 3, and the 3 moves on to replace the 0, giving 5, 4, 3.
        for (double& kept : top)
            if (fieldBound > kept)
                std::swap(fieldBound, kept);
    };
    // Only a field with text that some token or the phrase may reach can score; most entries have few.
    const auto reached =
        static_cast<SearchFieldSet>((anyToken | phraseFields) & present & ~fieldBit(SearchField::bugID));
    // The bug ID is masked out of `reached` and weighed after this loop, when it was hit.
    for (const SearchField field : allSearchFields) {
        const SearchFieldSet bit = fieldBit(field);
        if ((reached & bit) == 0)
            continue;
        qsizetype k = 0;
        qsizetype words = 0; // of those, the tokens that may stand there as words themselves
        for (size_t i = 0; i < fields.tokens.size(); ++i) {
            if ((fields.tokens[i] & bit) != 0) {
                ++k;
                if ((fields.words[i] & bit) != 0)
                    ++words;
            }
        }
        const bool phrase = (phraseFields & bit) != 0;
        if (k == 0 && !phrase)
            continue;
        if (phrase)
            phraseCategories[static_cast<size_t>(category(field))] = true;
        // The last value is the number of ranges: two tokens and the phrase give 3.
        consider(field, weights::fieldScore(heaviestWeight(field, fields.type),
                                            {n, k, words, phrase, false, k + (phrase ? 1 : 0)}));
    }
    if (bugHit) {
        // The queried bug ID holds every token and the query text.
        phraseCategories[static_cast<size_t>(MatchCategory::identifier)] = true;
        consider(SearchField::bugID, weights::fieldScore(weightsOf(Kind::bugID, fields.type).ranking,
                                                         {n, n, n, true, true, n + 1}));
    }
    double evidence = 0;
    // Places left at 0 are passed along too, while judge() passes only the filled ones. A 0 must
    // therefore not lower the group's score, or the bound could fall below the real total.
    for (const std::array<double, weights::groupMatchesCounted>& top : best)
        evidence = weights::addGroupScore(evidence, top);
    const double varietyBonus =
        weights::varietyBonus *
        static_cast<double>(std::count(phraseCategories.begin(), phraseCategories.end(), true));
    // Without an identity in the index nothing can equal the query, so the entry is not touched
    // and may be null.
    const double bonus =
        fields.identity ? identityBonus(*entry, plan.lowerText, state.lowerTextAscii, bugHit, state.joined)
                        : 0;
    return base + bonus + coverageBonus + varietyBonus + evidence;
}

// Expects the entry that `verdict` was made for, because the verdict holds only kinds and indexes
// of texts, not the texts themselves.
RankedItem ItemRanker::explain(const TavrineItem& item, const Verdict& verdict) {
    State& state = *state_;
    std::vector<SearchMatch> matches;
    matches.reserve(verdict.strongestCount);
    for (size_t i = 0; i < verdict.strongestCount; ++i) {
        const EntryText which = verdict.strongest[i];
        bool whole = true;
        const QStringView text = state.beginningOf(item, which, whole);
        // The match below is repeated for the ranges it leaves in the matcher, and its evidence is
        // dropped. The override is set for a bug ID, as when judge() recorded the hit.
        const EntryTextWeights textWeights = weightsOf(which.kind, item.type);
        // The same match judge() saw: matching is deterministic, and a token judge() did not find in the
        // text is not there to find.
        state.match(item, which, text, whole, textWeights.ranking, which.kind == Kind::bugID, false,
                    verdict.found[i]);
        std::optional<DisplayText> shownPart;
        // For a long text the snippet is first tried from the beginning alone. If that yields
        // nothing, the whole text is read below.
        if (!whole)
            shownPart =
                displayTextAndRangesFromBeginning(text, state.matcher.ranges(), weights::snippetLength);
        DisplayText display =
            shownPart ? std::move(*shownPart)
                      : displayTextAndRanges(whole ? text.trimmed().toString()
                                                   : state.readWhole(item, which).trimmed().toString(),
                                             state.matcher.ranges(), weights::snippetLength);
        matches.emplace_back(textWeights.field, std::nullopt, std::move(display.text),
                             std::move(display.ranges));
    }
    // Must come before the return, which moves `matches` away.
    QString shown = matchedText(item, matches);
    return RankedItem{verdict.score, std::move(matches), std::move(shown)};
}

} // namespace tavrine::SearchRanker
