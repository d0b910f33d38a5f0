#pragma once

// The Appearance page: the Appearance panel (six theme cards and five font cards, their marks on the
// model's theme and font) and the Advanced Badges panel (the identity badges and, per entry type, the
// behaviour badge, each in a section that opens and closes, and a reset to the theme's badges).

#include "model/settings/SettingsViewState.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace tavrine {

class AdaptiveGridLayout;
class AppModel;
class DisclosureRow;
class FontPresetCard;
class IdentityBadgeEditor;
class ThemePresetCard;
class TypeBadgeEditorRow;

class AppearancePage : public QWidget {
public:
    AppearancePage(AppModel& model, SettingsViewState& state, QWidget* parent = nullptr);

    QList<ThemePresetCard*> themeCards() const { return themeCards_; }
    QList<FontPresetCard*> fontCards() const { return fontCards_; }
    DisclosureRow* identitySection() const { return identity_; }
    DisclosureRow* behaviourSection() const { return behaviour_; }
    IdentityBadgeEditor* identityEditor() const { return identityEditor_; }
    QList<TypeBadgeEditorRow*> typeBadgeRows() const { return typeRows_; }

protected:
    // Arrow keys on a card move the focus in its grid.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* appearanceSection();
    QWidget* badgeDefaultsSection();
    void refresh();

    AppModel& model_;
    SettingsViewState& state_;
    QList<QLabel*> headings_;
    QList<ThemePresetCard*> themeCards_;
    QList<FontPresetCard*> fontCards_;
    // Each grid's cards, in order, with the layout that knows its columns.
    QList<std::pair<QList<QWidget*>, AdaptiveGridLayout*>> grids_;
    DisclosureRow* identity_ = nullptr;
    DisclosureRow* behaviour_ = nullptr;
    IdentityBadgeEditor* identityEditor_ = nullptr;
    QList<TypeBadgeEditorRow*> typeRows_;
};

} // namespace tavrine
