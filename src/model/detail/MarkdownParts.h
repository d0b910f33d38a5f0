#pragma once

// Where a long note's Markdown can be cut so that each part parses on its own as it does within the
// whole. Qt's Markdown importer takes time that grows with the square of a note's lists and tables,
// and a note is rendered on a worker that must stop soon when asked: a long note is parsed part by
// part, each small.

#include <QList>
#include <QString>
#include <QStringView>

namespace tavrine {

// A part of a note, parsed on its own as `definitions` followed by `text`.
struct MarkdownPart {
    // The part's own Markdown, a piece of the note's.
    QStringView text;
    // The note's link reference definitions that the part's links may name, one a line, each as the
    // note has it, then a blank line; empty when it needs none. A definition applies to the whole
    // note wherever it stands, and the first of a label wins: they come in the note's order.
    QString definitions;
    // The part starts within a paragraph of the part before, between two of its lines: its first
    // paragraph goes on that one, after a soft line break.
    bool continuesParagraph = false;
    // The part starts within a numbered list, after this many of its items: the list it starts with
    // counts on from there.
    qsizetype listItemsBefore = 0;

    QString markdown() const { return QString(definitions).append(text); }
    friend bool operator==(const MarkdownPart&, const MarkdownPart&) = default;
};

// `markdown` in parts of at least `partLength` characters (the last may be shorter) or of more than
// 512 items of lists, cut only where nothing before reaches into what follows and nothing after
// reaches back:
// - after a blank line outside fenced code and before a line that starts a heading or a paragraph
//   (a letter, digits not making a list item, or "# ");
// - between two lines of a paragraph that stands after a blank line and ends at a blank line or
//   the note's end, when the line after starts with a letter or such digits, the line before ends
//   in no hard break, no emphasis, code, strikethrough or link could open before the cut and close
//   after it, and no line of the paragraph could start another block or make it a heading or table;
// - before an item of a bullet list at the margin ("- ", "* " or "+ ") whose items before were each
//   one line with the same marker: the part's items make a list of their own, drawn as the rest;
// - before an item of a numbered list at the margin ("1. " or "1) ") whose items before, from the
//   list's first, were each one line of text with the same delimiter, in a note with no letter written
//   from right to left: the part says how many items came before.
// A note whose link reference definitions cannot all be told for certain (one within a list or a
// quote, split over lines, or after a line that may not end a paragraph) stays whole. Leading
// definitions alone, which show nothing, are no part of their own.
QList<MarkdownPart> markdownParts(QStringView markdown, qsizetype partLength);

} // namespace tavrine
