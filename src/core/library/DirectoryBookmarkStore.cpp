/*
 * Keeps one folder path in the settings and checks that the folder exists both when saving and
 * when reading it back.
 */
#include "core/library/DirectoryBookmarkStore.h"

#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tavrine {
namespace {

bool isFolder(const QString& path) {
    return QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

} // namespace

DirectoryBookmarkStore::DirectoryBookmarkStore(QString key, std::shared_ptr<QSettings> defaults)
    : key_(std::move(key))
    , defaults_(std::move(defaults)) {
    if (!defaults_)
        throw std::invalid_argument("DirectoryBookmarkStore needs a settings object");
}

void DirectoryBookmarkStore::save(const QString& folderPath) {
    // A relative path is resolved against the working directory now, so the stored one does not
    // depend on where a later launch starts.
    const QString path = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    if (folderPath.isEmpty() || !isFolder(path))
        throw IoError(u"Could not remember the library folder "_qs + folderPath +
                      u": it is not a folder."_qs);
    defaults_->setValue(key_, QFile::encodeName(path));
    // Writes at once, so that status() can report a failure of this save.
    defaults_->sync();
    if (defaults_->status() != QSettings::NoError)
        throw IoError(u"Could not remember the library folder "_qs + path + u": the settings file "_qs +
                      defaults_->fileName() + u" cannot be written."_qs);
}

std::optional<QString> DirectoryBookmarkStore::resolve() const {
    const QVariant value = defaults_->value(key_);
    // A missing key gives an invalid QVariant, which fails this test like a value of another type.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QString path = QFile::decodeName(value.toByteArray());
    if (!isFolder(path))
        return std::nullopt;
    return QDir::cleanPath(path);
}

void DirectoryBookmarkStore::clear() {
    defaults_->remove(key_);
    defaults_->sync();
}

} // namespace tavrine
