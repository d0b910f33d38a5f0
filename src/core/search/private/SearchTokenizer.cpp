/*
 * Cuts text into runs of token characters, turns each run into a normalized token and can widen
 * that token into variants. tokenRuns finds the raw runs, and tokenRanges normalizes them and
 * drops those that come out too short. tokens and queryTokens both build on tokenRanges: the first
 * widens and sorts, the second keeps the distinct tokens in text order. The functions share no
 * state, so they can be called in any order. ASCII text takes shorter paths that skip grapheme
 * segmentation and composition.
 */
#include "core/search/private/SearchTokenizer.h"

#include "core/text/FoldedSearch.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <QSet>

#include <algorithm>

namespace tavrine::SearchTokenizer {
namespace {

// A text of joiners alone comes out empty: the first loop runs to the end and the second has
// nothing left to trim.
QStringView stripJoiners(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isJoiner(text[begin].unicode()))
        ++begin;
    while (end > begin && isJoiner(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

// The length is tested after normalizing, so "-a-" becomes "a" and is dropped although its run has
// three characters. The stored range still covers the joiners.
void appendTokenRange(QStringView text, text::TextRange run, std::vector<TokenRange>& out) {
    QString token = normalizedToken(text.mid(run.lower, run.length()));
    if (text::Graphemes::count(token) >= 2)
        out.push_back({std::move(token), run});
}

qsizetype characterCount(QStringView text) {
    return text::Graphemes::count(text);
}

// Whether the token ends with the ASCII suffix as whole characters.
bool hasSuffix(QStringView token, QStringView suffix) {
    if (!token.endsWith(suffix))
        return false;
    // Matching units is not enough: the cut before the suffix must also fall between two
    // characters, or removing the suffix would split a grapheme cluster.
    const QStringView head = token.left(token.size() - suffix.size());
    return text::hasCharacterPrefix(token, head);
}

void addUnique(QStringList& list, QSet<QString>& seen, const QString& value) {
    if (!seen.contains(value)) {
        seen.insert(value);
        list.append(value);
    }
}

} // namespace

bool isTokenCharacter(QStringView character) {
    // The character must not be empty. An ASCII first unit decides alone, so "e" followed by a
    // combining accent counts by its "e".
    const char16_t unit = character[0].unicode();
    if (unit < 0x80)
        return isAsciiTokenUnit(unit);
    char32_t codePoint = unit;
    if (QChar::isHighSurrogate(unit) && character.size() > 1 && QChar::isLowSurrogate(character[1].unicode()))
        codePoint = QChar::surrogateToUcs4(unit, character[1].unicode());
    return text::isLetterMarkOrNumber(codePoint);
}

// Lower-cased and composed, so that equal tokens are equal strings.
QString normalizedToken(QStringView run) {
    const QStringView raw = stripJoiners(run);
    if (text::isAscii(raw)) {
        QString lowered(raw.size(), Qt::Uninitialized);
        std::transform(raw.begin(), raw.end(), lowered.begin(),
                       [](QChar c) { return QChar(asciiLower(c.unicode())); });
        return lowered;
    }
    // Composing comes last because lower-casing can change which code points there are. The Kelvin
    // sign, for one, lower-cases to a plain "k", and an ASCII result needs no composing.
    const QString lowered = raw.toString().toLower();
    return text::isAscii(lowered) ? lowered : text::nfc(lowered);
}

bool foldsWithinTokens(QStringView text) {
    if (text::isAscii(text))
        return true;
    // Joiners count as word units here too, since a character folding to "-" would lengthen a
    // folded word just as a letter would.
    const auto isWordUnit = [](char32_t codePoint) {
        return codePoint < 0x80 ? isAsciiTokenUnit(static_cast<char16_t>(codePoint))
                                : QChar::isLetterOrNumber(codePoint);
    };
    const auto holdsWordUnit = [&](const QString& folded) {
        const QList<uint> codePoints = folded.toUcs4();
        return std::any_of(codePoints.begin(), codePoints.end(), isWordUnit);
    };
    const text::Graphemes graphemes(text);
    qsizetype runStart = -1;
    // The extra step past the last character closes a run that reaches the end of the text.
    for (qsizetype i = 0; i <= graphemes.count(); ++i) {
        const bool inToken = i < graphemes.count() && isTokenCharacter(graphemes.at(i));
        if (inToken) {
            if (runStart < 0)
                runStart = graphemes.offset(i);
            continue;
        }
        if (runStart >= 0) {
            const QStringView run = text.mid(runStart, graphemes.offset(i) - runStart);
            runStart = -1;
            // Compares the fold of the trimmed raw run with that of its token, because
            // lower-casing and composing could make the two fold differently.
            const QStringView stripped = stripJoiners(run);
            if (!text::isAscii(stripped) &&
                text::foldForSearch(stripped) != text::foldForSearch(normalizedToken(run)))
                return false;
        }
        // Also reached by the character that has just ended a run, so no character outside the
        // tokens is passed over.
        if (i < graphemes.count() && !text::isAscii(graphemes.at(i)) &&
            holdsWordUnit(text::foldForSearch(graphemes.at(i))))
            return false;
    }
    return true;
}

bool isFoldedWord(QStringView folded) {
    const QList<uint> codePoints = folded.toString().toUcs4();
    const auto isAlphanumeric = [](uint c) {
        return c < 0x80 ? (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                        : QChar::isLetterOrNumber(c);
    };
    // The empty check must stand first, as front() and back() need an element. "a-b" passes, while
    // "-ab" fails on its first character and "a b" on the space.
    return !codePoints.isEmpty() && isAlphanumeric(codePoints.front()) && isAlphanumeric(codePoints.back()) &&
           std::all_of(codePoints.begin(), codePoints.end(),
                       [&](uint c) { return isAlphanumeric(c) || c == '-' || c == '_'; });
}

void tokenRuns(QStringView text, std::vector<text::TextRange>& runs) {
    runs.clear();
    if (text::isAscii(text)) {
        // Every ASCII unit is a character of its own; "\r\n" never belongs to a token.
        qsizetype start = -1;
        // Runs one step past the end to close a last open run: "ab-c d" gives the ranges 0 to 4
        // and 5 to 6.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            const bool inToken = i < text.size() && isAsciiTokenUnit(text[i].unicode());
            if (inToken && start < 0) {
                start = i;
            } else if (!inToken && start >= 0) {
                runs.push_back({start, i});
                start = -1;
            }
        }
        return;
    }
    const text::Graphemes graphemes(text);
    qsizetype start = -1;
    for (qsizetype i = 0; i <= graphemes.count(); ++i) {
        const bool inToken = i < graphemes.count() && isTokenCharacter(graphemes.at(i));
        if (inToken && start < 0) {
            // The loop counts characters while ranges are in UTF-16 units, hence the offset
            // lookup.
            start = graphemes.offset(i);
        } else if (!inToken && start >= 0) {
            runs.push_back({start, graphemes.offset(i)});
            start = -1;
        }
    }
}

std::vector<TokenRange> tokenRanges(QStringView text) {
    std::vector<text::TextRange> runs;
    tokenRuns(text, runs);
    std::vector<TokenRange> out;
    out.reserve(runs.size());
    for (const text::TextRange run : runs)
        appendTokenRange(text, run, out);
    return out;
}

QStringList splitParts(QStringView token) {
    QStringList parts;
    qsizetype start = 0;
    // The end of the token acts as one more joiner. In "a--b" the second joiner finds no units
    // since the first, so only "a" and "b" are added.
    for (qsizetype i = 0; i <= token.size(); ++i) {
        if (i == token.size() || isJoiner(token[i].unicode())) {
            if (i > start)
                parts.append(token.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    return parts;
}

QStringList morphologicalVariants(QStringView token) {
    QStringList out;
    QSet<QString> seen;
    // Counted once; the lengths below are derived from it, since each ASCII suffix letter is one
    // unit and one character.
    const qsizetype count = characterCount(token);
    const auto withoutLast = [&](qsizetype n) { return token.left(token.size() - n).toString(); };
    const auto add = [&](const QString& candidate, qsizetype candidateCount) {
        if (candidateCount >= 3)
            addUnique(out, seen, candidate);
    };
    // The suffix tests are independent, so one token may pass several: "stories" gives "story",
    // "stori" and "storie". Not all are real words. Each minimum count leaves a form of at least 3
    // characters.
    if (count >= 5 && hasSuffix(token, u"ies"))
        add(withoutLast(3) + u'y', count - 2);
    if (count >= 5 && hasSuffix(token, u"es"))
        add(withoutLast(2), count - 2);
    if (count >= 4 && hasSuffix(token, u"s"))
        add(withoutLast(1), count - 1);
    // The stem is added both bare and with "e", as the ending does not tell which is right:
    // "making" gives "mak" and "make".
    if (count >= 6 && hasSuffix(token, u"ing")) {
        add(withoutLast(3), count - 3);
        add(withoutLast(3) + u'e', count - 2);
    }
    if (count >= 5 && hasSuffix(token, u"ed")) {
        add(withoutLast(2), count - 2);
        add(withoutLast(1), count - 1);
    }
    return out;
}

QStringList variants(QStringView token) {
    const QString normalized = normalizedToken(token);
    if (characterCount(normalized) < 2)
        return {};

    QStringList found;
    QSet<QString> seen;
    // Goes in first so that it holds index 0, which the sort below leaves out.
    addUnique(found, seen, normalized);
    const auto addWithForms = [&](const QString& value) {
        addUnique(found, seen, value);
        for (const QString& form : morphologicalVariants(value))
            addUnique(found, seen, form);
    };
    // For "foo-bars" the parts add "foo", "bars" and "bar", the joined text adds "foobars" and
    // "foobar", and the whole token adds "foo-bar". The result is "foo-bars", "foo-bar",
    // "foobars", "foobar", "bars", "bar", "foo".
    const QStringList parts = splitParts(normalized);
    for (const QString& part : parts) {
        if (characterCount(part) >= 2)
            addWithForms(part);
    }
    const QString joined = parts.join(QString());
    if (characterCount(joined) >= 3)
        addWithForms(joined);
    for (const QString& form : morphologicalVariants(normalized))
        addUnique(found, seen, form);

    // Keeps each count beside its text, so that sorting does not segment the same strings at every
    // comparison.
    struct Keyed {
        qsizetype count;
        QString text;
    };
    std::vector<Keyed> rest;
    rest.reserve(static_cast<size_t>(found.size()));
    for (qsizetype i = 1; i < found.size(); ++i)
        rest.push_back({characterCount(found[i]), found[i]});
    std::sort(rest.begin(), rest.end(), [](const Keyed& a, const Keyed& b) {
        if (a.count != b.count)
            return a.count > b.count;
        return text::codePointLess(a.text, b.text);
    });
    QStringList ordered{normalized};
    for (Keyed& keyed : rest)
        ordered.append(std::move(keyed.text));
    return ordered;
}

QStringList tokens(QStringView text, qsizetype minimumLength) {
    QSet<QString> seen;
    QSet<QString> widened;
    QStringList out;
    // A minimum below 2 acts as 2.
    const qsizetype floor = std::max<qsizetype>(minimumLength, 2);
    // `widened` spares a repeated token a second widening; `seen` drops variants that different
    // tokens share, as "cat" and "cats" share "cat".
    for (const TokenRange& range : tokenRanges(text)) {
        if (widened.contains(range.token))
            continue;
        widened.insert(range.token);
        for (const QString& variant : variants(range.token)) {
            if (!seen.contains(variant) && characterCount(variant) >= floor) {
                seen.insert(variant);
                out.append(variant);
            }
        }
    }
    std::sort(out.begin(), out.end(),
              [](const QString& a, const QString& b) { return text::codePointLess(a, b); });
    return out;
}

QStringList queryTokens(QStringView text) {
    QStringList out;
    QSet<QString> seen;
    // Repeats are judged after normalizing: "Foo foo-bar FOO" gives "foo" and "foo-bar".
    for (TokenRange& range : tokenRanges(text))
        addUnique(out, seen, range.token);
    return out;
}

} // namespace tavrine::SearchTokenizer
