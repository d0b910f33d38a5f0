#pragma once

// A badge's icon string drawn as a symbol or as lettering (the rule is BadgeGlyph::kind): lettering
// in the rounded face at black weight, a symbol at bold weight, both at the font size given and in
// the colour the surrounding badge gives. A symbol whose image is not shipped is drawn as its
// letters.

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace tavrine {

// The size the glyph takes at a font size: a symbol's square, or the lettering's text box.
QSizeF badgeGlyphSize(const QString& icon, qreal fontSize);

// Draws the glyph centred in `rect`.
void paintBadgeGlyph(QPainter& painter, const QRectF& rect, const QString& icon, qreal fontSize,
                     const QColor& color);

class BadgeGlyphView : public QWidget {
public:
    explicit BadgeGlyphView(const QString& icon = {}, qreal fontSize = 12, QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    void setIcon(const QString& icon);
    qreal fontSize() const { return fontSize_; }
    void setFontSize(qreal fontSize);
    // The foreground; the palette's window text when none is set.
    void setColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    qreal fontSize_;
    QColor color_;
};

} // namespace tavrine
