#pragma once

// The views' text label: an optional symbol before plain text (never markup) in one font and colour,
// either on one line (cut with an ellipsis at its end, or in its middle for a path, whose file name
// matters as much as its first folder) or wrapped at word boundaries onto as many lines as it needs,
// up to a limit after which the last line is cut. Coloured text can be kept readable on the theme's
// surfaces. The text is the label's accessible name.

#include "core/appearance/AppearanceColor.h"
#include "ui/kit/SymbolLine.h"

#include <QWidget>

#include <memory>

namespace tavrine {

class TextLabel : public QWidget {
    Q_OBJECT

public:
    explicit TextLabel(QWidget* parent = nullptr);
    TextLabel(const QString& symbol, const QString& text, const QFont& font, const AppearanceColor& color,
              QWidget* parent = nullptr);
    ~TextLabel() override;

    void setContent(const QString& symbol, const QString& text);
    void setText(const QString& text) { setContent(symbol_, text); }
    void setColor(const AppearanceColor& color);
    // Darkens or lightens the colour just enough to stay readable on the theme's surface (a
    // translucent one becomes solid).
    void setLegible(bool legible);
    bool isLegible() const { return legible_; }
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
    // The width the text and its symbol take on one line.
    int naturalWidth() const;
    // The text as drawn at the current width, or at another: cut where it does not fit.
    QStringList shownLines() const { return shownLines(width()); }
    QStringList shownLines(int width) const;

    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Laid;
    SymbolLine symbolLine() const { return SymbolLine(symbol_, font()); }
    qreal textIndent() const { return symbolLine().indent(!text_.isEmpty()); }
    // Kept for the last width and font: laying out shapes the text, and a label in a row repaints
    // with every result.
    const Laid& laidOut(int width) const;
    void relayOut();

    QString symbol_;
    QString text_;
    AppearanceColor color_ = AppearanceColor::system(SystemColor::primary);
    bool legible_ = false;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    bool wrap_ = false;
    int maximumLines_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    mutable std::unique_ptr<Laid> laid_;
};

} // namespace tavrine
