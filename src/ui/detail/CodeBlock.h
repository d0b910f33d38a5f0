#pragma once

// A script body or an expected output: selectable monospaced text (13 points, medium) on the
// theme's code background, in a rounded rectangle of the theme's row radius with a thin border in
// its command stroke. At most 120 points tall; longer text scrolls inside it.

#include "model/panel/SearchHighlight.h"

#include <QWidget>

namespace tavrine {

class SelectableText;

class CodeBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal maxHeight = 120;
    static constexpr qreal fontSize = 13;

    explicit CodeBlock(const QString& text, const SearchHighlight& highlight, QWidget* parent = nullptr);

    SelectableText* text() const { return text_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followTheme();

    SelectableText* text_;
    QWidget* border_;
};

} // namespace tavrine
