#pragma once

// Widgets in as many equal columns of at least a minimum width as the width allows, row after row,
// each as wide as its column; rows are as tall as their tallest widget.

#include <QList>
#include <QWidget>

namespace tavrine {

class ChipGrid : public QWidget {
public:
    ChipGrid(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);

    void addChip(QWidget* chip);
    const QList<QWidget*>& chips() const { return chips_; }
    int columnsFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays the chips out for a width; returns the height they take.
    int place(int width, bool move) const;

    int minimumColumnWidth_;
    int spacing_;
    QList<QWidget*> chips_;
};

} // namespace tavrine
