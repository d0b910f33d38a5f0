#include "model/ports/InMemoryPluginManager.h"

namespace tavrine {

InMemoryPluginManager::InMemoryPluginManager(QString rootPath, bool engineEnabled)
    : rootPath_(std::move(rootPath))
    , engineEnabled_(engineEnabled) {}

void InMemoryPluginManager::reportLibraryWrite(const PluginLibraryWrite& write) {
    if (hook_)
        hook_(write);
}

void InMemoryPluginManager::emitAutomations(AutomationTrigger trigger, const AutomationEventContext& context,
                                            const std::optional<QString>& libraryPath, Timestamp now,
                                            const QTimeZone&) {
    if (!engineEnabled_ || context.causalDepth > maxCausalDepth)
        return;
    emitted_.push_back({trigger, context, libraryPath, now});
    if (emitted_.size() > keptEvents)
        emitted_.pop_front();
}

void InMemoryPluginManager::setLibraryWriteHook(std::function<void(const PluginLibraryWrite&)> hook) {
    hook_ = std::move(hook);
}

} // namespace tavrine
