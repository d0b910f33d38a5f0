/*
 * Keeps a selection as two character offsets into the laid-out text: the anchor, where it was
 * begun, and the position, which moves. Mouse handlers set them through cursorAt, which reads the
 * subclass's layout and origin; drawText uses the same two, so what is hit matches what is drawn.
 * Equal offsets mean nothing is selected, wherever they stand. A subclass calls textChanged when
 * its text changes, since old offsets would point into the new text.
 */
#include "ui/text/SelectableTextView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLine>

#include <algorithm>

namespace tavrine {

SelectableTextView::SelectableTextView(QWidget* parent)
    : QWidget(parent) {
    // Key presses arrive only with focus, which a click gives and Tab does not.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
}

// Takes its offsets in ascending order, as selectedText passes them.
QString SelectableTextView::copiedText(int start, int end) const {
    return textLayout().text().mid(start, end - start);
}

QString SelectableTextView::selectedText() const {
    if (!hasSelection())
        return {};
    return copiedText(std::min(anchor_, position_), std::max(anchor_, position_));
}

void SelectableTextView::selectAll() {
    anchor_ = 0;
    position_ = int(textLayout().text().size());
    update();
}

void SelectableTextView::clearSelection() {
    if (!hasSelection())
        return;
    anchor_ = position_ = 0;
    update();
}

// Also ends a drag under way, which would otherwise go on selecting from offset 0. It does not
// repaint; that is left to the caller.
void SelectableTextView::textChanged() {
    anchor_ = position_ = 0;
    selecting_ = false;
}

void SelectableTextView::drawText(QPainter& painter) const {
    const QTextLayout& layout = textLayout();
    QList<QTextLayout::FormatRange> selections;
    if (hasSelection()) {
        QTextLayout::FormatRange selection;
        selection.start = std::min(anchor_, position_);
        selection.length = std::abs(anchor_ - position_);
        // The active colours are used even when the window is inactive, so the selection looks the
        // same then.
        selection.format.setBackground(palette().brush(QPalette::Active, QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::Active, QPalette::HighlightedText));
        selections.append(selection);
    }
    layout.draw(&painter, textOrigin(), selections);
}

int SelectableTextView::cursorAt(QPointF point) const {
    const QTextLayout& layout = textLayout();
    if (layout.lineCount() == 0)
        return 0;
    const QPointF local = point - textOrigin();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // A point above the text falls on the first line and one below it on the last, so a drag
        // may leave the text.
        if (local.y() < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
    }
    return 0;
}

void SelectableTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Both ends start together, which drops the old selection. Pressing at 8 and dragging to 3
    // leaves the anchor after the position, so readers of the pair sort it.
    anchor_ = position_ = cursorAt(event->position());
    selecting_ = true;
    update();
}

void SelectableTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_)
        return;
    position_ = cursorAt(event->position());
    update();
}

void SelectableTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        selecting_ = false;
}

void SelectableTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The word under the pointer.
    const QString text = textLayout().text();
    const int at = cursorAt(event->position());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(at);
    // In "one two", offset 5 goes back to 4 and on to 7, selecting "two". Offset 4 already starts
    // the word and stays; stepping back from it would give 3.
    int start = words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                    ? at
                    : int(words.toPreviousBoundary());
    words.setPosition(at);
    int end = int(words.toNextBoundary());
    // The finder returns -1 when no boundary is left, which becomes the start or the end of the
    // text.
    anchor_ = std::max(0, start);
    position_ = end < 0 ? int(text.size()) : end;
    selecting_ = false;
    update();
}

void SelectableTextView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy && hasSelection()) {
        QGuiApplication::clipboard()->setText(selectedText());
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    event->ignore();
}

void SelectableTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("Copy"));
    copy->setEnabled(hasSelection());
    QAction* all = menu.addAction(tr("Select All"));
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == copy)
        QGuiApplication::clipboard()->setText(selectedText());
    else if (chosen == all)
        selectAll();
}

void SelectableTextView::focusOutEvent(QFocusEvent* event) {
    // The context menu takes the focus as a popup; clearing then would leave its Copy nothing to
    // copy.
    if (event->reason() != Qt::PopupFocusReason)
        clearSelection();
    QWidget::focusOutEvent(event);
}

} // namespace tavrine
