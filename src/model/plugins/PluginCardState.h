#pragma once

// What the card of an installed plugin shows, derived from the plugin's record, the commands
// running and the automation states: its status, which commands offer Stop, and how many of its
// automations are switched on.

#include "core/appearance/Tint.h"
#include "core/plugins/InstalledPlugin.h"
#include "core/plugins/PluginAutomationState.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tavrine {

struct PluginCardState {
    using StateLookup = std::function<std::optional<PluginAutomationState>(const QString& pluginID,
                                                                           const QString& triggerID)>;

    // Some command of the plugin runs ("<id>:" begins a running key).
    bool running = false;
    bool approved = false;
    // "Running", "Enabled · 3 commands", "Disabled" or "Needs trust review".
    QString statusText;
    Tint statusTint = Tint::secondary;
    // Its non-manual triggers, and how many of them are switched on.
    qsizetype automationCount = 0;
    qsizetype enabledAutomationCount = 0;

    static PluginCardState of(const InstalledPlugin& plugin, const QSet<QString>& runningCommands,
                              const StateLookup& automationState);

    // "2 automations"; "· 1 enabled · Managed in the Automations panel above".
    QString automationCountText() const;
    QString enabledAutomationText() const;

    // Whether the command's run is under way (its command key is running).
    static bool isCommandRunning(const InstalledPlugin& plugin, const QString& commandID,
                                 const QSet<QString>& runningCommands);
    // The command's detail, or "Python · 120s timeout" when it has none.
    static QString commandSubtitle(const PluginCommand& command);
    // Enabled plugins may run a command; a running one may always be stopped.
    static bool runButtonEnabled(const InstalledPlugin& plugin, bool commandRunning) {
        return commandRunning || plugin.isEnabled;
    }
};

} // namespace tavrine
