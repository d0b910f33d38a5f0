#pragma once

#include "model/ports/PluginManagerPort.h"

#include <QString>

#include <cstddef>
#include <deque>

namespace tavrine {

// The plugin engine the model talks to until the real one is wired in: an engine with no plugins
// installed. Nothing runs; the switch, the last error and the events it was handed are kept in
// memory, and a library write can be reported to the model through the hook.
class InMemoryPluginManager final : public PluginManagerPort {
public:
    struct EmittedEvent {
        AutomationTrigger trigger = AutomationTrigger::libraryChanged;
        AutomationEventContext context;
        std::optional<QString> libraryPath;
        Timestamp now = 0;

        friend bool operator==(const EmittedEvent&, const EmittedEvent&) = default;
    };

    // Events deeper than this are ignored, so that plugins writing the library cannot loop.
    static constexpr std::int64_t maxCausalDepth = 3;
    // How many of the latest accepted events are kept.
    static constexpr std::size_t keptEvents = 64;

    InMemoryPluginManager(QString rootPath, bool engineEnabled);

    const QString& rootPath() const { return rootPath_; }
    void setEngineEnabled(bool enabled) { engineEnabled_ = enabled; }
    const std::deque<EmittedEvent>& emittedEvents() const { return emitted_; }
    // Hands a library write to the hook, as a finished plugin run would.
    void reportLibraryWrite(const PluginLibraryWrite& write);

    bool engineEnabled() const override { return engineEnabled_; }
    std::optional<QString> lastError() const override { return lastError_; }
    void setLastError(const std::optional<QString>& message) override { lastError_ = message; }
    void emitAutomations(AutomationTrigger trigger, const AutomationEventContext& context,
                         const std::optional<QString>& libraryPath, Timestamp now,
                         const QTimeZone& timeZone) override;
    void setLibraryWriteHook(std::function<void(const PluginLibraryWrite&)> hook) override;

private:
    QString rootPath_;
    bool engineEnabled_;
    std::optional<QString> lastError_;
    std::deque<EmittedEvent> emitted_;
    std::function<void(const PluginLibraryWrite&)> hook_;
};

} // namespace tavrine
