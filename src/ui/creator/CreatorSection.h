#pragma once

// A titled group of the creator's form: its heading (a symbol and the title in the caption style,
// bold, in the secondary colour) over the content laid on the theme's glass panel.

#include <QWidget>

namespace tavrine {

class TextLabel;
class ThemedGlassPanel;

class CreatorSection : public QWidget {
public:
    CreatorSection(const QString& title, const QString& symbol, QWidget* content, QWidget* parent = nullptr);

    QString title() const;
    QString symbol() const;
    void setHeading(const QString& title, const QString& symbol);
    ThemedGlassPanel* panel() const { return panel_; }

private:
    TextLabel* heading_;
    ThemedGlassPanel* panel_;
};

} // namespace tavrine
