// Where the model keeps what it stores: its settings in one file under the config home, everything else
// under the data home.

#include "ModelTestSupport.h"

#include "core/appearance/AppearanceSettingsStore.h"
#include "core/appearance/IdentityBadgeSettingsStore.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "model/AppPaths.h"

#include <QDirIterator>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

class AppModelFilesTest : public ModelTest {
protected:
    AppModelFilesTest()
        : data(home.filePath(u"data"_qs))
        , config(home.filePath(u"config"_qs)) {}

    DataHome data;
    ConfigHome config;
};

// Files below `folder`, relative to it.
// Started as the application starts it (no settings, store or plugin engine handed in), every choice
// the model keeps goes to the one settings file and every other file it writes to the data folder.
TEST_F(AppModelFilesTest, SettingsLandInOneFileUnderTheConfigHomeAndDataUnderTheDataHome) {
    options.store = nullptr;
    shortcuts = std::make_shared<GlobalShortcutRegistry>(paths::openStandardSettings());
    options.registerShortcuts = true;
    AppServices given = services();
    given.settings = nullptr;
    given.pluginManagerFactory = nullptr;
    AppModel::Creation creation = AppModel::create(options, given);
    ASSERT_TRUE(creation.model) << creation.error.toStdString();
    model = std::move(creation.model);
    idle();

    writeEntry(library, u"a.md"_qs, u"A"_qs);
    chooseLibrary();
    model->appearance().applyThemePreset(AppThemePreset::pixelArt);
    model->appearance().addIdentityBadge(
        IdentityBadgePreset{{}, u"Acme"_qs, u"tag"_qs, std::nullopt, u"red"_qs});
    model->plugins().setPluginEngineEnabled(true);
    shortcuts->setShortcut(ShortcutName::showSearch(),
                           QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K));
    idle();
    model->plugins().stopPluginAutomations();
    model.reset();
    shortcuts.reset();

    EXPECT_EQ(filesBelow(home.filePath(u"config"_qs)), QStringList{u"tavrine/tavrine.conf"_qs});
    const QSettings stored(home.filePath(u"config/tavrine/tavrine.conf"_qs), QSettings::IniFormat);
    for (const QString& key : {DirectoryBookmarkStore::importRootKey, AppearanceSettingsStore::themeKey,
                               AppearanceSettingsStore::fontKey, AppearanceSettingsStore::badgePresetKey,
                               TypeBadgeDefaultsStore::key(TavrineItemType::bug),
                               IdentityBadgeSettingsStore::key, PluginsModel::pluginEngineEnabledKey,
                               GlobalShortcutRegistry::settingsKey(ShortcutName::showSearch().name)})
        EXPECT_TRUE(stored.contains(key)) << key.toStdString();
    EXPECT_EQ(stored.value(AppearanceSettingsStore::themeKey).toString(), u"pixelArt"_qs);

    const QStringList dataFiles = filesBelow(home.filePath(u"data"_qs));
    EXPECT_TRUE(dataFiles.contains(u"tavrine/tavrine.sqlite"_qs)) << dataFiles.join(u' ').toStdString();
    for (const QString& file : dataFiles)
        EXPECT_TRUE(file.startsWith(u"tavrine/"_qs)) << file.toStdString();
}

} // namespace
