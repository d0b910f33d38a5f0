#pragma once

// The identity badges: the saved ones as cards with a delete button, and the form for a new one
// (live preview, label, icon or custom image, colour, Save Badge). The form's values live in the
// window's state, so they survive closing the section, a page switch and closing the window. When the
// stored list cannot be read, that is said in place of the cards, with a button that starts a new
// list; until then nothing can be saved.

#include "model/settings/SettingsViewState.h"

#include <QWidget>

class QLineEdit;

namespace tavrine {

class AdaptiveGridLayout;
class AppModel;
class BadgeColorPicker;
class Button;
class IdentityBadgeIconPicker;
class LabeledField;
class TextLabel;

class IdentityBadgeEditor : public QWidget {
public:
    IdentityBadgeEditor(AppModel& model, SettingsViewState& state, QWidget* parent = nullptr);

    QWidget* savedGrid() const { return grid_; }
    QLineEdit* labelField() const { return label_; }
    IdentityBadgeIconPicker* iconPicker() const { return icons_; }
    BadgeColorPicker* colorPicker() const { return colors_; }
    Button* saveButton() const { return save_; }
    // Shown while the stored list cannot be read.
    QWidget* problem() const { return problem_; }
    TextLabel* problemText() const { return problemText_; }
    Button* startAfreshButton() const { return startAfresh_; }
    QWidget* preview() const { return preview_; }

    // Shows the form's state and the saved badges.
    void refresh();

private:
    void rebuildSaved();
    void showProblem();
    void rebuildPreview();

    AppModel& model_;
    SettingsViewState& state_;
    QWidget* problem_;
    TextLabel* problemText_;
    Button* startAfresh_;
    QWidget* grid_;
    AdaptiveGridLayout* gridLayout_;
    QWidget* previewHost_;
    QWidget* preview_ = nullptr;
    QLineEdit* label_;
    LabeledField* iconField_;
    IdentityBadgeIconPicker* icons_ = nullptr;
    QString iconsAccent_;
    BadgeColorPicker* colors_;
    QWidget* imageRow_;
    TextLabel* imageName_;
    Button* removeImage_;
    TextLabel* libraryHint_;
    Button* save_;
    TextLabel* error_;
};

} // namespace tavrine
