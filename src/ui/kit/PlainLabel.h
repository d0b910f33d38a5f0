#pragma once

// Text from outside the program (plugin names, errors, output) shown as plain text, never as
// markup, in a theme colour, wrapped; optionally selectable so it can be copied.

#include "core/appearance/AppearanceColor.h"

#include <QLabel>

namespace tavrine {

class PlainLabel : public QLabel {
    Q_OBJECT

public:
    PlainLabel(const QFont& font, const AppearanceColor& color, bool selectable = false,
               QWidget* parent = nullptr);

    void setColor(const AppearanceColor& color);
    const AppearanceColor& color() const { return color_; }
    // Shows the text unless it is shown already (a selection stays).
    void setShownText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppearanceColor color_;
};

} // namespace tavrine
