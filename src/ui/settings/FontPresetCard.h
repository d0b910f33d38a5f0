#pragma once

// One app font of the Appearance page: its title and a sample line, each in that font, on a faint
// card that is tinted with the accent and carries a check mark while chosen. A click asks the model
// for the font.

#include "core/appearance/AppearancePresets.h"

#include <QAbstractButton>

namespace tavrine {

class FontPresetCard : public QAbstractButton {
    Q_OBJECT

public:
    explicit FontPresetCard(AppFontPreset preset, QWidget* parent = nullptr);

    AppFontPreset preset() const { return preset_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppFontPreset preset_;
    bool selected_ = false;
};

} // namespace tavrine
