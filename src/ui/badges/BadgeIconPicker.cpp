/*
 * Builds a row of clickable tiles inside a scroll area and keeps their checked state in step with
 * a stored selection. The two pickers differ in who owns that selection: one changes its own on a
 * click and reports the change, the other only announces the click and waits for setState. In
 * both, the tiles are checkable buttons that toggle themselves when clicked, so every path ends in
 * refresh, which sets the checked state again from the stored values.
 */
#include "ui/badges/BadgeIconPicker.h"
#include "ui/kit/CutByDesign.h"

#include "ui/badges/BadgeIconTile.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>

namespace tavrine {

IconTileStrip::IconTileStrip(QWidget* parent)
    : QScrollArea(parent)
    , row_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    // The strip scrolls sideways without a scroll bar.
    setCutByDesign(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row widget is stretched to the viewport when the tiles need less room; the stretch at
    // the end of the layout takes up the slack and keeps the tiles at the left.
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    layout->addStretch();
    setWidget(row_);
    // The strip shows whatever lies behind it (setWidget turns the row's own fill on).
    row_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // A tile's 52 plus the row's margins of 2 above and 2 below.
    setFixedHeight(52 + 4);
    // The tiles take the keyboard, not the strip round them (setWidget gives the strip the focus).
    setFocusPolicy(Qt::NoFocus);
}

QList<BadgeIconTile*> IconTileStrip::tiles() const {
    return row_->findChildren<BadgeIconTile*>(Qt::FindDirectChildrenOnly);
}

BadgeIconTile* IconTileStrip::addTile(const QString& icon, const QString& title,
                                      const AppearanceColor& accentColor) {
    auto* tile = new BadgeIconTile(icon, title, accentColor, row_);
    auto* layout = static_cast<QHBoxLayout*>(row_->layout());
    // The last layout item is the stretch, so a new tile goes just before it: with three tiles the
    // count is 4 and the fourth tile lands at index 3.
    layout->insertWidget(layout->count() - 1, tile, 0, Qt::AlignVCenter);
    return tile;
}

void IconTileStrip::wheelEvent(QWheelEvent* event) {
    // A vertical wheel scrolls the strip sideways.
    const QPoint delta = event->angleDelta();
    // A sideways delta wins when there is one. A usual wheel notch of 120 moves the strip by 60,
    // and turning the wheel up moves it left; the scroll bar clamps the value at both ends.
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - steps / 2);
    event->accept();
}

BadgeIconPicker::BadgeIconPicker(const QList<BadgeIconSuggestion>& icons, const QString& selection,
                                 const AppearanceColor& accentColor, QWidget* parent)
    : IconTileStrip(parent)
    , selection_(selection) {
    setObjectName(u"badgeIconPicker"_qs);
    for (const BadgeIconSuggestion& suggestion : icons) {
        BadgeIconTile* tile = addTile(suggestion.icon, suggestion.title, accentColor);
        connect(tile, &QAbstractButton::clicked, this,
                [this, icon = suggestion.icon] { setSelection(icon); });
    }
    refresh();
}

void BadgeIconPicker::setSelection(const QString& selection) {
    const bool changed = selection != selection_;
    selection_ = selection;
    // Needed even when the selection is unchanged: clicking the selected tile has just unchecked
    // it, and this checks it again.
    refresh();
    if (changed)
        emit selectionChanged(selection_);
}

void BadgeIconPicker::refresh() {
    for (BadgeIconTile* tile : tiles())
        tile->setSelected(tile->icon() == selection_);
}

IdentityBadgeIconPicker::IdentityBadgeIconPicker(const QList<BadgeIconSuggestion>& icons,
                                                 const QString& selection,
                                                 const std::optional<QString>& imagePath,
                                                 const AppearanceColor& accentColor, QWidget* parent)
    : IconTileStrip(parent)
    , selection_(selection)
    , imagePath_(imagePath) {
    setObjectName(u"identityBadgeIconPicker"_qs);
    for (const BadgeIconSuggestion& suggestion : icons) {
        BadgeIconTile* tile = addTile(suggestion.icon, suggestion.title, accentColor);
        connect(tile, &QAbstractButton::clicked, this, [this, icon = suggestion.icon] {
            refresh(); // the click toggled the tile itself; what shows is the caller's state
            emit iconSelected(icon);
        });
    }
    custom_ = addTile(u"custom"_qs, u"Custom"_qs, accentColor);
    custom_->setObjectName(u"iconTile:custom"_qs);
    custom_->setToolTip(u"Upload a custom image"_qs);
    connect(custom_, &QAbstractButton::clicked, this, [this] {
        refresh();
        emit customImageRequested();
    });
    // Only possible once custom_ is set, since refresh compares against it and dereferences it.
    refresh();
}

void IdentityBadgeIconPicker::setState(const QString& selection, const std::optional<QString>& imagePath) {
    selection_ = selection;
    imagePath_ = imagePath;
    refresh();
}

void IdentityBadgeIconPicker::refresh() {
    for (BadgeIconTile* tile : tiles()) {
        if (tile == custom_)
            continue;
        // A custom image suppresses each icon match, though selection_ keeps its value and shows
        // again once the image is gone.
        tile->setSelected(!imagePath_ && tile->icon() == selection_);
    }
    custom_->setCustomImage(imagePath_);
    custom_->setSelected(imagePath_.has_value());
}

} // namespace tavrine
