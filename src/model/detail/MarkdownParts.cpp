#include "model/detail/MarkdownParts.h"

#include "core/text/FoldedSearch.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace tavrine {

namespace {

// Leading spaces of a line, up to four.
qsizetype indentOf(QStringView line) {
    qsizetype spaces = 0;
    while (spaces < line.size() && spaces < 4 && line[spaces] == u' ')
        ++spaces;
    return spaces;
}

bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isAsciiAlphanumeric(QChar c) {
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// What a backslash escapes.
bool isAsciiPunctuation(QChar c) {
    return QStringView(u"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~").contains(c);
}

// A blank line as the parser tells one: spaces and tabs only.
bool isBlank(QStringView line) {
    return std::all_of(line.begin(), line.end(), isSpaceOrTab);
}

// Nothing but white space of any kind.
bool isWhite(QStringView line) {
    return line.trimmed().isEmpty();
}

// The run of fence characters that opens or closes fenced code ("```" or "~~~" and longer), or empty.
// A backtick fence's info string holds no backtick: such a line is a paragraph with code in it.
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
    if (end - indent < 3 || (mark == u'`' && line.sliced(end).contains(u'`')))
        return {};
    return line.mid(indent, end - indent);
}

// Digits at `from` followed by "." or ")", as an ordered list item starts: where they end, past the
// delimiter, or -1.
qsizetype listNumberEnd(QStringView line, qsizetype from) {
    qsizetype end = from;
    while (end < line.size() && isAsciiDigit(line[end]))
        ++end;
    if (end == from || end == line.size() || (line[end] != u'.' && line[end] != u')'))
        return -1;
    return end + 1;
}

bool startsListNumber(QStringView line, qsizetype from) {
    return listNumberEnd(line, from) >= 0;
}

// A line that starts a paragraph at the margin: a letter, or digits that start no list item.
bool startsParagraph(QStringView line) {
    if (line.isEmpty())
        return false;
    return line[0].isLetter() || (isAsciiDigit(line[0]) && !startsListNumber(line, 0));
}

// An ATX heading at the margin.
bool startsHeading(QStringView line) {
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    return hashes >= 1 && hashes <= 6 && hashes < line.size() && line[hashes] == u' ';
}

// An item of a bullet list at the margin, on one line: "-", "*" or "+", a space, then text (not a
// thematic break such as "* * *"). `mark` tells which marker, when it must be that one.
bool isBulletItem(QStringView line, QChar mark = {}) {
    if (line.size() < 3 || !QStringView(u"-*+").contains(line[0]) || line[1] != u' ')
        return false;
    if (!mark.isNull() && line[0] != mark)
        return false;
    const QStringView text = line.sliced(2).trimmed();
    return !text.isEmpty() &&
           !std::all_of(text.begin(), text.end(), [&](QChar c) { return c == line[0] || c == u' '; });
}

// A thematic break: three or more of one of "-", "*" and "_", and spaces or tabs.
bool isThematicBreak(QStringView text) {
    const QStringView marks = text.trimmed();
    if (marks.isEmpty() || !QStringView(u"-*_").contains(marks[0]))
        return false;
    qsizetype count = 0;
    for (QChar c : marks) {
        if (c == marks[0])
            ++count;
        else if (!isSpaceOrTab(c))
            return false;
    }
    return count >= 3;
}

// A line that may start an item of a list, at most three spaces in: a bullet or a number, then a space,
// a tab or the line's end.
bool mayStartListItem(QStringView line) {
    qsizetype end = indentOf(line);
    if (end > 3 || end == line.size())
        return false;
    if (QStringView(u"-*+").contains(line[end])) {
        ++end;
    } else if (const qsizetype number = listNumberEnd(line, end); number >= 0) {
        end = number;
    } else {
        return false;
    }
    return end == line.size() || isSpaceOrTab(line[end]);
}

// An item of a numbered list at the margin, on one line: one to nine digits, "." or ")", a space, then
// text that starts no block of its own (a list, a quote, a heading, code or a rule). Its delimiter, or
// none.
QChar numberedItemDelimiter(QStringView line) {
    const qsizetype end = listNumberEnd(line, 0);
    if (end < 0 || end > 10 || end + 1 >= line.size() || line[end] != u' ')
        return {};
    const QChar delimiter = line[end - 1];
    // Four more spaces or a tab would start code.
    const QStringView text = line.sliced(end + 1);
    if (isSpaceOrTab(text[0]) && (indentOf(text) == 4 || text.trimmed().isEmpty() || text.contains(u'\t')))
        return {};
    const QStringView first = text.trimmed();
    if (first.isEmpty() || QStringView(u"#>").contains(first[0]) || !fenceOf(first).isEmpty() ||
        mayStartListItem(first) || isThematicBreak(first))
        return {};
    return delimiter;
}

// The delimiter of an item of a numbered list the line starts, at most three spaces in: one to nine
// digits, "." or ")", then a space, a tab or the line's end. None if it starts none.
QChar listNumberDelimiter(QStringView line) {
    const qsizetype first = indentOf(line);
    const qsizetype end = listNumberEnd(line, first);
    if (first > 3 || end < 0 || end - first > 10)
        return {};
    return end == line.size() || isSpaceOrTab(line[end]) ? line[end - 1] : QChar();
}

// Whether any letter of `text` is written from right to left.
bool hasRightToLeft(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x0590)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        const QChar::Direction direction = QChar::direction(c);
        if (direction == QChar::DirR || direction == QChar::DirAL)
            return true;
    }
    return false;
}

// A line that can only go on with the paragraph above it: one that may start another block (a
// heading, a quote, a list item, a fence, a rule) or make the paragraph a heading or a table may not.
bool goesOnParagraph(QStringView line) {
    qsizetype first = 0;
    while (first < line.size() && isSpaceOrTab(line[first]))
        ++first;
    // Another white space may make a line blank to the parser, or not.
    if (first == line.size() || line[first].isSpace())
        return false;
    if (QStringView(u"#>-*+=_~`|:<").contains(line[first]))
        return false;
    return !startsListNumber(line, first);
}

// What a line of a paragraph holds that an inline span could open or close with across lines.
enum Mark : unsigned {
    backtickMark = 1,
    starMark = 2,
    tildeMark = 4,
    underscoreMark = 8,
};

// A span of these may open on one line and close on a later one.
unsigned spanMarks(QStringView line) {
    unsigned marks = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        switch (line[i].unicode()) {
        case u'`':
            marks |= backtickMark;
            break;
        case u'*':
            marks |= starMark;
            break;
        case u'~':
            marks |= tildeMark;
            break;
        case u'_':
            // Between two letters or digits an underscore neither opens nor closes.
            if (i == 0 || i + 1 == line.size() || !isAsciiAlphanumeric(line[i - 1]) ||
                !isAsciiAlphanumeric(line[i + 1]))
                marks |= underscoreMark;
            break;
        default:
            break;
        }
    }
    return marks;
}

// A line that ends in a hard line break (two spaces or a backslash), or in white space at all.
bool endsInBreak(QStringView line) {
    return !line.isEmpty() && (isSpaceOrTab(line.back()) || line.back() == u'\\');
}

// Link text and inline link destinations left open at the lines' ends, line by line: a link's text
// may run over lines, and so may a title in its destination.
class LinkState {
public:
    void add(QStringView line) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (c == u'\\' && i + 1 < line.size() && isAsciiPunctuation(line[i + 1])) {
                ++i;
                continue;
            }
            // A code span or an autolink hides the brackets in it, and a code span may run over
            // lines: from the first of either on, a bracket only ever opens.
            if (c == u'`' || c == u'<')
                closersHidden_ = true;
            if (c == u'[') {
                ++openBrackets_;
            } else if (c == u']' && !closersHidden_) {
                openBrackets_ = std::max<qsizetype>(0, openBrackets_ - 1);
                if (i + 1 < line.size() && line[i + 1] == u'(' && !destinationCloses(line, i + 2))
                    openDestination_ = true;
            } else if (c == u']' && i + 1 < line.size() && line[i + 1] == u'(') {
                openDestination_ = true;
            }
        }
    }
    // Whether nothing of a link is open at the end of the lines added.
    bool closed() const { return openBrackets_ == 0 && !openDestination_; }

private:
    // A plain destination that ends on this line: no title, no nested parentheses, no angle brackets.
    static bool destinationCloses(QStringView line, qsizetype from) {
        for (qsizetype i = from; i < line.size(); ++i) {
            const QChar c = line[i];
            if (c == u'\\' && i + 1 < line.size()) {
                ++i;
                continue;
            }
            if (c == u')')
                return true;
            if (c == u'"' || c == u'\'' || c == u'(' || c == u'<')
                return false;
        }
        return false;
    }

    qsizetype openBrackets_ = 0;
    bool openDestination_ = false;
    bool closersHidden_ = false;
};

enum class DefinitionRead { none, one, unsure };

// Whether `line` is a link reference definition that lies on its own line (`next` is the line after
// it in the same paragraph, empty if none), and its label. Unsure where the definition may go on over
// lines or where Qt's parser is known to read the line otherwise.
DefinitionRead readDefinition(QStringView line, QStringView next, QStringView& label) {
    const qsizetype open = indentOf(line);
    if (open > 3 || open >= line.size() || line[open] != u'[')
        return DefinitionRead::none;
    qsizetype i = open + 1;
    bool visible = false;
    for (; i < line.size() && line[i] != u']'; ++i) {
        if (line[i] == u'\\' && i + 1 < line.size()) {
            ++i;
            visible = true;
        } else if (line[i] == u'[') {
            return DefinitionRead::none;
        } else if (!line[i].isSpace()) {
            visible = true;
        }
    }
    // A label goes on over lines; a label of more than 999 characters is none.
    if (i == line.size() || i - open - 1 > 999)
        return DefinitionRead::unsure;
    if (!visible)
        return DefinitionRead::none;
    label = line.sliced(open + 1, i - open - 1);
    if (++i == line.size() || line[i] != u':')
        return DefinitionRead::none;
    ++i;
    while (i < line.size() && isSpaceOrTab(line[i]))
        ++i;
    if (i == line.size())
        return DefinitionRead::unsure; // the destination on the next line
    if (line[i] == u'<') {
        for (++i; i < line.size() && line[i] != u'>'; ++i) {
            if (line[i] == u'\\' && i + 1 < line.size())
                ++i;
            else if (line[i] == u'<')
                return DefinitionRead::unsure;
        }
        if (i == line.size())
            return DefinitionRead::unsure;
        ++i;
    } else {
        int depth = 0;
        for (; i < line.size() && !isSpaceOrTab(line[i]); ++i) {
            const QChar c = line[i];
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return DefinitionRead::unsure;
            if (c == u'\\' && i + 1 < line.size() && isAsciiPunctuation(line[i + 1]))
                ++i;
            else if (c == u'(' && ++depth > 32)
                return DefinitionRead::unsure;
            else if (c == u')' && --depth < 0)
                return DefinitionRead::unsure;
        }
        if (depth != 0)
            return DefinitionRead::unsure;
    }
    if (i == line.size()) {
        // A title may stand on the next line.
        const QStringView after = next.trimmed();
        if (!after.isEmpty() && (after[0] == u'"' || after[0] == u'\'' || after[0] == u'('))
            return DefinitionRead::unsure;
        return DefinitionRead::one;
    }
    if (!isSpaceOrTab(line[i]))
        return DefinitionRead::unsure;
    while (i < line.size() && isSpaceOrTab(line[i]))
        ++i;
    // Qt's parser takes a definition that ends in a tab for text.
    if (i == line.size())
        return DefinitionRead::unsure;
    const QChar quote = line[i];
    if (quote != u'"' && quote != u'\'' && quote != u'(')
        return DefinitionRead::none; // a destination with words after it
    const QChar close = quote == u'(' ? QChar(u')') : quote;
    for (++i; i < line.size() && line[i] != close; ++i) {
        if (line[i] == u'\\' && i + 1 < line.size())
            ++i;
        else if (quote == u'(' && line[i] == u'(')
            return DefinitionRead::unsure;
    }
    if (i == line.size())
        return DefinitionRead::unsure; // the title goes on
    ++i;
    if (i == line.size())
        return DefinitionRead::one;
    return isWhite(line.sliced(i)) ? DefinitionRead::unsure : DefinitionRead::none;
}

// What a label and a link that names it have in common once Qt's parser compares them (case
// folded, white space collapsed), and maybe more: labels alike here are looked at together.
QString labelKey(QStringView label) {
    QString key = text::foldForSearch(label);
    key.removeIf([](QChar c) { return c.isSpace(); });
    return key;
}

// A line that may hold a link reference definition the reading above does not find: within a list
// item or a quote, indented, or with a label that began on a line before. `inParagraph` tells that
// the line goes on a paragraph, where no definition can start.
bool mayHideDefinition(QStringView line, bool inParagraph) {
    const qsizetype colon = line.indexOf(u"]:");
    if (colon < 0)
        return false;
    if (!line.first(colon).contains(u'['))
        return true;
    qsizetype i = 0;
    bool container = false;
    for (;;) {
        while (i < line.size() && isSpaceOrTab(line[i]))
            ++i;
        if (i < line.size() && line[i] == u'>') {
            ++i;
            container = true;
        } else if (i + 1 < line.size() && QStringView(u"-*+").contains(line[i]) &&
                   isSpaceOrTab(line[i + 1])) {
            i += 2;
            container = true;
        } else if (const qsizetype number = listNumberEnd(line, i); number >= 0) {
            i = number;
            container = true;
        } else {
            break;
        }
    }
    if (i == line.size() || line[i] != u'[')
        return false;
    return container || !inParagraph;
}

struct Definition {
    QString key;
    // The definition's line, without its line end.
    QStringView line;
    qsizetype start;
};

// Qt's importer takes time with the square of a list's length: however short its items, a part holds
// no more of them than it takes a few milliseconds to import.
constexpr qsizetype mostListItemsInPart = 512;

struct Cut {
    qsizetype at;
    bool inParagraph;
    // The items before it of the numbered list it is within.
    qsizetype listItemsBefore = 0;
    // Before an item of a list.
    bool beforeItem = false;
};

// The lines of a paragraph that may be cut between, while it is read.
class ParagraphRun {
public:
    void start(qsizetype at, QStringView line) {
        lines_.clear();
        links_ = LinkState();
        add(at, line);
    }
    void add(qsizetype at, QStringView line) {
        links_.add(line);
        lines_.push_back({at, spanMarks(line), endsInBreak(line), startsParagraph(line), links_.closed()});
    }
    // The cuts between its lines where no span reaches over, once it has ended at a blank line or
    // the note's end.
    void finish(std::vector<Cut>& cuts) {
        std::vector<unsigned> after(lines_.size() + 1, 0);
        for (size_t i = lines_.size(); i-- > 0;)
            after[i] = after[i + 1] | lines_[i].marks;
        unsigned before = 0;
        for (size_t i = 1; i < lines_.size(); ++i) {
            const Line& previous = lines_[i - 1];
            before |= previous.marks;
            if (lines_[i].startsParagraph && !previous.endsInBreak && previous.linksClosed &&
                (before & after[i]) == 0)
                cuts.push_back({lines_[i].at, true});
        }
        lines_.clear();
    }

private:
    struct Line {
        qsizetype at;
        unsigned marks;
        bool endsInBreak;
        bool startsParagraph;
        // Nothing of a link is open after this line.
        bool linksClosed;
    };
    std::vector<Line> lines_;
    LinkState links_;
};

// The definitions that the links in `text` (at `offset` in the note) may name, in the note's order,
// each on its line and a blank line after them. A definition's own line names none.
QString definitionsFor(QStringView text, qsizetype offset, const std::vector<Definition>& definitions,
                       const QHash<QString, std::vector<int>>& byKey) {
    std::vector<int> used;
    auto ownLine = std::lower_bound(definitions.begin(), definitions.end(), offset,
                                    [](const Definition& d, qsizetype at) { return d.start < at; });
    qsizetype open = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        while (ownLine != definitions.end() && ownLine->start < offset + i)
            ++ownLine;
        if (ownLine != definitions.end() && offset + i == ownLine->start) {
            i += ownLine->line.size();
            ++ownLine;
            open = -1;
            continue;
        }
        const QChar c = text[i];
        if (c == u'\\') {
            ++i;
        } else if (c == u'[') {
            open = i;
        } else if (c == u']' && open >= 0) {
            if (i - open - 1 <= 999) {
                const auto found = byKey.constFind(labelKey(text.sliced(open + 1, i - open - 1)));
                if (found != byKey.cend())
                    used.insert(used.end(), found->begin(), found->end());
            }
            open = -1;
        }
    }
    if (used.empty())
        return {};
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    QString lines;
    for (int index : used)
        lines.append(definitions[size_t(index)].line).append(u'\n');
    return lines + u'\n';
}

} // namespace

QList<MarkdownPart> markdownParts(QStringView markdown, qsizetype partLength) {
    std::vector<Cut> cuts;
    std::vector<Definition> definitions;
    ParagraphRun run;
    bool inRun = false;
    // The marker of the bullet list whose items so far were each one line, or none.
    QChar bulletRun;
    // The delimiter of the numbered list whose items so far were each one line, or none, and how many
    // items it has had. A list cut in parts is drawn as lists that each show a few of its numbers
    // between a prefix and a suffix, which Qt swaps round in an item written from right to left: a note
    // with a letter written so keeps its numbered lists whole.
    QChar numberedRun;
    qsizetype numberedItems = 0;
    const bool cutsNumberedLists = !hasRightToLeft(markdown);
    // The delimiter of the numbered list at the margin that may go on here, none, or "?" when one
    // might whose delimiter is not known: an item counted from one must surely start its list.
    QChar openList;
    QStringView fence;           // the opening run while inside fenced code
    bool afterBlank = true;      // the line before was blank, or this is the first
    bool inDefinitions = false;  // the lines since the last blank are link reference definitions
    qsizetype firstContent = -1; // where the first line that is neither blank nor a definition starts
    auto lineAt = [&](qsizetype start) {
        qsizetype end = markdown.indexOf(u'\n', start);
        if (end < 0)
            end = markdown.size();
        QStringView line = markdown.sliced(start, end - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        return std::pair{line, end};
    };
    for (qsizetype lineStart = 0; lineStart < markdown.size();) {
        const auto [line, lineEnd] = lineAt(lineStart);
        const qsizetype nextStart = lineEnd + 1;
        if (!fence.isEmpty()) {
            const QStringView closing = fenceOf(line);
            if (closing.size() >= fence.size() && closing[0] == fence[0] &&
                isWhite(line.sliced(indentOf(line) + closing.size())))
                fence = {};
            lineStart = nextStart;
            continue;
        }
        if (isBlank(line)) {
            if (inRun)
                run.finish(cuts);
            inRun = false;
            inDefinitions = false;
            afterBlank = true;
            lineStart = nextStart;
            continue;
        }
        const qsizetype indent = indentOf(line);
        // A line that starts with a bracket is read here, and is a definition or certainly none.
        const bool read =
            (afterBlank || inDefinitions) && indent <= 3 && indent < line.size() && line[indent] == u'[';
        if (read) {
            QStringView next;
            if (nextStart < markdown.size())
                next = lineAt(nextStart).first;
            if (isBlank(next))
                next = {};
            QStringView label;
            switch (readDefinition(line, next, label)) {
            case DefinitionRead::one:
                definitions.push_back({labelKey(label), line, lineStart});
                bulletRun = {};
                numberedRun = {};
                if (afterBlank && indent == 0)
                    openList = {};
                inDefinitions = true;
                afterBlank = false;
                lineStart = nextStart;
                continue;
            case DefinitionRead::unsure:
                return {MarkdownPart{markdown, {}, false}};
            case DefinitionRead::none:
                break;
            }
        }
        if (!read && mayHideDefinition(line, inRun))
            return {MarkdownPart{markdown, {}, false}};
        if (firstContent < 0)
            firstContent = lineStart;
        if (inRun && goesOnParagraph(line)) {
            run.add(lineStart, line);
        } else if (afterBlank && !isSpaceOrTab(line[0]) && goesOnParagraph(line)) {
            run.start(lineStart, line);
            inRun = true;
        } else {
            // Another block, or a heading or a table made of the paragraph: no cut within it.
            inRun = false;
        }
        if (afterBlank && lineStart > 0 && (startsParagraph(line) || startsHeading(line)))
            cuts.push_back({lineStart, false});
        // Between the one-line items of a bullet list: each part's list is a list of its own, which
        // shows alike (Qt draws a loose list as a tight one). Not a numbered list: its numbers would
        // start again.
        if (!bulletRun.isNull() && isBulletItem(line, bulletRun))
            cuts.push_back({lineStart, false, 0, true});
        else if (afterBlank && isBulletItem(line))
            bulletRun = line[0];
        else
            bulletRun = {};
        // Between the one-line items of a numbered list at the margin that surely starts where it seems
        // to (after a blank line or at a "1", which ends a paragraph), counting them: the part after a
        // cut numbers its items on from there.
        const bool atMargin = !isSpaceOrTab(line[0]);
        if (const QChar delimiter = listNumberDelimiter(line); !delimiter.isNull()) {
            const bool startsList = atMargin && openList != delimiter && openList != u'?' &&
                                    (afterBlank || (line[0] == u'1' && line[1] == delimiter));
            const bool oneLine = cutsNumberedLists && atMargin && numberedItemDelimiter(line) == delimiter;
            if (oneLine && numberedRun == delimiter && openList == delimiter) {
                cuts.push_back({lineStart, false, numberedItems++, true});
            } else if (oneLine && startsList) {
                numberedRun = delimiter;
                numberedItems = 1;
            } else {
                numberedRun = {};
            }
            // An item further in may be nested in one before, or go on with it.
            if (openList != delimiter)
                openList = startsList ? delimiter : u'?';
        } else {
            numberedRun = {};
            // An item of a bullet list at the margin starts a list of its own; so does any line there
            // after a blank line, which no list item goes on with.
            if (atMargin && (afterBlank || isBulletItem(line)))
                openList = {};
        }
        fence = fenceOf(line);
        afterBlank = false;
        inDefinitions = false;
        lineStart = nextStart;
    }
    if (inRun)
        run.finish(cuts);

    QList<MarkdownPart> parts;
    qsizetype partStart = 0;
    bool continues = false;
    qsizetype listItemsBefore = 0;
    qsizetype itemsInPart = 0;
    for (const Cut& cut : cuts) {
        if (cut.at - partStart < partLength && !(cut.beforeItem && itemsInPart >= mostListItemsInPart)) {
            itemsInPart += cut.beforeItem ? 1 : 0;
            continue;
        }
        itemsInPart = 0;
        // Definitions alone show nothing: no part of their own.
        if (partStart > 0 || (firstContent >= 0 && firstContent < cut.at))
            parts.append(
                MarkdownPart{markdown.sliced(partStart, cut.at - partStart), {}, continues, listItemsBefore});
        partStart = cut.at;
        continues = cut.inParagraph;
        listItemsBefore = cut.listItemsBefore;
    }
    parts.append(MarkdownPart{markdown.sliced(partStart), {}, continues, listItemsBefore});
    if (!definitions.empty() && parts.front().text.size() < markdown.size()) {
        QHash<QString, std::vector<int>> byKey;
        for (size_t i = 0; i < definitions.size(); ++i)
            byKey[definitions[i].key].push_back(int(i));
        for (MarkdownPart& part : parts)
            part.definitions =
                definitionsFor(part.text, part.text.data() - markdown.data(), definitions, byKey);
    }
    return parts;
}

} // namespace tavrine
