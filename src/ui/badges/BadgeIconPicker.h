#pragma once

// The icon pickers of the badge editors: a strip of icon tiles that scrolls sideways (the wheel
// scrolls it too), without scroll bars. The behaviour-badge picker selects the tile whose icon
// equals the selection; the identity-badge picker adds a last tile that asks for a custom image,
// and while the badge has one only that tile is selected.

#include "core/appearance/AppearanceColor.h"
#include "core/appearance/TypeBadgeDefault.h"

#include <QScrollArea>

#include <optional>

namespace tavrine {

class BadgeIconTile;

// The scrolling strip both pickers share.
class IconTileStrip : public QScrollArea {
public:
    explicit IconTileStrip(QWidget* parent = nullptr);

    QList<BadgeIconTile*> tiles() const;

protected:
    BadgeIconTile* addTile(const QString& icon, const QString& title, const AppearanceColor& accentColor);
    void wheelEvent(QWheelEvent* event) override;

private:
    QWidget* row_;
};

class BadgeIconPicker : public IconTileStrip {
    Q_OBJECT

public:
    BadgeIconPicker(const QList<BadgeIconSuggestion>& icons, const QString& selection,
                    const AppearanceColor& accentColor, QWidget* parent = nullptr);

    QString selection() const { return selection_; }
    void setSelection(const QString& selection);

signals:
    void selectionChanged(const QString& icon);

private:
    void refresh();

    QString selection_;
};

class IdentityBadgeIconPicker : public IconTileStrip {
    Q_OBJECT

public:
    IdentityBadgeIconPicker(const QList<BadgeIconSuggestion>& icons, const QString& selection,
                            const std::optional<QString>& imagePath, const AppearanceColor& accentColor,
                            QWidget* parent = nullptr);

    // What the caller shows; the picker changes neither by itself.
    void setState(const QString& selection, const std::optional<QString>& imagePath);
    BadgeIconTile* customTile() const { return custom_; }

signals:
    void iconSelected(const QString& icon);
    void customImageRequested();

private:
    void refresh();

    QString selection_;
    std::optional<QString> imagePath_;
    BadgeIconTile* custom_;
};

} // namespace tavrine
