#pragma once

// Read-only text that the pointer can select and that copies its selection (Ctrl+C, or Copy in its
// context menu). Subclasses lay their text out in a QTextLayout and say where it stands; this class
// keeps the selection, draws it and turns the pointer into character positions. Keys it does not
// use go on to its parents, so typing over a selected preview still reaches the search field.

#include <QTextLayout>
#include <QWidget>

namespace tavrine {

class SelectableTextView : public QWidget {
public:
    explicit SelectableTextView(QWidget* parent = nullptr);

    bool hasSelection() const { return anchor_ != position_; }
    QString selectedText() const;
    void selectAll();
    void clearSelection();

protected:
    // The laid-out text, current for the widget's size and theme, and where its origin stands.
    virtual const QTextLayout& textLayout() const = 0;
    virtual QPointF textOrigin() const = 0;
    // The text a selection of the laid-out text copies; the laid-out text itself unless a subclass
    // shows a shortened form.
    virtual QString copiedText(int start, int end) const;
    // The text changed: forget the selection.
    void textChanged();

    // Draws the layout at its origin with the selection over it.
    void drawText(QPainter& painter) const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int cursorAt(QPointF point) const;

    int anchor_ = 0;
    int position_ = 0;
    bool selecting_ = false;
};

} // namespace tavrine
