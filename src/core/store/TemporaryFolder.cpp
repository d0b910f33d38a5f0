/*
 * Makes a temporary folder that is removed together with the returned object, or throws IoError
 * with the purpose and Qt's reason.
 */
#include "core/store/TemporaryFolder.h"

#include "core/Error.h"

namespace tavrine {

std::unique_ptr<QTemporaryDir> makeTemporaryFolder(const QString& purpose) {
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        throw IoError(u"Could not create a temporary folder for "_qs + purpose + u": "_qs +
                      folder->errorString());
    return folder;
}

} // namespace tavrine
