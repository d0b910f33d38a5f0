// Where each chooser opens: the library chooser in the library, the others where the user last chose,
// the home folder without either; never the program's working directory.

#include "ModelTestSupport.h"

#include "model/ChooserStart.h"
#include "support/TableRows.h"

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// The folders that exist in the table's file system.
const QStringList chooserFolders{u"/home/ada"_qs, u"/home/ada/notes"_qs, u"/home/ada/plugins"_qs,
                                 u"/home/ada/plugins/digest"_qs, u"/srv"_qs};

// An empty `library` means that none is chosen, an empty `lastChosen` that this chooser has not
// been used yet.
struct StartCase {
    const char* name;
    ChooserKind kind;
    std::optional<QString> library;
    std::optional<QString> lastChosen;
    QString start;
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class ChooserStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(ChooserStartTest, OpensWhereTheUserIs) {
    const StartCase& c = GetParam();
    // The check for existing folders is passed in, so the table does not depend on the disk of the
    // machine it runs on.
    const auto exists = [](const QString& path) { return chooserFolders.contains(path); };
    EXPECT_EQ(chooserStartFolder(c.kind, {c.library, c.lastChosen, u"/home/ada"_qs}, exists), c.start);
}

// A folder that is gone is replaced by the nearest one above it that exists: /home/ada/notes/old/x
// goes up past old to /home/ada/notes. For /mnt/usb/notes neither /mnt/usb nor /mnt exists, and
// the root is not accepted, so the home folder is used. Paths are cleaned first, which turns
// plugins/../notes/ into notes.
INSTANTIATE_TEST_SUITE_P(
    Places, ChooserStartTest,
    ::testing::Values(StartCase{"library chooser in the library", ChooserKind::library, u"/home/ada/notes"_qs,
                                std::nullopt, u"/home/ada/notes"_qs},
                      StartCase{"library chooser at home without a library", ChooserKind::library,
                                std::nullopt, std::nullopt, u"/home/ada"_qs},
                      StartCase{"library chooser ignores the last image", ChooserKind::library, std::nullopt,
                                u"/srv"_qs, u"/home/ada"_qs},
                      StartCase{"a library gone: the folder above it", ChooserKind::library,
                                u"/home/ada/notes/old/x"_qs, std::nullopt, u"/home/ada/notes"_qs},
                      StartCase{"nothing left but the root: home", ChooserKind::library, u"/mnt/usb/notes"_qs,
                                std::nullopt, u"/home/ada"_qs},
                      StartCase{"a library path with dots", ChooserKind::library,
                                u"/home/ada/plugins/../notes/"_qs, std::nullopt, u"/home/ada/notes"_qs},
                      StartCase{"plugin chooser where the last plugin was", ChooserKind::pluginPackage,
                                u"/home/ada/notes"_qs, u"/home/ada/plugins/digest"_qs,
                                u"/home/ada/plugins/digest"_qs},
                      StartCase{"plugin chooser at home the first time", ChooserKind::pluginPackage,
                                u"/home/ada/notes"_qs, std::nullopt, u"/home/ada"_qs},
                      StartCase{"image chooser where the last image was", ChooserKind::badgeImage,
                                u"/home/ada/notes"_qs, u"/srv"_qs, u"/srv"_qs},
                      StartCase{"image chooser: the last folder removed", ChooserKind::badgeImage,
                                std::nullopt, u"/home/ada/plugins/gone"_qs, u"/home/ada/plugins"_qs},
                      StartCase{"a relative path is nobody's place", ChooserKind::badgeImage, std::nullopt,
                                u"images"_qs, u"/home/ada"_qs}));

TEST(ChosenFolderTest, AFileLeavesItsFolderAFolderItself) {
    // The image's file name is dropped, which leaves /srv/art. The folder kinds keep the whole
    // path and lose only a trailing slash.
    EXPECT_EQ(chosenFolder(ChooserKind::badgeImage, u"/srv/art/logo.png"_qs), u"/srv/art"_qs);
    EXPECT_EQ(chosenFolder(ChooserKind::pluginPackage, u"/home/ada/plugins/digest/"_qs),
              u"/home/ada/plugins/digest"_qs);
    EXPECT_EQ(chosenFolder(ChooserKind::library, u"/home/ada/notes"_qs), u"/home/ada/notes"_qs);
}

class ChooserStartModelTest : public ModelTest {};

TEST_F(ChooserStartModelTest, EachChooserOpensWhereTheUserLastWas) {
    createLoaded();
    const QString homeFolder = QDir::homePath();
    // No library yet: the import chooser opens at home, then in the library once there is one.
    choosers->folder = std::nullopt;
    // An empty answer stands for a cancelled chooser: no library is set, so the next chooser opens
    // at home again.
    model->library().chooseImportRoot();
    chooseLibrary();
    choosers->folder = std::nullopt;
    model->library().chooseImportRoot();
    // Three openings: the cancelled one, the one inside chooseLibrary(), and the last, which is
    // the first to find a library.
    EXPECT_EQ(choosers->startFolders, (QStringList{homeFolder, homeFolder, library}));

    // The plugin chooser opens where the last plugin folder was chosen.
    const QString plugin = home.filePath(u"plugins/digest"_qs);
    // The folder has to exist, because a missing one would be replaced by the nearest folder above
    // it. It is empty, and the choice is remembered all the same.
    QDir().mkpath(plugin);
    choosers->startFolders.clear();
    choosers->folder = plugin;
    model->plugins().choosePluginPackage();
    choosers->folder = std::nullopt;
    model->plugins().choosePluginPackage();
    // The first opening is at home although a library is set by now: the library does not serve as
    // a start for this chooser.
    EXPECT_EQ(choosers->startFolders, (QStringList{homeFolder, plugin}));

    // The image chooser opens in the folder of the image last chosen, even one that was refused.
    const QString art = home.filePath(u"art"_qs);
    QDir().mkpath(art);
    choosers->startFolders.clear();
    choosers->file = art + u"/notes.txt"_qs;
    // The exception ends the call, so the folder must have been remembered before the file was
    // turned down. The next opening, in `art`, depends on that.
    EXPECT_THROW(model->library().chooseIdentityBadgeImage(), Error);
    choosers->file = std::nullopt;
    model->library().chooseIdentityBadgeImage();
    EXPECT_EQ(choosers->startFolders, (QStringList{homeFolder, art}));
}

} // namespace
