#pragma once

// A footer key hint: a symbol and a word ("Copy", "Details") in the theme's hint colour (a shade
// of it that reads on the footer where it does not), in the font its host gives it.

#include <QWidget>

namespace tavrine {

inline constexpr qreal keyHintSpacing = 4;

class KeyHint : public QWidget {
public:
    KeyHint(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    QString text() const { return text_; }
    // The colour it draws in under its current theme.
    QColor hintColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString text_;
};

} // namespace tavrine
