#pragma once

// A titled group of the settings window: its title with a symbol, in the headline font, over its
// content on the theme's glass panel (radius 14, padded 14).

#include <QWidget>

namespace tavrine {

class TextLabel;
class ThemedGlassPanel;

class SettingsPanel : public QWidget {
    Q_OBJECT

public:
    SettingsPanel(const QString& title, const QString& systemImage, QWidget* content,
                  QWidget* parent = nullptr);

    QString title() const;
    QString systemImage() const;
    void setSystemImage(const QString& systemImage);
    QWidget* content() const { return content_; }
    ThemedGlassPanel* glass() const { return glass_; }

private:
    TextLabel* heading_;
    ThemedGlassPanel* glass_;
    QWidget* content_;
};

} // namespace tavrine
