#pragma once

// A titled group of the settings window: its title with a symbol, in the headline font, over its
// content on the theme's glass panel (radius 14, padded 14).

#include <QWidget>

class QVBoxLayout;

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

// A page's or panel's column: no margins, `spacing` between its rows, filling the width of `host`.
QVBoxLayout* settingsColumn(QWidget* host, int spacing);

} // namespace tavrine
