#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tavrine {

// A new folder of its own in the system's temporary folder, removed with everything in it when it is
// destroyed: the home of a store that must leave nothing behind (its database and journal files).
// Throws IoError naming `purpose` ("a metadata database") when the folder cannot be made.
std::unique_ptr<QTemporaryDir> makeTemporaryFolder(const QString& purpose);

} // namespace tavrine
