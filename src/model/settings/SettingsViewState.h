#pragma once

// What the settings window remembers while the program runs (the window is hidden, never destroyed,
// when closed): the page shown, the pending dialog and sheet, the badge sections' disclosures and the
// new identity badge's form.

#include "model/settings/SettingsPage.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tavrine {

struct SettingsViewState {
    bool showClearIndexConfirmation = false;
    std::optional<LegalDocument> legalDocument;
    SettingsPage selectedPage = SettingsPage::general;
    bool advancedBadgesExpanded = false;
    bool identityBadgesExpanded = false;
    QString identityLabel;
    QString identityIcon = u"seal"_qs;
    QString identityColor = u"blue"_qs;
    std::optional<QString> identityImageIcon;
    std::optional<QString> identityImageError;

    friend bool operator==(const SettingsViewState&, const SettingsViewState&) = default;
};

} // namespace tavrine
