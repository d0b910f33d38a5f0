#pragma once

// The glyph at the start of the search header: a magnifying glass (a scope under blueprintLab, a
// ">" under terminalAscii) in the theme's weight and colour, 24 points wide.

#include <QWidget>

namespace tavrine {

class SearchGlyph : public QWidget {
public:
    explicit SearchGlyph(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace tavrine
