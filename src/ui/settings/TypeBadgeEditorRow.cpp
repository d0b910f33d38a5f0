/*
 * Edits one entry type's badge with the model as the only source of truth. An edit handler takes
 * the badge the model holds, changes one field and stores it; the model's revision signal then
 * leads to refresh(), which puts the stored values back into the widgets. Because refresh() writes
 * to the same widgets that report edits, it must do so without setting off another store.
 */
#include "ui/settings/TypeBadgeEditorRow.h"

#include "core/appearance/BadgePalette.h"
#include "core/appearance/ResolvedBadgeStack.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "model/appearance/AppearanceModel.h"
#include "model/settings/BadgeEditing.h"
#include "ui/badges/BadgeColorPicker.h"
#include "ui/badges/BadgeIconPicker.h"
#include "ui/kit/Button.h"
#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/BadgePreviewPill.h"
#include "ui/settings/LabeledField.h"
#include "ui/theme/ResourceLocator.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavrine {

TypeBadgeEditorRow::TypeBadgeEditorRow(TavrineItemType type, AppearanceModel& appearance, QWidget* parent)
    : QWidget(parent)
    , type_(type)
    , appearance_(appearance)
    , preview_(new BadgePreviewPill)
    , reset_(new Button(Button::Style::borderless, u"Reset"_qs))
    , label_(new QLineEdit)
    , colors_(new BadgeColorPicker(QString(), false)) {
    // The type is part of the row's name, while the children's names are the same in each row, so
    // a child has to be looked up from its own row.
    setObjectName(u"typeBadgeRow:"_qs + rawValue(type));
    auto* title =
        new TextLabel({}, TypeBadgeDefaultsStore::settingsTitle(type),
                      Fonts::system(12, FontWeight::semibold), AppearanceColor::system(SystemColor::primary));
    title->setWrapping(true, 1);
    reset_->setObjectName(u"resetTypeBadge"_qs);
    reset_->setTint(AppearanceColor::system(SystemColor::secondary));
    connect(reset_, &QAbstractButton::clicked, this, [this] { appearance_.resetTypeBadgeDefault(type_); });
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(title, 1);
    header->addWidget(preview_, 0, Qt::AlignVCenter);
    header->addWidget(reset_, 0, Qt::AlignVCenter);

    label_->setObjectName(u"typeBadgeLabel"_qs);
    ringWhileFocused(label_, 5);
    label_->setPlaceholderText(u"Label"_qs);
    // textEdited reports typing only, not setText(), so refresh() can fill the field without
    // storing again.
    connect(label_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Starts from the badge as the model holds it now, so an icon or colour picked since the
        // last keystroke is kept.
        store(editedTypeBadge(appearance_.typeBadgeDefault(type_), TypeBadgeField::label, text));
    });
    // Once the user leaves the field it shows what the store kept.
    connect(label_, &QLineEdit::editingFinished, this,
            [this] { label_->setText(appearance_.typeBadgeDefault(type_).label); });
    connect(colors_, &BadgeColorPicker::selectionChanged, this, [this](const QString& color) {
        store(editedTypeBadge(appearance_.typeBadgeDefault(type_), TypeBadgeField::color, color));
    });
    // The empty widget only holds the place until refresh() puts the first icon picker there.
    iconField_ = new LabeledField(u"Icon"_qs, new QWidget);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(header);
    layout->addWidget(new LabeledField(u"Label"_qs, label_));
    layout->addWidget(iconField_);
    layout->addWidget(new LabeledField(u"Color"_qs, colors_));

    // No handler above updates the preview, the Reset button or the pickers itself; they follow a
    // change only through this signal.
    connect(&appearance_, &AppearanceModel::badgeDefaultsRevisionChanged, this, &TypeBadgeEditorRow::refresh);
    // Has to come last: it creates the icon picker and hands it to iconField_, and it writes to
    // the other widgets.
    refresh();
}

void TypeBadgeEditorRow::store(const TypeBadgeDefault& badge) {
    appearance_.updateTypeBadgeDefault(badge, type_);
}

// Shows the stored icon, keeping the current picker while its choices and accent still fit. A
// label edit leaves type, icon and colour as they were, so the picker stays; a new colour changes
// the accent, which is given only at construction here, so a new picker is built. A badge without
// a usable colour gets the secondary system colour as accent.
void TypeBadgeEditorRow::rebuildIconPicker(const TypeBadgeDefault& badge) {
    const QList<BadgeIconSuggestion> choices = typeBadgeIconChoices(type_, badge.icon);
    const AppearanceColor accent =
        BadgePalette::optionalColor(badge.color).value_or(AppearanceColor::system(SystemColor::secondary));
    if (icons_ && choices == shownChoices_ && accent == shownAccent_) {
        const QSignalBlocker quiet(icons_); // showing the stored icon is no edit
        icons_->setSelection(badge.icon);
        return;
    }
    // Remembered for the comparison in the next refresh; if they were not updated with the picker,
    // a stale one could be kept.
    shownChoices_ = choices;
    shownAccent_ = accent;
    icons_ = new BadgeIconPicker(choices, badge.icon, accent);
    icons_->setObjectName(u"typeBadgeIcons"_qs);
    connect(icons_, &BadgeIconPicker::selectionChanged, this, [this](const QString& icon) {
        store(editedTypeBadge(appearance_.typeBadgeDefault(type_), TypeBadgeField::icon, icon));
    });
    iconField_->replaceField(icons_);
}

void TypeBadgeEditorRow::refresh() {
    const TypeBadgeDefault badge = appearance_.typeBadgeDefault(type_);
    preview_->setBadge(ResolvedBadgeStack::behaviorFor(badge, ResourceLocator::root()));
    reset_->setVisible(appearance_.isTypeBadgeCustomized(type_));
    // While the field has focus it is left alone, also when Return ends the edit, which is why the
    // editingFinished handler sets the text itself. Equal text is skipped because setText() moves
    // the cursor and clears the undo history.
    if (!label_->hasFocus() && label_->text() != badge.label)
        label_->setText(badge.label);
    {
        const QSignalBlocker quiet(colors_); // showing the stored colour is no edit
        colors_->setSelection(badge.color);
    }
    rebuildIconPicker(badge);
}

} // namespace tavrine
