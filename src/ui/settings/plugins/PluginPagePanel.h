#pragma once

// A titled panel of the Plugins page: the title with its symbol over the content on the theme's
// glass card. The settings window's own titled panel takes its place once the two are hosted
// together.

#include <QWidget>

namespace tavrine {

class CreatorLabel;
class ThemedGlassPanel;

class PluginPagePanel : public QWidget {
    Q_OBJECT

public:
    PluginPagePanel(const QString& title, const QString& symbol, QWidget* content, QWidget* parent = nullptr);

    QString title() const;
    QString symbol() const;
    QWidget* content() const { return content_; }

private:
    CreatorLabel* heading_;
    ThemedGlassPanel* panel_;
    QWidget* content_;
};

} // namespace tavrine
