#pragma once

// The middle of the panel card: the results list, or the empty state when nothing is listed, and
// the theme's artwork rail over them (at the top under medievalScroll, at the bottom under
// pixelArt; none otherwise), which lets the pointer through. When the list and the empty state swap,
// the empty state fades in or out with the theme's animation.

#include "core/appearance/AppearancePresets.h"
#include "model/panel/EmptySearchState.h"

#include <QWidget>

class QVariantAnimation;

namespace tavrine {

class EmptySearchView;
class ResultsList;
class ThemedArtworkRail;

class ResultsArea : public QWidget {
    Q_OBJECT

public:
    explicit ResultsArea(QWidget* parent = nullptr);

    ResultsList* list() const { return list_; }
    EmptySearchView* emptyState() const { return empty_; }
    ThemedArtworkRail* rail() const { return rail_; }

    // What the empty state should tell. Behind the list it keeps what it last showed: a fading
    // state does not change its words, and an unseen one costs the rows under it no repaint.
    void setEmptyInput(const EmptySearchInput& input);
    // Shows the list (else the empty state); `animated` cross-fades the two.
    void showList(bool list, bool animated);
    bool showsList() const { return showsList_; }
    void setThemePreset(AppThemePreset preset);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    void finishSwap();

    ResultsList* list_;
    EmptySearchView* empty_;
    ThemedArtworkRail* rail_;
    AppThemePreset preset_ = AppThemePreset::nativeGlass;
    bool showsList_ = false;
    EmptySearchInput emptyInput_;
    QVariantAnimation* swap_;
    bool swapping_ = false;
    bool fadingOut_ = false; // the empty state fades out (the list came), else in
};

} // namespace tavrine
