/*
 * Checks that one folder path is remembered in settings under a key and handed back only while it
 * names an existing folder. Each call to store() builds a new store on the same ini file, so
 * nothing can be carried over in a store's own members. Tests save through the store or plant raw
 * values with setValue, then judge the outcome by resolve().
 */
#include "core/library/DirectoryBookmarkStore.h"
#include "core/Error.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace tavrine;

namespace {

// `home` holds the settings file and `library` is the folder being bookmarked, so removing folders
// in one leaves the other alone.
class DirectoryBookmarkStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<QSettings> settings() const {
        return std::make_shared<QSettings>(home.filePath(u"tavrine.conf"_qs), QSettings::IniFormat);
    }
    DirectoryBookmarkStore store() const {
        return DirectoryBookmarkStore(DirectoryBookmarkStore::importRootKey, settings());
    }

    QTemporaryDir home;
    QTemporaryDir library;
};

TEST_F(DirectoryBookmarkStoreTest, RemembersTheFolderAcrossInstancesUntilCleared) {
    EXPECT_EQ(DirectoryBookmarkStore::importRootKey, u"tavrine.importRootBookmark"_qs);
    EXPECT_EQ(store().resolve(), std::nullopt);

    // "sub" does not exist, so the path has to be tidied as text: "/./sub/../" collapses to the
    // library folder itself.
    store().save(library.path() + u"/./sub/../"_qs);
    EXPECT_EQ(store().resolve(), library.path());
    // Kept as bytes, not as a string.
    EXPECT_EQ(settings()->value(DirectoryBookmarkStore::importRootKey).typeId(), QMetaType::QByteArray);

    store().clear();
    EXPECT_EQ(store().resolve(), std::nullopt);
    EXPECT_FALSE(settings()->contains(DirectoryBookmarkStore::importRootKey));
}

TEST_F(DirectoryBookmarkStoreTest, AFolderThatIsGoneResolvesToNothingButStaysStored) {
    const QString folder = library.filePath(u"lib"_qs);
    ASSERT_TRUE(QDir().mkpath(folder));
    store().save(folder);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A missing folder gives no result but keeps its entry, so the bookmark works again once the
    // folder is back, as the last lines show.
    EXPECT_EQ(store().resolve(), std::nullopt);
    EXPECT_TRUE(settings()->contains(DirectoryBookmarkStore::importRootKey));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(store().resolve(), folder);
}

TEST_F(DirectoryBookmarkStoreTest, OnlyBytesNamingAnAbsoluteFolderResolve) {
    // Writes past save(), which would refuse most of these values, so that resolve() meets them
    // directly.
    const auto stored = [&](const QVariant& value) {
        settings()->setValue(DirectoryBookmarkStore::importRootKey, value);
        return store().resolve();
    };
    EXPECT_EQ(stored(library.path()), std::nullopt) << "a string is not bookmark data";
    EXPECT_EQ(stored(QByteArray("relative/path")), std::nullopt);
    EXPECT_EQ(stored(QByteArray("")), std::nullopt);
    EXPECT_EQ(stored(QDir(library.path()).filePath(u"missing"_qs).toUtf8()), std::nullopt);
    // The same path as in the first check, this time as bytes: only the stored type differs.
    EXPECT_EQ(stored(library.path().toUtf8()), library.path());
}

TEST_F(DirectoryBookmarkStoreTest, SavingSomethingThatIsNotAFolderStoresNothing) {
    store().save(library.path());
    for (const QString& path :
         {library.filePath(u"missing"_qs), home.filePath(u"tavrine.conf"_qs), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(store().save(path), IoError);
        // The refused save has left the earlier bookmark in place.
        EXPECT_EQ(store().resolve(), library.path());
    }
}

TEST_F(DirectoryBookmarkStoreTest, KeysAreIndependent) {
    DirectoryBookmarkStore other(u"tavrine.other"_qs, settings());
    store().save(library.path());
    EXPECT_EQ(other.resolve(), std::nullopt);
    // Clearing one key must not touch the other, although both live in the same file.
    other.clear();
    EXPECT_EQ(store().resolve(), library.path());
}

} // namespace
