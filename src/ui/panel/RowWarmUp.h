#pragma once

// The first row of each kind that a search shows would pay for loading its fonts, shaping its
// faces and drawing its symbols: tens of milliseconds between a keystroke and its rows. Once the
// panel is up, sample rows of every kind are drawn offscreen, one kind per turn of the event loop,
// so that those costs are paid while the user reads the panel, never more than a slice at a time.

#include "core/appearance/AppearancePresets.h"
#include "core/search/SearchResult.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace tavrine {

// A result of each kind a row can show, with matches on the fields its preview marks.
std::vector<SearchResult> warmUpResults();

class RowWarmUp : public QObject {
public:
    // Draws the sample rows under `host`, which gives them their theme and fonts.
    explicit RowWarmUp(QWidget* host);

    // Starts (again, after a theme or font change) from the first kind.
    void start(AppFontPreset fontPreset);
    bool isRunning() const { return next_ < samples_.size(); }

private:
    void drawNext();

    QPointer<QWidget> host_;
    std::vector<SearchResult> samples_;
    std::size_t next_ = 0;
    AppFontPreset fontPreset_ = AppFontPreset::systemRounded;
    int generation_ = 0;
};

} // namespace tavrine
