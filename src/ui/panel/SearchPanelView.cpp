/*
 * Joins the panel's widgets to the app model in both directions. User input becomes model or
 * editor calls, and the model's signals come back through a few refresh methods: status,
 * suggestions and overlays are refreshed at once, while the rows wait for a queued sync, so that a
 * burst of signals costs one pass. Field edits run inside edit(), which puts off showing the field
 * until the outermost edit ends. The first show sets appeared_, which lets the row warm-up start;
 * later shows only ask for a scroll.
 */
#include "ui/panel/SearchPanelView.h"

#include "core/appearance/AppFontResolver.h"
#include "model/AppModel.h"
#include "model/panel/PanelKeys.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/OverlayTransition.h"
#include "ui/kit/SymbolButton.h"
#include "ui/panel/EmptySearchView.h"
#include "ui/panel/FilterPills.h"
#include "ui/panel/FilterSuggestionMenu.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelFooter.h"
#include "ui/panel/ResultsArea.h"
#include "ui/panel/ResultsList.h"
#include "ui/panel/RowWarmUp.h"
#include "ui/panel/SearchHeader.h"
#include "ui/panel/TokenizedSearchField.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shadows.h"
#include "ui/theme/ThemeAnimation.h"
#include "ui/theme/ThemeScope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrine {

namespace {

// How long the last answer's rows stay up while the next one is due.
constexpr int rowHoldMilliseconds = 120;
// The card's shadow: the theme's panelShadow, blurred 18 and 8 points down; none under pixelArt.
constexpr qreal cardShadowBlur = 18;
constexpr QPointF cardShadowOffset(0, 8);
const AppearanceAnimation rescanSpin = AppearanceAnimation::spring(0.42, 0.85);

} // namespace

// What the search field editor asks of the app model.
class SearchPanelView::FieldModel : public SearchFieldModel {
public:
    // Keeps a reference and no copy of the query, so the model has to outlive the panel, and the
    // editor reads the session's current query each time it asks.
    explicit FieldModel(AppModel& model)
        : model_(model) {}

    QString query() const override { return model_.search().query(); }
    void updateQuery(const QString& text) override { model_.search().updateQuery(text); }
    void addFilter(const QString& value, const std::optional<QString>& preservingSearchText) override {
        model_.search().addFilter(value, preservingSearchText);
    }
    void removeFilter(const QString& value) override { model_.search().removeFilter(value); }

private:
    AppModel& model_;
};

// The editor is built on *fieldModel_, so fieldModel_ must stay declared before editor_ in the
// class: members are initialised in the order of their declaration, not of this list.
SearchPanelView::SearchPanelView(AppModel& model, std::function<void()> close, PanelOverlayFactories overlays,
                                 QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , close_(std::move(close))
    , fieldModel_(std::make_unique<FieldModel>(model))
    , editor_(*fieldModel_)
    , card_(new PanelCard(this))
    , header_(new SearchHeader)
    , area_(new ResultsArea)
    , footer_(new PanelFooter)
    , menu_(new FilterSuggestionMenu(this))
    , menuShadow_(new SuggestionMenuShadow(this))
    , overlays_(std::move(overlays))
    , rotation_(new ThemeAnimation(this))
    , warmUp_(new RowWarmUp(this))
    , holdTimer_(new QTimer(this)) {
    setObjectName(u"searchPanelRoot"_qs);
    // Views that keep colours or sizes of the theme take them again on a palette change. Qt sends
    // none when two themes share a readable palette, so a theme change is announced to all of them.
    connect(ThemeScope::attach(this), &ThemeScope::themeChanged, this, [this] {
        // The search takes in children at every depth, and sendEvent delivers before it returns,
        // so an event on the stack is enough.
        for (QWidget* child : findChildren<QWidget*>()) {
            QEvent changed(QEvent::PaletteChange);
            QCoreApplication::sendEvent(child, &changed);
        }
    });

    auto* stack = new QVBoxLayout(card_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(header_);
    stack->addWidget(area_, 1);
    stack->addWidget(footer_);
    // The menu and its shadow are children of the view, not of the card, so the card's layout
    // leaves them alone; showSuggestions gives them their place and stacking.
    menuShadow_->hide();
    menu_->hide();

    TokenizedSearchField* field = header_->field();
    field->setCallbacks({
        .mainEdited = [this](const QString& text) { edit([&] { editor_.updateMainSearchText(text); }); },
        .draftEdited = [this](const QString& text) { edit([&] { editor_.updateFilterDraft(text); }); },
        .removeFilter = [this](const QString& value) { edit([&] { editor_.removeFilter(value); }); },
        .focused = [this](SearchInputFocus focus) { editor_.setFocusedField(focus); },
    });
    // Key presses go first to the widget with the focus, so both text fields need the filter for
    // the panel's keys to work while the user types.
    field->mainField()->installEventFilter(this);
    field->draftPill()->field()->installEventFilter(this);
    menu_->setSelect([this](const SearchFilterSuggestion& suggestion) {
        edit([&] { editor_.commitFilter(suggestion.value, QString()); });
    });
    ResultsList* list = area_->list();
    // The actions capture the row's index, not its result. What they open or copy is looked up
    // when they run, so they follow whatever the row at that index shows by then.
    list->setRowActions([this](int index) {
        return ResultRowActions{
            [this, index] { openResult(index); },
            [this, index](const QString& text) {
                if (const SearchResultRow* row = area_->list()->row(index))
                    model_.search().copyText(text, row->result().item.id);
            },
        };
    });

    connect(header_->rescanButton(), &QAbstractButton::clicked, this, &SearchPanelView::rescan);
    connect(header_->settingsButton(), &QAbstractButton::clicked, this, [this] { model_.showSettings(); });
    connect(header_->createButton(), &QAbstractButton::clicked, this, &SearchPanelView::openCreator);
    rotation_->setCurve(rescanSpin);
    connect(rotation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { header_->rescanButton()->setRotation(value.toReal()); });

    holdTimer_->setSingleShot(true);
    // When the hold runs out, sync finds holdingRows_ still set and the timer no longer active,
    // which is how showResults knows to let the old rows go.
    connect(holdTimer_, &QTimer::timeout, this, &SearchPanelView::sync);

    // A query change that comes from an edit made here arrives with editDepth_ above 0, and the
    // edit shows the field when it ends. A change from elsewhere arrives at 0 and has to be shown
    // now.
    connect(&model_.search(), &SearchSession::queryChanged, this, [this] {
        editor_.queryChanged();
        if (editDepth_ == 0)
            showFieldState();
        scheduleSync();
    });
    for (auto signal : {&SearchSession::resultsChanged, &SearchSession::resultsQueryChanged,
                        &SearchSession::isSearchingChanged})
        connect(&model_.search(), signal, this, &SearchPanelView::scheduleSync);
    connect(&model_.appearance(), &AppearanceModel::badgeDefaultsRevisionChanged, this,
            &SearchPanelView::scheduleSync);
    connect(&model_.search(), &SearchSession::selectedIndexChanged, this,
            [this] { requestScroll(ResultsList::Scroll::animated); });
    // Another query's rows take the place of those shown: whatever the list was scrolled to (by the
    // wheel, say) belongs to the old rows, and the selected row may stay the same.
    connect(&model_.search(), &SearchSession::resultsQueryChanged, this,
            [this] { requestScroll(ResultsList::Scroll::immediate); });
    const LibraryModel* library = &model_.library();
    for (auto signal : {&LibraryModel::itemCountChanged, &LibraryModel::importRootURLChanged,
                        &LibraryModel::importSummaryChanged, &LibraryModel::isRescanningChanged})
        connect(library, signal, this, &SearchPanelView::showStatus);
    connect(&model_, &AppModel::statusTextChanged, this, &SearchPanelView::showStatus);
    connect(&model_.search(), &SearchSession::isSearchingChanged, this, &SearchPanelView::showStatus);
    // These signals also reach showStatus above. They are connected a second time because sync
    // passes the item count, the import root and the issue count on to the empty state.
    for (auto signal : {&LibraryModel::itemCountChanged, &LibraryModel::importRootURLChanged,
                        &LibraryModel::importSummaryChanged})
        connect(library, signal, this, &SearchPanelView::scheduleSync);
    connect(&model_.search(), &SearchSession::detailResultChanged, this, &SearchPanelView::showOverlays);
    connect(&model_.search(), &SearchSession::creatorIsOpenChanged, this, &SearchPanelView::showOverlays);
    connect(&model_.search(), &SearchSession::searchFocusTickChanged, this,
            [this] { edit([&] { editor_.focusMainField(); }); });
    connect(&model_.search(), &SearchSession::filterSuggestionsChanged, this,
            &SearchPanelView::showSuggestions);
    connect(&model_.appearance(), &AppearanceModel::themePresetChanged, this,
            &SearchPanelView::applyAppearance);
    connect(&model_.appearance(), &AppearanceModel::fontPresetChanged, this,
            &SearchPanelView::applyAppearance);

    // The connections above report only later changes, so the state the model already has is shown
    // by hand. The theme and font come first; that call also queues a sync, which runs after the
    // direct one below.
    applyAppearance();
    editor_.queryChanged();
    showFieldState();
    showStatus();
    showOverlays();
    sync();
    // Keys that arrive as soon as the window has the focus go to the field.
    field->mainField()->setFocus(Qt::OtherFocusReason);
}

// Defined here, where FieldModel is a complete type, because the unique_ptr has to be able to
// delete it.
SearchPanelView::~SearchPanelView() = default;

ResultsList* SearchPanelView::resultsList() const {
    return area_->list();
}

// Edits can nest, because a change may make the model emit signals that start another edit. With
// an inner edit the depth goes 1, 2, 1, 0, and the field is shown once, at 0, with the final
// state.
template <typename Edit> void SearchPanelView::edit(Edit&& change) {
    ++editDepth_;
    change();
    --editDepth_;
    if (editDepth_ == 0)
        showFieldState();
}

void SearchPanelView::showFieldState() {
    const SearchFieldState& state = editor_.state();
    const QString query = model_.search().query();
    header_->field()->showState(state, filterPills(state, query),
                                searchFieldPlaceholder(state, query).value_or(QString()));
    showSuggestions();
}

// The menu is up exactly while the editor has a filter draft; an empty draft string still counts
// as one.
void SearchPanelView::showSuggestions() {
    const std::optional<QString>& draft = editor_.state().filterDraft;
    if (!draft) {
        menu_->hide();
        menuShadow_->hide();
        return;
    }
    menu_->setSuggestions(model_.search().filterSuggestions(*draft), *draft);
    // The menu is a child of the view, so the card's inset is added to the menu's own: 8 + 58 puts
    // it 66 from the view's top and left edges.
    const QPoint origin(cardInset + menuInset, cardInset + menuInset);
    // The size hint is read after the new suggestions are set, so that the menu can grow or shrink
    // with them.
    menu_->setGeometry(QRect(origin, menu_->sizeHint()));
    menuShadow_->follow(menu_->geometry());
    menuShadow_->show();
    menu_->show();
    // Each raise puts a widget on top of its siblings, so the order of the calls is the stacking
    // from the bottom up: shadow, menu, detail, creator. An open overlay therefore covers the
    // menu.
    menuShadow_->raise();
    menu_->raise();
    if (detailOverlay_)
        detailOverlay_->raise();
    if (creatorOverlay_)
        creatorOverlay_->raise();
}

// Keys

bool SearchPanelView::handlePanelKey(QKeyEvent* event) {
    // Runs in two steps: the key and its modifiers give a command, then the command and what is
    // open give an action. A false return at either step leaves the event to the widget that would
    // have had it.
    const std::optional<PanelKeyCommand> command = panelKeyCommand(event->key(), event->modifiers());
    if (!command)
        return false;
    const PanelKeyState state{model_.search().creatorIsOpen(), model_.search().detailResult().has_value(),
                              editor_.state().filterDraft.has_value()};
    const PanelKeyAction action = panelKeyAction(*command, state);
    switch (action) {
    case PanelKeyAction::none:
        // The key is one the panel knows, but it has no use in this state, so the caller may pass
        // it on.
        return false;
    case PanelKeyAction::closeCreator:
        model_.search().closeCreator();
        break;
    case PanelKeyAction::closeDetail:
        model_.search().closeDetail();
        break;
    case PanelKeyAction::closePanel:
        close_();
        break;
    case PanelKeyAction::moveSelectionUp:
    case PanelKeyAction::moveSelectionDown:
        model_.search().moveSelection(action == PanelKeyAction::moveSelectionUp ? -1 : +1);
        // An arrow at the first or last row leaves the selection where it is; the row comes into
        // view all the same, wherever the wheel took the list.
        requestScroll(ResultsList::Scroll::animated);
        break;
    case PanelKeyAction::commitFilterDraft:
        // One Return commits the draft and nothing else: it is not also a copy.
        edit([&] { editor_.commitDraft(); });
        break;
    case PanelKeyAction::copySelectedAndClose:
        model_.search().copySelectedAndClose();
        close_();
        break;
    }
    return true;
}

bool SearchPanelView::eventFilter(QObject* watched, QEvent* event) {
    // The panel's keys are taken before the text fields see them, so that Return in the draft pill
    // commits once and the arrows never reach a field.
    if (event->type() == QEvent::KeyPress && handlePanelKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Reached by keys that no child widget has used. Printable text without Control, Alt or Meta is
// sent on to a text field; Shift is not excluded, so capitals get through.
void SearchPanelView::keyPressEvent(QKeyEvent* event) {
    if (handlePanelKey(event))
        return;
    // Typing that reaches the panel itself (before the field has the focus, or over a selected
    // preview) goes into the field that should have it.
    if (!event->text().isEmpty() && event->text().front().isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // A focus the editor already has is kept, so typing goes back to the filter draft if that
        // was in use; without one, the main field is chosen.
        edit([&] {
            if (!editor_.state().focusedField)
                editor_.setFocusedField(SearchInputFocus::main);
        });
        TokenizedSearchField* field = header_->field();
        // Both parts are needed: the focus may name the filter when no draft is open, and then the
        // main field takes the key.
        const bool draft =
            editor_.state().focusedField == SearchInputFocus::filter && editor_.state().filterDraft;
        QLineEdit* target = draft ? field->draftPill()->field() : field->mainField();
        target->setFocus(Qt::OtherFocusReason);
        // The field gets the focus first and then a copy of the key, so the character that moved
        // the focus is typed as well. The copy passes through eventFilter again on its way to the
        // field.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                       ushort(event->count()));
        QApplication::sendEvent(target, &copy);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Appearance

void SearchPanelView::applyAppearance() {
    const AppThemePreset preset = model_.appearance().themePreset();
    const AppFontPreset font = model_.appearance().fontPreset();
    ThemeScope::attach(this)->setPreset(preset);
    // Set on the root so that child widgets without a font of their own inherit it. The search
    // field and the rows are given the font preset separately.
    setFont(toQFont(AppFontResolver::font(font, 13, FontWeight::regular)));
    header_->field()->setFontPreset(font);
    area_->setThemePreset(preset);
    // The rows receive the font preset through setResults, so a font change reaches them with the
    // next sync.
    scheduleSync();
    update();
    // Before the first show there is nothing to restart; showEvent starts the warm-up then, with
    // the font of that moment.
    if (appeared_)
        warmUp_->start(font);
}

// Model state

void SearchPanelView::scheduleSync() {
    // While a sync is queued, further requests add nothing, because sync reads the model when it
    // runs and not when it was asked for.
    if (syncScheduled_)
        return;
    syncScheduled_ = true;
    // One answer publishes several properties in a row; the rows are shown once they all have.
    QMetaObject::invokeMethod(this, &SearchPanelView::sync, Qt::QueuedConnection);
}

void SearchPanelView::sync() {
    // A scheduled sync that finds nothing new is cheap: the rows compare their results first.
    syncScheduled_ = false;
    // The flag is cleared before any work, so a change reported during this pass can queue another
    // one.
    area_->setEmptyInput({model_.search().isSearching(), model_.library().itemCount(),
                          model_.library().importRootURL().has_value(),
                          qint64(model_.library().importSummary().issues.size())});
    showResults();
}

void SearchPanelView::showResults() {
    const std::vector<SearchResult> visible = model_.search().visibleResults();
    ResultsList* list = area_->list();
    list->setRestHeld(model_.search().isSearching());
    // A search that has no rows yet does not clear the list at once. The first such pass starts
    // the 120 ms timer and later ones return while it runs. If an answer comes after 40 ms, this
    // test fails and the new rows replace the old directly; if none has come by 120 ms, the
    // timer's sync falls through and the empty state is shown. A search that ends without results
    // is not held.
    if (visible.empty() && model_.search().isSearching() && area_->showsList() && list->rowCount() > 0) {
        if (!holdingRows_) {
            holdingRows_ = true;
            holdTimer_->start(rowHoldMilliseconds);
            return;
        }
        if (holdTimer_->isActive())
            return;
    }
    holdingRows_ = false;
    holdTimer_->stop();
    // The rows go in before the selection below, because the selected index counts in the new
    // results.
    list->setResults(visible, model_.appearance().badgeDefaults(), model_.appearance().fontPreset());
    // The list scrolls to a selection the model moved, not to the one it first shows; a list that
    // comes back from the empty state has nothing to animate from.
    ResultsList::Scroll scroll = visible.empty() ? ResultsList::Scroll::none : scrollPending_;
    if (scroll == ResultsList::Scroll::animated && !area_->showsList())
        scroll = ResultsList::Scroll::immediate;
    // A request is used up here, even when there are no rows to scroll. The early returns above
    // leave it pending, so it outlasts a hold.
    scrollPending_ = ResultsList::Scroll::none;
    list->setSelectedIndex(model_.search().selectedIndex(), scroll);
    area_->showList(!visible.empty(), appeared_);
}

void SearchPanelView::requestScroll(ResultsList::Scroll scroll) {
    // Requests made before the next sync merge into the greatest one, so the order of the values
    // in ResultsList::Scroll decides which wins.
    scrollPending_ = std::max(scrollPending_, scroll);
    scheduleSync();
}

// Sends the whole status each time, whichever signal called it, so the order in which the signals
// arrive does not matter.
void SearchPanelView::showStatus() {
    const ImportSummary& summary = model_.library().importSummary();
    header_->setIssueCount(qsizetype(summary.issues.size()));
    header_->setRescan(model_.library().importRootURL().has_value(), model_.library().isRescanning());
    header_->setSearching(model_.search().isSearching());
    footer_->setStatus(model_.statusText(), !summary.issues.empty());
}

// Brings the overlays into line with the model and can be called at any time: one that already
// matches is kept. The detail carries its result's id in a property, so moving from one result to
// another replaces the overlay, while new data under the same id leaves it as it is.
void SearchPanelView::showOverlays() {
    footer_->setDetailShown(model_.search().detailResult().has_value());
    const std::optional<SearchResult>& detail = model_.search().detailResult();
    const bool detailStale =
        detailOverlay_ && (!detail || detailOverlay_->property("resultID").toString() != detail->id);
    if (detailStale || (detailOverlay_ && !overlays_.detail)) {
        OverlayTransition::dismiss(detailOverlay_.data());
        // Cleared at once, so that the next result's overlay can be made below without waiting for
        // the dismissed one to go.
        detailOverlay_ = nullptr;
    }
    if (detail && !detailOverlay_ && overlays_.detail) {
        detailOverlay_ = overlays_.detail(model_, *detail, this);
        // A factory may return null. The panel then has no overlay, and the next call tries again.
        if (detailOverlay_) {
            detailOverlay_->setObjectName(u"detailOverlay"_qs);
            detailOverlay_->setProperty("resultID", detail->id);
            detailOverlay_->show();
        }
    }
    // Deleting the widget also clears creatorOverlay_, since it is a QPointer, so the test below
    // sees no creator.
    if (!model_.search().creatorIsOpen() && creatorOverlay_)
        delete creatorOverlay_.data();
    if (model_.search().creatorIsOpen() && !creatorOverlay_ && overlays_.creator) {
        creatorOverlay_ = overlays_.creator(model_, this);
        if (creatorOverlay_) {
            creatorOverlay_->setObjectName(u"creatorOverlay"_qs);
            creatorOverlay_->show();
        }
    }
    // A new overlay has no geometry yet; this lays it over the card.
    layOut();
    if (detailOverlay_)
        detailOverlay_->raise();
    if (creatorOverlay_)
        creatorOverlay_->raise();
}

// Actions

void SearchPanelView::openResult(int index) {
    const std::vector<SearchResult> visible = model_.search().visibleResults();
    // The index comes from a row on screen, and the rows can lag behind the model until the next
    // sync. With 5 results, 0 to 4 pass and a click on an older sixth row does nothing.
    if (index < 0 || index >= int(visible.size()))
        return;
    model_.search().setSelectedIndex(index);
    if (!overlays_.detail)
        return;
    // The creator is closed before the detail is set, and openCreator works the other way round,
    // so neither opens beside the other.
    model_.search().setCreatorIsOpen(false);
    model_.search().setDetailResult(visible[size_t(index)]);
}

void SearchPanelView::openCreator() {
    if (!overlays_.creator)
        return;
    model_.search().setDetailResult(std::nullopt);
    model_.search().setCreatorIsOpen(true);
}

void SearchPanelView::rescan() {
    // Each press turns the glyph once more; the angle only grows.
    const qreal from = refreshRotation_;
    refreshRotation_ += 360;
    rotation_->stop();
    rotation_->setCurve(rescanSpin);
    // The turn starts from the end of the last one, even if that was cut short: the first press
    // runs from 0 to 360, the second from 360 to 720.
    rotation_->setStartValue(from);
    rotation_->setEndValue(refreshRotation_);
    // With a duration of 0 there is no turn to play, so the glyph is set to its final angle
    // directly.
    if (rotation_->duration() == 0)
        header_->rescanButton()->setRotation(refreshRotation_);
    else
        rotation_->start();
    model_.library().rescan(LibraryRescanReason::manual());
}

// Layout and painting

void SearchPanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_) {
        // Shown again, on a reset query: the list starts at its selected row, not where it was left.
        // (A window manager's mapping of the window again is no new showing.)
        if (!event->spontaneous())
            requestScroll(ResultsList::Scroll::immediate);
        return;
    }
    appeared_ = true;
    edit([&] { editor_.focusMainField(); });
    // Refreshes the current query's results without starting a new generation.
    model_.search().runSearch(model_.search().searchGeneration());
    warmUp_->start(model_.appearance().fontPreset());
}

void SearchPanelView::layOut() {
    // A view of 800 by 600 gives a card of 784 by 584 at (8, 8). The overlays take the same
    // rectangle, which leaves the shadow's margin uncovered.
    const QRect cardRect = rect().adjusted(cardInset, cardInset, -cardInset, -cardInset);
    card_->setGeometry(cardRect);
    if (detailOverlay_)
        detailOverlay_->setGeometry(cardRect);
    if (creatorOverlay_)
        creatorOverlay_->setGeometry(cardRect);
    // isVisibleTo asks whether the menu would show if the panel did, so the shadow is also placed
    // while the panel itself is hidden. The menu keeps its place, since it hangs from the top left
    // corner.
    if (menu_->isVisibleTo(this))
        menuShadow_->follow(menu_->geometry());
}

void SearchPanelView::resizeEvent(QResizeEvent* event) {
    layOut();
    QWidget::resizeEvent(event);
}

void SearchPanelView::paintEvent(QPaintEvent*) {
    const ThemeContext theme = ThemeScope::context(this);
    if (theme.preset() == AppThemePreset::pixelArt)
        return;
    QPainter painter(this);
    // The view paints the shadow because a child widget cannot draw outside its own rectangle; the
    // card then covers the middle of it.
    drawRoundedRectShadow(painter, card_->geometry(), theme.tokens.panelCornerRadius,
                          theme.color(theme.tokens.panelShadow), cardShadowBlur, cardShadowOffset);
}

} // namespace tavrine
