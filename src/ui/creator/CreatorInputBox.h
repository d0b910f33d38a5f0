#pragma once

// The rounded box a creator input sits in: a fill and an edge the owner takes from the theme, ringed
// in the accent colour while the input inside has the focus.

#include "ui/theme/ThemeScope.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace tavrine {

class CreatorInputBox : public QWidget {
public:
    struct Look {
        qreal radius = 0;
        QColor fill;
        QColor edge;
    };

    // The space between an input's title and its box.
    static constexpr int titleSpacing = 5;

    CreatorInputBox(std::function<Look(const ThemeContext&)> look, QWidget* parent);

    // Rings the box while `input` has the focus.
    void ringWhileFocused(QWidget* input);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<Look(const ThemeContext&)> look_;
    QWidget* input_ = nullptr;
    bool focused_ = false;
};

} // namespace tavrine
