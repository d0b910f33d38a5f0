#pragma once

// The floating search panel's root view. It stacks the panel card (the search header, the results
// or the empty state, the footer) under the filter suggestion menu and the detail and creator
// overlays, applies the model's theme and font to everything below it, and turns the keyboard into
// app-model calls: Escape closes the creator, else hides the panel, else closes the detail; the
// arrows move the selection; Return commits an open filter draft, else copies the selected result
// and hides the panel. It keeps only the search field's state (focus, filter draft, free text) and
// the rescan glyph's angle; everything else it reads from the model.
//
// Keys typed before the search field has the focus (while the window is being activated) reach
// the field all the same.

#include "core/search/SearchResult.h"
#include "model/panel/SearchFieldEditor.h"
#include "ui/panel/ResultsList.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

namespace tavrine {

class AppModel;
class PanelCard;
class PanelFooter;
class ResultsArea;
class RowWarmUp;
class SearchHeader;
class FilterSuggestionMenu;
class SuggestionMenuShadow;
class ThemeAnimation;

// The overlays the panel lays over its card while the model shows a result's detail or the
// creator. Whoever makes the panel hands them in (the application gives the entry detail and the
// creator); without one the panel opens neither (a row click only selects the row, and the create
// button does nothing). Each overlay is made when its model flag is set and deleted when it clears.
struct PanelOverlayFactories {
    std::function<QWidget*(AppModel& model, const SearchResult& result, QWidget* parent)> detail;
    std::function<QWidget*(AppModel& model, QWidget* parent)> creator;
};

class SearchPanelView : public QWidget {
public:
    // `close` hides the panel.
    SearchPanelView(AppModel& model, std::function<void()> close, PanelOverlayFactories overlays = {},
                    QWidget* parent = nullptr);
    ~SearchPanelView() override;

    // The card inset from the view's edges; the rest is room for its shadow.
    static constexpr int cardInset = 8;
    // The suggestion menu stands this far in from the card's top and leading edges.
    static constexpr int menuInset = 58;

    const SearchFieldState& fieldState() const { return editor_.state(); }
    qreal refreshRotation() const { return refreshRotation_; }

    PanelCard* card() const { return card_; }
    SearchHeader* header() const { return header_; }
    ResultsArea* resultsArea() const { return area_; }
    ResultsList* resultsList() const;
    PanelFooter* footer() const { return footer_; }
    FilterSuggestionMenu* suggestionMenu() const { return menu_; }
    QWidget* detailOverlay() const { return detailOverlay_; }
    QWidget* creatorOverlay() const { return creatorOverlay_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class FieldModel;

    // Runs a search field edit, then shows the editor's state once, however often the model
    // answered in between.
    template <typename Edit> void edit(Edit&& change);
    void showFieldState();
    void showSuggestions();

    // Handles a panel key; false when the key is not the panel's.
    bool handlePanelKey(QKeyEvent* event);

    void applyAppearance();
    void scheduleSync();
    void sync();
    void showResults();
    // The list brings the selected row into view with its next rows, at least as `scroll` says.
    void requestScroll(ResultsList::Scroll scroll);
    void showStatus();
    void showOverlays();
    void layOut();

    void openResult(int index);
    void openCreator();
    void rescan();

    AppModel& model_;
    std::function<void()> close_;
    std::unique_ptr<FieldModel> fieldModel_;
    SearchFieldEditor editor_;
    int editDepth_ = 0;
    qreal refreshRotation_ = 0;
    bool appeared_ = false;

    PanelCard* card_;
    SearchHeader* header_;
    ResultsArea* area_;
    PanelFooter* footer_;
    FilterSuggestionMenu* menu_;
    SuggestionMenuShadow* menuShadow_;
    QPointer<QWidget> detailOverlay_;
    QPointer<QWidget> creatorOverlay_;
    PanelOverlayFactories overlays_;
    ThemeAnimation* rotation_;
    RowWarmUp* warmUp_;

    bool syncScheduled_ = false;
    ResultsList::Scroll scrollPending_ = ResultsList::Scroll::none;
    // The rows of the last answer stay up while the next one is due, for a moment, so that typing
    // does not blank the list between keystrokes.
    bool holdingRows_ = false;
    QTimer* holdTimer_;
};

} // namespace tavrine
