/*
 * Shows the saved identity badges as a grid of cards and edits the draft of a new one. The draft
 * lives in the shared SettingsViewState: the form's handlers write the input there and call
 * refresh(), which sets the widgets from it again. Model signals rebuild the cards, show or hide
 * the problem row, or refresh the form when the library changes. Saving and removing go to the
 * appearance model, and the cards follow from its change signal.
 */
#include "ui/settings/IdentityBadgeEditor.h"

#include "core/appearance/BadgePalette.h"
#include "model/AppModel.h"
#include "model/settings/BadgeEditing.h"
#include "ui/badges/BadgeColorPicker.h"
#include "ui/badges/BadgeIconPicker.h"
#include "ui/badges/IdentityBadgePill.h"
#include "ui/kit/Button.h"
#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/AdaptiveGridLayout.h"
#include "ui/settings/LabeledField.h"
#include "ui/settings/PlainToolTip.h"
#include "ui/settings/SettingsDivider.h"
#include "ui/theme/ThemeScope.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavrine {
namespace {

TextLabel* heading(const QString& text) {
    auto* label = new TextLabel({}, text, Fonts::system(12, FontWeight::semibold),
                                AppearanceColor::system(SystemColor::primary));
    label->setWrapping(true, 1);
    return label;
}

// Grey unless the caller asks for a tint, as the problem and error texts do with red.
TextLabel* caption(const QString& text, SystemColor color = SystemColor::secondary) {
    auto* label = new TextLabel({}, text, Fonts::caption(), AppearanceColor::system(color));
    label->setWrapping(true);
    // Greys read on every theme; a tint may fade.
    label->setLegible(color != SystemColor::secondary);
    return label;
}

// A saved badge: its pill and a round delete button.
class SavedIdentityBadgeCard : public QWidget {
public:
    // The card knows nothing of the model: what a click on delete does comes in as a callback.
    SavedIdentityBadgeCard(const IdentityBadgePreset& badge, const std::optional<QString>& imagePath,
                           std::function<void()> remove) {
        setObjectName(u"identityBadgeCard:"_qs + badge.id);
        auto* remover = new SymbolButton(u"trash"_qs, 10, FontWeight::regular, QSize(20, 20));
        remover->setObjectName(u"deleteIdentityBadge"_qs);
        // The button draws no background of its own here, because paintEvent() puts a circle
        // behind it.
        remover->setControlBackground(false);
        // The label is free text, and Qt would render a tooltip that looks like markup as rich
        // text, so it passes through plainToolTip() first.
        remover->setToolTip(plainToolTip(u"Delete "_qs + badge.label));
        QObject::connect(remover, &QAbstractButton::clicked, remover, std::move(remove));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new IdentityBadgePill(badge, imagePath), 0, Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(remover, 0, Qt::AlignVCenter);
        remover_ = remover;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The delete button's faint circle.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Looked up at each paint, so a repaint after a theme change picks up the new colour.
        painter.setBrush(ThemeScope::context(this).system(SystemColor::primary, 0.07));
        // The geometry is in the card's coordinates, which are the painter's too. A parent paints
        // before its children, so the circle lies beneath the symbol.
        painter.drawEllipse(QRectF(remover_->geometry()));
    }

private:
    // Kept so that paintEvent() can find the button's place; the card owns it as a child widget.
    QWidget* remover_;
};

} // namespace

// Model and state are held by reference and must outlive the editor. Members are initialised in
// the order of their declaration, so grid_ has to stay declared before gridLayout_, which is built
// on it.
IdentityBadgeEditor::IdentityBadgeEditor(AppModel& model, SettingsViewState& state, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , state_(state)
    , problem_(new QWidget)
    , problemText_(caption({}, SystemColor::red))
    , startAfresh_(new Button(Button::Style::standard, u"Start a New List"_qs))
    , grid_(new QWidget)
    , gridLayout_(new AdaptiveGridLayout(135, 10, 0, grid_))
    , previewHost_(new QWidget)
    , label_(new QLineEdit)
    , colors_(new BadgeColorPicker(state.identityColor, true))
    , imageRow_(new QWidget)
    , imageName_(caption({}))
    , removeImage_(new Button(Button::Style::borderless, u"Remove"_qs))
    , libraryHint_(caption(u"Choose a library to enable the Custom image option."_qs))
    , save_(new Button(Button::Style::prominent, u"Save Badge"_qs))
    , error_(caption({}, SystemColor::red)) {
    setObjectName(u"identityEditor"_qs);
    grid_->setObjectName(u"identityBadgeGrid"_qs);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(heading(u"Create once, reuse on new entries"_qs));
    layout->addWidget(caption(u"Identity badges label a source, product or vendor. They appear alongside the "
                              u"entry's behavior badge."_qs));
    problem_->setObjectName(u"identityBadgesProblem"_qs);
    problemText_->setObjectName(u"identityBadgesProblemText"_qs);
    startAfresh_->setObjectName(u"startIdentityBadgesAfresh"_qs);
    connect(startAfresh_, &QAbstractButton::clicked, &model_.appearance(),
            &AppearanceModel::startIdentityBadgesAfresh);
    auto* problemRow = new QHBoxLayout(problem_);
    problemRow->setContentsMargins(0, 0, 0, 0);
    problemRow->setSpacing(10);
    problemRow->addWidget(problemText_, 1);
    problemRow->addWidget(startAfresh_, 0, Qt::AlignVCenter);
    layout->addWidget(problem_);
    layout->addWidget(grid_);
    layout->addWidget(new SettingsDivider(0.55));
    layout->addWidget(heading(u"New badge"_qs));

    auto* previewRow = new QHBoxLayout;
    previewRow->setSpacing(8);
    auto* live = caption(u"Live preview"_qs);
    live->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    previewRow->addWidget(live, 0, Qt::AlignVCenter);
    auto* previewLayout = new QHBoxLayout(previewHost_);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewRow->addWidget(previewHost_, 0, Qt::AlignVCenter);
    previewRow->addStretch(1);
    layout->addLayout(previewRow);

    label_->setObjectName(u"identityLabel"_qs);
    ringWhileFocused(label_, 5);
    label_->setText(state_.identityLabel);
    // textEdited comes from the user's typing and not from setText(), so refresh() can set the
    // field without calling itself through this handler.
    connect(label_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.identityLabel = text;
        refresh();
    });
    layout->addWidget(new LabeledField(u"Label"_qs, label_));
    // The empty widget is a placeholder: the first refresh() puts the icon picker in its place.
    // The field must exist by then.
    iconField_ = new LabeledField(u"Icon"_qs, new QWidget);
    layout->addWidget(iconField_);
    colors_->setObjectName(u"identityColors"_qs);
    connect(colors_, &BadgeColorPicker::selectionChanged, this, [this](const QString& color) {
        state_.identityColor = color;
        refresh();
    });
    layout->addWidget(new LabeledField(u"Color"_qs, colors_));

    auto* imageLayout = new QHBoxLayout(imageRow_);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    imageLayout->setSpacing(6);
    auto* photo =
        new TextLabel(u"photo"_qs, {}, Fonts::caption(), AppearanceColor::system(SystemColor::secondary));
    imageName_->setObjectName(u"identityImageName"_qs);
    imageName_->setWrapping(true, 1);
    imageLayout->addWidget(photo, 0, Qt::AlignVCenter);
    imageLayout->addSpacing(SymbolLine::spacing);
    imageLayout->addWidget(imageName_, 1, Qt::AlignVCenter);
    removeImage_->setObjectName(u"removeIdentityImage"_qs);
    // Dropping the image from the draft is enough, as refresh() then hides this row and redraws
    // the preview.
    connect(removeImage_, &QAbstractButton::clicked, this, [this] {
        state_.identityImageIcon.reset();
        refresh();
    });
    imageLayout->addWidget(removeImage_, 0, Qt::AlignVCenter);
    libraryHint_->setObjectName(u"identityLibraryHint"_qs);
    save_->setObjectName(u"saveBadgeButton"_qs);
    connect(save_, &QAbstractButton::clicked, this, [this] {
        // Asked again at the click, since the button's enabled state dates from the last
        // refresh().
        if (!canSaveIdentityBadge(state_, model_.appearance()))
            return;
        saveIdentityBadge(state_, model_.appearance());
        refresh();
    });
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(imageRow_, 1);
    actions->addWidget(libraryHint_, 1);
    // The image row and the library hint are never visible together, and both are hidden when a
    // library is chosen but no image. This stretch then takes the free width and keeps Save at the
    // right.
    actions->addStretch(0);
    actions->addWidget(save_, 0, Qt::AlignVCenter);
    layout->addLayout(actions);
    error_->setObjectName(u"identityImageError"_qs);
    layout->addWidget(error_);

    connect(&model_.appearance(), &AppearanceModel::identityBadgesChanged, this,
            &IdentityBadgeEditor::rebuildSaved);
    connect(&model_.appearance(), &AppearanceModel::identityBadgesProblemChanged, this,
            &IdentityBadgeEditor::showProblem);
    connect(&model_.library(), &LibraryModel::importRootURLChanged, this, &IdentityBadgeEditor::refresh);
    // Fills the cards first. showProblem() ends in refresh(), which makes the first icon picker
    // and preview, so the constructor needs no call of its own.
    rebuildSaved();
    showProblem();
}

void IdentityBadgeEditor::showProblem() {
    const std::optional<QString>& problem = model_.appearance().identityBadgesProblem();
    problemText_->setText(problem.value_or(QString()));
    // Hides the text and the button that starts a new list together, since both sit in this row.
    problem_->setVisible(problem.has_value());
    // Whether a badge can be saved also depends on the appearance model, so the Save button is
    // worked out again.
    refresh();
}

// Makes all cards anew from the model's list. The form is left as it is.
void IdentityBadgeEditor::rebuildSaved() {
    // Taking an item from the layout does not delete it, so both the card and its item are deleted
    // here. The loop ends when takeAt() returns null.
    while (QLayoutItem* item = gridLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const IdentityBadgePreset& badge : model_.appearance().identityBadges()) {
        // Copied for the callback, which runs long after this loop's reference to the badge has
        // gone.
        const QString id = badge.id;
        gridLayout_->addWidget(
            new SavedIdentityBadgeCard(badge, model_.library().identityBadgeImageURL(badge),
                                       [this, id] { model_.appearance().removeIdentityBadge(id); }));
    }
    // An empty grid is hidden, so the column leaves no gap for it.
    grid_->setVisible(!model_.appearance().identityBadges().isEmpty());
    // More or fewer cards can change the number of grid rows, so the column has to ask for the
    // height again.
    grid_->updateGeometry();
}

void IdentityBadgeEditor::rebuildPreview() {
    // Null on the first call, which delete accepts. Later the old pill leaves the host's layout as
    // it is destroyed, so the host holds one pill. A pointer taken from preview() lasts only until
    // the next refresh().
    delete preview_;
    const IdentityBadgePreset draft = identityDraftBadge(state_);
    preview_ = new IdentityBadgePill(draft, model_.library().identityBadgeImageURL(draft));
    preview_->setObjectName(u"identityPreview"_qs);
    preview_->setAccessibleName(draft.label);
    previewHost_->layout()->addWidget(preview_);
}

// Carries the state to the widgets, never the other way; a handler must store its value in the
// state before calling this, or the old value comes back.
void IdentityBadgeEditor::refresh() {
    // setText() moves the cursor to the end. While the user types in the middle of a word, state
    // and field already agree, so the cursor stays where it is.
    if (label_->text() != state_.identityLabel)
        label_->setText(state_.identityLabel);
    {
        // Without the blocker, a selectionChanged signal sent by setSelection() would run
        // refresh() again from within itself.
        const QSignalBlocker quiet(colors_);
        colors_->setSelection(state_.identityColor);
    }
    // The icon picker's tiles take the badge's colour: a new colour makes new tiles.
    const IdentityBadgePreset draft = identityDraftBadge(state_);
    // True on the first call and after a change of colour. Typing a label or picking an icon keeps
    // the present picker, while a pointer taken from iconPicker() is out of date after a colour
    // change.
    if (!icons_ || iconsAccent_ != state_.identityColor) {
        iconsAccent_ = state_.identityColor;
        // A colour that the palette does not resolve falls back to the secondary grey.
        icons_ = new IdentityBadgeIconPicker(identityIconChoices(), state_.identityIcon,
                                             model_.library().identityBadgeImageURL(draft),
                                             BadgePalette::optionalColor(state_.identityColor)
                                                 .value_or(AppearanceColor::system(SystemColor::secondary)));
        icons_->setObjectName(u"identityIcons"_qs);
        // The handler puts the choice into the draft, and setState() in the following refresh()
        // brings it back to the picker.
        connect(icons_, &IdentityBadgeIconPicker::iconSelected, this, [this](const QString& icon) {
            selectIdentityIcon(state_, icon);
            refresh();
        });
        // refresh() runs whatever the outcome, so both a chosen image and an error left in the
        // state are shown.
        connect(icons_, &IdentityBadgeIconPicker::customImageRequested, this, [this] {
            chooseIdentityImage(state_, model_.library());
            refresh();
        });
        iconField_->replaceField(icons_);
    }
    // Runs for a kept picker as well as a new one. Without an image in the draft, the picker is
    // given no image path.
    icons_->setState(state_.identityIcon, state_.identityImageIcon
                                              ? model_.library().identityBadgeImageURL(draft)
                                              : std::optional<QString>());
    rebuildPreview();
    imageRow_->setVisible(state_.identityImageIcon.has_value());
    // An image icon of "icons/cat.png" shows as "cat.png". Without an image the old name stays in
    // the label, but its row is hidden.
    if (state_.identityImageIcon)
        imageName_->setText(QFileInfo(*state_.identityImageIcon).fileName());
    // Shown when there is neither an image in the draft nor a chosen library.
    libraryHint_->setVisible(!state_.identityImageIcon && !model_.library().importRootURL());
    save_->setEnabled(canSaveIdentityBadge(state_, model_.appearance()));
    error_->setText(state_.identityImageError.value_or(QString()));
    error_->setVisible(state_.identityImageError.has_value());
}

} // namespace tavrine
