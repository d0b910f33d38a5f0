#include "ui/badges/BadgeGlyphView.h"

#include "core/appearance/BadgeGlyph.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/SymbolRegistry.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavrine {
namespace {

QFont letteringFont(qreal fontSize) {
    return toQFont(FontDesign::rounded, fontSize, FontWeight::black);
}

// What is really drawn. The shipped symbol images stand for the desktop's symbols: a name the kind
// rule would look up is a symbol exactly when an image of it is shipped (the interface's own names
// and the other common ones the table maps), and its letters otherwise.
BadgeGlyph::Kind drawnKind(const QString& icon) {
    BadgeGlyph::Kind kind = BadgeGlyph::kind(icon);
    if (kind.isSymbol()) {
        if (!SymbolRegistry::contains(kind.value))
            kind = BadgeGlyph::Kind::text(kind.value);
        return kind;
    }
    // Lettering that went to the lookup: the whole trimmed icon, longer than two characters or dotted
    // (not a "text:" remainder, not a short glyph).
    const bool lookedUp = kind.value == text::trimmed(icon) &&
                          (text::Graphemes::count(kind.value) > 2 || kind.value.contains(u'.'));
    if (lookedUp && SymbolRegistry::contains(kind.value))
        kind = BadgeGlyph::Kind::symbol(kind.value);
    return kind;
}

} // namespace

QSizeF badgeGlyphSize(const QString& icon, qreal fontSize) {
    const BadgeGlyph::Kind kind = drawnKind(icon);
    if (kind.isSymbol()) {
        const qreal side = SymbolRegistry::symbolSide(fontSize);
        return {side, side};
    }
    const QFontMetricsF metrics(letteringFont(fontSize));
    return {std::ceil(metrics.horizontalAdvance(kind.value)), std::ceil(metrics.height())};
}

void paintBadgeGlyph(QPainter& painter, const QRectF& rect, const QString& icon, qreal fontSize,
                     const QColor& color) {
    const BadgeGlyph::Kind kind = drawnKind(icon);
    if (kind.isSymbol()) {
        SymbolRegistry::paintAtFontSize(painter, rect, kind.value, fontSize, SymbolWeight::bold, color);
        return;
    }
    painter.save();
    painter.setFont(letteringFont(fontSize));
    painter.setPen(color);
    // Verbatim: never a translation lookup, no mnemonics.
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, kind.value);
    painter.restore();
}

BadgeGlyphView::BadgeGlyphView(const QString& icon, qreal fontSize, QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
    , fontSize_(fontSize) {}

void BadgeGlyphView::setIcon(const QString& icon) {
    icon_ = icon;
    updateGeometry();
    update();
}

void BadgeGlyphView::setFontSize(qreal fontSize) {
    fontSize_ = fontSize;
    updateGeometry();
    update();
}

void BadgeGlyphView::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize BadgeGlyphView::sizeHint() const {
    return badgeGlyphSize(icon_, fontSize_).toSize();
}

void BadgeGlyphView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBadgeGlyph(painter, rect(), icon_, fontSize_,
                    color_.isValid() ? color_ : palette().color(QPalette::WindowText));
}

} // namespace tavrine
