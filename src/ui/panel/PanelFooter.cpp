/*
 * Builds the strip once, then only switches its state: the status text with its icon, and which of
 * the two Escape hints is visible. The status colour is resolved from the theme in force and
 * stored in the label, so it is worked out again after each status change and palette change. The
 * fill is not stored; every paint reads the theme afresh.
 */
#include "ui/panel/PanelFooter.h"
#include "ui/kit/CutByDesign.h"

#include "core/appearance/PanelThemeColors.h"
#include "ui/badges/KeyHint.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace tavrine {

PanelFooter::PanelFooter(QWidget* parent)
    : QWidget(parent)
    , status_(new TextLabel)
    , back_(new KeyHint(u"escape"_qs, tr("Back")))
    , close_(new KeyHint(u"escape"_qs, tr("Close"))) {
    setObjectName(u"footer"_qs);
    setFixedHeight(panelFooterHeight);
    setFont(Fonts::caption());
    status_->setObjectName(u"footerStatus"_qs);
    setCutByDesign(status_);
    status_->setFont(Fonts::caption());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(10);
    // The stretch of 1 gives the status the spare width, which keeps the hints at the right edge.
    layout->addWidget(status_, 1);
    layout->addWidget(new KeyHint(u"return"_qs, tr("Copy")));
    layout->addWidget(new KeyHint(u"cursorarrow.click"_qs, tr("Details")));
    layout->addWidget(back_);
    layout->addWidget(close_);
    // From here on one Escape hint is hidden and the other not; setDetailShown() keeps it so by
    // setting both.
    back_->hide();
    applyColors();
}

void PanelFooter::setStatus(const QString& text, bool hasIssues) {
    // Stored first, because applyColors() reads it to choose between orange and the footer's own
    // text colour.
    hasIssues_ = hasIssues;
    status_->setContent(hasIssues ? u"exclamationmark.triangle"_qs : u"checkmark.circle"_qs, text);
    applyColors();
}

void PanelFooter::setDetailShown(bool shown) {
    back_->setVisible(shown);
    close_->setVisible(!shown);
}

// isVisibleTo() asks whether the hint would show if the footer did, so the answer also holds while
// the panel is hidden, when isVisible() would be false for both.
KeyHint* PanelFooter::escapeHint() const {
    return back_->isVisibleTo(this) ? back_ : close_;
}

void PanelFooter::applyColors() {
    const ThemeContext theme = ThemeScope::context(this);
    // The shade reads on the footer's fill, which is dark on some light themes: the theme's dark
    // orange for the paper would vanish there.
    const AppearanceColor color = hasIssues_ ? AppearanceColor::system(SystemColor::orange)
                                             : panelThemeColors(theme.preset()).footerForeground;
    status_->setColor(toAppearanceColor(legibleOn(theme.color(color), textBacking(theme, Backing::footer))));
}

void PanelFooter::paintEvent(QPaintEvent*) {
    // The fill follows the card's rounded bottom corners; its top edge is straight.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const qreal radius = theme.tokens.panelCornerRadius;
    const QRectF bounds = rect();
    QPainterPath clip;
    clip.addRect(bounds);
    // The shape starts radius + 1 above the widget, so its upper corners are cut off by the clip:
    // with a radius of 12 it begins at y = -13, and only the part from 0 down is filled.
    const QPainterPath shape =
        continuousRoundedRect(bounds.adjusted(0, -radius - 1, 0, 0), radius).intersected(clip);
    painter.fillPath(shape, theme.color(theme.tokens.footerFill));
}

void PanelFooter::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

} // namespace tavrine
