/*
 * Classifies a caught exception by its dynamic type: a WriteError by the errno it carries, a
 * SqliteError by its own verdict.
 */
#include "core/store/DiskFailure.h"

#include "core/SystemError.h"
#include "core/store/SqliteError.h"

namespace tavrine {

bool isDiskFailure(const std::exception& error) {
    if (const auto* write = dynamic_cast<const WriteError*>(&error))
        return isDiskFailure(write->systemErrno());
    if (const auto* database = dynamic_cast<const SqliteError*>(&error))
        return database->isDiskFailure();
    // Errors of other types are not put down to the disk.
    return false;
}

} // namespace tavrine
