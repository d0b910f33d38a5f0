#pragma once

// The application's logo on a rounded tile, in the colours of the theme it stands in: the logo image
// (drawn as a template: only its shape counts, in the logo colour), or the "terminal.fill" symbol
// when no logo image can be read.

#include "core/appearance/AppearancePresets.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

namespace tavrine {

struct TavrineLogoColors {
    QColor logo;
    QColor tileFill;

    friend bool operator==(const TavrineLogoColors&, const TavrineLogoColors&) = default;
};

TavrineLogoColors tavrineLogoColors(AppThemePreset preset);

class TavrineLogo : public QWidget {
public:
    explicit TavrineLogo(int size, QWidget* parent = nullptr);

    // The menu-bar icon, else the application icon, from the resource folder; none when neither loads.
    static std::optional<QImage> logoImage();
    // Whether the tile shows the image (rather than the symbol).
    bool showsImage() const;

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
    mutable std::optional<std::optional<QImage>> image_; // read on first use
};

} // namespace tavrine
