/*
 * Builds the appearance settings and keeps them in step with the model. A click on a card or on
 * the reset button only changes the model; the marks on the cards follow when the model's change
 * signals run refresh. Whether the two badge sections are open is kept in the SettingsViewState
 * passed in, not in the page. The grids_ list joins each group of cards to its layout, so that
 * eventFilter can turn an arrow key into a move within the grid as it is laid out now. The model
 * and the state are held by reference and must outlive the page.
 */
#include "ui/settings/AppearancePage.h"

#include "model/AppModel.h"
#include "model/settings/GridMove.h"
#include "ui/kit/Button.h"
#include "ui/kit/Fonts.h"
#include "ui/settings/AdaptiveGridLayout.h"
#include "ui/settings/DisclosureRow.h"
#include "ui/settings/FontPresetCard.h"
#include "ui/settings/IdentityBadgeEditor.h"
#include "ui/settings/SettingsDivider.h"
#include "ui/settings/SettingsPanel.h"
#include "ui/settings/ThemePresetCard.h"
#include "ui/settings/TypeBadgeEditorRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrine {

AppearancePage::AppearancePage(AppModel& model, SettingsViewState& state, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , state_(state) {
    auto* layout = settingsColumn(this, 18);
    layout->addWidget(new SettingsPanel(u"Appearance"_qs, u"sparkles"_qs, appearanceSection()));
    layout->addWidget(new SettingsPanel(u"Advanced Badges"_qs, u"tag"_qs, badgeDefaultsSection()));
    connect(&model_.appearance(), &AppearanceModel::themePresetChanged, this, &AppearancePage::refresh);
    connect(&model_.appearance(), &AppearanceModel::fontPresetChanged, this, &AppearancePage::refresh);
    // The first refresh comes after both sections are built, since it goes through the headings
    // and cards that appearanceSection collects.
    refresh();
}

QWidget* AppearancePage::appearanceSection() {
    auto* section = new QWidget;
    auto* layout = settingsColumn(section, 18);
    // Makes a heading over an empty card grid and returns the group to place on the page together
    // with the layout to fill. The heading also goes into headings_, so that refresh can give it
    // the chosen font.
    const auto grid = [this](const QString& title, int minimumWidth, int columns) {
        auto* group = new QWidget;
        auto* groupLayout = settingsColumn(group, 10);
        auto* heading = new QLabel(title);
        heading->setTextFormat(Qt::PlainText);
        headings_.append(heading);
        groupLayout->addWidget(heading);
        auto* cards = new QWidget;
        auto* cardsLayout = new AdaptiveGridLayout(minimumWidth, 10, columns, cards);
        groupLayout->addWidget(cards);
        return std::pair{group, cardsLayout};
    };
    // The themes keep three columns at every width, while the fonts below pass 0 and get as many
    // 150-wide columns as fit: three at a width of 480, two at 400.
    auto [themes, themeGrid] = grid(u"Interface theme"_qs, 120, 3);
    for (AppThemePreset preset : allAppThemePresets) {
        auto* card = new ThemePresetCard(preset);
        // The card does not mark itself; its mark changes when the model reports the new theme.
        connect(card, &QAbstractButton::clicked, this,
                [this, preset] { model_.appearance().applyThemePreset(preset); });
        themeGrid->addWidget(card);
        themeCards_.append(card);
        // The filter sees arrow keys before the card does. QAbstractButton has its own way of
        // moving the focus with arrow keys, which knows nothing of this grid's columns.
        card->installEventFilter(this);
    }
    // grids_ takes a copy of the list, so this must come after the loop has added the last card.
    // The order must match the layout's, because eventFilter uses a card's index as its place in
    // the grid.
    grids_.append({QList<QWidget*>(themeCards_.begin(), themeCards_.end()), themeGrid});
    layout->addWidget(themes);
    layout->addWidget(new SettingsDivider(0.55));
    auto [fonts, fontGrid] = grid(u"App font"_qs, 150, 0);
    for (AppFontPreset preset : allAppFontPresets) {
        auto* card = new FontPresetCard(preset);
        connect(card, &QAbstractButton::clicked, this,
                [this, preset] { model_.appearance().updateFontPreset(preset); });
        fontGrid->addWidget(card);
        fontCards_.append(card);
        card->installEventFilter(this);
    }
    grids_.append({QList<QWidget*>(fontCards_.begin(), fontCards_.end()), fontGrid});
    layout->addWidget(fonts);
    return section;
}

// Moves the focus for a plain arrow key on a card. Other events, other keys and arrows with a
// modifier such as Shift go on to the card as usual.
bool AppearancePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    std::optional<GridDirection> direction;
    switch (key->key()) {
    case Qt::Key_Left:
        direction = GridDirection::left;
        break;
    case Qt::Key_Right:
        direction = GridDirection::right;
        break;
    case Qt::Key_Up:
        direction = GridDirection::up;
        break;
    case Qt::Key_Down:
        direction = GridDirection::down;
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    // The keypad modifier is let through because macOS sets it on the ordinary arrow keys as well.
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
        return QWidget::eventFilter(watched, event);
    for (const auto& [cards, grid] : std::as_const(grids_)) {
        // The cast pointer is only compared with the cards, not used as a widget, so it does no
        // harm if the object is not among them.
        const qsizetype index = cards.indexOf(static_cast<QWidget*>(watched));
        if (index < 0)
            continue;
        // The count is asked for at each key press with the cards' present width, since the font
        // grid changes its columns when the window is resized.
        const int columns = grid->columnCount(grid->parentWidget()->width());
        // No target means there is no card to go to, and the focus stays. The key is used up
        // either way, so the button's own arrow handling does not move the focus after all.
        if (const std::optional<qsizetype> target = gridMove(index, cards.size(), columns, *direction))
            cards[*target]->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* AppearancePage::badgeDefaultsSection() {
    auto* section = new QWidget;
    auto* layout = settingsColumn(section, 14);
    identityEditor_ = new IdentityBadgeEditor(model_, state_);
    identity_ = new DisclosureRow(u"Customize identity badges"_qs,
                                  u"Create reusable source, product and vendor badges."_qs, identityEditor_);
    identity_->setObjectName(u"identityBadgesSection"_qs);
    // The section starts as the state says, so a page built anew with the same state opens as it
    // was left.
    identity_->setExpanded(state_.identityBadgesExpanded);
    // The row only asks to be toggled. This stores the answer first and then opens or closes the
    // row; without the second call a click would show nothing.
    connect(identity_, &DisclosureRow::toggleRequested, this, [this](bool expanded) {
        state_.identityBadgesExpanded = expanded;
        identity_->setExpanded(expanded);
    });
    layout->addWidget(identity_);
    layout->addWidget(new SettingsDivider(0.45));

    auto* rows = new QWidget;
    auto* rowsLayout = settingsColumn(rows, 12);
    for (TavrineItemType type : allTavrineItemTypes) {
        // An empty list means this is the first row, so dividers stand between the rows and not
        // above the first.
        if (!typeRows_.isEmpty())
            rowsLayout->addWidget(new SettingsDivider(0.45));
        auto* row = new TypeBadgeEditorRow(type, model_.appearance());
        typeRows_.append(row);
        rowsLayout->addWidget(row);
    }
    auto* resetAll = new Button(Button::Style::borderless, u"Reset All to Theme Defaults"_qs);
    resetAll->setObjectName(u"resetAllBadgesButton"_qs);
    resetAll->setTint(AppearanceColor::system(SystemColor::secondary));
    connect(resetAll, &QAbstractButton::clicked, this, [this] {
        // The theme is read at the time of the click, so the reset follows a theme chosen after
        // the page was built.
        model_.appearance().applyBadgePreset(recommendedBadgePreset(model_.appearance().themePreset()));
    });
    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch(1);
    resetRow->addWidget(resetAll);
    rowsLayout->addLayout(resetRow);
    behaviour_ =
        new DisclosureRow(u"Customize behavior badges"_qs,
                          u"Theme defaults already cover Command, Group, Bug, Script and Note."_qs, rows);
    behaviour_->setObjectName(u"behaviourBadgesSection"_qs);
    behaviour_->setExpanded(state_.advancedBadgesExpanded);
    connect(behaviour_, &DisclosureRow::toggleRequested, this, [this](bool expanded) {
        state_.advancedBadgesExpanded = expanded;
        behaviour_->setExpanded(expanded);
    });
    layout->addWidget(behaviour_);
    return section;
}

// Sets all fonts and marks afresh from the model instead of tracking what changed, so one method
// serves both signals and the first showing, and may be called at any time.
void AppearancePage::refresh() {
    const QFont headingFont = Fonts::preset(model_.appearance().fontPreset(), 15, FontWeight::semibold);
    for (QLabel* heading : std::as_const(headings_))
        heading->setFont(headingFont);
    for (ThemePresetCard* card : std::as_const(themeCards_))
        card->setSelected(card->preset() == model_.appearance().themePreset());
    for (FontPresetCard* card : std::as_const(fontCards_))
        card->setSelected(card->preset() == model_.appearance().fontPreset());
}

} // namespace tavrine
