// The plugin engine the model talks to until the plugin manager is wired in.

#include "model/ports/InMemoryPluginManager.h"

#include "QtPrinters.h"

#include "core/Error.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// Drives InMemoryPluginManager on its own, without a model. emitAutomations() has three outcomes:
// it keeps the event, drops it silently when the engine is off or the causal depth is above 3, or
// throws for a kind of event it does not take. A library write is passed straight to the hook,
// which therefore has to be set before the write is reported.
PluginEventContext eventOfDepth(qint64 depth) {
    PluginEventContext context;
    context.id = u"E"_qs;
    context.origin = u"plugin"_qs;
    context.causalDepth = depth;
    return context;
}

TEST(InMemoryPluginManagerTest, KeepsTheEventsItAcceptsWhileSwitchedOn) {
    InMemoryPluginManager manager(u"/plugins"_qs, false);
    manager.emitAutomations(PluginTriggerEvent::libraryChanged, eventOfDepth(0), u"/L"_qs, 5, {});
    EXPECT_TRUE(manager.emittedEvents().empty()) << "an engine that is off takes nothing";
    manager.setEngineEnabled(true);
    manager.emitAutomations(PluginTriggerEvent::libraryChanged, eventOfDepth(3), u"/L"_qs, 5, {});
    manager.emitAutomations(PluginTriggerEvent::appLaunch, eventOfDepth(4), std::nullopt, 6, {});
    // The limit includes 3: that event is kept and the one at depth 4 is not. The event sent while
    // the engine was off is not made up for after switching on, or there would be two.
    ASSERT_EQ(manager.emittedEvents().size(), 1u) << "events deeper than three causes are ignored";
    EXPECT_EQ(manager.emittedEvents().front().libraryPath, u"/L"_qs);
    EXPECT_EQ(manager.rootPath(), u"/plugins"_qs);
}

TEST(InMemoryPluginManagerTest, RefusesEventsThatAreNotItsToArm) {
    InMemoryPluginManager manager(u"/plugins"_qs, true);
    for (const PluginTriggerEvent event : {PluginTriggerEvent::manual, PluginTriggerEvent::scheduled}) {
        try {
            manager.emitAutomations(event, eventOfDepth(0), std::nullopt, 1, {});
            // Reached only if nothing was thrown. FAIL() records the failure and returns, so the
            // catch below cannot swallow it.
            FAIL() << "only app-launch and library-changed events are emitted";
        } catch (const Error& error) {
            EXPECT_EQ(error.description(), u"Use the scheduler for scheduled automations."_qs);
        }
    }
}

TEST(InMemoryPluginManagerTest, HandsALibraryWriteToTheHook) {
    InMemoryPluginManager manager(u"/plugins"_qs, true);
    QString seen;
    manager.setLibraryWriteHook(
        [&](const InstalledPlugin& plugin, const PluginRunContext&, const PluginRunRecord& record) {
            seen = plugin.id() + u'/' + record.id;
        });
    InstalledPlugin plugin;
    plugin.manifest.id = u"com.example.notes"_qs;
    PluginRunRecord record;
    record.id = u"RUN"_qs;
    manager.reportLibraryWrite(plugin, {}, record);
    EXPECT_EQ(seen, u"com.example.notes/RUN"_qs);
}

} // namespace
