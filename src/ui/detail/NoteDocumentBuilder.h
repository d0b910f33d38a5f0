#pragma once

// A note's Markdown made into a QTextDocument in one pass of md4c, GitHub's dialect without raw HTML:
// raw HTML stays the text it is, an image becomes its alternative text in italics, and only web and
// e-mail links stay links (the rest are their words). Nothing is read from a file or the network.
//
// Every block is made here, with its own format: a list item is a block that starts with its marker as
// text ("7.", "•", "☐"), hanging in its indent, so a list keeps its numbers and its cost does not grow
// with its length; a table is made once its cells are known: a short one as a table, a long one as a
// block per row whose cells are apart by tabs stopping at its columns, measured from the widest cell of
// each, since Qt lays a table out whole at many times a line's cost; a code block is a block per line
// on the code background. Each block carries what a copy needs to give its Markdown back
// (NoteBlock properties).

#include <QColor>
#include <QFont>
#include <QTextFormat>

#include <functional>

class QTextDocument;

namespace tavrine {

// The colours and code face of a rendered note.
struct NoteStyle {
    QColor text;
    QColor link;
    QColor codeText;
    QColor codeBackground;
    QColor tableBorder;
    QFont code;

    friend bool operator==(const NoteStyle&, const NoteStyle&) = default;
};

// Asked between blocks of a render: whether to stop it.
using RenderStop = std::function<bool()>;

// What a note's blocks carry besides their look.
namespace NoteBlock {
enum Property {
    // The Markdown of the containers in front of the block's text: "> ", "   - [x] ", or "\x01. " for a
    // numbered item, whose number is the one its marker shows.
    markdownPrefix = QTextFormat::UserProperty + 0x4e00,
    // How many characters of the block's text are its list marker and the space after it.
    markerLength,
    // The block goes on the paragraph before it: a piece of a paragraph too long to lay out whole.
    continuesParagraph,
    // A line of a code block, and the info string of its fence.
    codeInfo,
    // The first line of a code block.
    codeStart,
    // A row of a long table, its cells apart by tabs: how many columns the table has.
    tableRow,
    // That row is the table's header.
    tableHeader,
};
} // namespace NoteBlock

// Stands in a numbered item's Markdown prefix for the number its marker shows.
inline constexpr QChar noteNumberMark(0x1);

// A table of more rows than this is drawn as a block per row.
inline constexpr int longestCellTable = 64;
// A paragraph longer than this (in characters) is laid out in pieces when a width is given: Qt lays a
// block out in one go, 8k characters in about 11 ms, 32k in 45 ms.
inline constexpr int longestWholeBlock = 8 * 1024;
// How long those pieces are at most (but for a line longer than that).
inline constexpr int longBlockPiece = 8 * 1024;

// Fills the empty `document` with `markdown` as described above, spaced and coloured in `style`.
// With a `width` (the width the document will be laid out at), a paragraph longer than
// `longestWholeBlock` is made of blocks each holding whole lines of it as it wraps at that width, so that
// it reads, wraps and copies as the one paragraph it is while Qt lays each piece out in a few
// milliseconds. False when `stop` asked to stop: the document is then incomplete.
bool renderNoteMarkdown(QTextDocument& document, const QString& markdown, const NoteStyle& style,
                        const RenderStop& stop = {}, qreal width = 0);

// How much of a long note's Markdown its preview renders: its start up to at most `most` characters,
// cut after its last blank line there (where one block ends and the next starts), else after its last
// line, else after its last space, so that what the preview shows is the note's start as the whole
// note shows it.
qsizetype notePreviewLength(const QString& markdown, qsizetype most);

// The width at which the long paragraphs of a rendered note were cut into pieces, or a long table's
// columns narrowed to fit; 0 when none was.
qreal noteCutWidth(const QTextDocument& document);

} // namespace tavrine
