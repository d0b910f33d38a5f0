/*
 * Scores one entry against a prepared query and builds the snippets that show why it matched.
 * judge() filters the entry, matches its texts, keeps the strongest match per field and sums base,
 * identity, coverage, variety and evidence. bound() adds up the same parts at their highest from
 * what the index knows, so weights and formulas must change in both together. explain() repeats
 * the matches a verdict names to get their ranges. They share one State with a matcher and reused
 * buffers, so an ItemRanker can't serve two threads at once.
 */
#include "core/search/FieldMatcher.h"
#include "core/search/QueryNormalizer.h"
#include "core/search/SearchRanker.h"
#include "core/text/Text.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tavrine::SearchRanker {
namespace {

using Kind = RankedText::Kind;

constexpr qsizetype snippetLength = 160;

// Composing comes last so that the key is in composed form whatever lowering did to the
// characters.
QString lowerKey(const QString& text) {
    return text::nfc(text::lower(text));
}

bool isAsciiSpace(char16_t unit) {
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

char16_t asciiLower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// lowerKey(value) == key, without building the key when the value is ASCII.
bool lowerKeyEquals(const QString& value, const QString& key, bool keyIsAscii) {
    // A value outside ASCII can still have an ASCII key, as the Kelvin sign lowers to k, so it
    // can't be ruled out by the flag and takes the full path.
    if (!text::isAscii(value))
        return lowerKey(value) == key;
    // Lowering and composing leave the length of ASCII text unchanged, so a different length
    // settles it. The key must already be lowered and composed.
    if (!keyIsAscii || value.size() != key.size())
        return false;
    for (qsizetype i = 0; i < value.size(); ++i)
        if (asciiLower(value[i].unicode()) != key[i].unicode())
            return false;
    return true;
}

struct TextRole {
    SearchField field;
    const char16_t* label;
};

// Kinds that share a field compete for one slot in judge(): an alias and a display label can't
// both end up among the matches of one verdict.
TextRole roleOf(Kind kind) {
    switch (kind) {
    case Kind::bugID:
        return {SearchField::bugID, u"Bug ID"};
    case Kind::name:
        return {SearchField::name, u"Name"};
    case Kind::alias:
    case Kind::displayLabel:
        return {SearchField::alias, u"Alias"};
    case Kind::tags:
        return {SearchField::tags, u"Tags"};
    case Kind::topics:
        return {SearchField::topics, u"Topics"};
    case Kind::variantName:
        return {SearchField::commandName, u"Command name"};
    case Kind::variantCommand:
    case Kind::command:
        return {SearchField::commandBody, u"Command"};
    case Kind::variantOutput:
    case Kind::expectedOutput:
        return {SearchField::expectedOutput, u"Expected output"};
    case Kind::scriptLanguage:
        return {SearchField::scriptLanguage, u"Language"};
    case Kind::script:
        return {SearchField::scriptBody, u"Script"};
    case Kind::description:
        return {SearchField::description, u"Description"};
    case Kind::workaround:
        return {SearchField::workaround, u"Workaround"};
    case Kind::resolution:
        return {SearchField::resolution, u"Resolution"};
    case Kind::notes:
        return {SearchField::notes, u"Notes"};
    }
    return {SearchField::name, u"Name"};
}

// How much a match in this text weighs; descriptions count more, and notes differ, by entry type.
double weightOf(Kind kind, TavrineItemType type) {
    // These numbers scale a match's score in judge() and its limit in bound(). A kind whose weight
    // is raised above the others of its field must also be reflected in heaviestWeight().
    switch (kind) {
    case Kind::bugID:
        return 40000;
    case Kind::name:
        return 32000;
    case Kind::alias:
    case Kind::displayLabel:
        return 30000;
    case Kind::tags:
        return 19000;
    case Kind::topics:
        return 17000;
    case Kind::variantName:
        return 26000;
    case Kind::variantCommand:
    case Kind::command:
        return 24000;
    case Kind::variantOutput:
    case Kind::expectedOutput:
        return 16000;
    case Kind::scriptLanguage:
        return 20000;
    case Kind::script:
        return 22000;
    case Kind::description:
        return type == TavrineItemType::bug ? 24000 : 18000;
    case Kind::workaround:
    case Kind::resolution:
        return 21000;
    case Kind::notes:
        // In a note the notes outweigh the description, 23000 to 18000; in a bug it is the other
        // way round, 14000 to 24000.
        return type == TavrineItemType::bug ? 14000 : (type == TavrineItemType::note ? 23000 : 10000);
    }
    return 0;
}

// The heaviest weight any text of the field has in an entry of this type.
double heaviestWeight(SearchField field, TavrineItemType type) {
    // The result must not be lower than weightOf() for any kind of the field, or bound() could
    // fall below the real score. Alias needs no maximum because a display label has the same
    // weight, 30000.
    switch (field) {
    case SearchField::name:
        return weightOf(Kind::name, type);
    case SearchField::alias:
        return weightOf(Kind::alias, type);
    case SearchField::bugID:
        return weightOf(Kind::bugID, type);
    case SearchField::description:
        return weightOf(Kind::description, type);
    case SearchField::commandName:
        return weightOf(Kind::variantName, type);
    case SearchField::commandBody:
        return std::max(weightOf(Kind::variantCommand, type), weightOf(Kind::command, type));
    case SearchField::scriptLanguage:
        return weightOf(Kind::scriptLanguage, type);
    case SearchField::scriptBody:
        return weightOf(Kind::script, type);
    case SearchField::expectedOutput:
        return std::max(weightOf(Kind::variantOutput, type), weightOf(Kind::expectedOutput, type));
    case SearchField::workaround:
        return weightOf(Kind::workaround, type);
    case SearchField::resolution:
        return weightOf(Kind::resolution, type);
    case SearchField::notes:
        return weightOf(Kind::notes, type);
    case SearchField::tags:
        return weightOf(Kind::tags, type);
    case SearchField::topics:
        return weightOf(Kind::topics, type);
    }
    return 0;
}

// The text itself; tags and topics are joined into `joined`, whose storage is reused.
QStringView textOf(const TavrineItem& item, RankedText text, QString& joined) {
    // The view returned for tags or topics points into joined and holds only until the next call
    // that uses the same buffer. Tags net and dns become "@net @dns"; topics Web and Mail become
    // "Web / Mail".
    const auto join = [&](const QStringList& parts, QStringView prefix, QStringView separator) {
        joined.resize(0);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                joined.append(separator);
            joined.append(prefix);
            joined.append(parts[i]);
        }
        return QStringView(joined);
    };
    // The optional behind the kind must be set and the index in range. forEachRankedText() yields
    // just such texts, and the bug ID is read only after bugIDHit() found one.
    switch (text.kind) {
    case Kind::bugID:
        return *item.bugID;
    case Kind::name:
        return item.name;
    case Kind::alias:
        return item.aliases[text.index];
    case Kind::displayLabel:
        return *item.display->label;
    case Kind::tags:
        return join(item.tags, u"@", u" ");
    case Kind::topics:
        return join(item.topics, QStringView(), u" / ");
    case Kind::variantName:
        return item.commands[text.index].name;
    case Kind::variantCommand:
        return item.commands[text.index].command;
    case Kind::variantOutput:
        return item.commands[text.index].expectedOutput;
    case Kind::command:
        return *item.command;
    case Kind::scriptLanguage:
        return item.scriptLanguage;
    case Kind::script:
        return item.script;
    case Kind::description:
        return item.description;
    case Kind::workaround:
        return item.workaround;
    case Kind::resolution:
        return item.resolution;
    case Kind::expectedOutput:
        return item.expectedOutput;
    case Kind::notes:
        return item.notes;
    }
    return {};
}

// Every text of the entry that the ranking reads, bug ID aside, in the order it reads them.
template <typename Visit> void forEachRankedText(const TavrineItem& item, Visit&& visit) {
    // The order settles ties within a field: at equal scores an alias stays ahead of the display
    // label, and a variant's command ahead of the entry's own command.
    visit(RankedText{Kind::name, 0});
    for (qsizetype i = 0; i < item.aliases.size(); ++i)
        visit(RankedText{Kind::alias, static_cast<std::uint32_t>(i)});
    if (item.display && item.display->label)
        visit(RankedText{Kind::displayLabel, 0});
    if (!item.tags.isEmpty())
        visit(RankedText{Kind::tags, 0});
    if (!item.topics.isEmpty())
        visit(RankedText{Kind::topics, 0});
    for (size_t i = 0; i < item.commands.size(); ++i) {
        visit(RankedText{Kind::variantName, static_cast<std::uint32_t>(i)});
        visit(RankedText{Kind::variantCommand, static_cast<std::uint32_t>(i)});
        visit(RankedText{Kind::variantOutput, static_cast<std::uint32_t>(i)});
    }
    if (item.command)
        visit(RankedText{Kind::command, 0});
    for (const Kind kind : {Kind::scriptLanguage, Kind::script, Kind::description, Kind::workaround,
                            Kind::resolution, Kind::expectedOutput, Kind::notes})
        visit(RankedText{kind, 0});
}

// Whether the entry's bug ID, in its compact form, is one of the plan's bug-ID keys.
bool bugIDHit(const TavrineItem& item, const QStringList& planKeys) {
    if (!item.bugID)
        return false;
    const QString& bugID = *item.bugID;
    // Outside ASCII the normaliser decides which spellings count, and each is compacted before the
    // comparison.
    if (!text::isAscii(bugID)) {
        const QStringList variants = QueryNormalizer().normalizedBugIDVariants(bugID);
        return std::any_of(variants.begin(), variants.end(), [&](const QString& variant) {
            return planKeys.contains(compactBugIDKey(variant));
        });
    }
    // Every spelling of an ASCII bug ID compacts to one key: trimmed, upper-cased, no "-" or " ".
    qsizetype begin = 0;
    qsizetype end = bugID.size();
    // Trimming is a step of its own because the loop below drops only hyphens and spaces. With it,
    // "ab-12" followed by a line feed gives AB12; a tab inside the ID would stay in the key.
    while (begin < end && isAsciiSpace(bugID[begin].unicode()))
        ++begin;
    while (end > begin && isAsciiSpace(bugID[end - 1].unicode()))
        --end;
    if (begin == end)
        return false;
    // Kept per thread so that its storage can serve the next entry, as this runs for many of them.
    thread_local QString key;
    key.resize(0);
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t unit = bugID[i].unicode();
        if (unit != u'-' && unit != u' ')
            key.append(
                QChar(unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit));
    }
    return planKeys.contains(key);
}

// The bonuses for a queried bug ID and for a name, alias, label, tag or topic equal to the query.
double identityBonus(const TavrineItem& item, const QString& lowerText, bool lowerTextAscii, bool bugHit) {
    const auto equalsQuery = [&](const QString& value) {
        return lowerKeyEquals(value, lowerText, lowerTextAscii);
    };
    const auto anyEqualsQuery = [&](const QStringList& values) {
        return std::any_of(values.begin(), values.end(), equalsQuery);
    };
    // The bonuses add up, but each group counts once: an equal name and an equal tag give 290000,
    // while two equal aliases still give 160000. Tags are compared as stored, without the "@" that
    // textOf() puts before them.
    double bonus = bugHit ? 200000 : 0;
    if (equalsQuery(item.name))
        bonus += 170000;
    if (anyEqualsQuery(item.aliases))
        bonus += 160000;
    if (item.display && item.display->label && equalsQuery(*item.display->label))
        bonus += 160000;
    if (anyEqualsQuery(item.tags))
        bonus += 120000;
    if (anyEqualsQuery(item.topics))
        bonus += 90000;
    return bonus;
}

} // namespace

// Holds what is worked out once per query, and the scratch space that judge(), bound() and
// explain() overwrite on each call.
struct ItemRanker::State {
    // The strongest match of one field so far.
    struct Strongest {
        // Tells a recorded match from an untouched slot, which the score alone could not do if a
        // match scored 0.
        bool found = false;
        double score = 0;
        RankedText text;
        bool phraseMatched = false;
    };

    explicit State(const SearchQueryPlan& searchPlan)
        : plan(searchPlan)
        , matcher(searchPlan)
        , lowerTextAscii(text::isAscii(searchPlan.lowerText)) {
        for (const QString& filter : searchPlan.filters)
            filters.append(lowerKey(filter));
    }

    // A filter must equal a whole tag or topic, and an entry must carry each one. With no filters,
    // all_of on the empty list lets the entry through.
    bool passesFilters(const TavrineItem& item) const {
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

    // A reference, so the plan has to outlive the ranker.
    const SearchQueryPlan& plan;
    FieldMatcher matcher;
    bool lowerTextAscii = false;
    QStringList filters; // lower-cased and composed
    QString joined;
    // One flag per query token, for the entry as a whole rather than for a single text.
    std::vector<bool> covered;
    // Indexed by the numeric value of SearchField, so those values must run from 0 without gaps.
    std::array<Strongest, allSearchFields.size()> strongest;
};

ItemRanker::ItemRanker(const SearchQueryPlan& plan)
    : state_(std::make_unique<State>(plan)) {}

// Defined where State is complete, as unique_ptr needs it to delete the object.
ItemRanker::~ItemRanker() = default;

// Gives none when a filter fails or too few tokens match. The verdict names texts by kind and
// index instead of copying them, which keeps judging cheap for entries that are never shown.
std::optional<ItemRanker::Verdict> ItemRanker::judge(const TavrineItem& item, double backendScore,
                                                     double usageScore, bool foldsWithinTokens) {
    State& state = *state_;
    const SearchQueryPlan& plan = state.plan;
    if (!state.passesFilters(item))
        return std::nullopt;
    const double usagePart = usageScore <= 0 ? 0 : std::min(usageScore, 650.0);
    // The backend score counts eightfold up to 500 and is flat from there: 300 gives 2400, while
    // 500 and 900 both give 4000. With usage capped at 650, the base is at most 4650, less than
    // the 8000 for one phrase category.
    const double backendPart = backendScore <= 0 ? 0 : (backendScore <= 500 ? 8 * backendScore : 4000.0);
    const double base = usagePart + backendPart;
    // This has to come before the token count: with no tokens, one match would still be required
    // and an empty query would show nothing.
    if (plan.rawText.isEmpty())
        return Verdict{base, {}, 0};

    const auto n = static_cast<qsizetype>(plan.tokens.size());
    state.covered.assign(static_cast<size_t>(n), false);
    qsizetype m = 0;
    // Clears what the previous entry left behind.
    state.strongest.fill({});
    // In the order the matches are recorded: among equal scores of one field the earliest stays.
    const auto record = [&](Kind kind, std::uint32_t index, bool exactOverride) {
        const RankedText which{kind, index};
        const QStringView text = textOf(item, which, state.joined);
        const std::optional<FieldEvidence> evidence =
            state.matcher.match(text, weightOf(kind, item.type), exactOverride, foldsWithinTokens);
        if (!evidence)
            return;
        // Read at once, because the matcher is reused for the next text. Tokens add up across
        // texts: if the name holds one query word and the notes another, m is 2, while a word
        // found in both counts once.
        for (const qsizetype token : state.matcher.matchedTokens()) {
            if (!state.covered[static_cast<size_t>(token)]) {
                state.covered[static_cast<size_t>(token)] = true;
                ++m;
            }
        }
        // The phrase flag travels with the kept match, so a phrase in a weaker text of the same
        // field earns no variety bonus.
        State::Strongest& kept = state.strongest[static_cast<size_t>(roleOf(kind).field)];
        if (!kept.found || evidence->score > kept.score)
            kept = {true, evidence->score, which, evidence->phraseMatched};
    };

    const bool bugHit = bugIDHit(item, plan.bugIDVariants);
    // The ID's text is matched only when the whole ID was queried. forEachRankedText() leaves it
    // out, so part of an ID scores nothing through this text.
    if (bugHit)
        record(Kind::bugID, 0, true);
    const double bonus = identityBonus(item, plan.lowerText, state.lowerTextAscii, bugHit);
    forEachRankedText(item, [&](RankedText which) { record(which.kind, which.index, false); });

    // Up to two words one must match; from three, half of them and at least two.
    const qsizetype required = n < 3 ? 1 : std::max<qsizetype>(2, (n + 1) / 2);
    // Four tokens need two matches and five need three, (5 + 1) / 2. bound() repeats this rule and
    // must stay in step.
    if (m < required)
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
        if (kept.phraseMatched)
            phraseCategories[static_cast<size_t>(category(field))] = true;
    }
    if (count == 0)
        return std::nullopt;
    const auto scoreOf = [&](SearchField field) { return state.strongest[static_cast<size_t>(field)].score; };
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count),
              [&](SearchField a, SearchField b) {
                  if (scoreOf(a) != scoreOf(b))
                      return scoreOf(a) > scoreOf(b);
                  // std::sort promises no order among equals, so this tie-break is what makes the
                  // result repeatable.
                  return text::codePointLess(rawValue(a), rawValue(b));
              });

    // Matching all tokens is a large step: of three tokens, three matched give 52000 + 12000 =
    // 64000, but two give 12000 * 2 / 3 = 8000.
    const double coverageBonus =
        m == n ? 52000.0 + 4000.0 * static_cast<double>(n)
               : 12000.0 * static_cast<double>(m) / static_cast<double>(std::max<qsizetype>(n, 1));
    // Counted per category, not per field: two phrase matches in one category give 8000, and all
    // four categories give 32000.
    const double varietyBonus =
        8000.0 * static_cast<double>(std::count(phraseCategories.begin(), phraseCategories.end(), true));
    // Per category the best score and 0.18 of the next two; `order` is already strongest first.
    double evidence = 0;
    // Scores of 30000, 20000, 10000 and 5000 in one category give 30000 + 3600 + 1800 = 35400; the
    // fourth adds nothing. This keeps an entry from winning by repeating a word in many fields of
    // one kind.
    for (const MatchCategory wanted : {MatchCategory::identifier, MatchCategory::technical,
                                       MatchCategory::prose, MatchCategory::metadata}) {
        int taken = 0;
        for (size_t i = 0; i < count && taken < 3; ++i) {
            if (category(order[i]) != wanted)
                continue;
            evidence += taken == 0 ? scoreOf(order[i]) : 0.18 * scoreOf(order[i]);
            ++taken;
        }
    }
    const double total = base + bonus + coverageBonus + varietyBonus + evidence;
    if (total <= 0)
        return std::nullopt;

    Verdict verdict;
    verdict.score = total;
    // The verdict has a fixed number of places; weaker fields have already counted in the total
    // and are just not shown.
    verdict.strongestCount = std::min(count, verdict.strongest.size());
    for (size_t i = 0; i < verdict.strongestCount; ++i)
        verdict.strongest[i] = state.strongest[static_cast<size_t>(order[i])].text;
    return verdict;
}

// Tells a caller whether bound() can give a lower result with readTexts set. For a one-word query
// text it skips the reading, so both calls would return the same.
bool ItemRanker::tightensByReading() const {
    // The index places a one-word query text well enough.
    return !state_->matcher.phraseIsOneWord();
}

// The entry is dereferenced only when fields.identity is set, or when readTexts is set, the query
// text has several words and the index names phrase fields. fields.identity must be set wherever a
// bug-ID hit or an identity bonus is possible, since neither is counted without it. Filters are
// not looked at here.
double ItemRanker::bound(const TavrineItem* entry, const MatchBounds::EntryFields& fields,
                         double backendScore, double usageScore, bool readTexts) {
    State& state = *state_;
    const SearchQueryPlan& plan = state.plan;
    // The base is the same exact value as in judge(), not an estimate.
    const double usagePart = usageScore <= 0 ? 0 : std::min(usageScore, 650.0);
    const double backendPart = backendScore <= 0 ? 0 : (backendScore <= 500 ? 8 * backendScore : 4000.0);
    const double base = usagePart + backendPart;
    const auto n = static_cast<qsizetype>(plan.tokens.size());
    const qsizetype required = n < 3 ? 1 : std::max<qsizetype>(2, (n + 1) / 2);
    const bool bugHit = fields.identity && bugIDHit(*entry, plan.bugIDVariants);
    const SearchFieldSet present = fields.present;
    // The index cannot tell whether the words of a longer query text stand side by side; the texts
    // can, cheaply.
    SearchFieldSet phraseFields = fields.phrase;
    if (readTexts && !state.matcher.phraseIsOneWord() && fields.phrase != 0) {
        phraseFields = 0;
        const TavrineItem& item = *entry;
        forEachRankedText(item, [&](RankedText which) {
            const SearchFieldSet bit = fieldBit(roleOf(which.kind).field);
            // Reading can only take fields away from the index's answer. Once one text of a field
            // may hold the phrase, the field's other texts are not read.
            if ((fields.phrase & bit) != 0 && (phraseFields & bit) == 0 &&
                state.matcher.mayHoldPhrase(textOf(item, which, state.joined)))
                phraseFields |= bit;
        });
    }

    // Counts the tokens that may match in at least one field the entry has, so it stands in for
    // the highest m judge() could reach.
    qsizetype coverable = 0;
    for (const SearchFieldSet tokenFields : fields.tokens)
        if ((tokenFields & present) != 0)
            ++coverable;
    // The queried bug ID matches every token.
    const qsizetype m = bugHit ? n : coverable;
    // Too few tokens can match, so judge() would give none; minus infinity ranks below any score.
    if (m < required)
        return -std::numeric_limits<double>::infinity();
    const double coverageBonus =
        m == n ? 52000.0 + 4000.0 * static_cast<double>(n)
               : 12000.0 * static_cast<double>(m) / static_cast<double>(std::max<qsizetype>(n, 1));

    // Each field at most: the phrase bonus where the phrase may stand, the coverage and single-token
    // terms for the tokens that may match there, and a range per token and for the phrase.
    std::array<std::array<double, 3>, 4> best{}; // per category, its three highest
    std::array<bool, 4> phraseCategories{};
    const auto consider = [&](SearchField field, double fieldBound) {
        std::array<double, 3>& top = best[static_cast<size_t>(category(field))];
        // Puts the value in its place and carries the displaced one down: 20 offered to 30, 10, 0
        // leaves 30, 20, 10, and the last one carried drops out.
        for (double& kept : top)
            if (fieldBound > kept)
                std::swap(fieldBound, kept);
    };
    for (const SearchField field : allSearchFields) {
        const SearchFieldSet bit = fieldBit(field);
        // The bug ID scores only through a hit, which is added after the loop.
        if (field == SearchField::bugID || (present & bit) == 0)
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
        // With neither a token nor the phrase possible here, the field can add nothing.
        if (k == 0 && !phrase)
            continue;
        if (phrase)
            phraseCategories[static_cast<size_t>(category(field))] = true;
        // All tokens matched: 1.5 when all may be exact, 1.05 when some may, 0.45 when none can.
        const double coverage =
            k == n ? (words == k ? 1.5 : (words > 0 ? 1.05 : 0.45))
                   : 0.18 * static_cast<double>(k) / static_cast<double>(std::max<qsizetype>(n, 1));
        // Applies to one-token queries only, and depends on whether the token may stand in the
        // field as a word of its own.
        const double single = n == 1 ? (words > 0 ? 1.3 : 0.25) : 0.0;
        const double weight = heaviestWeight(field, fields.type);
        // For a name with two tokens, both possible as words, and the phrase possible, this is
        // 32000 * (2.4 + 1.5) + 8 * 3 = 124824. The factors must not be lower than what the
        // matcher can award, or the limit would no longer hold.
        consider(field, weight * ((phrase ? 2.4 : 0.0) + coverage + single) +
                            8.0 * static_cast<double>(k + (phrase ? 1 : 0)));
    }
    if (bugHit) {
        phraseCategories[static_cast<size_t>(MatchCategory::identifier)] = true;
        // A hit takes the full terms whatever the number of tokens: with one token, 40000 * 7.2 +
        // 8 * 2 = 288016.
        consider(SearchField::bugID, weightOf(Kind::bugID, fields.type) * (2.4 + 1.5 + 1.3 + 2.0) +
                                         8.0 * static_cast<double>(n + 1));
    }
    double evidence = 0;
    // The same weighting as in judge(), applied to the three highest limits of each category;
    // places left unfilled are 0.
    for (const std::array<double, 3>& top : best)
        evidence += top[0] + 0.18 * top[1] + 0.18 * top[2];
    const double varietyBonus =
        8000.0 * static_cast<double>(std::count(phraseCategories.begin(), phraseCategories.end(), true));
    const double bonus =
        fields.identity ? identityBonus(*entry, plan.lowerText, state.lowerTextAscii, bugHit) : 0;
    return base + bonus + coverageBonus + varietyBonus + evidence;
}

// The entry must be unchanged since judge(), because the verdict's indexes point into its aliases
// and commands. Matches keep the verdict's order, strongest first, and a verdict for an empty
// query yields none.
RankedItem ItemRanker::explain(const TavrineItem& item, const Verdict& verdict) {
    State& state = *state_;
    std::vector<SearchMatch> matches;
    matches.reserve(verdict.strongestCount);
    for (size_t i = 0; i < verdict.strongestCount; ++i) {
        const RankedText which = verdict.strongest[i];
        // For tags and topics this view lies in the shared buffer, so the snippet is copied out of
        // it before the next round.
        const QStringView text = textOf(item, which, state.joined);
        // The same match judge() saw: matching is deterministic.
        state.matcher.match(text, weightOf(which.kind, item.type), which.kind == Kind::bugID);
        DisplayText display =
            displayTextAndRanges(text.trimmed().toString(), state.matcher.ranges(), snippetLength);
        const TextRole role = roleOf(which.kind);
        matches.emplace_back(role.field, QString::fromUtf16(role.label), std::move(display.text),
                             std::move(display.ranges));
    }
    // Has to run before the next statement, which moves the matches away.
    QString shown = matchedText(item, matches);
    return RankedItem{verdict.score, std::move(matches), std::move(shown)};
}

} // namespace tavrine::SearchRanker
