#pragma once

// The behaviour badge of one entry type: its title, a preview of the badge as stored, "Reset" while it
// is customised, and its label, icon and colour. Every keystroke and pick stores the badge through the
// model; the row then shows what was stored, except in the label field while it is being typed in (the
// store trims, which would swallow a space typed between words).

#include "core/appearance/AppearanceColor.h"
#include "core/appearance/TypeBadgeDefault.h"
#include "core/library/TavrineItemType.h"

#include <QWidget>

class QLineEdit;

namespace tavrine {

class AppearanceModel;
class BadgeColorPicker;
class BadgeIconPicker;
class BadgePreviewPill;
class Button;
class LabeledField;

class TypeBadgeEditorRow : public QWidget {
    Q_OBJECT

public:
    TypeBadgeEditorRow(TavrineItemType type, AppearanceModel& appearance, QWidget* parent = nullptr);

    TavrineItemType type() const { return type_; }
    BadgePreviewPill* preview() const { return preview_; }
    Button* resetButton() const { return reset_; }
    QLineEdit* labelField() const { return label_; }
    BadgeIconPicker* iconPicker() const { return icons_; }
    BadgeColorPicker* colorPicker() const { return colors_; }

    void refresh();

private:
    void store(const TypeBadgeDefault& badge);
    void rebuildIconPicker(const TypeBadgeDefault& badge);

    TavrineItemType type_;
    AppearanceModel& appearance_;
    BadgePreviewPill* preview_;
    Button* reset_;
    QLineEdit* label_;
    LabeledField* iconField_;
    BadgeIconPicker* icons_ = nullptr;
    BadgeColorPicker* colors_;
    QList<BadgeIconSuggestion> shownChoices_;
    AppearanceColor shownAccent_;
};

} // namespace tavrine
