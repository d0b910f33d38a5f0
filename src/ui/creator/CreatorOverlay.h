#pragma once

// The entry creator the search panel lays over its card while the model's creatorIsOpen is set: a
// scrim that swallows clicks and a 680-point card with a header ("Create Entry" and a close
// button), then either the blocked state (no library folder yet) or the scrolling form (type picker,
// Basics, the type's own fields, and the collapsed aliases, notes and identity section) above the
// footer. The widgets only show the creator's state (CreatorState) and turn each edit into one
// change of it; every rule lives in model/creator.
//
// Keys: Escape closes the creator, Ctrl+Return creates the entry while Create is enabled, Return
// makes a new line in an editor and does nothing in a field, Tab walks the form. Saving hands the
// output draft to the library's saveCreatedEntry and shows the save the library publishes: busy while
// it runs, then its failure in the footer (the library puts it in the status line when the creator has
// been closed meanwhile).

#include "model/creator/CreatorState.h"

#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;

namespace tavrine {

class AppModel;
class AppearanceModel;
class Button;
class CreatorCommandVariant;
class CreatorEditor;
class CreatorField;
class CreatorFooter;
class TextLabel;
class CreatorLanguagePicker;
class CreatorNoIdentityPill;
class CreatorSection;
class CreatorTypePicker;
class IdentityBadgePillChoice;
class LibraryModel;
class SearchSession;
class SymbolButton;

class CreatorOverlay : public QWidget {
    Q_OBJECT

public:
    // The creator saves into the library and closes through the search session; `showSettings` opens
    // the settings window (for a library folder, or to manage the identity badges).
    CreatorOverlay(SearchSession& search, LibraryModel& library, const AppearanceModel& appearance,
                   std::function<void()> showSettings, QWidget* parent = nullptr);
    ~CreatorOverlay() override;

    const CreatorState& state() const { return state_; }
    // The draft that Create would save now.
    TavrineEntryDraft outputDraft() const;
    // Saves the output draft when Create is enabled.
    void save();

    // The card's width, its padding, the room around it and the form's greatest height.
    static constexpr int maximumCardWidth = 680;
    static constexpr int cardPadding = 20;
    static constexpr int outerPadding = 24;
    static constexpr int formMaximumHeight = 285;

    QWidget* card() const { return card_; }
    QScrollArea* form() const { return form_; }
    CreatorFooter* footer() const { return footer_; }
    CreatorTypePicker* typePicker() const { return typePicker_; }
    CreatorSection* typeSection() const { return typeSection_; }
    QWidget* optionalContent() const { return optionalContent_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Card;
    class DisclosureButton;

    QWidget* buildHeader();
    QWidget* buildBlockedState();
    QWidget* buildForm();
    QWidget* buildCommonFields();
    QWidget* buildTypeFields();
    QWidget* buildOptionalFields();
    QWidget* buildIdentityPicker();
    void rebuildIdentityPills();

    // Applies one change to the state and shows the result.
    template <typename Change> void change(Change&& apply);
    void refresh();
    // Takes the library's save state: busy, and the last save's failure.
    void showSave();
    void showVariants();
    void showTypeFields(bool animated);
    void updateTabOrder();
    void layOutCard();
    void close();
    void applyThemeColors();
    void keepInView(QWidget* widget, const QRect& area);

    SearchSession& search_;
    LibraryModel& library_;
    const AppearanceModel& appearance_;
    std::function<void()> showSettings_;
    CreatorState state_;
    TavrineItemType shownType_;
    bool appeared_ = false;

    QWidget* card_;
    SymbolButton* closeButton_ = nullptr;
    TextLabel* title_ = nullptr;
    QWidget* blocked_ = nullptr;
    Button* openSettings_ = nullptr;
    QScrollArea* form_ = nullptr;
    QWidget* formContent_ = nullptr;
    CreatorFooter* footer_ = nullptr;

    CreatorTypePicker* typePicker_ = nullptr;
    CreatorField* name_ = nullptr;
    CreatorField* topicPath_ = nullptr;
    CreatorField* tags_ = nullptr;
    CreatorField* description_ = nullptr;

    CreatorSection* typeSection_ = nullptr;
    QWidget* typePages_[5] = {};
    CreatorEditor* command_ = nullptr;
    CreatorEditor* expectedOutput_ = nullptr;
    CreatorEditor* groupExpectedOutput_ = nullptr;
    Button* addVariant_ = nullptr;
    QWidget* variantsBox_ = nullptr;
    std::vector<CreatorCommandVariant*> variants_;
    CreatorField* bugID_ = nullptr;
    CreatorEditor* workaround_ = nullptr;
    CreatorEditor* resolution_ = nullptr;
    CreatorField* language_ = nullptr;
    CreatorLanguagePicker* languages_ = nullptr;
    CreatorEditor* script_ = nullptr;
    CreatorEditor* markdown_ = nullptr;

    DisclosureButton* optionalToggle_ = nullptr;
    QWidget* optionalContent_ = nullptr;
    CreatorField* aliases_ = nullptr;
    CreatorEditor* notes_ = nullptr;
    QWidget* pillRow_ = nullptr;
    CreatorNoIdentityPill* noIdentity_ = nullptr;
    std::vector<IdentityBadgePillChoice*> identityPills_;
    TextLabel* noBadgesYet_ = nullptr;
    Button* manageBadges_ = nullptr;
};

// What the search panel installs to make its creator.
QWidget* makeCreatorOverlay(AppModel& model, QWidget* parent);

} // namespace tavrine
