#pragma once

// One theme of the Appearance page's grid, drawn in that theme whatever the window's: its own
// background (still), title in the theme's font over its subtitle, a check mark while chosen, and a
// miniature search panel: two badge pills, a result row and a command row. The whole card is the
// button; a click asks the model for the theme, also when it is already chosen.

#include "core/appearance/AppearancePresets.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedPanelBackground.h"

#include <QAbstractButton>

namespace tavrine {

class ThemePresetCard : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int cardHeight = 168;

    explicit ThemePresetCard(AppThemePreset preset, QWidget* parent = nullptr);

    AppThemePreset preset() const { return preset_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    // The theme it draws in, in the light or dark appearance that theme reads in around this window.
    ThemeContext cardTheme() const;
    // The border's width: thicker for the pixel theme's blocky look.
    qreal borderWidth() const;

    QSize sizeHint() const override { return {170, cardHeight}; }
    QSize minimumSizeHint() const override { return {120, cardHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppThemePreset preset_;
    bool selected_ = false;
    PanelBackgroundPainter background_;
};

} // namespace tavrine
