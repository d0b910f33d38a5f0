/*
 * Runs the form that writes a new library entry, laid over the panel as a card on a scrim. All
 * input lands in one CreatorState: a widget's signal calls change(), which edits the state and
 * then refresh(), which writes the state back into the widgets, the footer and the card's layout.
 * Saving goes through the library model, whose signals bring progress and errors back into the
 * same state. Without an import directory, a notice takes the place of the form and footer. Fields
 * for all entry types exist from the start, and only the chosen type's page is visible.
 */
#include "ui/creator/CreatorOverlay.h"

#include "core/appearance/PanelThemeColors.h"
#include "model/AppModel.h"
#include "model/creator/CreatorControls.h"
#include "model/creator/CreatorFooterState.h"
#include "model/creator/CreatorTypeOption.h"
#include "ui/badges/IdentityBadgePill.h"
#include "ui/creator/CreatorCommandVariant.h"
#include "ui/creator/CreatorEditor.h"
#include "ui/creator/CreatorField.h"
#include "ui/creator/CreatorFooter.h"
#include "ui/creator/CreatorLanguagePicker.h"
#include "ui/creator/CreatorNoIdentityPill.h"
#include "ui/creator/CreatorSection.h"
#include "ui/creator/CreatorTypePicker.h"
#include "ui/kit/Button.h"
#include "ui/kit/DisclosureChevron.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/OverlayTransition.h"
#include "ui/kit/ScrollBar.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/theme/Shadows.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeAnimation.h"
#include "ui/theme/ThemeGeometry.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedOverlayChrome.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace tavrine {
namespace {

constexpr int cardSpacing = 16;
constexpr int headerSpacing = 12;
constexpr int formSpacing = 12;
constexpr int formTrailingPadding = 4;
constexpr int optionalTopPadding = 10;
constexpr int fieldSpacing = 10;
// The card's shadow: the theme's panelShadow, blurred 28 and dropped 16; none under pixelArt.
constexpr qreal shadowBlur = 28;
constexpr QPointF shadowOffset(0, 16);
// How much of the window's background the card stands on.
constexpr qreal cardBackdropOpacity = 1.0;
// The smallest form the card shrinks to when the panel is short.
constexpr int formMinimumHeight = 96;

// Editors' minimum heights by type.
constexpr int commandEditorHeight = 72;
constexpr int groupExpectedOutputHeight = 64;
constexpr int bugEditorHeight = 72;
constexpr int scriptEditorHeight = 140;
constexpr int markdownEditorHeight = 170;
constexpr int notesEditorHeight = 72;

// Ctrl+Return, or Ctrl+Enter on the keypad.
bool isCreateKey(const QKeyEvent& event) {
    // Keypad Enter arrives with KeypadModifier set, so that bit is dropped before the comparison.
    // The rest must be Control alone: Ctrl+Shift+Return does not count.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           modifiers == Qt::ControlModifier;
}

// Sets the margins to zero because a new layout would otherwise take the style's default ones,
// which would add up through the nested boxes.
QVBoxLayout* column(QWidget* host, int spacing) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The accent circle with a plus at the start of the header.
class HeaderIcon : public QWidget {
public:
    HeaderIcon() { setFixedSize(30, 30); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeContext theme = ThemeScope::context(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.system(SystemColor::accent, 0.18));
        painter.drawEllipse(QRectF(rect()));
        SymbolRegistry::paintAtFontSize(painter, rect(), u"plus", 15, SymbolWeight::bold,
                                        theme.system(SystemColor::accent));
    }
};

} // namespace

// The card: the theme's overlay surface behind the header, form and footer.
class CreatorOverlay::Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeContext theme = ThemeScope::context(this);
        // Nothing blurs what lies behind a translucent card here, so the panel's rows would show
        // through it: the card stands on the window's own background first.
        painter.fillPath(continuousRoundedRect(rect(), ThemeGeometry::overlayChromeRadius(theme.tokens)),
                         theme.system(SystemColor::windowBackground, cardBackdropOpacity));
        // The chrome comes second, over the opaque background, and both use the same corner
        // radius, so no background shows outside the rounded corners.
        paintOverlayChrome(painter, rect(), theme);
    }
};

// The toggle of the optional section: a chevron, a symbol and its label.
class CreatorOverlay::DisclosureButton : public QAbstractButton {
public:
    explicit DisclosureButton(QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , chevron_(new DisclosureChevron(this)) {
        setObjectName(u"optionalToggle"_qs);
        setCheckable(true);
        // The chevron follows toggled, so it turns both for a click and for setChecked() from
        // refresh().
        connect(this, &QAbstractButton::toggled, chevron_, [this](bool open) { chevron_->setOpen(open); });
        setText(u"Aliases, notes and identity"_qs);
        setAccessibleName(text());
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(Fonts::caption(FontWeight::bold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Mirrors paintEvent(): two symbols, each followed by a gap of 5, then the text and 6 to
    // spare. With a side of 12 and text 150 wide the hint is 34 + 150 + 6 = 190; painting starts
    // at 2, so the text runs from 36 to 186.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        const qreal side = SymbolRegistry::symbolSide(10);
        return QSize(int(std::ceil(2 * (side + spacing) + metrics.horizontalAdvance(text()))) + 6, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeContext theme = ThemeScope::context(this);
        const QColor color = theme.system(SystemColor::secondary, isDown() ? 0.7 : 1.0);
        const qreal side = SymbolRegistry::symbolSide(10);
        const qreal centreY = height() / 2.0;
        qreal x = 2;
        chevron_->paint(painter, QRectF(x, centreY - side / 2, side, side), side, color);
        x += side + spacing;
        SymbolRegistry::paint(painter, QRectF(x, centreY - side / 2, side, side), u"slider.horizontal.3",
                              SymbolWeight::bold, color);
        x += side + spacing;
        const QFontMetricsF metrics(font());
        painter.setPen(color);
        painter.drawText(QPointF(x, centreY + (metrics.ascent() - metrics.descent()) / 2), text());
        if (hasFocus()) {
            painter.setPen(QPen(theme.system(SystemColor::accent, 0.7), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6));
        }
    }
    // QAbstractButton clicks on Space, so Return and Enter are added here. Ctrl+Return does not
    // get this far, as the overlay's event filter takes it first.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QAbstractButton::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QAbstractButton::focusOutEvent(event);
        update();
    }

private:
    static constexpr qreal spacing = 5;
    DisclosureChevron* chevron_;
};

// The widgets are all built before anything is connected or refreshed, because refresh() and
// updateTabOrder() reach into every part of the form without null checks. The models are held by
// reference and must outlive the overlay.
CreatorOverlay::CreatorOverlay(SearchSession& search, LibraryModel& library,
                               const AppearanceModel& appearance, std::function<void()> showSettings,
                               QWidget* parent)
    : QWidget(parent)
    , search_(search)
    , library_(library)
    , appearance_(appearance)
    , showSettings_(std::move(showSettings))
    , state_(CreatorState::initial())
    , shownType_(state_.draft.type)
    , card_(new Card(this)) {
    setObjectName(u"creatorOverlay"_qs);
    // Clicks on the scrim land here, so keys typed afterwards stay in the creator too.
    setFocusPolicy(Qt::ClickFocus);
    card_->setObjectName(u"creatorCard"_qs);

    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(cardSpacing);
    // The build functions return widgets without a parent; adding them to the card's layout gives
    // them one, and with it an owner.
    layout->addWidget(buildHeader());
    layout->addWidget(buildBlockedState());
    layout->addWidget(buildForm());
    footer_ = new CreatorFooter;
    layout->addWidget(footer_);

    connect(footer_->cancelButton(), &QAbstractButton::clicked, this, &CreatorOverlay::close);
    connect(footer_->createButton(), &QAbstractButton::clicked, this, &CreatorOverlay::save);
    // Ctrl+Return is caught on its way to whichever of the creator's widgets has the keyboard: a
    // shortcut would need Qt to count the panel as the active window, which a panel shown by the hot
    // key without a window manager's activation is not, and an editor would make it a line break.
    qApp->installEventFilter(this);

    // Choosing or losing the import directory swaps the notice and the form in refresh(). The
    // keyboard moves to the name field only when the form has just appeared, so a change from one
    // directory to another leaves the focus where it is. isHidden() is used because it tells what
    // refresh() chose even while the overlay itself is not on screen.
    connect(&library_, &LibraryModel::importRootURLChanged, this, [this] {
        const bool hadForm = !form_->isHidden();
        refresh();
        if (!hadForm && !form_->isHidden())
            name_->lineEdit()->setFocus(Qt::OtherFocusReason);
    });
    // The pills are rebuilt before the refresh, since new pills get their selected look only from
    // refresh().
    connect(&appearance_, &AppearanceModel::identityBadgesChanged, this, [this] {
        rebuildIdentityPills();
        refresh();
    });
    connect(&appearance_, &AppearanceModel::fontPresetChanged, this, &CreatorOverlay::refresh);
    connect(&library_, &LibraryModel::entrySaveChanged, this, &CreatorOverlay::showSave);
    // A save may already be running, or have failed, when the creator opens, so both values are
    // taken over from the library before the first refresh instead of waiting for its signal.
    state_.isSaving = library_.isSavingEntry();
    state_.errorMessage = library_.entrySaveError();

    rebuildIdentityPills();
    applyThemeColors();
    refresh();
    updateTabOrder();
}

// The counterpart of enter() in showEvent(). It runs in the destructor's body, while the child
// widgets still exist; QWidget's destructor deletes them afterwards.
CreatorOverlay::~CreatorOverlay() {
    OverlayTransition::leave(this);
}

// Both the footer's checks and save() use this one result, so what is validated is built the same
// way as what is saved. The qualified call is needed because the member hides the free function of
// the same name.
TavrineEntryDraft CreatorOverlay::outputDraft() const {
    return tavrine::outputDraft(state_, appearance_.identityBadges());
}

// Building

QWidget* CreatorOverlay::buildHeader() {
    auto* header = new QWidget;
    header->setObjectName(u"creatorHeader"_qs);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(headerSpacing);
    row->addWidget(new HeaderIcon, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // The title is kept in a member because refresh() sets its font again when the font preset
    // changes.
    title_ =
        new TextLabel({}, u"Create Entry"_qs, Fonts::preset(appearance_.fontPreset(), 20, FontWeight::bold),
                      AppearanceColor::system(SystemColor::primary));
    title_->setObjectName(u"creatorTitle"_qs);
    titles->addWidget(title_);
    titles->addWidget(new TextLabel({}, u"Write a valid tavrine Markdown file into the import directory."_qs,
                                    Fonts::caption(), AppearanceColor::system(SystemColor::secondary)));
    row->addLayout(titles, 1);
    closeButton_ = new SymbolButton(u"xmark"_qs, 12, FontWeight::bold, QSize(26, 26));
    closeButton_->setObjectName(u"creatorClose"_qs);
    closeButton_->setControlBackground(true);
    closeButton_->setToolTip(u"Close"_qs);
    closeButton_->setAccessibleName(u"Close"_qs);
    // It stays active while a save runs.
    connect(closeButton_, &QAbstractButton::clicked, this, &CreatorOverlay::close);
    row->addWidget(closeButton_, 0, Qt::AlignVCenter);
    return header;
}

// The notice stands between two stretches, which centre it vertically in its minimum height of
// 260. refresh() shows it exactly when the form and footer are hidden.
QWidget* CreatorOverlay::buildBlockedState() {
    blocked_ = new QWidget;
    blocked_->setObjectName(u"creatorBlocked"_qs);
    blocked_->setMinimumHeight(260);
    auto* layout = column(blocked_, 14);
    layout->addStretch();
    QFont symbolFont = Fonts::system(34, FontWeight::light);
    auto* symbol = new TextLabel(u"folder.badge.questionmark"_qs, {}, symbolFont,
                                 AppearanceColor::system(SystemColor::secondary));
    symbol->setAlignment(Qt::AlignHCenter);
    layout->addWidget(symbol);
    auto* headline = new TextLabel({}, u"No Import Directory"_qs, Fonts::headline(),
                                   AppearanceColor::system(SystemColor::primary));
    headline->setAlignment(Qt::AlignHCenter);
    layout->addWidget(headline);
    auto* message =
        new TextLabel({}, u"Choose a Markdown knowledge-base folder in Settings before creating entries."_qs,
                      Fonts::subheadline(), AppearanceColor::system(SystemColor::secondary));
    message->setAlignment(Qt::AlignHCenter);
    message->setWrapping(true);
    layout->addWidget(message);
    openSettings_ = new Button(Button::Style::standard, u"Open Settings"_qs, u"gearshape"_qs);
    openSettings_->setObjectName(u"openSettingsButton"_qs);
    // The creator stays open behind the settings window.
    connect(openSettings_, &QAbstractButton::clicked, this, [this] { showSettings_(); });
    layout->addWidget(openSettings_, 0, Qt::AlignHCenter);
    layout->addStretch();
    return blocked_;
}

QWidget* CreatorOverlay::buildForm() {
    form_ = new QScrollArea;
    form_->setObjectName(u"creatorForm"_qs);
    form_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so fields stretch and texts wrap; with the
    // horizontal bar off, only height can overflow.
    form_->setWidgetResizable(true);
    form_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form_->setVerticalScrollBar(new ScrollBar(Qt::Vertical));
    form_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    form_->viewport()->setAutoFillBackground(false);
    form_->setAutoFillBackground(false);

    formContent_ = new QWidget;
    formContent_->setObjectName(u"creatorFormContent"_qs);
    auto* layout = column(formContent_, formSpacing);
    layout->setContentsMargins(0, 0, formTrailingPadding, 0);

    typePicker_ = new CreatorTypePicker;
    connect(typePicker_, &CreatorTypePicker::chosen, this,
            [this](TavrineItemType type) { change([type](CreatorState& s) { s.draft.type = type; }); });
    layout->addWidget(typePicker_);
    layout->addWidget(new CreatorSection(u"Basics"_qs, u"text.badge.checkmark"_qs, buildCommonFields()));
    // The heading given here is only the starting one: showTypeFields() replaces it at each
    // refresh to fit the draft's type.
    const CreatorSectionHeading heading = creatorTypeSectionHeading(state_.draft.type);
    typeSection_ = new CreatorSection(heading.title, heading.symbol, buildTypeFields());
    typeSection_->setProperty("typeSection", true);
    layout->addWidget(typeSection_);
    layout->addWidget(buildOptionalFields());
    layout->addStretch();
    form_->setWidget(formContent_);
    // The form lies on the card's surface; the scroll area would fill its own background.
    formContent_->setAutoFillBackground(false);
    return form_;
}

// Name and topic path share the first row in two equal columns, and tags take the left half of the
// second. Tags, like aliases further down, are kept in the state as the text typed. refresh()
// therefore writes back the same characters, and a half-typed separator is not tidied away under
// the cursor.
QWidget* CreatorOverlay::buildCommonFields() {
    auto* box = new QWidget;
    auto* layout = column(box, formSpacing);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(fieldSpacing);
    grid->setVerticalSpacing(fieldSpacing);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    name_ = new CreatorField(u"Name"_qs);
    topicPath_ = new CreatorField(u"Topic path"_qs);
    tags_ = new CreatorField(u"Tags"_qs);
    description_ = new CreatorField(u"Description"_qs);
    grid->addWidget(name_, 0, 0);
    grid->addWidget(topicPath_, 0, 1);
    grid->addWidget(tags_, 1, 0);
    layout->addLayout(grid);
    layout->addWidget(description_);

    connect(name_, &CreatorField::edited, this,
            [this](const QString& text) { change([&](CreatorState& s) { s.draft.name = text; }); });
    connect(topicPath_, &CreatorField::edited, this,
            [this](const QString& text) { change([&](CreatorState& s) { s.draft.topicPath = text; }); });
    connect(tags_, &CreatorField::edited, this,
            [this](const QString& text) { change([&](CreatorState& s) { s.tagsText = text; }); });
    connect(description_, &CreatorField::edited, this,
            [this](const QString& text) { change([&](CreatorState& s) { s.draft.description = text; }); });
    return box;
}

// Builds one page per entry type into typePages_, indexed by the type's enum value.
// showTypeFields() walks the whole array, so a new type needs a page here before it can be shown.
// The pages stay alive while hidden, and text entered for one type is still in the draft after
// switching to another and back.
QWidget* CreatorOverlay::buildTypeFields() {
    auto* host = new QWidget;
    auto* layout = column(host, 0);
    auto page = [&](TavrineItemType type, int spacing) {
        auto* widget = new QWidget;
        widget->setObjectName(u"typeFields:"_qs + rawValue(type));
        column(widget, spacing);
        typePages_[std::size_t(type)] = widget;
        layout->addWidget(widget);
        return static_cast<QVBoxLayout*>(widget->layout());
    };
    // The member is a pointer to a QString field of the draft, so one helper can bind any editor:
    // an edit writes that field through change(). Editors also report their cursor to
    // keepInView(), since they can grow past the visible part of the form.
    auto editor = [this](QVBoxLayout* into, const QString& title, int height, bool monospaced, auto member) {
        auto* created = new CreatorEditor(title, height, monospaced);
        into->addWidget(created);
        connect(created, &CreatorEditor::edited, this, [this, member](const QString& text) {
            change([&](CreatorState& s) { s.draft.*member = text; });
        });
        connect(created, &CreatorEditor::cursorMoved, this, &CreatorOverlay::keepInView);
        return created;
    };
    auto field = [this](QVBoxLayout* into, const QString& title, auto member) {
        auto* created = new CreatorField(title);
        into->addWidget(created);
        connect(created, &CreatorField::edited, this, [this, member](const QString& text) {
            change([&](CreatorState& s) { s.draft.*member = text; });
        });
        return created;
    };
    using Draft = TavrineEntryDraft;

    QVBoxLayout* command = page(TavrineItemType::command, fieldSpacing);
    command_ = editor(command, u"Command"_qs, commandEditorHeight, true, &Draft::command);
    // This editor and the group's one below write the same draft field. Output typed for a single
    // command is therefore still there after switching to a group, and refresh() fills both.
    expectedOutput_ =
        editor(command, u"Expected output"_qs, commandEditorHeight, true, &Draft::expectedOutput);

    QVBoxLayout* group = page(TavrineItemType::commandGroup, fieldSpacing);
    groupExpectedOutput_ =
        editor(group, u"Group expected output"_qs, groupExpectedOutputHeight, true, &Draft::expectedOutput);
    auto* variantsHeader = new QHBoxLayout;
    variantsHeader->setContentsMargins(0, 0, 0, 0);
    variantsHeader->addWidget(new TextLabel({}, u"Variants"_qs, Fonts::caption(FontWeight::semibold),
                                            AppearanceColor::system(SystemColor::secondary)));
    variantsHeader->addStretch();
    addVariant_ = new Button(Button::Style::borderless, u"Add"_qs, u"plus"_qs);
    addVariant_->setObjectName(u"addVariant"_qs);
    addVariant_->setAccessibleName(u"Add variant"_qs);
    connect(addVariant_, &QAbstractButton::clicked, this, [this] {
        // change() refreshes before it returns, and showVariants() has by then appended the new
        // editor, so back() is the variant just added.
        change([](CreatorState& s) { addVariant(s.draft); });
        // The new variant's first field takes the keyboard.
        if (!variants_.empty())
            variants_.back()->nameField()->lineEdit()->setFocus(Qt::OtherFocusReason);
    });
    variantsHeader->addWidget(addVariant_);
    group->addLayout(variantsHeader);
    variantsBox_ = new QWidget;
    variantsBox_->setObjectName(u"variants"_qs);
    column(variantsBox_, fieldSpacing);
    group->addWidget(variantsBox_);

    QVBoxLayout* bug = page(TavrineItemType::bug, fieldSpacing);
    bugID_ = field(bug, u"Bug ID"_qs, &Draft::bugID);
    workaround_ = editor(bug, u"Workaround"_qs, bugEditorHeight, false, &Draft::workaround);
    resolution_ = editor(bug, u"Resolution"_qs, bugEditorHeight, false, &Draft::resolution);

    QVBoxLayout* script = page(TavrineItemType::script, fieldSpacing);
    language_ = field(script, u"Language"_qs, &Draft::scriptLanguage);
    languages_ = new CreatorLanguagePicker(CreatorControls::scriptLanguages());
    // The buttons and the text field write the same draft field. Choosing a button fills in the
    // field, and typing a listed name lights its button, both through refresh().
    connect(languages_, &CreatorLanguagePicker::chosen, this, [this](const QString& language) {
        change([&](CreatorState& s) { s.draft.scriptLanguage = language; });
    });
    script->addWidget(languages_);
    script_ = editor(script, u"Script"_qs, scriptEditorHeight, true, &Draft::script);

    QVBoxLayout* note = page(TavrineItemType::note, 8);
    // Shares the draft's notes with the notes editor of the optional section, which refresh()
    // hides for this type so the same text is not offered twice.
    markdown_ = editor(note, u"Markdown"_qs, markdownEditorHeight, false, &Draft::notes);
    auto* hint =
        new TextLabel(u"text.alignleft"_qs,
                      u"Headings, lists, links, tables and fenced code are preserved in the .md file."_qs,
                      Fonts::caption2(), AppearanceColor::system(SystemColor::secondary));
    hint->setObjectName(u"markdownHint"_qs);
    hint->setWrapping(true);
    note->addWidget(hint);
    return host;
}

QWidget* CreatorOverlay::buildOptionalFields() {
    auto* box = new QWidget;
    auto* layout = column(box, 0);
    optionalToggle_ = new DisclosureButton;
    // Listens to clicked and not to toggled, as refresh() calls setChecked(), which emits toggled
    // and would flip the state again. By the time this runs the click has already checked the
    // button; the state flips the same way, and the refresh finds the two in agreement.
    connect(optionalToggle_, &QAbstractButton::clicked, this, [this] {
        change([](CreatorState& s) { s.showOptionalFields = !s.showOptionalFields; });
        // Scrolls only after change() has made the section visible and laid the card out again,
        // because a hidden section has no position to scroll to.
        if (state_.showOptionalFields)
            form_->ensureWidgetVisible(optionalContent_, 0, 0);
    });
    layout->addWidget(optionalToggle_, 0, Qt::AlignLeft);

    optionalContent_ = new QWidget;
    optionalContent_->setObjectName(u"optionalFields"_qs);
    auto* content = column(optionalContent_, formSpacing);
    content->setContentsMargins(0, optionalTopPadding, 0, 0);

    auto* search = new QWidget;
    column(search, fieldSpacing);
    aliases_ = new CreatorField(u"Aliases"_qs);
    connect(aliases_, &CreatorField::edited, this,
            [this](const QString& text) { change([&](CreatorState& s) { s.aliasesText = text; }); });
    search->layout()->addWidget(aliases_);
    notes_ = new CreatorEditor(u"Notes"_qs, notesEditorHeight, false);
    connect(notes_, &CreatorEditor::edited, this,
            [this](const QString& text) { change([&](CreatorState& s) { s.draft.notes = text; }); });
    connect(notes_, &CreatorEditor::cursorMoved, this, &CreatorOverlay::keepInView);
    search->layout()->addWidget(notes_);
    content->addWidget(new CreatorSection(u"Search And Notes"_qs, u"magnifyingglass"_qs, search));
    content->addWidget(new CreatorSection(u"Identity Badge"_qs, u"seal"_qs, buildIdentityPicker()));
    layout->addWidget(optionalContent_);
    return box;
}

// The pills sit in a scroll area with both bars off, so a long row of badges cannot widen the
// form. Its height is set by rebuildIdentityPills(), and the custom pills are added there too;
// only the no-identity pill is permanent.
QWidget* CreatorOverlay::buildIdentityPicker() {
    auto* box = new QWidget;
    auto* layout = column(box, formSpacing);
    auto* explanation = new TextLabel({}, u"Choose a saved source, product or vendor badge."_qs,
                                      Fonts::caption(), AppearanceColor::system(SystemColor::secondary));
    explanation->setWrapping(true);
    layout->addWidget(explanation);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"identityPills"_qs);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    pillRow_ = new QWidget;
    auto* row = new QHBoxLayout(pillRow_);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(8);
    noIdentity_ = new CreatorNoIdentityPill;
    connect(noIdentity_, &QAbstractButton::clicked, this,
            [this] { change([](CreatorState& s) { s.selectedIdentityBadgeID.reset(); }); });
    row->addWidget(noIdentity_, 0, Qt::AlignVCenter);
    row->addStretch();
    scroll->setWidget(pillRow_);
    // QScrollArea::setWidget() switches the widget's background filling on, so it must be turned
    // off after that call, not before.
    pillRow_->setAutoFillBackground(false);
    layout->addWidget(scroll);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    noBadgesYet_ = new TextLabel({}, u"No custom badges yet."_qs, Fonts::caption(),
                                 AppearanceColor::system(SystemColor::secondary));
    noBadgesYet_->setObjectName(u"noBadgesYet"_qs);
    bottom->addWidget(noBadgesYet_);
    bottom->addStretch();
    manageBadges_ = new Button(Button::Style::borderless, u"Manage in Appearance\u2026"_qs);
    manageBadges_->setObjectName(u"manageBadgesButton"_qs);
    connect(manageBadges_, &QAbstractButton::clicked, this, [this] { showSettings_(); });
    bottom->addWidget(manageBadges_);
    layout->addLayout(bottom);
    return box;
}

// Replaces the pills with one for each badge the appearance model holds now. Old pills are hidden
// at once but deleted later, as they remain children until the event loop runs. The list is
// cleared so that neither refresh() nor updateTabOrder() touches a pill on its way out. The
// selection is not set here, so a refresh has to follow.
void CreatorOverlay::rebuildIdentityPills() {
    auto* row = static_cast<QHBoxLayout*>(pillRow_->layout());
    for (IdentityBadgePillChoice* pill : identityPills_) {
        row->removeWidget(pill);
        pill->hide();
        pill->deleteLater();
    }
    identityPills_.clear();
    int position = 1; // after the no-identity pill
    for (const IdentityBadgePreset& badge : appearance_.identityBadges()) {
        auto* pill = new IdentityBadgePillChoice(badge, library_.identityBadgeImageURL(badge), false);
        pill->setObjectName(u"identityPill:"_qs + badge.id);
        connect(pill, &QAbstractButton::clicked, this,
                [this, id = badge.id] { change([&](CreatorState& s) { s.selectedIdentityBadgeID = id; }); });
        // Inserting by position keeps the pills in the model's order and ahead of the trailing
        // stretch: two badges go to 1 and 2, and the stretch moves to 3.
        row->insertWidget(position++, pill, 0, Qt::AlignVCenter);
        identityPills_.push_back(pill);
    }
    // The row of pills is as tall as its tallest pill.
    pillRow_->adjustSize();
    // The row's parent is the scroll area's viewport, and the viewport's parent is the scroll area
    // itself, hence the two steps up.
    auto* scroll = static_cast<QScrollArea*>(pillRow_->parentWidget()->parentWidget());
    scroll->setFixedHeight(pillRow_->sizeHint().height());
    updateTabOrder();
}

// State

template <typename Change> void CreatorOverlay::change(Change&& apply) {
    // After the constructor, edits of state_ pass through here, so widgets and state cannot drift
    // apart. The function is applied at once and not stored, which is why callers may capture
    // their arguments by reference.
    apply(state_);
    refresh();
}

// Writes the whole state into the widgets, whichever part changed. This is cheap and does not
// loop: the inputs skip text they already hold and do not report text set from here as an edit. It
// can be called at any time once the form is built.
void CreatorOverlay::refresh() {
    const bool hasLibrary = library_.importRootURL().has_value();
    blocked_->setVisible(!hasLibrary);
    form_->setVisible(hasLibrary);
    footer_->setVisible(hasLibrary);
    title_->setFont(Fonts::preset(appearance_.fontPreset(), 20, FontWeight::bold));

    const TavrineEntryDraft& draft = state_.draft;
    typePicker_->setSelection(draft.type);
    // The comparison with shownType_ limits the fade to a real change of type. The constructor
    // starts shownType_ at the draft's own type, so the first refresh shows the fields without
    // one.
    showTypeFields(draft.type != shownType_);
    shownType_ = draft.type;

    name_->setText(draft.name);
    topicPath_->setText(draft.topicPath);
    tags_->setText(state_.tagsText);
    description_->setText(draft.description);
    command_->setText(draft.command);
    expectedOutput_->setText(draft.expectedOutput);
    groupExpectedOutput_->setText(draft.expectedOutput);
    showVariants();
    bugID_->setText(draft.bugID);
    workaround_->setText(draft.workaround);
    resolution_->setText(draft.resolution);
    language_->setText(draft.scriptLanguage);
    languages_->setSelection(draft.scriptLanguage);
    script_->setText(draft.script);
    markdown_->setText(draft.notes);

    optionalToggle_->setChecked(state_.showOptionalFields);
    optionalContent_->setVisible(state_.showOptionalFields);
    aliases_->setText(state_.aliasesText);
    // A note's own Markdown editor is its notes.
    notes_->setVisible(draft.type != TavrineItemType::note);
    notes_->setText(draft.notes);
    // An absent id stands for the choice of no identity, so the fixed pill is tested with nullopt
    // and the others with their badge's id.
    noIdentity_->setSelected(identityChoiceSelected(state_.selectedIdentityBadgeID, std::nullopt));
    for (IdentityBadgePillChoice* pill : identityPills_)
        pill->setSelected(identityChoiceSelected(state_.selectedIdentityBadgeID, pill->badge().id));
    noBadgesYet_->setVisible(appearance_.identityBadges().isEmpty());

    // The footer is computed last from the output draft, and its createEnabled is what save()
    // checks later. A new condition for saving therefore belongs in that state, where the button
    // and the shortcut both obey it.
    footer_->setState(
        creatorFooterState(outputDraft(), state_.errorMessage, state_.isSaving, library_.importRootURL()),
        state_.isSaving);
    // Sections may have been shown, hidden or resized above, and the card's height depends on
    // them.
    layOutCard();
}

// Matches the editors to the draft's list by count and then rewrites their contents, instead of
// tracking which variant was removed. With variants A, B and C, removing B leaves A and C in the
// draft: the third editor goes, and the second now shows C.
void CreatorOverlay::showVariants() {
    const std::vector<TavrineCommand>& commands = state_.draft.commands;
    const bool resized = variants_.size() != commands.size();
    while (variants_.size() < commands.size()) {
        auto* variant = new CreatorCommandVariant(qsizetype(variants_.size()));
        // Each editor addresses the draft's list by position; a position past its end is no variant.
        auto edit = [this](auto member) {
            // The position comes with the signal and not from the capture, because setIndex() may
            // have renumbered the editor since it was connected.
            return [this, member](qsizetype index, const QString& text) {
                change([&](CreatorState& s) {
                    if (index >= 0 && index < qsizetype(s.draft.commands.size()))
                        s.draft.commands[std::size_t(index)].*member = text;
                });
            };
        };
        connect(variant, &CreatorCommandVariant::nameEdited, this, edit(&TavrineCommand::name));
        connect(variant, &CreatorCommandVariant::commandEdited, this, edit(&TavrineCommand::command));
        connect(variant, &CreatorCommandVariant::expectedOutputEdited, this,
                edit(&TavrineCommand::expectedOutput));
        connect(variant, &CreatorCommandVariant::removeRequested, this, [this](qsizetype index) {
            change([index](CreatorState& s) { removeVariant(s.draft, index); });
        });
        connect(variant->commandEditor(), &CreatorEditor::cursorMoved, this, &CreatorOverlay::keepInView);
        connect(variant->expectedOutputEditor(), &CreatorEditor::cursorMoved, this,
                &CreatorOverlay::keepInView);
        variantsBox_->layout()->addWidget(variant);
        variants_.push_back(variant);
    }
    // Editors leave from the end, so the remaining ones keep their places in the layout and in
    // variants_.
    while (variants_.size() > commands.size()) {
        // Its own remove button may be what asked: it goes once the click is over.
        CreatorCommandVariant* last = variants_.back();
        variants_.pop_back();
        variantsBox_->layout()->removeWidget(last);
        last->hide();
        last->deleteLater();
    }
    // Whether removal is allowed depends on the whole list, so it is passed to every editor again:
    // adding a second variant also changes the first one's button.
    const bool canRemove = canRemoveVariants(state_.draft);
    for (std::size_t i = 0; i < variants_.size(); ++i) {
        variants_[i]->setIndex(qsizetype(i));
        variants_[i]->setCanRemove(canRemove);
        variants_[i]->setCommand(commands[i]);
    }
    // A changed count means new or departing inputs, and the tab chain must be built again; a mere
    // edit of text leaves it alone.
    if (resized)
        updateTabOrder();
}

// Sets the heading and shows the one page whose index is the type's enum value. Unless a fade is
// asked for, that is all it does, which is the usual case, since each refresh calls it.
void CreatorOverlay::showTypeFields(bool animated) {
    const TavrineItemType type = state_.draft.type;
    const CreatorSectionHeading heading = creatorTypeSectionHeading(type);
    typeSection_->setHeading(heading.title, heading.symbol);
    for (std::size_t i = 0; i < std::size(typePages_); ++i)
        typePages_[i]->setVisible(i == std::size_t(type));
    if (!animated)
        return;
    // The new type's fields fade in with the theme's animation.
    QWidget* page = typePages_[std::size_t(type)];
    auto* fade = new ThemeAnimation(page);
    fade->setCurve(ThemeScope::context(this).tokens.animation);
    // A theme whose animation has no duration ends here, before any effect is installed, so the
    // page is simply shown at full opacity.
    if (fade->duration() == 0) {
        delete fade;
        return;
    }
    // The page owns its effect, and installing another deletes the one before. If the type is
    // switched away and back during a fade, the older animation still runs, so it holds the effect
    // by QPointer and finds null instead of a dangling pointer.
    QPointer<QGraphicsOpacityEffect> effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The value is clamped because an animation curve may overshoot its end values, while opacity
    // must stay between 0 and 1.
    connect(fade, &QVariantAnimation::valueChanged, page, [effect](const QVariant& value) {
        if (effect)
            effect->setOpacity(std::clamp(value.toReal(), 0.0, 1.0));
    });
    // Once faded in, the page drops the effect, so it is no longer painted through an off-screen
    // image. The comparison keeps an older animation from removing the effect of a newer one.
    connect(fade, &QAbstractAnimation::finished, page, [page, effect, fade] {
        if (effect && page->graphicsEffect() == effect)
            page->setGraphicsEffect(nullptr);
        fade->deleteLater();
    });
    fade->start();
}

// Chains the focusable widgets in reading order by linking neighbours: for A, B and C the calls
// are (A, B) and (B, C). Inputs of hidden pages are included, since Qt passes over hidden widgets
// when tabbing; a switch of type therefore needs no new chain. Adding or removing variants or
// pills does, and a new input has to be given its place here.
void CreatorOverlay::updateTabOrder() {
    std::vector<QWidget*> chain;
    for (TavrineItemType type : allTavrineItemTypes)
        chain.push_back(typePicker_->card(type));
    for (CreatorField* field : {name_, topicPath_, tags_, description_})
        chain.push_back(field->lineEdit());
    for (CreatorEditor* editor : {command_, expectedOutput_, groupExpectedOutput_})
        chain.push_back(editor->textEdit());
    chain.push_back(addVariant_);
    for (CreatorCommandVariant* variant : variants_) {
        chain.push_back(variant->removeButton());
        chain.push_back(variant->nameField()->lineEdit());
        chain.push_back(variant->commandEditor()->textEdit());
        chain.push_back(variant->expectedOutputEditor()->textEdit());
    }
    chain.push_back(bugID_->lineEdit());
    chain.push_back(workaround_->textEdit());
    chain.push_back(resolution_->textEdit());
    chain.push_back(language_->lineEdit());
    for (Button* button : languages_->buttons())
        chain.push_back(button);
    chain.push_back(script_->textEdit());
    chain.push_back(markdown_->textEdit());
    chain.push_back(optionalToggle_);
    chain.push_back(aliases_->lineEdit());
    chain.push_back(notes_->textEdit());
    chain.push_back(noIdentity_);
    for (IdentityBadgePillChoice* pill : identityPills_)
        chain.push_back(pill);
    chain.push_back(manageBadges_);
    chain.push_back(footer_->cancelButton());
    chain.push_back(footer_->createButton());
    chain.push_back(openSettings_);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Actions

void CreatorOverlay::save() {
    // The shortcut gets here without passing the button, so the button's disabled state is checked
    // through the footer's stored state. A save already running or a missing import directory also
    // ends it, which keeps a repeated Ctrl+Return from starting a second save.
    if (state_.isSaving || !footer_->state().createEnabled || !library_.importRootURL())
        return;
    // The draft as it is now: edits made while it saves do not reach the file.
    library_.saveCreatedEntry(outputDraft());
}

// Takes the running flag and the error in one change, so the footer goes from the spinner to the
// message in a single refresh.
void CreatorOverlay::showSave() {
    change([&](CreatorState& s) {
        s.isSaving = library_.isSavingEntry();
        s.errorMessage = library_.entrySaveError();
    });
}

// Only asks the search session to close the creator; the overlay does not hide or delete itself
// here.
void CreatorOverlay::close() {
    search_.closeCreator();
}

// The area is in the coordinates of the given widget and is mapped to the form's content, which
// scrolls. The vertical margin is measured from the cursor's centre: a cursor 16 tall gives 8 + 12
// = 20, which leaves 12 clear above and below it. Editors on hidden pages can also report a cursor
// when refresh() fills them, and those reports are dropped.
void CreatorOverlay::keepInView(QWidget* widget, const QRect& area) {
    if (!form_->isVisible() || !widget->isVisible())
        return;
    const QPoint centre = widget->mapTo(formContent_, area.center());
    form_->ensureVisible(centre.x(), centre.y(), 8, area.height() / 2 + 12);
}

// Layout, painting and input

void CreatorOverlay::layOutCard() {
    const int available = std::max(0, width() - 2 * outerPadding);
    const int cardWidth = std::min(maximumCardWidth, available);
    QLayout* layout = card_->layout();
    // The layout caches its sizes, so it is invalidated before each measurement; otherwise the
    // second call would return the height from before the form was resized. Wrapped labels make
    // the height depend on the width, so the card's actual width is used when the layout supports
    // that.
    auto cardHeight = [&] {
        layout->invalidate();
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth)
                                           : layout->totalSizeHint().height();
    };
    if (!form_->isHidden()) {
        // The form is as tall as it may be, less what the panel lacks.
        form_->setFixedHeight(formMaximumHeight);
        // If the card at its tallest form is 50 higher than the room inside the outer padding, the
        // form gives up those 50, but it does not go below 96. The header and footer keep their
        // size, and the form scrolls.
        const int overflow = cardHeight() - std::max(0, height() - 2 * outerPadding);
        if (overflow > 0)
            form_->setFixedHeight(std::max(formMinimumHeight, formMaximumHeight - overflow));
    }
    const int heightNeeded = cardHeight();
    // The card is centred, but its top does not go above the overlay. With an overlay 400 high and
    // a card of 440, centring would give -20, and 0 is used, so the header and its close button
    // stay in view.
    const QRect geometry((width() - cardWidth) / 2, std::max(0, (height() - heightNeeded) / 2), cardWidth,
                         heightNeeded);
    // The overlay paints the card's shadow itself, so moving or resizing the card requires a
    // repaint of the overlay as well.
    if (card_->geometry() != geometry) {
        card_->setGeometry(geometry);
        update();
    }
}

// The scrim follows the panel's corner radius so it does not spill over the rounded corners. The
// shadow is drawn here, not by the card, because a widget cannot paint outside its own rectangle;
// the card, being a child, is then painted on top.
void CreatorOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    fillRoundedRect(painter, rect(), theme.tokens.panelCornerRadius, theme.color(theme.tokens.overlayScrim));
    if (theme.preset() != AppThemePreset::pixelArt)
        drawRoundedRectShadow(painter, card_->geometry(), ThemeGeometry::overlayChromeRadius(theme.tokens),
                              theme.color(theme.tokens.panelShadow), shadowBlur, shadowOffset);
}

void CreatorOverlay::mousePressEvent(QMouseEvent* event) {
    // A tap on the scrim never closes the creator and never reaches the panel below.
    event->accept();
}

// Installed on the application, so it sees the events of all its objects and must pass on whatever
// is not meant for the creator. The cheap test of the type comes first, and it also makes the two
// casts below valid. Widgets outside the overlay keep their Ctrl+Return.
bool CreatorOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != this && !isAncestorOf(widget))
        return false;
    if (!isCreateKey(*static_cast<QKeyEvent*>(event)))
        return false;
    // Does nothing while Create is disabled; save() checks.
    save();
    return true;
}

// Receives keys that the focused child did not accept. Shift and the keypad bit are disregarded,
// so Shift+Escape closes as well, while Ctrl+Escape falls through and is merely swallowed.
void CreatorOverlay::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        close();
        return;
    }
    // Whatever else is typed in the creator stays in it: the panel would hand it to its search field.
    event->accept();
}

// The card is placed by hand and not by a layout of the overlay, so each new size of the panel has
// to lay it out again.
void CreatorOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutCard();
}

void CreatorOverlay::changeEvent(QEvent* event) {
    // A theme change reaches every widget as a palette change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyThemeColors();
    QWidget::changeEvent(event);
}

void CreatorOverlay::applyThemeColors() {
    // The close button is drawn as the panel header's buttons are.
    closeButton_->setColor(panelThemeColors(ThemeScope::context(this).preset()).headerControl);
}

// The work is done on the first show only. Showing the overlay again later neither replays the
// transition nor pulls the focus away from the field in use. The card is laid out before the
// transition starts, so it enters in its final place. The focus goes to the name field, or to the
// settings button when there is no import directory and the form is hidden.
void CreatorOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_)
        return;
    appeared_ = true;
    layOutCard();
    if (!form_->isHidden())
        name_->lineEdit()->setFocus(Qt::OtherFocusReason);
    else
        openSettings_->setFocus(Qt::OtherFocusReason);
    OverlayTransition::enter(this);
}

// Picks the parts of the model the overlay needs. The settings callback holds the model by
// reference, so the model must outlive the returned widget, which belongs to the parent if one is
// given.
QWidget* makeCreatorOverlay(AppModel& model, QWidget* parent) {
    return new CreatorOverlay(
        model.search(), model.library(), model.appearance(), [&model] { model.showSettings(); }, parent);
}

} // namespace tavrine
