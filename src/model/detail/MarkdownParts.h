#pragma once

// Where a long note's Markdown can be cut so that each part parses on its own as it does within the
// whole: Qt's Markdown importer takes time that grows with the square of a note's lists, so a long
// note is parsed part by part.

#include <QList>
#include <QStringView>

namespace tavrine {

// `markdown` in parts of at least `partLength` characters (the last may be shorter), cut only after a
// blank line outside fenced code and before a line that starts a heading or a paragraph (a letter or
// "# "): nothing before such a line reaches into what follows, and nothing after it reaches back. A
// note with a link reference definition stays whole, since a definition applies to all of it.
QList<QStringView> markdownParts(QStringView markdown, qsizetype partLength);

} // namespace tavrine
