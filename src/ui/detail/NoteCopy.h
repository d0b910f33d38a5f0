#pragma once

// What copying part of a rendered note puts on the clipboard: its Markdown (a list item with its own
// number, "10." for the tenth, so the copy is the list it was; code fenced; a table's rows), its text as
// it reads, and HTML that shows the same numbers wherever it is pasted. A paragraph made of pieces
// (a long one) comes back as the one paragraph it is.

#include <QString>

class QMimeData;
class QTextCursor;

namespace tavrine {

struct NoteCopy {
    QString text;
    QString markdown;
    QString html;
};

// The copy of the cursor's selection in a document made by renderNoteMarkdown.
NoteCopy noteCopy(const QTextCursor& selection);

// The same, as the clipboard takes it: text/plain, text/markdown and text/html.
QMimeData* noteMimeData(const QTextCursor& selection);

} // namespace tavrine
