#pragma once

// One tile of the badge icon pickers, 52 by 52: the icon at 15 points in a 28 by 28 frame over its
// title, on a rounded square tinted with the accent colour while selected.

#include "core/appearance/AppearanceColor.h"
#include "ui/badges/PickerButton.h"

#include <optional>

namespace tavrine {

class BadgeIconTile : public PickerButton {
    Q_OBJECT

public:
    BadgeIconTile(const QString& icon, const QString& title, const AppearanceColor& accentColor,
                  QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    QString title() const { return title_; }
    bool selected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }

    // The custom-image tile shows this image (when it loads) or the "photo.badge.plus" symbol.
    void setCustomImage(const std::optional<QString>& imagePath);
    bool isCustomTile() const { return customTile_; }

    QSize sizeHint() const override { return {52, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    QString title_;
    AppearanceColor accent_;
    bool customTile_ = false;
    std::optional<QString> imagePath_;
};

} // namespace tavrine
