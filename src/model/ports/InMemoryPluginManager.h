#pragma once

#include "model/ports/PluginManagerPort.h"

#include <QString>

#include <cstddef>
#include <deque>

namespace tavrine {

// The plugin engine the model talks to until the plugin manager is wired in: an engine with no plugins
// installed. Nothing runs; the switch, the last error and the events it accepted are kept in memory,
// and a library write can be handed to the hook as a finished run would.
class InMemoryPluginManager final : public PluginManagerPort {
public:
    struct EmittedEvent {
        PluginTriggerEvent event = PluginTriggerEvent::libraryChanged;
        PluginEventContext context;
        std::optional<QString> libraryPath;
        Timestamp now = 0;

        friend bool operator==(const EmittedEvent&, const EmittedEvent&) = default;
    };

    // Events deeper than this are ignored, so that plugins writing the library cannot loop.
    static constexpr qint64 maxCausalDepth = 3;
    // How many of the latest accepted events are kept.
    static constexpr std::size_t keptEvents = 64;

    InMemoryPluginManager(QString rootPath, bool engineEnabled);

    const QString& rootPath() const { return rootPath_; }
    void setEngineEnabled(bool enabled) { engineEnabled_ = enabled; }
    const std::deque<EmittedEvent>& emittedEvents() const { return emitted_; }
    void reportLibraryWrite(const InstalledPlugin& plugin, const PluginRunContext& context,
                            const PluginRunRecord& record);

    bool engineEnabled() const override { return engineEnabled_; }
    std::optional<QString> lastError() const override { return lastError_; }
    void setLastError(const std::optional<QString>& message) override { lastError_ = message; }
    void emitAutomations(PluginTriggerEvent event, const PluginEventContext& context,
                         const std::optional<QString>& libraryPath, Timestamp now,
                         const ScheduleCalendar& calendar) override;
    void setLibraryWriteHook(LibraryWriteHook hook) override { hook_ = std::move(hook); }

private:
    QString rootPath_;
    bool engineEnabled_;
    std::optional<QString> lastError_;
    std::deque<EmittedEvent> emitted_;
    LibraryWriteHook hook_;
};

} // namespace tavrine
