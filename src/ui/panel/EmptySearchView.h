#pragma once

// What the result area shows when no result is listed: why (no library folder, files that failed
// to import, or nothing matched), as a symbol over a title and a message. While a search is pending
// or running it shows nothing, so that no "No results" flashes between keystrokes.

#include "model/panel/EmptySearchState.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace tavrine {

class EmptySearchView : public QWidget {
    Q_OBJECT

public:
    explicit EmptySearchView(QWidget* parent = nullptr);
    ~EmptySearchView() override;

    void setInput(const EmptySearchInput& input);
    // What it shows now; none while searching.
    const std::optional<EmptySearchTexts>& content() const { return content_; }
    // The colour the symbol and the message are drawn in: the theme's secondary text.
    QColor messageColor() const;
    // Drawn at this opacity; a change repaints only where the words and the symbol are.
    void setOpacity(qreal opacity);
    qreal opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Words;

    const Words& words(qreal width);

    std::optional<EmptySearchTexts> content_;
    std::unique_ptr<Words> words_; // laid out once for what is shown, not on each frame of a fade
    qreal opacity_ = 1;
    QRect drawn_; // where the last paint put its words and symbol
};

} // namespace tavrine
