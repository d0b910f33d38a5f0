// Prepares the user's state as a first session of tavrine would leave it, for the end-to-end test of
// automations (the application has no plugin screens yet): the library chosen, the plugin engine on,
// each package installed, approved and its automations switched on. It uses the application's own
// settings and plugin root, so it runs with the XDG homes of the tavrine it prepares for.
//
//   automation-setup-helper <library> <package folder>...
//
// The automations are switched on as if a day ago, so a scheduled one has an occurrence that has come
// by the time tavrine starts.

#include "core/library/DirectoryBookmarkStore.h"
#include "model/AppModel.h"
#include "model/AppPaths.h"
#include "model/PluginManager.h"
#include "model/StatusTexts.h"
#include "support/ScriptedPluginRunner.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

using namespace tavrine;

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "automation-setup-helper: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3)
        return fail(u"usage: automation-setup-helper <library> <package folder>..."_qs);
    try {
        const std::shared_ptr<QSettings> settings = paths::openStandardSettings();
        DirectoryBookmarkStore(DirectoryBookmarkStore::importRootKey, settings).save(arguments[1]);
        settings->setValue(PluginsModel::pluginEngineEnabledKey, true);
        settings->sync();

        PluginManager manager(paths::defaultPluginRoot(), true, std::make_shared<ScriptedPluginRunner>());
        if (!manager.hasJobLedger())
            return fail(manager.lastError().value_or(QString()));
        const SystemClock clock;
        const Timestamp dayAgo = clock.now() - 24 * 3600;
        for (const QString& folder : arguments.mid(2)) {
            const InstalledPlugin plugin = manager.install(folder);
            manager.trustAndEnable(plugin.id());
            for (const PluginTriggerDefinition& trigger : plugin.manifest.triggers)
                if (trigger.event != PluginTriggerEvent::manual)
                    manager.setAutomationEnabled(plugin.id(), trigger.id, true, arguments[1], dayAgo,
                                                 clock.calendar());
        }
    } catch (const std::exception& error) {
        return fail(status::describe(error));
    }
    return 0;
}
