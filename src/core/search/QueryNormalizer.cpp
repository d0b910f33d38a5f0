/*
 * Splits a raw query into "@" filters and search text, and derives the spellings and the flat text
 * that bug IDs and entries are matched by. Parsing cuts the trimmed query into words and takes
 * filters from the front until a word does not begin with "@". The flat text draws on the bug-ID
 * variants and on the tokenizer, so a change to either changes it too. Nothing is kept between
 * calls.
 */
#include "core/search/QueryNormalizer.h"

#include "core/search/private/SearchTokenizer.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <QRegularExpression>

namespace tavrine {
namespace {

// Words split at white-space characters (a character is white space by its first code point).
QStringList words(const QString& text) {
    QStringList out;
    const text::Graphemes graphemes(text);
    qsizetype start = -1;
    // Runs one step past the last character, so that a word reaching the end of the text is closed
    // as well; the count is tested before at(i) is called.
    for (qsizetype i = 0; i <= graphemes.count(); ++i) {
        const bool space = i == graphemes.count() || graphemes.at(i).front().isSpace();
        if (!space && start < 0) {
            start = graphemes.offset(i);
        } else if (space && start >= 0) {
            out.append(text.mid(start, graphemes.offset(i) - start));
            start = -1;
        }
    }
    return out;
}

// Strips marks from both ends only: "@#net@" gives "net", "@a#b" gives "a#b", and a word of marks
// alone gives an empty string.
QString stripFilterMarks(const QString& word) {
    const auto isMark = [](QChar c) { return c == u'@' || c == u'#' || c == u' '; };
    qsizetype begin = 0;
    qsizetype end = word.size();
    while (begin < end && isMark(word[begin]))
        ++begin;
    while (end > begin && isMark(word[end - 1]))
        --end;
    return word.mid(begin, end - begin);
}

QString withoutDashesAndSpaces(QString text) {
    text.remove(u'-');
    text.remove(u' ');
    return text;
}

} // namespace

// "@Git @git push" gives the filter "git" once and the text "push"; in "push @git" the mark is not
// leading, so it stays search text.
ParsedSearchQuery QueryNormalizer::parse(const QString& query) const {
    const QString trimmedQuery = text::trimmed(query);
    QStringList remaining = words(trimmedQuery);
    QStringList filters;
    qsizetype taken = 0;
    while (taken < remaining.size() && remaining[taken].startsWith(u'@')) {
        const QString filter = text::nfc(text::lower(stripFilterMarks(remaining[taken])));
        ++taken;
        if (!filter.isEmpty() && !filters.contains(filter))
            filters.append(filter);
    }
    // Also reached when the leading words were bare marks: "@ foo" is then searched as typed, mark
    // included.
    if (filters.isEmpty())
        return {{}, trimmedQuery};
    return {filters, remaining.mid(taken).join(u' ')};
}

// "kb-123" gives "KB-123", "KB123" and "KB 123"; the dashed spelling is already there and is not
// added twice.
QStringList QueryNormalizer::normalizedBugIDVariants(const QString& value) const {
    const QString trimmedValue = text::trimmed(value);
    if (trimmedValue.isEmpty())
        return {};
    const QString upperCased = text::nfc(text::upper(trimmedValue));
    QStringList variants{upperCased};
    const QString compact = withoutDashesAndSpaces(upperCased);
    if (compact != upperCased)
        variants.append(compact);

    // \d is any decimal digit, as in the ICU pattern language.
    static const QRegularExpression pattern(u"^([A-Z]+)(\\d+)$"_qs,
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(compact);
    if (pattern.isValid() && match.hasMatch()) {
        const QString letters = match.captured(1);
        const QString digits = match.captured(2);
        for (const QString& spelled : {letters + u'-' + digits, letters + u' ' + digits}) {
            if (!variants.contains(spelled))
                variants.append(spelled);
        }
    }
    return variants;
}

QString QueryNormalizer::searchableText(const TavrineItem& item) const {
    QStringList parts{item.name,
                      item.description,
                      item.bugID.value_or(QString()),
                      item.command.value_or(QString()),
                      item.scriptLanguage,
                      item.script,
                      item.expectedOutput,
                      item.workaround,
                      item.resolution,
                      item.tags.join(u' '),
                      item.aliases.join(u' '),
                      item.topics.join(u' '),
                      item.notes};
    for (const TavrineCommand& command : item.commands)
        parts << command.name << command.command << command.expectedOutput;
    if (item.bugID)
        parts.append(normalizedBugIDVariants(*item.bugID).join(u' '));
    // Comes last because it tokenizes the parts gathered so far, command fields and bug-ID
    // variants included.
    parts.append(SearchTokenizer::queryTokens(parts.join(u' ')).join(u' '));
    return parts.join(u' ');
}

QStringList QueryNormalizer::commandTokens(const QString& text) const {
    return SearchTokenizer::queryTokens(text);
}

// Normalizes after the removal, since dropping a "-" can bring a combining mark next to a letter.
QString compactBugIDKey(const QString& variant) {
    return text::nfc(withoutDashesAndSpaces(text::upper(variant)));
}

} // namespace tavrine
