#include "model/detail/MarkdownParts.h"

namespace tavrine {

namespace {

// Leading spaces of a line, up to four.
qsizetype indentOf(QStringView line) {
    qsizetype spaces = 0;
    while (spaces < line.size() && spaces < 4 && line[spaces] == u' ')
        ++spaces;
    return spaces;
}

// The run of fence characters that opens or closes fenced code ("```" or "~~~" and longer), or empty.
QStringView fenceOf(QStringView line) {
    const qsizetype indent = indentOf(line);
    if (indent > 3 || indent >= line.size())
        return {};
    const QChar mark = line[indent];
    if (mark != u'`' && mark != u'~')
        return {};
    qsizetype end = indent;
    while (end < line.size() && line[end] == mark)
        ++end;
    return end - indent >= 3 ? line.mid(indent, end - indent) : QStringView();
}

bool isBlank(QStringView line) {
    return line.trimmed().isEmpty();
}

// A line that starts a paragraph or an ATX heading, at the margin.
bool startsParagraphOrHeading(QStringView line) {
    if (line.isEmpty())
        return false;
    if (line[0].isLetter())
        return true;
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    return hashes >= 1 && hashes <= 6 && hashes < line.size() && line[hashes] == u' ';
}

// "[label]:" at the margin.
bool isReferenceDefinition(QStringView line) {
    const qsizetype open = indentOf(line);
    if (open > 3 || open >= line.size() || line[open] != u'[')
        return false;
    const qsizetype close = line.indexOf(u']', open + 1);
    return close > open + 1 && close + 1 < line.size() && line[close + 1] == u':';
}

} // namespace

QList<QStringView> markdownParts(QStringView markdown, qsizetype partLength) {
    QList<QStringView> parts;
    qsizetype partStart = 0;
    QStringView fence;       // the opening run while inside fenced code
    bool afterBlank = false; // the line before was blank
    bool definitions = false;
    for (qsizetype lineStart = 0; lineStart < markdown.size();) {
        qsizetype lineEnd = markdown.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = markdown.size();
        QStringView line = markdown.sliced(lineStart, lineEnd - lineStart);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!fence.isEmpty()) {
            const QStringView closing = fenceOf(line);
            if (closing.size() >= fence.size() && closing[0] == fence[0] &&
                isBlank(line.sliced(indentOf(line) + closing.size())))
                fence = {};
            afterBlank = false;
        } else {
            if (afterBlank && lineStart - partStart >= partLength && startsParagraphOrHeading(line)) {
                parts.append(markdown.sliced(partStart, lineStart - partStart));
                partStart = lineStart;
            }
            fence = fenceOf(line);
            definitions = definitions || isReferenceDefinition(line);
            afterBlank = isBlank(line);
        }
        lineStart = lineEnd + 1;
    }
    if (definitions)
        return {markdown};
    if (partStart < markdown.size() || parts.isEmpty())
        parts.append(markdown.sliced(partStart));
    return parts;
}

} // namespace tavrine
