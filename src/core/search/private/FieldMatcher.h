#pragma once

#include "core/search/private/CharacterDistance.h"
#include "core/search/private/SearchQueryPlan.h"
#include "core/search/private/WordMemo.h"
#include "core/text/FoldedSearch.h"
#include "core/text/Graphemes.h"
#include "core/text/TextRange.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavrine {

// How one field text answered a query plan: its score and whether the whole query text was found.
// The ranges and token indexes behind it stay with the matcher until its next match.
struct FieldEvidence {
    double score = 0;
    bool phraseMatched = false;
};

// Matches one query plan against many field texts: the phrase, then each token by the exact,
// variant, substring and approximate stages, scored by the field's weight.
//
// The plan is prepared once (folded forms, variants, edit-distance characters) and the buffers are
// reused. Texts are read in place: ASCII units are compared lower-cased where they stand, and only
// tokens with other characters are normalised, so matching an ASCII field allocates nothing once
// warm. generalOnly takes the direct route over normalised copies, for comparison in tests; both
// give the same answers. The plan must outlive the matcher.
class FieldMatcher {
public:
    enum class Path { fastest, generalOnly };

    explicit FieldMatcher(const SearchQueryPlan& plan, Path path = Path::fastest);

    // No value when neither the phrase nor any token was found and no exact override applies.
    // `foldsWithinTokens` may be true only when SearchTokenizer::foldsWithinTokens() holds for the
    // text: then a folded word is only looked for in the text when one of its tokens holds it.
    std::optional<FieldEvidence> match(QStringView text, double weight, bool exactOverride,
                                       bool foldsWithinTokens = false);
    // A text's Latin-1 or UTF-8 bytes, where it keeps them so.
    struct TextBytes {
        QByteArrayView bytes;
        bool utf8 = false;
    };
    // Gives the whole of a text of which only the beginning was read: its units, and where it keeps
    // them so its bytes, in which a token of ASCII is looked for without decoding the text (ASCII
    // stands for itself in Latin-1 and UTF-8, and every other character only in bytes no token holds).
    struct WholeText {
        WholeText() = default;
        template <typename Units>
        WholeText(Units giveUnits, std::function<std::optional<TextBytes>()> giveBytes = {}) // NOLINT
            : units(std::move(giveUnits))
            , bytes(std::move(giveBytes)) {}
        explicit operator bool() const { return bool(units); }
        QStringView operator()() const { return units(); }

        std::function<QStringView()> units;
        std::function<std::optional<TextBytes>()> bytes;
    };
    // The same for a text given by its beginning, when `whole` is set: a long text's words are read
    // only up to RankingWeights::longTextRead, so a beginning that reaches past the space after it,
    // with more words after that, settles most matches; the whole is read only when the beginning
    // ends sooner, or for a token not found in it.
    // Past the words read, only the tokens of `beyond` are looked for (bit i for plan token i; tokens
    // from the 64th on always are): the others are known not to stand in the text.
    std::optional<FieldEvidence> match(QStringView beginning, const WholeText& whole, double weight,
                                       bool exactOverride, bool foldsWithinTokens = false,
                                       std::uint64_t beyond = allTokens);
    static constexpr std::uint64_t allTokens = ~std::uint64_t{0};

    // Of the last match that gave a value: the merged ranges, as UTF-16 offsets of the trimmed text,
    // and the indexes of the plan tokens it satisfied, ascending. Of a text longer than
    // RankingWeights::longTextRead the words are read up to there only (see unitsRead()).
    const std::vector<text::TextRange>& ranges() const { return merged_; }
    const std::vector<qsizetype>& matchedTokens() const { return matched_; }

    const SearchQueryPlan& plan() const { return plan_; }

    // UTF-16 units of text the matcher has tokenized since it was made: at most about
    // RankingWeights::longTextRead per match, however long the text.
    qsizetype unitsRead() const { return unitsRead_; }
    // How many times the matcher has asked for a whole text since it was made.
    qsizetype wholeReads() const { return wholeReads_; }

    // Whether the folded query text is one word (SearchTokenizer::isFoldedWord).
    bool phraseIsOneWord() const { return phraseFoldedIsWord_; }
    // False when match() cannot find the query text in this text: the text must hold the folded
    // query text once folded.
    bool mayHoldPhrase(QStringView text) const;
    // The same for a text given by its beginning, as match() takes it.
    bool mayHoldPhrase(QStringView beginning, const WholeText& whole) const;

private:
    struct PreparedToken {
        explicit PreparedToken(const QString& token)
            : text(token)
            , near(token) {}

        QString text;
        NearWord near; // the approximate stage
        bool ascii = false;
        qsizetype characters = 0;
        std::vector<QString> prefixVariants; // the other variants of at least 3 characters, in order
        std::vector<bool> prefixVariantAscii;
        bool longEnough = false; // substring and approximate stages
        QString folded;          // for the substring stage
        bool foldedAscii = false;
        bool foldedIsWord = false;
    };
    // What the plan makes of one word of a text; bit i stands for plan token i.
    struct WordClass {
        std::uint16_t exact = 0;   // the word is the token
        std::uint16_t variant = 0; // the word begins with one of the token's longer variants
        std::uint16_t inside = 0;  // folded, the word holds the folded token
        std::uint16_t near = 0;    // the word is within the token's edit allowance
        bool holdsPhrase = false;  // folded, the word holds the folded query text
    };
    static constexpr size_t mostClassifiedTokens = 16;
    // A token of a text: its raw run, and either where its ASCII token lies in the text (compared
    // lower-cased in place) or the index of its normalised form.
    struct TextToken {
        text::TextRange run;
        text::TextRange token;
        int normalized = -1;
    };

    // What one path found in a text, besides the ranges and token indexes it collected.
    struct Found {
        qsizetype trimmedLength = 0;
        qsizetype exactCount = 0;
        bool phraseMatched = false;
        bool phraseBonus = false;
    };

    // Of a text, the trimmed part whose words are read, from `begin` on; `cut` when more words follow.
    // None when `text` is a beginning (not `whole`) that ends before those words do.
    struct WordsRead {
        qsizetype begin = 0;
        qsizetype length = 0;
        bool cut = false;
    };
    static std::optional<WordsRead> wordsRead(QStringView text, bool whole);

    // Each returns false for a blank text.
    bool matchInPlace(QStringView text, const WholeText& whole, Found& found, bool foldsWithinTokens,
                      std::uint64_t beyond);
    void classifyWords(QStringView trimmed);
    WordClass classify(QStringView word);
    bool mayHoldFolded(bool foldsWithinTokens, bool isWord, std::uint16_t WordClass::*stage,
                       std::uint16_t bit) const;
    bool matchGeneral(QStringView text, Found& found);

    void asciiTokens(QStringView trimmed);
    void mixedTokens(QStringView trimmed);
    void addInPlaceToken(QStringView trimmed, text::TextRange run);
    bool tokenEquals(QStringView trimmed, const TextToken& candidate, const QString& token,
                     bool tokenAscii) const;
    bool tokenStartsWith(QStringView trimmed, const TextToken& candidate, const QString& prefix,
                         bool prefixAscii) const;
    std::optional<text::TextRange> foldSearch(QStringView trimmed, bool ascii, const QString& folded,
                                              bool foldedAscii);
    std::optional<text::TextRange> approximate(QStringView trimmed, const PreparedToken& token);
    bool containsLowerText(QStringView trimmed, bool ascii, bool phraseFound) const;
    bool containsAnyway(QStringView trimmed) const;
    std::optional<text::TextRange> findBeyond(QStringView rest, const PreparedToken& token,
                                              bool& exact) const;
    std::optional<text::TextRange> findBeyondBytes(const TextBytes& whole, qsizetype from,
                                                   const PreparedToken& token, bool& exact) const;

    const SearchQueryPlan& plan_;
    Path path_;
    std::vector<PreparedToken> tokens_;
    bool phraseSearch_ = false; // the query text has at least 3 characters
    QString phraseFolded_;
    text::FoldedPattern phrasePattern_{QStringView()}; // of phraseFolded_
    bool phraseFoldedAscii_ = false;
    bool phraseFoldedIsWord_ = false;
    bool classifying_ = false; // few enough tokens to classify words
    WordMemo<WordClass> wordClasses_;
    std::vector<WordClass> textClasses_; // of textTokens_
    QString loweredWord_;
    bool lowerTextAscii_ = false;

    // Reused from match to match.
    std::vector<TextToken> textTokens_;
    std::vector<QString> normalizedTokens_;
    text::Graphemes graphemes_; // of a text that is not all ASCII
    text::FoldedText foldedText_;
    bool foldedReady_ = false;
    bool turnsAscii_ = false; // the text holds a character that lower-casing makes ASCII
    std::vector<text::TextRange> ranges_;
    std::vector<text::TextRange> merged_;
    std::vector<qsizetype> matched_;
    std::vector<qsizetype> distanceRows_;
    qsizetype unitsRead_ = 0;
    qsizetype wholeReads_ = 0;
};

} // namespace tavrine
