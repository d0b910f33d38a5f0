#include "ui/detail/NoteDocumentBuilder.h"

#include "model/detail/NoteLinks.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <md4c.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace tavrine {

namespace {

// Space between blocks, and around headings, tables and code.
constexpr qreal blockSpacing = 6;
constexpr qreal headingSpacing = 8;
constexpr qreal quoteIndent = 18;
constexpr qreal itemIndent = 22;
// Deeper than this, a list or a quote indents no further: its text would have no room left.
constexpr int deepestIndent = 10;
// Space between the columns of a table drawn as rows.
constexpr qreal tableColumnGap = 18;
// Narrower than this, a column of a table too wide for the view is not made.
constexpr qreal narrowestColumn = 48;

const char* const cutWidthProperty = "noteCutWidth";

constexpr QChar figureSpace(0x2007);

// GitHub's dialect without raw HTML: tags stay text, as the note's author typed them.
constexpr unsigned markdownFlags = MD_DIALECT_GITHUB | MD_FLAG_NOHTML;

QString decodedEntity(const QString& entity) {
    static const QHash<QString, QString> named{{u"&amp;"_qs, u"&"_qs},   {u"&lt;"_qs, u"<"_qs},
                                               {u"&gt;"_qs, u">"_qs},    {u"&quot;"_qs, u"\""_qs},
                                               {u"&apos;"_qs, u"'"_qs},  {u"&nbsp;"_qs, QString(QChar(0xa0))},
                                               {u"&copy;"_qs, u"©"_qs},  {u"&mdash;"_qs, u"—"_qs},
                                               {u"&ndash;"_qs, u"–"_qs}, {u"&hellip;"_qs, u"…"_qs}};
    if (entity.startsWith(u"&#"_qs) && entity.endsWith(u';')) {
        bool ok = false;
        const bool hex = entity.size() > 3 && (entity[2] == u'x' || entity[2] == u'X');
        const uint code = entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
        if (!ok || code == 0 || code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
            return QString(QChar::ReplacementCharacter);
        const char32_t character = code;
        return QString::fromUcs4(&character, 1);
    }
    return named.value(entity, entity);
}

QString attributeText(const MD_ATTRIBUTE& attribute) {
    QString text;
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET from = attribute.substr_offsets[i];
        const QString piece =
            QString::fromUtf8(attribute.text + from, qsizetype(attribute.substr_offsets[i + 1] - from));
        text += attribute.substr_types[i] == MD_TEXT_ENTITY ? decodedEntity(piece) : piece;
    }
    return text;
}

// Where a paragraph that wraps at `width` is cut into pieces of whole lines, at most `longBlockPiece`
// characters long but for a longer line. The paragraph is laid out a piece at a time, each from the
// start of a line, as Qt would lay it out whole (a line's breaks depend only on where it starts).
std::vector<int> lineCuts(const QString& text, const QList<QTextLayout::FormatRange>& formats,
                          const QFont& font, qreal firstIndent, qreal width, const RenderStop& stop) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    std::vector<int> cuts;
    int from = 0;
    qsizetype firstRange = 0;
    while (text.size() - from > longBlockPiece) {
        if (stop && stop())
            return {};
        const int window = longBlockPiece;
        QTextLayout layout(text.mid(from, window), font);
        QList<QTextLayout::FormatRange> ranges;
        while (firstRange < formats.size() && formats[firstRange].start + formats[firstRange].length <= from)
            ++firstRange;
        for (qsizetype i = firstRange; i < formats.size() && formats[i].start < from + window; ++i) {
            const int start = std::max(formats[i].start, from);
            const int end = std::min(formats[i].start + formats[i].length, from + window);
            if (start < end)
                ranges.append({start - from, end - start, formats[i].format});
        }
        layout.setFormats(ranges);
        layout.setTextOption(option);
        layout.beginLayout();
        int cut = -1;
        bool first = from == 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width - (first ? firstIndent : 0));
            first = false;
            // A line that reaches the window's end may wrap otherwise within the whole.
            if (line.textStart() + line.textLength() >= window)
                break;
            // The start of the line after it.
            cut = line.textStart() + line.textLength();
        }
        layout.endLayout();
        if (cut <= 0)
            break; // no line ends in the window: one line longer than it, left whole
        from += cut;
        cuts.push_back(from);
    }
    return cuts;
}

// One cell of a table being collected: its text in runs of one format.
struct TableCell {
    QString text;
    std::vector<std::pair<int, QTextCharFormat>> runs;
    Qt::Alignment alignment = Qt::AlignLeft;
};

class Builder {
public:
    Builder(QTextDocument& document, const NoteStyle& style, const RenderStop& stop, qreal width)
        : document_(document)
        , cursor_(&document)
        , style_(style)
        , stop_(stop)
        , width_(width)
        , metrics_(document.defaultFont()) {
        codeFamilies_ = QStringList{style.code.family()} + style.code.families();
    }

    bool build(const QString& markdown) {
        const QByteArray text = markdown.toUtf8();
        MD_PARSER parser{};
        parser.flags = markdownFlags;
        parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            return static_cast<Builder*>(self)->enterBlock(type, detail);
        };
        parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            return static_cast<Builder*>(self)->leaveBlock(type, detail);
        };
        parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
            static_cast<Builder*>(self)->enterSpan(type, detail);
            return 0;
        };
        parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
            static_cast<Builder*>(self)->leaveSpan(type);
            return 0;
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR* characters, MD_SIZE size, void* self) {
            return static_cast<Builder*>(self)->text(type, characters, size);
        };
        const int result = md_parse(text.constData(), MD_SIZE(text.size()), &parser, this);
        return result == 0 && !stopped_;
    }

private:
    struct Container {
        enum Kind { quote, list, item };
        explicit Container(Kind k)
            : kind(k) {}
        Kind kind;
        bool ordered = false;
        bool tight = false;
        char delimiter = '.';
        char bulletMark = '-';
        unsigned next = 1; // a list's next number
        // An item's markers, Markdown and shown, until its first block takes them.
        QString markdownMarker;
        qsizetype markdownWidth = 0; // of the marker as written, number and all
        QString shownMarker;
        bool markerUsed = false;
        int depth = 0;    // a list's depth among the lists around it
        qreal column = 0; // an item's indent
    };

    bool stopping() {
        if (!stopped_ && stop_ && stop_())
            stopped_ = true;
        return stopped_;
    }

    int enterBlock(MD_BLOCKTYPE type, void* detail) {
        if (stopping())
            return 1;
        // Text straight in a tight list's item is a paragraph of it, which ends with the item's next block.
        if (implicitParagraph_)
            closeLeaf();
        switch (type) {
        case MD_BLOCK_DOC:
            break;
        case MD_BLOCK_QUOTE:
            containers_.push_back(Container(Container::quote));
            break;
        case MD_BLOCK_UL: {
            const auto* ul = static_cast<const MD_BLOCK_UL_DETAIL*>(detail);
            Container list(Container::list);
            list.tight = ul->is_tight;
            list.bulletMark = ul->mark;
            list.depth = listDepth();
            containers_.push_back(list);
            break;
        }
        case MD_BLOCK_OL: {
            const auto* ol = static_cast<const MD_BLOCK_OL_DETAIL*>(detail);
            Container list(Container::list);
            list.ordered = true;
            list.tight = ol->is_tight;
            list.delimiter = ol->mark_delimiter;
            list.next = ol->start;
            list.depth = listDepth();
            containers_.push_back(list);
            break;
        }
        case MD_BLOCK_LI:
            enterItem(*static_cast<const MD_BLOCK_LI_DETAIL*>(detail));
            break;
        case MD_BLOCK_P:
            openLeaf(QTextBlockFormat(), QTextCharFormat());
            break;
        case MD_BLOCK_H: {
            const int level = int(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level);
            QTextBlockFormat format;
            format.setHeadingLevel(level);
            format.setTopMargin(document_.isEmpty() && !opened_ ? 0 : headingSpacing);
            format.setBottomMargin(blockSpacing / 2);
            QTextCharFormat characters;
            characters.setFontWeight(QFont::Bold);
            // 1.5, 1.25 and 1.1 times the text; the lower levels as large as the text, in bold.
            static constexpr qreal scale[] = {1.5, 1.25, 1.1, 1, 1, 1};
            characters.setFontPointSize(fontSize() * scale[std::clamp(level, 1, 6) - 1]);
            openLeaf(format, characters);
            break;
        }
        case MD_BLOCK_CODE: {
            const auto* code = static_cast<const MD_BLOCK_CODE_DETAIL*>(detail);
            codeInfo_ = code->fence_char ? attributeText(code->info) : QString();
            openCodeLine(true);
            break;
        }
        case MD_BLOCK_HTML:
            openLeaf(QTextBlockFormat(), QTextCharFormat());
            break;
        case MD_BLOCK_HR: {
            QTextBlockFormat format;
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
            openLeaf(format, QTextCharFormat());
            break;
        }
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY:
            break;
        case MD_BLOCK_TABLE:
            table_.clear();
            tableColumns_ = int(static_cast<const MD_BLOCK_TABLE_DETAIL*>(detail)->col_count);
            inTable_ = true;
            // Its cells take nothing of the block before it (a heading's size, say).
            closeLeaf();
            base_ = QTextCharFormat();
            formats_.assign(1, base_);
            break;
        case MD_BLOCK_TR:
            table_.emplace_back().reserve(size_t(std::max(0, tableColumns_)));
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            TableCell cell;
            switch (static_cast<const MD_BLOCK_TD_DETAIL*>(detail)->align) {
            case MD_ALIGN_CENTER:
                cell.alignment = Qt::AlignHCenter;
                break;
            case MD_ALIGN_RIGHT:
                cell.alignment = Qt::AlignRight;
                break;
            default:
                break;
            }
            if (!table_.empty())
                table_.back().push_back(std::move(cell));
            if (type == MD_BLOCK_TH)
                pushFormat([](QTextCharFormat& format) { format.setFontWeight(QFont::Bold); });
            break;
        }
        }
        return 0;
    }

    int leaveBlock(MD_BLOCKTYPE type, void*) {
        if (implicitParagraph_ && type != MD_BLOCK_LI)
            closeLeaf();
        switch (type) {
        case MD_BLOCK_QUOTE:
            containers_.pop_back();
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            containers_.pop_back();
            // The list's last block keeps the space of a paragraph below it.
            spaceBelowLast(blockSpacing);
            break;
        case MD_BLOCK_LI:
            closeLeaf();
            // An empty item still shows its marker.
            if (!containers_.empty() && !containers_.back().markerUsed) {
                openLeaf(QTextBlockFormat(), QTextCharFormat());
                closeLeaf();
            }
            containers_.pop_back();
            break;
        case MD_BLOCK_CODE:
            pendingCodeBreak_ = false;
            closeLeaf();
            spaceBelowLast(blockSpacing);
            break;
        case MD_BLOCK_P:
        case MD_BLOCK_H:
        case MD_BLOCK_HTML:
        case MD_BLOCK_HR:
            closeLeaf();
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            flush();
            if (type == MD_BLOCK_TH)
                popFormat();
            break;
        case MD_BLOCK_TABLE:
            inTable_ = false;
            if (!insertTable())
                return 1;
            break;
        default:
            break;
        }
        return stopping() ? 1 : 0;
    }

    void enterSpan(MD_SPANTYPE type, void* detail) {
        switch (type) {
        case MD_SPAN_EM:
            pushFormat([](QTextCharFormat& format) { format.setFontItalic(true); });
            break;
        case MD_SPAN_STRONG:
            pushFormat([](QTextCharFormat& format) { format.setFontWeight(QFont::Bold); });
            break;
        case MD_SPAN_DEL:
            pushFormat([](QTextCharFormat& format) { format.setFontStrikeOut(true); });
            break;
        case MD_SPAN_U:
            pushFormat([](QTextCharFormat& format) { format.setFontUnderline(true); });
            break;
        case MD_SPAN_CODE:
            pushFormat([this](QTextCharFormat& format) {
                format.setFontFamilies(codeFamilies_);
                format.setFontFixedPitch(true);
            });
            break;
        case MD_SPAN_IMG:
            // Its alternative text, in italics; nothing is loaded.
            pushFormat([](QTextCharFormat& format) { format.setFontItalic(true); });
            break;
        case MD_SPAN_A: {
            const QString href = attributeText(static_cast<const MD_SPAN_A_DETAIL*>(detail)->href);
            const QColor link = style_.link;
            // Shown as the words it is, with nothing to click, unless it opens.
            const bool opens = opensNoteLink(QUrl(href));
            pushFormat([&](QTextCharFormat& format) {
                if (!opens)
                    return;
                format.setAnchor(true);
                format.setAnchorHref(href);
                format.setForeground(link);
                format.setFontUnderline(true);
            });
            break;
        }
        default:
            pushFormat([](QTextCharFormat&) {});
            break;
        }
    }

    void leaveSpan(MD_SPANTYPE) { popFormat(); }

    int text(MD_TEXTTYPE type, const MD_CHAR* characters, MD_SIZE size) {
        addText(type, characters, size);
        // A code block or a paragraph may be the whole note: asked within it too.
        return (++texts_ & 1023) == 0 && stopping() ? 1 : 0;
    }

    void addText(MD_TEXTTYPE type, const MD_CHAR* characters, MD_SIZE size) {
        const QString text = QString::fromUtf8(characters, qsizetype(size));
        if (inCode_) {
            addCode(text);
            return;
        }
        if (!inTable_ && !leafOpen_) {
            // A tight item's text, or text outside any block.
            openLeaf(QTextBlockFormat(), QTextCharFormat());
            implicitParagraph_ = true;
        }
        switch (type) {
        case MD_TEXT_NULLCHAR:
            append(QString(QChar::ReplacementCharacter));
            break;
        case MD_TEXT_BR:
            append(QString(QChar::LineSeparator));
            break;
        case MD_TEXT_SOFTBR:
            // A line break within a paragraph reads as a space.
            append(u" "_qs);
            break;
        case MD_TEXT_ENTITY:
            append(decodedEntity(text));
            break;
        default:
            append(text);
            break;
        }
    }

    // Code text comes with its line breaks: each line is a block of its own on the code background.
    void addCode(const QString& text) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype end = text.indexOf(u'\n', from);
            const QString line = text.mid(from, end < 0 ? -1 : end - from);
            if (!line.isEmpty()) {
                if (pendingCodeBreak_)
                    openCodeLine(false);
                pendingCodeBreak_ = false;
                append(line);
            }
            if (end < 0)
                break;
            if (pendingCodeBreak_)
                openCodeLine(false);
            pendingCodeBreak_ = true;
            from = end + 1;
        }
    }

    void openCodeLine(bool first) {
        flush();
        QTextBlockFormat format;
        format.setBackground(style_.codeBackground);
        format.setTopMargin(first ? blockSpacing : 0);
        format.setBottomMargin(0);
        format.setNonBreakableLines(false);
        format.setProperty(NoteBlock::codeInfo, codeInfo_);
        if (first)
            format.setProperty(NoteBlock::codeStart, true);
        QTextCharFormat characters;
        characters.setFontFamilies(codeFamilies_);
        characters.setFontFixedPitch(true);
        characters.setForeground(style_.codeText);
        if (!first)
            leafOpen_ = false;
        openLeaf(format, characters);
        inCode_ = true;
    }

    // The innermost lists around, counted.
    int listDepth() const {
        return int(std::count_if(containers_.begin(), containers_.end(),
                                 [](const Container& c) { return c.kind == Container::list; }));
    }

    void enterItem(const MD_BLOCK_LI_DETAIL& detail) {
        Container& list = containers_.back();
        Container item(Container::item);
        static const QString bullets[] = {u"•"_qs, u"◦"_qs, u"▪"_qs};
        if (list.ordered) {
            // The number in the Markdown is the one shown: the block's format names no number, so that
            // the items of a list share one format (a format per item costs time and memory).
            const QString number = QString::number(list.next++);
            item.markdownMarker = QString(noteNumberMark) + QChar::fromLatin1(list.delimiter);
            // Numbers of up to three digits end where the text starts, padded with spaces of a digit's width.
            item.shownMarker = QString(std::max<qsizetype>(0, 3 - number.size()), figureSpace) + number +
                               QChar::fromLatin1(list.delimiter);
        } else {
            item.markdownMarker = QString(QChar::fromLatin1(list.bulletMark));
            item.shownMarker = bullets[list.depth % 3];
        }
        if (detail.is_task) {
            const bool done = detail.task_mark == 'x' || detail.task_mark == 'X';
            item.markdownMarker += done ? u" [x]"_qs : u" [ ]"_qs;
            item.shownMarker =
                (list.ordered ? item.shownMarker + u' ' : QString()) + (done ? u"☑"_qs : u"☐"_qs);
        }
        item.markdownWidth =
            item.markdownMarker.size() + (list.ordered ? QString::number(list.next - 1).size() - 1 : 0);
        item.tight = list.tight;
        // The items of a list line up: a numbered one's text after three digits, or as many as its
        // number has.
        item.column = std::max(itemIndent, advance(item.shownMarker + u' '));
        containers_.push_back(item);
    }

    qreal fontSize() const {
        const QFont font = document_.defaultFont();
        return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    }

    // The width of a marker; digits are all as wide as a figure space.
    qreal advance(const QString& text) {
        QString key = text;
        for (QChar& c : key) {
            if (c.isDigit())
                c = figureSpace;
        }
        auto known = advances_.constFind(key);
        if (known == advances_.cend())
            known = advances_.insert(key, metrics_.horizontalAdvance(key));
        return *known;
    }

    // Starts the block of a paragraph, heading, code line or rule, within the containers around it.
    void openLeaf(QTextBlockFormat format, const QTextCharFormat& characters) {
        closeLeaf();
        qreal left = 0;
        int quotes = 0;
        int lists = 0;
        QString prefix;
        QString marker;
        for (Container& container : containers_) {
            if (container.kind == Container::quote) {
                if (++quotes <= deepestIndent)
                    left += quoteIndent;
                prefix += u"> "_qs;
            } else if (container.kind == Container::item) {
                if (++lists <= deepestIndent)
                    left += container.column;
                if (!container.markerUsed) {
                    container.markerUsed = true;
                    prefix += container.markdownMarker + u' ';
                    marker += container.shownMarker + u' ';
                } else {
                    prefix += QString(container.markdownWidth + 1, u' ');
                }
            }
        }
        if (quotes > 0)
            format.setProperty(QTextFormat::BlockQuoteLevel, quotes);
        format.setLeftMargin(left);
        if (!prefix.isEmpty())
            format.setProperty(NoteBlock::markdownPrefix, prefix);
        const bool inItem = lists > 0;
        if (!marker.isEmpty()) {
            // The marker hangs before the text, which lines up with the item's other lines.
            format.setTextIndent(-advance(marker));
            format.setProperty(NoteBlock::markerLength, int(marker.size()));
        }
        if (!format.hasProperty(QTextFormat::BlockBottomMargin)) {
            // A tight list's items stand close; anything else is spaced as a paragraph.
            const bool tight =
                inItem && containers_.back().kind == Container::item && containers_.back().tight;
            format.setBottomMargin(tight ? blockSpacing / 3 : blockSpacing);
        }
        if (opened_ && !reuseEmpty_) {
            cursor_.insertBlock(format, characters);
        } else {
            cursor_.setBlockFormat(format);
            cursor_.setBlockCharFormat(characters);
            opened_ = true;
            reuseEmpty_ = false;
        }
        base_ = characters;
        formats_.assign(1, characters);
        leafOpen_ = true;
        implicitParagraph_ = false;
        inCode_ = false;
        if (!marker.isEmpty()) {
            QTextCharFormat shown = characters;
            shown.setFontItalic(false);
            leafRuns_.append({0, int(marker.size()), shown});
            leafText_ = marker;
        }
    }

    void closeLeaf() {
        flush();
        insertLeaf();
        leafOpen_ = false;
        implicitParagraph_ = false;
        inCode_ = false;
    }

    void spaceBelowLast(qreal space) {
        if (!opened_)
            return;
        QTextBlockFormat format = cursor_.blockFormat();
        if (format.bottomMargin() < space) {
            format.setBottomMargin(space);
            cursor_.setBlockFormat(format);
        }
    }

    template <typename Change> void pushFormat(Change change) {
        flush();
        QTextCharFormat format = formats_.empty() ? base_ : formats_.back();
        change(format);
        formats_.push_back(format);
    }

    void popFormat() {
        flush();
        if (formats_.size() > 1)
            formats_.pop_back();
    }

    // Text of the current format is gathered and inserted at once.
    void append(const QString& text) { pending_ += text; }

    void flush() {
        if (pending_.isEmpty())
            return;
        const QTextCharFormat format = formats_.empty() ? base_ : formats_.back();
        if (inTable_) {
            if (!table_.empty() && !table_.back().empty()) {
                TableCell& cell = table_.back().back();
                cell.text += pending_;
                cell.runs.emplace_back(int(pending_.size()), format);
            }
        } else {
            leafRuns_.append({int(leafText_.size()), int(pending_.size()), format});
            leafText_ += pending_;
        }
        pending_.clear();
    }

    // The text of the block just closed goes in: a paragraph too long to lay out whole as blocks of
    // whole lines as it wraps at the note's width, each after the first marked as going on.
    void insertLeaf() {
        if (leafText_.isEmpty())
            return;
        std::vector<int> cuts;
        if (width_ > 0 && leafText_.size() > longestWholeBlock) {
            const QTextBlockFormat format = cursor_.blockFormat();
            const qreal available = width_ - 2 * document_.documentMargin() - format.leftMargin() -
                                    format.rightMargin() - format.indent() * document_.indentWidth();
            cuts = lineCuts(leafText_, leafRuns_,
                            cursor_.blockCharFormat().font().resolve(document_.defaultFont()),
                            format.textIndent(), available, stop_);
        }
        QTextBlockFormat piece = cursor_.blockFormat();
        const QTextCharFormat characters = cursor_.blockCharFormat();
        if (!cuts.empty()) {
            QTextBlockFormat first = piece;
            first.setBottomMargin(0);
            cursor_.setBlockFormat(first);
            piece.setTextIndent(0);
            piece.setTopMargin(0);
            piece.clearProperty(NoteBlock::markerLength);
            piece.clearProperty(NoteBlock::markdownPrefix);
            piece.setProperty(NoteBlock::continuesParagraph, true);
            document_.setProperty(cutWidthProperty, width_);
        }
        const qreal bottom = piece.bottomMargin();
        auto cut = cuts.begin();
        for (const QTextLayout::FormatRange& run : leafRuns_) {
            int at = run.start;
            const int end = run.start + run.length;
            while (at < end) {
                if (cut != cuts.end() && *cut == at) {
                    piece.setBottomMargin(cut + 1 == cuts.end() ? bottom : 0);
                    cursor_.insertBlock(piece, characters);
                    ++cut;
                }
                const int next = cut != cuts.end() ? std::min(end, *cut) : end;
                cursor_.insertText(leafText_.mid(at, next - at), run.format);
                at = next;
            }
        }
        leafText_.clear();
        leafRuns_.clear();
    }

    // The collected table: a short one as a table, a long one as a block per row (Qt lays a table out
    // whole, at a cost per row many times a line's).
    bool insertTable() {
        const int columns = tableColumns_;
        const int rows = int(table_.size());
        if (columns <= 0 || rows == 0)
            return true;
        closeLeaf();
        const bool done = rows > longestCellTable ? insertTableRows() : insertCellTable();
        table_.clear();
        table_.shrink_to_fit();
        return done;
    }

    bool insertCellTable() {
        const int columns = tableColumns_;
        const int rows = int(table_.size());
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderBrush(style_.tableBorder);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellPadding(4);
        format.setCellSpacing(0);
        format.setLeftMargin(containerIndent());
        format.setTopMargin(blockSpacing);
        format.setBottomMargin(blockSpacing);
        if (stopping())
            return false;
        QTextTable* table = cursor_.insertTable(rows, columns, format);
        QTextCursor cell(&document_);
        int position = table->cellAt(0, 0).firstPosition();
        for (const auto& row : table_) {
            for (int c = 0; c < columns; ++c) {
                cell.setPosition(position);
                if (c < int(row.size())) {
                    const TableCell& source = row[size_t(c)];
                    if (source.alignment != Qt::AlignLeft) {
                        QTextBlockFormat aligned;
                        aligned.setAlignment(source.alignment);
                        cell.setBlockFormat(aligned);
                    }
                    qsizetype at = 0;
                    for (const auto& [length, characters] : source.runs) {
                        cell.insertText(source.text.mid(at, length), characters);
                        at += length;
                    }
                }
                position = cell.position() + 1;
            }
        }
        cursor_.movePosition(QTextCursor::End);
        opened_ = true;
        // The block after the table takes the next paragraph.
        reuseEmpty_ = true;
        return true;
    }

    // The width of a cell's text: the sum of its characters' advances, which is what Qt lays out but
    // for kerning, and a few times faster to find for a table of 100,000 rows.
    qreal cellWidth(const TableCell& cell) {
        qreal width = 0;
        qsizetype at = 0;
        for (const auto& [length, characters] : cell.runs) {
            const bool bold = characters.fontWeight() >= QFont::DemiBold;
            const bool code = characters.fontFixedPitch();
            CharAdvances& advances = code ? codeAdvances_ : bold ? boldAdvances_ : plainAdvances_;
            if (!advances.metrics) {
                QFont font = document_.defaultFont();
                if (code) {
                    font.setFamilies(codeFamilies_);
                    font.setFixedPitch(true);
                }
                font.setBold(bold);
                advances.metrics.emplace(font);
                advances.latin.fill(-1);
            }
            for (qsizetype i = at; i < at + length && i < cell.text.size(); ++i) {
                const char16_t c = cell.text[i].unicode();
                if (c < advances.latin.size()) {
                    qreal& known = advances.latin[c];
                    if (known < 0)
                        known = advances.metrics->horizontalAdvance(QChar(c));
                    width += known;
                } else {
                    auto known = advances.other.constFind(c);
                    if (known == advances.other.cend())
                        known = advances.other.insert(c, advances.metrics->horizontalAdvance(QChar(c)));
                    width += *known;
                }
            }
            at += length;
        }
        return width;
    }

    // Columns too wide together for `available` share it: those narrower than their share keep their
    // width, the others split the rest, so that one long cell does not push the others out of sight.
    // A cell wider than its column then moves the rest of its row on. True when any column was narrowed.
    static bool shareWidth(std::vector<qreal>& widths, qreal available) {
        qreal total = 0;
        for (qreal width : widths)
            total += width;
        if (total <= available)
            return false;
        std::vector<qreal> sorted = widths;
        std::sort(sorted.begin(), sorted.end());
        qreal left = std::max(available, qreal(narrowestColumn) * qreal(widths.size()));
        qreal share = 0;
        for (size_t i = 0; i < sorted.size(); ++i) {
            share = left / qreal(sorted.size() - i);
            if (sorted[i] > share)
                break;
            left -= sorted[i];
        }
        for (qreal& width : widths)
            width = std::min(width, share);
        return true;
    }

    // A long table as a block per row, its cells apart by tabs that stop where each column starts
    // (or ends, or is centred, as the column is aligned), measured from the widest cell of each.
    bool insertTableRows() {
        const int columns = tableColumns_;
        std::vector<qreal> widths(size_t(columns), 0);
        std::vector<Qt::Alignment> alignments(size_t(columns), Qt::AlignLeft);
        for (size_t r = 0; r < table_.size(); ++r) {
            if ((r & 4095) == 0 && stopping())
                return false;
            auto& row = table_[r];
            for (int c = 0; c < columns && c < int(row.size()); ++c) {
                TableCell& cell = row[size_t(c)];
                // A tab in a cell would move what follows into the next column.
                cell.text.replace(u'\t', u' ');
                widths[size_t(c)] = std::max(widths[size_t(c)], cellWidth(cell));
                if (r == 0)
                    alignments[size_t(c)] = cell.alignment;
            }
        }
        const qreal left = containerIndent();
        // The gap stays after the last column too: room for a scroll bar that comes with the rows.
        if (width_ > 0 &&
            shareWidth(widths, width_ - 2 * document_.documentMargin() - left - tableColumnGap * columns))
            document_.setProperty(cutWidthProperty, width_);
        QList<QTextOption::Tab> tabs;
        qreal x = 0;
        for (int c = 0; c < columns; ++c) {
            const qreal width = std::ceil(widths[size_t(c)]);
            // The first column starts the row: its alignment is the text's own.
            if (c > 0) {
                const Qt::Alignment alignment = alignments[size_t(c)];
                if (alignment == Qt::AlignRight)
                    tabs.append(QTextOption::Tab(x + width, QTextOption::RightTab));
                else if (alignment == Qt::AlignHCenter)
                    tabs.append(QTextOption::Tab(x + width / 2, QTextOption::CenterTab));
                else
                    tabs.append(QTextOption::Tab(x, QTextOption::LeftTab));
            }
            x += width + tableColumnGap;
        }
        QTextBlockFormat format;
        format.setLeftMargin(left);
        format.setTabPositions(tabs);
        format.setTopMargin(0);
        format.setBottomMargin(0);
        format.setProperty(NoteBlock::tableRow, columns);
        // Every other row, and the header, on a shade of the rules' colour; the formats are shared.
        QColor shade = style_.tableBorder;
        shade.setAlphaF(0.18f);
        QColor headerShade = style_.tableBorder;
        headerShade.setAlphaF(0.35f);
        QTextBlockFormat header = format;
        header.setTopMargin(blockSpacing);
        header.setBackground(headerShade);
        header.setProperty(NoteBlock::tableHeader, true);
        QTextBlockFormat odd = format;
        odd.setBackground(shade);
        const QTextCharFormat characters;
        const int rows = int(table_.size());
        for (int r = 0; r < rows; ++r) {
            if ((r & 1023) == 0 && stopping())
                return false;
            QTextBlockFormat rowFormat = r == 0 ? header : r % 2 == 0 ? odd : format;
            if (r == rows - 1)
                rowFormat.setBottomMargin(blockSpacing);
            if (opened_ && !reuseEmpty_) {
                cursor_.insertBlock(rowFormat, characters);
            } else {
                cursor_.setBlockFormat(rowFormat);
                cursor_.setBlockCharFormat(characters);
                opened_ = true;
                reuseEmpty_ = false;
            }
            const auto& row = table_[size_t(r)];
            // Most rows are of one format: a row is then put in at once, a few times faster.
            QString text;
            bool plain = true;
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    text += u'\t';
                if (c >= int(row.size()))
                    continue;
                text += row[size_t(c)].text;
                for (const auto& run : row[size_t(c)].runs)
                    plain = plain && run.second == characters;
            }
            if (plain) {
                cursor_.insertText(text, characters);
                continue;
            }
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    cursor_.insertText(u"\t"_qs, characters);
                if (c >= int(row.size()))
                    continue;
                const TableCell& cell = row[size_t(c)];
                qsizetype at = 0;
                for (const auto& [length, run] : cell.runs) {
                    cursor_.insertText(cell.text.mid(at, length), run);
                    at += length;
                }
            }
        }
        return true;
    }

    qreal containerIndent() const {
        qreal left = 0;
        int quotes = 0;
        int lists = 0;
        for (const Container& container : containers_) {
            if (container.kind == Container::quote && ++quotes <= deepestIndent)
                left += quoteIndent;
            else if (container.kind == Container::item && ++lists <= deepestIndent)
                left += container.column;
        }
        return left;
    }

    QTextDocument& document_;
    QTextCursor cursor_;
    const NoteStyle& style_;
    const RenderStop& stop_;
    qreal width_;
    QFontMetricsF metrics_;
    QHash<QString, qreal> advances_;
    QStringList codeFamilies_;
    std::vector<Container> containers_;
    std::vector<QTextCharFormat> formats_;
    QTextCharFormat base_;
    QString pending_;
    // The block being made, its text in runs of one format; in once it is whole.
    QString leafText_;
    QList<QTextLayout::FormatRange> leafRuns_;
    bool opened_ = false;     // the document's first block is taken
    bool reuseEmpty_ = false; // the empty block after a table is the next block
    bool leafOpen_ = false;
    bool implicitParagraph_ = false;
    bool inCode_ = false;
    bool pendingCodeBreak_ = false;
    QString codeInfo_;
    bool inTable_ = false;
    int tableColumns_ = 0;
    std::vector<std::vector<TableCell>> table_;
    struct CharAdvances {
        std::optional<QFontMetricsF> metrics;
        std::array<qreal, 256> latin{};
        QHash<char16_t, qreal> other;
    };
    CharAdvances plainAdvances_;
    CharAdvances boldAdvances_;
    CharAdvances codeAdvances_;
    bool stopped_ = false;
    unsigned texts_ = 0;
};

} // namespace

qsizetype notePreviewLength(const QString& markdown, qsizetype most) {
    if (markdown.size() <= most)
        return markdown.size();
    const QStringView start = QStringView(markdown).left(most);
    // Most of the start, or the blank line is a list's or a code block's: a line will do as well.
    const auto enough = [most](qsizetype end) { return end >= most / 4; };
    for (qsizetype line = start.lastIndexOf(u'\n'); line > 0; line = start.lastIndexOf(u'\n', line - 1)) {
        if (!enough(line))
            break;
        // A line of nothing but spaces before it: the end of a block.
        qsizetype before = line - 1;
        while (before >= 0 && (start[before] == u' ' || start[before] == u'\t'))
            --before;
        if (before >= 0 && start[before] == u'\n')
            return line + 1;
    }
    if (const qsizetype line = start.lastIndexOf(u'\n'); line > 0 && enough(line))
        return line + 1;
    if (const qsizetype space = start.lastIndexOf(u' '); space > 0 && enough(space))
        return space + 1;
    // One word the length of the preview: cut between two characters, not within one.
    return start.back().isHighSurrogate() ? most - 1 : most;
}

qreal noteCutWidth(const QTextDocument& document) {
    return document.property(cutWidthProperty).toReal();
}

bool renderNoteMarkdown(QTextDocument& document, const QString& markdown, const NoteStyle& style,
                        const RenderStop& stop, qreal width) {
    QTextCursor edit(&document);
    // One edit block: nothing is laid out, nor a cursor placed, until every block is in.
    edit.beginEditBlock();
    Builder builder(document, style, stop, width);
    const bool done = builder.build(markdown);
    edit.endEditBlock();
    return done;
}

} // namespace tavrine
