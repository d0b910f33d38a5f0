#pragma once

// The lists of a rendered note, each made of lists of a few items. Qt keeps a list's items in order and
// marks them all for layout again whenever one joins it, so that a list of thousands of items takes
// seconds to make, and as long again to copy from one document into another.
//
// A bullet list is shown as lists of nine items each, drawn alike. Qt 6.4 numbers a list's items from
// one, so a numbered list is shown as lists that each show a few of its numbers between a prefix and a
// suffix, the items of one digit in order: item 2406 is the sixth of the list showing "240" before its
// numbers and "." after them, item 2060 the sixth of "2" and "0.", item 6000 the sixth of "" and
// "000.". Qt swaps the prefix and the suffix round in an item written from right to left: a list with
// such an item keeps its own numbers.

#include <QHash>
#include <QPair>
#include <QString>

#include <vector>

class QTextDocument;
class QTextList;

namespace tavrine {

// Where the number `number` (from 1) of an item is shown: the digits before the list's number, the
// zeros after it, and the item's place in that list (from 1 to 9).
struct ListNumberPlace {
    QString before;
    QString after;
    int index = 0;

    friend bool operator==(const ListNumberPlace&, const ListNumberPlace&) = default;
};
ListNumberPlace listNumberPlace(qint64 number);

// A list showing some numbers of a numbered list: the prefix and the suffix of its numbers.
using NumberedPieceKey = QPair<QString, QString>;

// The lists showing one numbered list of a document, each by its key and the position of one of its
// items.
using NumberedPieces = std::vector<QPair<NumberedPieceKey, int>>;

// What splitLists made of a document's numbered lists at its ends, for the document it goes into.
struct SplitLists {
    // The list given as going on one before it.
    NumberedPieces first;
    // The numbered list the document ends with, if it does.
    NumberedPieces last;
    // The document ends with the list given as going on one before it.
    bool lastIsFirst = false;
};

// Makes each list of `document` lists of at most nine items that show as it did, but a numbered list
// with an item written from right to left. The items of `continued` (a numbered list of the document,
// or none) are numbered on after `itemsBefore` items of a list before the document.
SplitLists splitLists(QTextDocument& document, QTextList* continued, qsizetype itemsBefore);

// The numbered list a note being put together from documents ends with, by the lists that show it: the
// lists of a document that goes on with it join them.
class NumberedListJoin {
public:
    // `split`'s document was put into `document`, its positions moved by `shift`; it goes on the list
    // the note ended with before if `continues`.
    void add(QTextDocument& document, const SplitLists& split, int shift, bool continues);

private:
    QHash<NumberedPieceKey, QTextList*> lists_;
};

} // namespace tavrine
