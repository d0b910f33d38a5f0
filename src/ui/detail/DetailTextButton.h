#pragma once

// A copy button of the detail card: a symbol before its label. Bordered (on the theme's control
// background, coloured as the panel's header buttons) for the bug ID's button, which stands beside the badge;
// borderless (in the theme's accent) for the buttons at the end of a row.

#include <QAbstractButton>

namespace tavrine {

class DetailTextButton : public QAbstractButton {
public:
    enum class Style { bordered, borderless };

    DetailTextButton(const QString& symbol, const QString& text, Style style, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    Style buttonStyle() const { return style_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    Style style_;
};

} // namespace tavrine
