#pragma once

// One search result's entry in full, over the search panel: a scrim over the whole panel and a card
// 690 points wide in its middle. The card holds a header (the entry's badges, its name on at most
// two lines, its topics, tags and path, and a close button) over a body laid out by the entry's
// type (see DetailContent) and its notes. Every copy goes through the search session with the entry's
// id, so it counts as a use of the entry; the overlay stays open after it.
//
// The header stays put; a body taller than the panel leaves room for scrolls inside the card.
// A click on the scrim or the close button closes the overlay through the model. Inside it Tab and
// Shift+Tab move between its controls (and stay among them), Return and Space press the focused
// one; every other key goes on to the panel (Escape closes the overlay, typing searches anew).

#include "core/search/SearchResult.h"
#include "model/panel/SearchHighlight.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace tavrine {

class AppModel;
class AppearanceModel;
class BadgeStack;
class TextLabel;
class HighlightedText;
class SelectableText;
class SymbolButton;
struct DetailPart;
class FeedbackClock;
class SearchSession;

struct DetailOverlayOptions {
    // The clock of the capsules' copy confirmation; the system's when none.
    FeedbackClock* clock = nullptr;
    // Opens a web or mail link clicked in a note; the desktop's handler when none.
    std::function<void(const QUrl&)> openLink;
};

class DetailOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 690;
    static constexpr int cardPadding = 20;
    static constexpr int outerPadding = 24;
    static constexpr int columnSpacing = 16;
    static constexpr int headerSpacing = 12;
    static constexpr int titleSpacing = 6;
    static constexpr int metadataSpacing = 8;
    static constexpr int titleSize = 20;
    static constexpr int closeSide = 26;
    // The card's shadow; none under pixelArt.
    static constexpr qreal shadowBlur = 28;
    static constexpr qreal shadowOffset = 16;

    // Copies and closing go to the search session; the badges and fonts follow the appearance.
    DetailOverlay(SearchSession& search, const AppearanceModel& appearance, const SearchResult& result,
                  DetailOverlayOptions options = {}, QWidget* parent = nullptr);
    ~DetailOverlay() override;

    const SearchResult& result() const { return result_; }
    QWidget* card() const { return card_; }
    QWidget* header() const { return header_; }
    QScrollArea* body() const { return body_; }
    QWidget* closeButton() const;
    TextLabel* title() const { return title_; }
    // Whether the body is taller than the room the panel leaves it and scrolls.
    bool bodyScrolls() const { return scrolls_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Card;

    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildPart(const DetailPart& part);
    QWidget* capsule(const QString& command);
    void copy(const QString& text);
    void copy(const CompactText& text);
    void close();
    void scheduleLayout();
    void layOut();
    void applyFontPreset();
    // Text colours are the theme's: taken when the overlay joins the panel and when the theme changes.
    void applyTheme();
    // A blurred picture of what lies under the card, which the card's translucent surface shows
    // instead of sharp text.
    void captureBackdrop();
    // Takes it again before the card is next drawn.
    void retakeBackdrop();
    QList<QWidget*> tabChain() const;

    SearchSession& search_;
    const AppearanceModel& appearance_;
    const SearchResult result_;
    const SearchHighlight highlight_;
    DetailOverlayOptions options_;

    QWidget* card_;
    QWidget* header_ = nullptr;
    BadgeStack* badges_ = nullptr;
    TextLabel* title_ = nullptr;
    QScrollArea* body_ = nullptr;
    QWidget* content_ = nullptr;
    SymbolButton* close_ = nullptr;
    // The views drawn in the theme's secondary text colour.
    QList<SelectableText*> texts_;
    QList<TextLabel*> captions_;
    QList<HighlightedText*> variantNames_;
    TextLabel* topics_ = nullptr;
    // The control that takes the focus when the overlay appears: the first copy control.
    QPointer<QWidget> firstControl_;
    bool hasBody_ = false;
    bool scrolls_ = false;
    bool layoutScheduled_ = false;
    bool appeared_ = false;
    bool pressedOnScrim_ = false;
};

// The panel's detail overlay for a result.
QWidget* makeDetailOverlay(AppModel& model, const SearchResult& result, QWidget* parent);

} // namespace tavrine
