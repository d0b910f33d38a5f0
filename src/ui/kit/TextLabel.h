#pragma once

// A line of text: an optional symbol before the text, in one colour, either on one
// line (cut with an ellipsis at the end or in the middle) or wrapped onto as many lines as it
// needs, up to a limit after which the last line is cut. Coloured text can be kept readable on the
// theme's surfaces.

#include "core/appearance/AppearanceColor.h"

#include <QWidget>

namespace tavrine {

class TextLabel : public QWidget {
    Q_OBJECT

public:
    // Between the symbol and the text.
    static constexpr qreal symbolSpacing = 4;

    explicit TextLabel(QWidget* parent = nullptr);
    TextLabel(const QString& symbol, const QString& text, const QFont& font, const AppearanceColor& color,
              QWidget* parent = nullptr);

    void setContent(const QString& symbol, const QString& text);
    void setText(const QString& text) { setContent(symbol_, text); }
    void setColor(const AppearanceColor& color);
    // Darkens or lightens the colour just enough to stay readable on the theme's surface (a
    // translucent one becomes solid).
    void setLegible(bool legible);
    void setElideMode(Qt::TextElideMode mode);
    // Wraps the text; 0 lines means no limit.
    void setWrapping(bool wrap, int maximumLines = 0);
    void setAlignment(Qt::Alignment alignment);

    const QString& symbol() const { return symbol_; }
    const QString& text() const { return text_; }
    const AppearanceColor& color() const { return color_; }
    // The colour the text is drawn in now.
    QColor shownColor() const;
    // The lines the text takes at the current width.
    int lineCount() const;
    // The text as drawn: cut where it does not fit.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal symbolSide() const;
    qreal textIndent() const;
    QStringList layOut(qreal width) const;

    QString symbol_;
    QString text_;
    AppearanceColor color_ = AppearanceColor::system(SystemColor::primary);
    bool legible_ = false;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    bool wrap_ = false;
    int maximumLines_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

} // namespace tavrine
