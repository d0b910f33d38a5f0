/*
 * Joins stored automation states with the installed plugins they belong to and puts the result in
 * display order. Each state leads to its plugin, then to a trigger in that plugin's manifest, and
 * the trigger in turn names the command. A state whose chain breaks at one of these steps yields
 * no descriptor.
 */
#include "model/plugins/PluginAutomationDescriptor.h"

#include "core/text/Text.h"

#include <algorithm>

namespace tavrine {

QString PluginAutomationDescriptor::title() const {
    return trigger.title.isEmpty() ? command.title : trigger.title;
}

QList<PluginAutomationDescriptor> buildAutomationDescriptors(const QList<InstalledPlugin>& plugins,
                                                             const QList<PluginAutomationState>& states) {
    QList<PluginAutomationDescriptor> descriptors;
    for (const PluginAutomationState& state : states) {
        const auto plugin = std::find_if(plugins.cbegin(), plugins.cend(), [&](const InstalledPlugin& each) {
            return each.manifest.id == state.pluginID;
        });
        if (plugin == plugins.cend())
            continue;
        const QList<PluginTriggerDefinition>& triggers = plugin->manifest.triggers;
        const auto trigger =
            std::find_if(triggers.cbegin(), triggers.cend(),
                         [&](const PluginTriggerDefinition& each) { return each.id == state.triggerID; });
        if (trigger == triggers.cend())
            continue;
        const QList<PluginCommand>& commands = plugin->manifest.commands;
        // The state does not know its command; the id comes from the trigger found above.
        const auto command = std::find_if(commands.cbegin(), commands.cend(), [&](const PluginCommand& each) {
            return each.id == trigger->commandID;
        });
        if (command == commands.cend())
            continue;
        // Copies all four parts, so a descriptor does not depend on the lists passed in.
        descriptors.append({*plugin, *trigger, *command, state});
    }
    std::stable_sort(descriptors.begin(), descriptors.end(),
                     [](const PluginAutomationDescriptor& a, const PluginAutomationDescriptor& b) {
                         // When the switches differ, the enabled one sorts first whatever the
                         // titles are.
                         if (a.state.enabled != b.state.enabled)
                             return a.state.enabled;
                         return text::compareLocalizedCaseInsensitive(a.title(), b.title()) < 0;
                     });
    return descriptors;
}

} // namespace tavrine
