#pragma once

// Text that wraps at word boundaries to its width, in its font and a theme colour, shown as plain
// text (never as markup), with at most a given number of lines: the last one shown ends in an
// ellipsis when the text goes on.

#include "ui/kit/PlainText.h"

namespace tavrine {

class WrappedText : public PlainText {
    Q_OBJECT

public:
    explicit WrappedText(const QString& text = {}, int maxLines = 0, QWidget* parent = nullptr);

    // 0: as many lines as the text needs.
    void setMaxLines(int lines);

    // The lines as drawn at a width, the last one cut with an ellipsis when lines are left out.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int maxLines_;
};

} // namespace tavrine
