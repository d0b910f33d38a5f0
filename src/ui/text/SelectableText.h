#pragma once

// A read-only, selectable block of text in one font and colour, with a result's matched characters
// bold on the theme's highlight fill (keeping the text colour). The text is inset 9 points left and
// right and 7 top and bottom; the view is as tall as its wrapped text plus 18 points, at least 34
// and at most its maximum height. Text beyond that scrolls inside the view, without scroll bars.

#include "core/appearance/AppearanceColor.h"
#include "core/text/TextRange.h"
#include "model/panel/SearchHighlight.h"
#include "ui/text/SelectableTextView.h"
#include "ui/theme/ThemeScope.h"

#include <array>
#include <memory>
#include <vector>

namespace tavrine {

struct SelectableTextMetrics {
    static constexpr qreal horizontalInset = 9;
    static constexpr qreal verticalInset = 7;
    static constexpr qreal minimumHeight = 34;
    // Added to the laid-out height: two insets of 9 (not the 7 the text is drawn at).
    static constexpr qreal heightPadding = 18;

    // The view's height for a laid-out text height.
    static qreal height(qreal usedHeight, qreal maxHeight);
};

class SelectableText : public SelectableTextView {
    Q_OBJECT

public:
    ~SelectableText() override;
    explicit SelectableText(QWidget* parent = nullptr);

    void setText(const QString& text, const SearchHighlight& highlight);
    void setText(const QString& text, std::vector<text::TextRange> ranges);
    void setTextFont(const QFont& font);
    void setTextColor(const AppearanceColor& color);
    void setBackgroundColor(const AppearanceColor& color);
    // The fill the view lies on (a code block's), which its text reads against over the row or card.
    void setBacking(const AppearanceColor& fill);
    void setMaxHeight(qreal maxHeight);

    const QString& text() const { return text_; }
    const std::vector<text::TextRange>& ranges() const { return ranges_; }
    qreal maxHeight() const { return maxHeight_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    const QTextLayout& textLayout() const override;
    QPointF textOrigin() const override;
    QString copiedText(int start, int end) const override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a layout's lines were broken for, and the height they took.
    struct Breaking {
        int width = -1;
        qreal depth = 0;       // lines were laid out this far down
        bool complete = false; // down to the text's end
        qreal usedHeight = 0;
        bool serves(int forWidth, qreal forDepth) const;
    };
    struct Laid;
    // The text laid out for a width of the view, in the current theme. The text is shaped once per
    // content and theme; another width only breaks its lines again.
    const Laid& laidOut(int width) const;
    // Draws the text cut after its last whole line with an ellipsis, when it overflows the view;
    // false when it does not.
    bool drawEnded(QPainter& painter, const Laid& laid) const;
    const Laid* keptLayout() const; // the layout, when it is for the current theme
    qreal usedHeight(int width) const;
    qreal wantedDepth() const;
    void contentChanged();

    QString text_;
    std::vector<text::TextRange> ranges_;
    QFont font_;
    AppearanceColor textColor_ = AppearanceColor::system(SystemColor::secondary);
    AppearanceColor background_ = AppearanceColor::clear();
    AppearanceColor backing_ = AppearanceColor::clear();
    qreal maxHeight_ = 40;
    qreal scroll_ = 0;
    mutable qreal depth_ = 0; // how far down lines are wanted, beyond the view's own height
    mutable std::unique_ptr<Laid> laid_;
    mutable std::array<Breaking, 4> heights_; // the latest widths' heights, the newest first
};

} // namespace tavrine
