/*
 * Lets the user pick a badge colour and keeps a row of buttons in step with the one selection
 * string the picker holds. A click on a swatch hands its name to setSelection; a click on the well
 * opens a colour dialog, whose result reaches the same setter as a hex string through
 * chooseCustomColor. setSelection stores the string, refresh pushes it down to the swatches and
 * the well, and only then does the change signal go out.
 */
#include "ui/badges/BadgeColorPicker.h"

#include "core/appearance/BadgePalette.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QColorDialog>
#include <QConicalGradient>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tavrine {
namespace {

// The colour a selection shows: its badge colour, else the secondary style.
AppearanceColor shownColor(const QString& selection) {
    return BadgePalette::optionalColor(selection).value_or(AppearanceColor::system(SystemColor::secondary));
}

QPainterPath circle(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

void paintSelectionRing(QPainter& painter, const QRectF& bounds, const ThemeContext& theme) {
    // A circle border inside 30 by 30, 2 wide, in the primary colour at 0.85.
    const QRectF frame(bounds.center() - QPointF(15, 15), QSizeF(30, 30));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme.system(SystemColor::primary, 0.85), 2));
    painter.drawEllipse(innerStrokeRect(frame, 2));
}

QString capitalised(const QString& name) {
    return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
}

} // namespace

// Only the tooltip and accessible name are capitalised; name_ keeps the raw spelling, because
// refresh compares it with the selection.
BadgeColorSwatch::BadgeColorSwatch(const QString& name, QWidget* parent)
    : PickerButton(parent)
    , name_(name) {
    setObjectName(u"colorSwatch:"_qs + name);
    setCheckable(true);
    setToolTip(capitalised(name));
    setAccessibleName(capitalised(name));
    setFixedSize(32, 32);
}

void BadgeColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds = rect();
    // The 24-wide dot sits 3 inside the 30-wide ring frame, so the 2-wide ring leaves a gap of 1
    // around it.
    const QRectF dot(bounds.center() - QPointF(12, 12), QSizeF(24, 24));
    painter.fillPath(circle(dot), theme.color(shownColor(name_)));
    if (isChecked()) {
        paintSelectionRing(painter, bounds, theme);
        SymbolRegistry::paintAtFontSize(painter, dot, u"checkmark", 10, SymbolWeight::bold,
                                        theme.color(BadgePalette::contrastColor(name_)));
    }
    paintFocusRing(painter, circle(bounds.adjusted(1, 1, -1, -1)));
}

BadgeColorWell::BadgeColorWell(QWidget* parent)
    : PickerButton(parent) {
    setObjectName(u"colorWell"_qs);
    setToolTip(u"Custom color"_qs);
    setAccessibleName(u"Custom"_qs);
    setFixedSize(32, 32);
}

// The selection is kept even when it is a named colour, since the well's centre shows the current
// colour with or without the ring.
void BadgeColorWell::setState(const QString& selection) {
    selection_ = selection;
    ring_ = BadgePalette::isCustomSelection(selection);
    update();
}

void BadgeColorWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds = rect();
    // A rainbow rim says "any colour"; inside it, the colour the selection shows.
    const QRectF rim(bounds.center() - QPointF(12, 12), QSizeF(24, 24));
    QConicalGradient rainbow(rim.center(), 90);
    const std::array<QColor, 7> hues{QColor(255, 59, 48),  QColor(255, 204, 0), QColor(40, 205, 65),
                                     QColor(85, 190, 240), QColor(0, 122, 255), QColor(175, 82, 222),
                                     QColor(255, 59, 48)};
    // Stops lie at i / 6, from 0 to 1. The first and last hue are equal, so the sweep closes
    // without a visible seam at the top, where the 90 degree start puts it.
    for (size_t i = 0; i < hues.size(); ++i)
        rainbow.setColorAt(qreal(i) / qreal(hues.size() - 1), hues[i]);
    painter.fillPath(circle(rim), rainbow);
    // Insetting by 3 leaves an 18-wide disc and a rainbow rim 3 wide.
    painter.fillPath(circle(rim.adjusted(3, 3, -3, -3)), theme.color(shownColor(selection_)));
    if (ring_)
        paintSelectionRing(painter, bounds, theme);
    paintFocusRing(painter, circle(bounds.adjusted(1, 1, -1, -1)));
}

BadgeColorPicker::BadgeColorPicker(const QString& selection, bool allowsCustom, QWidget* parent)
    : QWidget(parent)
    , selection_(selection) {
    setObjectName(u"badgeColorPicker"_qs);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (const QString& name : TypeBadgeDefaultsStore::supportedColors()) {
        auto* swatch = new BadgeColorSwatch(name, this);
        // The name is captured by copy because the lambda runs after the loop's reference has
        // gone.
        connect(swatch, &QAbstractButton::clicked, this, [this, name] { setSelection(name); });
        layout->addWidget(swatch, 0, Qt::AlignVCenter);
    }
    if (allowsCustom) {
        // Without custom colours well_ stays null, which is why refresh tests it.
        well_ = new BadgeColorWell(this);
        connect(well_, &QAbstractButton::clicked, this, &BadgeColorPicker::openColorDialog);
        layout->addWidget(well_, 0, Qt::AlignVCenter);
    }
    layout->addStretch();
    refresh();
}

// Found by type among the direct children, so no separate list has to be kept; this relies on the
// Q_OBJECT macro in BadgeColorSwatch.
QList<BadgeColorSwatch*> BadgeColorPicker::swatches() const {
    return findChildren<BadgeColorSwatch*>(Qt::FindDirectChildrenOnly);
}

void BadgeColorPicker::setSelection(const QString& selection) {
    const bool changed = selection != selection_;
    selection_ = selection;
    // Always: a click toggles a swatch's own check state, which must follow the selection again.
    refresh();
    // Choosing the current selection again emits nothing. Listeners run after refresh, so they
    // find the buttons already showing the new selection.
    if (changed)
        emit selectionChanged(selection_);
}

void BadgeColorPicker::chooseCustomColor(const QColor& color) {
    // A cancelled colour dialog returns an invalid colour, so cancelling ends here and keeps the
    // selection.
    if (!color.isValid())
        return;
    // The colour may be held in another model such as HSV, so it is converted before its
    // components are read. Alpha is passed as 1, which drops any transparency.
    const QColor rgb = color.toRgb();
    if (const std::optional<QString> hex =
            BadgePalette::hexString(SrgbColor{rgb.redF(), rgb.greenF(), rgb.blueF(), 1}))
        setSelection(*hex);
}

void BadgeColorPicker::openColorDialog() {
    const ThemeContext theme = ThemeScope::context(this);
    // The dialog opens on the colour the well shows, and the call returns only once it is closed.
    const QColor picked =
        QColorDialog::getColor(theme.color(shownColor(selection_)), this, u"Custom color"_qs);
    chooseCustomColor(picked);
}

void BadgeColorPicker::refresh() {
    // setChecked does not emit clicked, so syncing the swatches cannot lead back into
    // setSelection. A custom selection equals no swatch name and leaves them all unchecked.
    for (BadgeColorSwatch* swatch : swatches())
        swatch->setChecked(swatch->name() == selection_);
    if (well_)
        well_->setState(selection_);
}

} // namespace tavrine
