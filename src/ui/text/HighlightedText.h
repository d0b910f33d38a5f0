#pragma once

// One line of text with a result's matched characters drawn bold, in the primary text colour, on
// the theme's highlight fill. A line too long for its width is cut with an ellipsis. The laid-out
// line is kept until the text, the ranges, the font, the width or the theme changes, with its glyphs,
// so a line is shaped once per content, not at each paint; its colours are kept until the theme or the
// foreground changes.

#include "core/appearance/AppearanceColor.h"
#include "core/text/TextRange.h"
#include "model/panel/SearchHighlight.h"
#include "ui/theme/ThemeScope.h"

#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <vector>

namespace tavrine {

// The formats of a highlighted text: `ranges` bold in `matchedText` on `fill`; the rest plain.
QList<QTextLayout::FormatRange> highlightFormats(const std::vector<text::TextRange>& ranges,
                                                 const QFont& font, const QColor& fill,
                                                 const QColor& matchedText);

class HighlightedText : public QWidget {
    Q_OBJECT

public:
    ~HighlightedText() override;
    explicit HighlightedText(QWidget* parent = nullptr);

    // The ranges come from the highlight, for this text.
    void setText(const QString& text, const SearchHighlight& highlight);
    void setText(const QString& text, std::vector<text::TextRange> ranges);
    // The colour of the characters outside the ranges; the primary text colour unless set. A shade
    // that reads on a row is drawn where the colour does not.
    void setForeground(const AppearanceColor& color);

    const QString& text() const { return text_; }
    const std::vector<text::TextRange>& ranges() const { return ranges_; }
    // The text as drawn at the current width: whole, or cut and ending in "…".
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Natural;
    struct Line;
    struct Inks;
    const Inks& inks(const ThemeContext& theme) const;
    const Natural& natural(const ThemeContext& theme) const;
    const Line& line() const;
    void invalidate();

    QString text_;
    std::vector<text::TextRange> ranges_;
    AppearanceColor foreground_ = AppearanceColor::system(SystemColor::primary);
    mutable std::unique_ptr<Natural> natural_;
    mutable std::unique_ptr<Line> line_;
    mutable std::unique_ptr<Inks> inks_;
    mutable QSize naturalSize_;
};

} // namespace tavrine
