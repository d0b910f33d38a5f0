/*
 * Splits each list of a document into small lists and, when documents are put together one after
 * another, rejoins a numbered list that runs across them. splitLists gathers the lists, then sends
 * each to showNumbers, which groups items by the text around their digit, or to showInNines, which
 * cuts runs of nine. The numbered pieces at the document's ends are returned as keys and
 * positions. NumberedListJoin::add looks these up again after the insertion, so it has to be
 * called for the documents in their order.
 */
#include "ui/detail/NoteLists.h"

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>

namespace tavrine {

namespace {

// As many items as the digits 1 to 9: the most a list showing numbers holds.
constexpr qsizetype mostItems = 9;

// Copied out first, since moving an item to another list changes the count and the places in the
// one it leaves.
std::vector<QTextBlock> itemsOf(const QTextList& list) {
    std::vector<QTextBlock> items;
    items.reserve(size_t(list.count()));
    for (int i = 0; i < list.count(); ++i)
        items.push_back(list.item(i));
    return items;
}

bool allLeftToRight(const std::vector<QTextBlock>& items) {
    return std::all_of(items.begin(), items.end(),
                       [](const QTextBlock& item) { return item.textDirection() == Qt::LeftToRight; });
}

// The lists, each holding at most nine of `list`'s items, that show the numbers from `itemsBefore` + 1
// on.
NumberedPieces showNumbers(const QTextListFormat& format, const std::vector<QTextBlock>& items,
                           qsizetype itemsBefore) {
    const QString prefix = format.numberPrefix();
    // An unset suffix shows as a full stop, while one set to nothing stays empty.
    const QString suffix =
        format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix() : QStringLiteral(".");
    QHash<NumberedPieceKey, QTextList*> pieces;
    NumberedPieces found;
    for (size_t i = 0; i < items.size(); ++i) {
        // With nothing before, items 1 to 9 share the key "" and ".", 10 and 20 share "" and "0.",
        // and 11 to 19 share "1" and ".". Items come in rising order, so each lands in its list
        // after the smaller digits.
        const ListNumberPlace place = listNumberPlace(itemsBefore + qsizetype(i) + 1);
        const NumberedPieceKey key{prefix + place.before, place.after + suffix};
        QTextList*& piece = pieces[key];
        if (piece) {
            piece->add(items[i]);
            continue;
        }
        QTextListFormat pieceFormat = format;
        pieceFormat.setNumberPrefix(key.first);
        pieceFormat.setNumberSuffix(key.second);
        piece = QTextCursor(items[i]).createList(pieceFormat);
        // A position, not the list: in the document this one is put into, the piece is another
        // object.
        found.push_back({key, items[i].position()});
    }
    return found;
}

// `items` of a list after its first nine, as lists of nine.
void showInNines(const QTextListFormat& format, const std::vector<QTextBlock>& items) {
    QTextList* piece = nullptr;
    // The first nine stay in the list they are in. The first step here is item 9, which makes a
    // list before anything is added to one; 20 items end as 9, 9 and 2.
    for (size_t i = mostItems; i < items.size(); ++i) {
        if (i % mostItems == 0)
            piece = QTextCursor(items[i]).createList(format);
        else
            piece->add(items[i]);
    }
}

} // namespace

ListNumberPlace listNumberPlace(qint64 number) {
    const QString digits = QString::number(number);
    qsizetype last = digits.size() - 1;
    // Stops at the first digit at the latest: 100 gives "", "00" and 1, and 2060 gives "20", "0"
    // and 6.
    while (last > 0 && digits[last] == u'0')
        --last;
    return {digits.first(last), digits.sliced(last + 1), digits[last].digitValue()};
}

SplitLists splitLists(QTextDocument& document, QTextList* continued, qsizetype itemsBefore) {
    struct Found {
        QTextList* list;
        bool continued;
        bool last;
    };
    // Each list once, before any is changed: a list whose items all went is deleted.
    std::vector<Found> lists;
    QTextList* const last = document.lastBlock().textList();
    QSet<QTextList*> seen;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextList* list = block.textList();
        if (list && !seen.contains(list)) {
            seen.insert(list);
            lists.push_back({list, list == continued, list == last});
        }
    }
    SplitLists split;
    for (const Found& found : lists) {
        const QTextListFormat format = found.list->format();
        const std::vector<QTextBlock> items = itemsOf(*found.list);
        if (format.style() == QTextListFormat::ListDecimal && allLeftToRight(items)) {
            NumberedPieces pieces = showNumbers(format, items, found.continued ? itemsBefore : 0);
            // Numbers that go on after 4 items start at 5, yet their new list counts from one
            // until add joins it to the list holding 1 to 4.
            if (found.continued)
                split.first = pieces;
            if (found.last) {
                split.last = std::move(pieces);
                split.lastIsFirst = found.continued;
            }
        } else if (qsizetype(items.size()) > mostItems) {
            showInNines(format, items);
        }
    }
    return split;
}

void NumberedListJoin::add(QTextDocument& document, const SplitLists& split, int shift, bool continues) {
    auto listAt = [&](int position) { return document.findBlock(position + shift).textList(); };
    if (continues) {
        for (const auto& [key, position] : split.first) {
            QTextList* piece = listAt(position);
            QTextList*& known = lists_[key];
            if (!known) {
                known = piece;
            } else if (piece && piece != known) {
                // The emptied piece goes away, so its place is looked up again below.
                for (const QTextBlock& item : itemsOf(*piece))
                    known->add(item);
            }
        }
    }
    // A list that goes on from the start of the document to its end keeps the lists it had, which
    // show numbers it may still need.
    if (!continues || !split.lastIsFirst)
        lists_.clear();
    for (const auto& [key, position] : split.last) {
        if (QTextList* piece = listAt(position))
            lists_[key] = piece;
    }
}

} // namespace tavrine
