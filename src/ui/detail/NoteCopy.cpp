/*
 * Turns a selection of a note's document into plain text, Markdown and HTML at once. Each selected
 * block first becomes a Piece, its styled fragments written by an InlineWriter and its container's
 * prefix read from the block's format. noteCopy then walks the pieces in order and joins them,
 * opening and closing tables and code blocks as the kind of piece changes. noteMimeData packs the
 * three results for the clipboard or a drag.
 */
#include "ui/detail/NoteCopy.h"

#include "ui/detail/NoteDocumentBuilder.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <vector>

namespace tavrine {

namespace {

// The prefix of a container's lines after its first: quotes stay, markers become their width of spaces.
QString followingPrefix(const QString& prefix) {
    // "> - " becomes ">   ", so the next line stays in both the quote and the list item.
    QString rest = prefix;
    for (QChar& c : rest) {
        if (c != u'>')
            c = u' ';
    }
    return rest;
}

// Puts a backslash before characters Markdown would read as markup. The signs for headings, lists
// and quotes matter only as the first character of a line, and the pipe only in a table, where it
// would end the cell.
QString escapedMarkdown(const QString& text, bool startsLine, bool inTable) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' || c == u'`' || c == u'*' || c == u'_' || c == u'[' || c == u']' || c == u'<' ||
            c == u'~' || (inTable && c == u'|'))
            out += u'\\';
        else if (startsLine && i == 0 && (c == u'#' || c == u'-' || c == u'+' || c == u'>'))
            out += u'\\';
        out += c;
    }
    // "1. " at a line's start would be a list item.
    if (startsLine) {
        qsizetype digits = 0;
        while (digits < out.size() && out[digits].isDigit())
            ++digits;
        // "12. May" becomes "12\. May"; digits with no dot or bracket after them stay as they are.
        if (digits > 0 && digits < out.size() && (out[digits] == u'.' || out[digits] == u')'))
            out.insert(digits, u'\\');
    }
    return out;
}

// The inline styles of a piece of text, outermost first.
struct Style {
    QString href;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool code = false;
};

// The values index the tables in openMark and closeTo, so the order here and there must agree.
enum class Mark { link, bold, italic, strike, code };

// The fixed order lets add compare two styles mark by mark. Code comes last, so it is always the
// innermost mark, which add relies on when it looks at open_.back().
std::vector<Mark> marksOf(const Style& style) {
    std::vector<Mark> marks;
    if (!style.href.isEmpty())
        marks.push_back(Mark::link);
    if (style.bold)
        marks.push_back(Mark::bold);
    if (style.italic)
        marks.push_back(Mark::italic);
    if (style.strike)
        marks.push_back(Mark::strike);
    if (style.code)
        marks.push_back(Mark::code);
    return marks;
}

Style styleOf(const QTextCharFormat& format, bool codeBlock) {
    Style style;
    if (format.isAnchor())
        style.href = format.anchorHref();
    style.bold = format.fontWeight() >= QFont::DemiBold;
    style.italic = format.fontItalic();
    style.strike = format.fontStrikeOut();
    // In a code block the fixed pitch comes from the block itself, so its text gets no code marks
    // of its own.
    style.code = !codeBlock && format.fontFixedPitch();
    return style;
}

// Writes a block's inline text as Markdown and as HTML, opening and closing its styles as they change.
class InlineWriter {
public:
    InlineWriter(bool startsLine, bool inTable)
        : startsLine_(startsLine)
        , inTable_(inTable) {}

    // Keeps the marks that the open and the wanted style share from the outside in, and closes and
    // opens only the rest. Going from bold italic to bold shares one mark, so only the italic is
    // closed. Two links count as the same only with the same address.
    void add(const QString& text, const Style& style) {
        const std::vector<Mark> wanted = marksOf(style);
        size_t same = 0;
        while (same < open_.size() && same < wanted.size() && open_[same] == wanted[same] &&
               (open_[same] != Mark::link || href_ == style.href))
            ++same;
        QString body = text;
        if (same < open_.size() || same < wanted.size()) {
            // Emphasis ends and starts next to its words, not its spaces.
            qsizetype lead = 0;
            while (lead < body.size() && body[lead] == u' ')
                ++lead;
            closeTo(same);
            markdown_ += QString(lead, u' ');
            html_ += QString(lead, u' ');
            body = body.mid(lead);
            for (size_t i = same; i < wanted.size(); ++i)
                openMark(wanted[i], style.href);
        }
        if (body.isEmpty())
            return;
        // Backslash escapes mean nothing within a code span, so its Markdown is left as it is; the
        // HTML is escaped either way.
        const bool code = !open_.empty() && open_.back() == Mark::code;
        if (code)
            markdown_ += body;
        else
            markdown_ += escapedMarkdown(body, startsLine_ && markdown_.isEmpty(), inTable_);
        html_ += body.toHtmlEscaped();
    }

    // Closes what is still open in both outputs, so markdown() and html() can be called in either
    // order, and the second call finds nothing left to close.
    QString markdown() {
        closeTo(0);
        return markdown_;
    }
    QString html() {
        closeTo(0);
        return html_;
    }

private:
    void openMark(Mark mark, const QString& href) {
        static const char* const markdown[] = {"[", "**", "*", "~~", "`"};
        static const char* const html[] = {"", "<b>", "<i>", "<s>", "<code>"};
        open_.push_back(mark);
        markdown_ += QLatin1String(markdown[int(mark)]);
        if (mark == Mark::link) {
            // Markdown writes a link's address after its text, so it is kept until closeTo; HTML
            // needs it now.
            href_ = href;
            html_ += u"<a href=\""_qs + href.toHtmlEscaped() + u"\">"_qs;
        } else {
            html_ += QLatin1String(html[int(mark)]);
        }
    }

    // Closes marks from the innermost out until depth of them are left. Trailing spaces are taken
    // off first and put back after the marks, so "**a " becomes "**a** ".
    void closeTo(size_t depth) {
        static const char* const markdown[] = {"", "**", "*", "~~", "`"};
        static const char* const html[] = {"</a>", "</b>", "</i>", "</s>", "</code>"};
        if (open_.size() <= depth)
            return;
        qsizetype trailing = 0;
        while (trailing < markdown_.size() && markdown_[markdown_.size() - 1 - trailing] == u' ')
            ++trailing;
        markdown_.chop(trailing);
        // Both outputs end in the same spaces, since escaping leaves spaces alone.
        html_.chop(std::min(trailing, html_.size()));
        while (open_.size() > depth) {
            const Mark mark = open_.back();
            open_.pop_back();
            if (mark == Mark::link)
                markdown_ += u"]("_qs + href_ + u')';
            else
                markdown_ += QLatin1String(markdown[int(mark)]);
            html_ += QLatin1String(html[int(mark)]);
        }
        markdown_ += QString(trailing, u' ');
        html_ += QString(trailing, u' ');
    }

    bool startsLine_;
    bool inTable_;
    std::vector<Mark> open_;
    QString href_;
    QString markdown_;
    QString html_;
};

// One block of the selection, ready to be written.
struct Piece {
    // Chooses the branch of noteCopy that writes the piece. A cell is one block of a real table; a
    // tableRow is a single block holding a whole row.
    enum Kind { text, code, cell, tableRow } kind = text;
    QString prefix;
    int heading = 0;
    int quoteLevel = 0;
    qreal indent = 0;
    // The block carries on the paragraph of the block before it, so no line break comes between
    // them.
    bool continues = false;
    bool tight = false;
    bool codeStart = false;
    QString codeInfo;
    // Compared only, to tell one table from the next; the document owns it.
    QTextTable* table = nullptr;
    int row = 0;
    int column = 0;
    QString plain;
    QString markdown;
    QString html;
    // A long table's row: its selected cells. And whether the block is (in) a table's header.
    std::vector<QString> cells;
    std::vector<QString> cellsHtml;
    bool header = false;
};

// A long table's row, its cells apart by tabs.
void addRowCells(Piece& piece, const QTextBlock& block, int from, int to) {
    const QString text = block.text();
    InlineWriter writer(false, true);
    // Reading the writer closes its marks, and a fresh one starts the next cell, so no style runs
    // across a cell's edge.
    auto endCell = [&] {
        piece.cells.push_back(writer.markdown());
        piece.cellsHtml.push_back(writer.html());
        writer = InlineWriter(false, true);
    };
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Fragment positions count from the document's start, from and to from the block's. A
        // fragment covering 5 to 15 with a selection of 8 to 12 gives 8 to 12.
        const int start = std::max(fragment.position() - block.position(), from);
        const int end = std::min(fragment.position() - block.position() + fragment.length(), to);
        if (start >= end)
            continue;
        Style style = styleOf(fragment.charFormat(), false);
        // A header's cells are bold for being the header.
        style.bold = style.bold && !piece.header;
        // Each tab ends a cell: "a\tb" gives two parts with one endCell between them, and the last
        // cell is ended after the loop. Empty parts give empty cells, which keeps the columns in
        // place.
        const QStringList parts = text.mid(start, end - start).split(u'\t');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                endCell();
            writer.add(parts[i], style);
        }
    }
    endCell();
}

// Reads one block's format and the part of its text between the offsets from and to, the latter
// not included. The kind is settled in steps, where a later match replaces an earlier one: code,
// then cell, then tableRow.
Piece pieceOf(const QTextBlock& block, int from, int to) {
    Piece piece;
    const QTextBlockFormat format = block.blockFormat();
    piece.prefix = format.stringProperty(NoteBlock::markdownPrefix);
    piece.heading = format.headingLevel();
    piece.quoteLevel = format.intProperty(QTextFormat::BlockQuoteLevel);
    piece.indent = format.leftMargin();
    piece.continues = format.boolProperty(NoteBlock::continuesParagraph);
    piece.tight = format.bottomMargin() < 4;
    // Having the property makes the block code, even when its value is empty.
    if (format.hasProperty(NoteBlock::codeInfo)) {
        piece.kind = Piece::code;
        piece.codeStart = format.boolProperty(NoteBlock::codeStart);
        piece.codeInfo = format.stringProperty(NoteBlock::codeInfo);
    }
    if (QTextTable* table = QTextCursor(block).currentTable()) {
        piece.kind = Piece::cell;
        piece.table = table;
        const QTextTableCell cell = table->cellAt(block.position());
        piece.row = cell.row();
        piece.column = cell.column();
        piece.header = piece.row == 0;
    }
    if (format.hasProperty(NoteBlock::tableRow)) {
        piece.kind = Piece::tableRow;
        piece.header = format.boolProperty(NoteBlock::tableHeader);
        piece.plain = block.text().mid(from, to - from);
        addRowCells(piece, block, from, to);
        // The cells are already written, so the marker and inline steps below do not apply.
        return piece;
    }
    // The block's text begins with this many characters of shown marker, which must not be copied
    // as content; without the property it is 0.
    const int marker = format.intProperty(NoteBlock::markerLength);
    const QString text = block.text();
    // A numbered item's marker gives its numbers to the Markdown; the spaces that line it up go.
    const QString shownMarker = text.left(marker).trimmed();
    qsizetype digit = 0;
    // With "12." shown, digit stops at 0 and end at 2, so the first mark in the prefix becomes
    // "12". The search for the next mark's number goes on from there, and a mark with no digits
    // left gets "1".
    for (qsizetype at = piece.prefix.indexOf(noteNumberMark); at >= 0;
         at = piece.prefix.indexOf(noteNumberMark)) {
        while (digit < shownMarker.size() && !shownMarker[digit].isDigit())
            ++digit;
        qsizetype end = digit;
        while (end < shownMarker.size() && shownMarker[end].isDigit())
            ++end;
        piece.prefix.replace(at, 1, end > digit ? shownMarker.mid(digit, end - digit) : u"1"_qs);
        digit = end;
    }
    piece.plain = text.mid(from, to - from).replace(QChar::LineSeparator, u'\n');
    // A selection that starts within the marker still gets all of it: with a marker of 4 and from
    // at 1, the first 3 copied characters are dropped and the whole marker is put before the rest.
    if (from < marker)
        piece.plain = shownMarker + u' ' + piece.plain.mid(marker - from);
    // The HTML shows the item's number as the note does, whatever list a paste makes of it.
    piece.html = marker > 0 ? (shownMarker + u' ').toHtmlEscaped() : QString();
    // Only a text block that begins its paragraph can be mistaken for a heading or list item, so
    // only there are line starts escaped.
    InlineWriter writer(!piece.continues && piece.kind == Piece::text, piece.kind == Piece::cell);
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // The marker is left out here, as the prefix already gives it to the Markdown and the line
        // above to the HTML.
        const int start = std::max({fragment.position() - block.position(), from, marker});
        const int end = std::min(fragment.position() - block.position() + fragment.length(), to);
        if (start >= end)
            continue;
        Style style = styleOf(fragment.charFormat(), piece.kind == Piece::code);
        style.bold = style.bold && !piece.header;
        const QString part = text.mid(start, end - start);
        // A hard break within a paragraph.
        const QStringList lines = part.split(QChar::LineSeparator);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                writer.add(QString(), Style());
                // A backslash before the line's end is Markdown's hard break; the prefix keeps the
                // next line in the same quote or item.
                piece.markdown += writer.markdown() + u"\\\n"_qs + followingPrefix(piece.prefix);
                piece.html += writer.html() + u"<br>"_qs;
                writer = InlineWriter(false, false);
            }
            writer.add(lines[i], style);
        }
    }
    piece.markdown += writer.markdown();
    piece.html += writer.html();
    // A rule is a property of its block, so it replaces whatever was written from the text.
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        piece.markdown = u"---"_qs;
        piece.html = u"<hr>"_qs;
    }
    return piece;
}

// Cells "a" and "b" give "| a | b |".
QString tableRowMarkdown(const std::vector<QString>& cells) {
    QString row = u"|"_qs;
    for (const QString& cell : cells)
        row += u' ' + cell + u" |"_qs;
    return row;
}

} // namespace

NoteCopy noteCopy(const QTextCursor& selection) {
    NoteCopy copy;
    const QTextDocument* document = selection.document();
    if (!document || !selection.hasSelection())
        return copy;
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    std::vector<Piece> pieces;
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        const int from = std::max(0, start - block.position());
        // A block's length counts its separator, hence the 1 taken off. For a block at 10 of
        // length 6 and a selection from 12 to 30, from is 2 and to is 5.
        const int to = std::min(block.length() - 1, end - block.position());
        Piece piece = pieceOf(block, from, to);
        // The empty block Qt keeps after a table holds nothing of the note.
        if (piece.kind == Piece::text && block.length() == 1 && piece.prefix.isEmpty() &&
            !block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            continue;
        pieces.push_back(std::move(piece));
    }

    QString& markdown = copy.markdown;
    QString& html = copy.html;
    QString& text = copy.text;
    html = u"<meta charset=\"utf-8\">"_qs;
    // A table's pieces follow one another as one table.
    std::vector<QString> rowCells;
    std::vector<QString> rowHtml;
    bool tableOpen = false;
    bool headerWritten = false;
    // Points into pieces, which no longer grows once the loop below runs, so it stays valid.
    const Piece* previous = nullptr;
    auto closeRow = [&] {
        if (rowCells.empty())
            return;
        markdown += tableRowMarkdown(rowCells) + u'\n';
        // A Markdown table needs a line of dashes under its first row, so the first row written
        // gets one, "| --- | --- |" for two cells, whether or not it was the header in the note.
        if (!headerWritten) {
            markdown += tableRowMarkdown(std::vector<QString>(rowCells.size(), u"---"_qs)) + u'\n';
            headerWritten = true;
        }
        html += u"<tr>"_qs;
        for (const QString& cell : rowHtml)
            html += u"<td>"_qs + cell + u"</td>"_qs;
        html += u"</tr>"_qs;
        rowCells.clear();
        rowHtml.clear();
    };
    // A table stands apart from the line before it, which would otherwise be read as its header.
    auto openTable = [&] {
        if (!markdown.isEmpty())
            markdown += markdown.endsWith(u'\n') ? u"\n"_qs : u"\n\n"_qs;
        html += u"<table border=\"1\">"_qs;
        tableOpen = true;
    };
    auto closeTable = [&] {
        if (!tableOpen)
            return;
        // The last row is still being collected when the table ends, so it is written before the
        // closing tag.
        closeRow();
        html += u"</table>"_qs;
        tableOpen = false;
        headerWritten = false;
    };
    bool codeOpen = false;
    QString codePrefix;
    qsizetype contentEnd = 0;
    auto closeCode = [&] {
        if (!codeOpen)
            return;
        markdown += codePrefix + u"```\n"_qs;
        html += u"</code></pre>"_qs;
        codeOpen = false;
    };

    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        // Plain text: blocks on lines of their own, a table's cells apart by tabs.
        if (previous) {
            if (piece.kind == Piece::cell && previous->kind == Piece::cell && previous->row == piece.row &&
                previous->table == piece.table)
                text += u'\t';
            else if (!piece.continues)
                text += u'\n';
        }
        text += piece.plain;

        // A piece that starts a code block also ends the one before, so two neighbouring code
        // blocks stay apart.
        if (piece.kind != Piece::code || piece.codeStart)
            closeCode();
        // Cells and further rows keep the table open; a header row ends it and so begins a new
        // table.
        if (piece.kind != Piece::cell && (piece.kind != Piece::tableRow || piece.header))
            closeTable();
        if (piece.kind == Piece::tableRow) {
            if (!tableOpen) {
                openTable();
            } else {
                // Each piece is a whole row here, so the one collected before it is complete.
                closeRow();
            }
            rowCells = piece.cells;
            rowHtml = piece.cellsHtml;
        } else if (piece.kind == Piece::cell) {
            if (!tableOpen) {
                openTable();
            } else if (previous && (previous->row != piece.row || previous->table != piece.table)) {
                // Cells gather until the row number or the table changes.
                closeRow();
            }
            rowCells.push_back(piece.markdown);
            rowHtml.push_back(piece.html);
        } else if (piece.kind == Piece::code) {
            if (!codeOpen) {
                if (!markdown.isEmpty())
                    markdown += previous && previous->tight ? u"\n"_qs : u"\n\n"_qs;
                markdown += piece.prefix + u"```"_qs + piece.codeInfo + u'\n';
                // Only the opening fence carries the item's marker; the code lines and the closing
                // fence are set in by spaces, with any quote signs kept.
                codePrefix = followingPrefix(piece.prefix);
                html += u"<pre><code>"_qs;
                codeOpen = true;
            } else {
                // Code lines are separate blocks, and within the pre element a line break is
                // enough between them.
                html += u'\n';
            }
            markdown += codePrefix + piece.markdown + u'\n';
            html += piece.html;
        } else if (piece.continues && previous && previous->kind == Piece::text) {
            markdown += piece.markdown;
            // The paragraph's closing tag is already written, so the text goes in before it: with
            // contentEnd at 40 and 10 new characters, the next piece goes in at 50.
            html.insert(contentEnd, piece.html);
            contentEnd += piece.html.size();
        } else {
            if (!markdown.isEmpty()) {
                // Table rows and closing fences already end their line; a paragraph does not.
                if (!markdown.endsWith(u'\n'))
                    markdown += u'\n';
                // Tight items stand on consecutive lines; anything else has a blank line between.
                if (!(previous && previous->tight && previous->kind == Piece::text))
                    markdown += followingPrefix(piece.prefix).trimmed() + u'\n';
            }
            markdown += piece.prefix;
            if (piece.heading > 0)
                markdown += QString(piece.heading, u'#') + u' ';
            markdown += piece.markdown;
            const QString tag = piece.heading > 0 ? u"h"_qs + QString::number(piece.heading) : u"p"_qs;
            const QString style =
                piece.indent > 0 && piece.quoteLevel == 0
                    ? u" style=\"margin-left:"_qs + QString::number(int(piece.indent)) + u"px\""_qs
                    : QString();
            const QString open =
                QString(u"<blockquote>"_qs).repeated(piece.quoteLevel) + u'<' + tag + style + u'>';
            html += open + piece.html;
            // Where the pieces of a long paragraph go on.
            contentEnd = html.size();
            html += u"</"_qs + tag + u'>' + QString(u"</blockquote>"_qs).repeated(piece.quoteLevel);
        }
        previous = &piece;
    }
    // A code block or table at the selection's end has no following piece to close it.
    closeCode();
    closeTable();
    if (!markdown.endsWith(u'\n'))
        markdown += u'\n';
    return copy;
}

// The returned object has no parent, so the caller takes it over or hands it on, for instance to
// QClipboard::setMimeData.
QMimeData* noteMimeData(const QTextCursor& selection) {
    const NoteCopy copy = noteCopy(selection);
    auto* data = new QMimeData;
    data->setText(copy.text);
    data->setData(u"text/markdown"_qs, copy.markdown.toUtf8());
    data->setHtml(copy.html);
    return data;
}

} // namespace tavrine
