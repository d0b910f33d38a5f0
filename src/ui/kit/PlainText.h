#pragma once

// What the kit's text widgets share: one text, shown as plain text (never as markup) in the widget's
// font and a theme colour. It is the widget's accessible name; a new text or font lays it out again.

#include "core/appearance/AppearanceColor.h"

#include <QWidget>

namespace tavrine {

class PlainText : public QWidget {
public:
    const QString& text() const { return text_; }
    void setText(const QString& text);
    const AppearanceColor& color() const { return color_; }
    void setColor(const AppearanceColor& color);

protected:
    PlainText(const QString& text, const AppearanceColor& color, QWidget* parent);

    void changeEvent(QEvent* event) override;

private:
    QString text_;
    AppearanceColor color_;
};

} // namespace tavrine
