#pragma once

// One line of text in one font and colour, cut with an ellipsis where it does not fit: at its end,
// or in its middle for a path, whose file name matters as much as its first folder.

#include "core/appearance/AppearanceColor.h"

#include <QWidget>

namespace tavrine {

class ElidedText : public QWidget {
    Q_OBJECT

public:
    explicit ElidedText(const QString& text = {}, Qt::TextElideMode mode = Qt::ElideRight,
                        QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColor(const AppearanceColor& color);
    const AppearanceColor& color() const { return color_; }

    const QString& text() const { return text_; }
    // The text as drawn at the current width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    Qt::TextElideMode mode_;
    AppearanceColor color_ = AppearanceColor::system(SystemColor::secondary);
};

} // namespace tavrine
