#pragma once

// Lays its widgets out in as many equal columns as fit at a minimum column width (or a fixed number of
// columns), row after row, each row as tall as its tallest widget.

#include <QLayout>
#include <QList>

namespace tavrine {

class AdaptiveGridLayout : public QLayout {
public:
    // `columns` > 0 fixes the number of columns; otherwise as many of `minimumWidth` as fit.
    AdaptiveGridLayout(int minimumWidth, int spacing, int columns = 0, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // The number of columns at a width.
    int columnCount(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int minimumWidth_;
    int spacing_;
    int columns_;
};

} // namespace tavrine
