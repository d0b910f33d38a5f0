#pragma once

// What the result area shows when no result is listed: why (no library folder, files that failed
// to import, or nothing matched), as a symbol over a title and a message. While a search is pending
// or running it shows nothing, so that no "No results" flashes between keystrokes.

#include "model/panel/EmptySearchState.h"

#include <QWidget>

#include <optional>

namespace tavrine {

class EmptySearchView : public QWidget {
    Q_OBJECT

public:
    explicit EmptySearchView(QWidget* parent = nullptr);

    void setInput(const EmptySearchInput& input);
    // What it shows now; none while searching.
    const std::optional<EmptySearchTexts>& content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<EmptySearchTexts> content_;
};

} // namespace tavrine
