#pragma once

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace tavrine {

// Remembers the library folder across launches: its absolute, cleaned path, stored as bytes in
// the settings under one key.
class DirectoryBookmarkStore {
public:
    // The key the application keeps its library folder under.
    static inline const QString importRootKey = u"tavrine.importRootBookmark"_qs;

    DirectoryBookmarkStore(QString key, std::shared_ptr<QSettings> defaults);

    // Throws IoError, storing nothing, when the path is not an existing folder or the settings
    // cannot be written.
    void save(const QString& folderPath);
    // The stored folder while it still exists as a folder; none otherwise (the value is kept).
    std::optional<QString> resolve() const;
    void clear();

    const QString& key() const { return key_; }

private:
    QString key_;
    std::shared_ptr<QSettings> defaults_;
};

} // namespace tavrine
