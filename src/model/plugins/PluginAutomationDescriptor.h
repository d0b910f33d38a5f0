#pragma once

// One automation as the Plugins page shows it: the installed plugin, the trigger, the command the
// trigger runs and the automation's stored state. Its identity is the state's automation id.

#include "core/plugins/InstalledPlugin.h"
#include "core/plugins/PluginAutomationState.h"

#include <QList>

namespace tavrine {

struct PluginAutomationDescriptor {
    InstalledPlugin plugin;
    PluginTriggerDefinition trigger;
    PluginCommand command;
    PluginAutomationState state;

    QString id() const { return state.id(); }
    // The trigger's title, or the command's when the trigger has none.
    QString title() const;

    friend bool operator==(const PluginAutomationDescriptor&, const PluginAutomationDescriptor&) = default;
};

// One descriptor per state whose plugin, trigger and command can all be found (the first of each by
// exact id); the others are left out. Switched-on automations first, then by title in the user's
// locale ignoring case; equal titles keep the states' order.
QList<PluginAutomationDescriptor> buildAutomationDescriptors(const QList<InstalledPlugin>& plugins,
                                                             const QList<PluginAutomationState>& states);

} // namespace tavrine
