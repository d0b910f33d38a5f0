#pragma once

// One line of text in one font and colour, cut with an ellipsis where it does not fit: at its end,
// or in its middle for a path, whose file name matters as much as its first folder.

#include "ui/kit/PlainText.h"

namespace tavrine {

class ElidedText : public PlainText {
    Q_OBJECT

public:
    explicit ElidedText(const QString& text = {}, Qt::TextElideMode mode = Qt::ElideRight,
                        QWidget* parent = nullptr);

    // The text as drawn at the current width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_;
};

} // namespace tavrine
