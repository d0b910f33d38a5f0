/*
 * Turns errno values into wording for the user and sorts them into out-of-space and disk-failure
 * groups; the second group builds on the first, so a code added to isOutOfSpace counts in both.
 */
#include "core/SystemError.h"

#include <cerrno>
#include <cstring>

namespace tavrine {

QString systemErrorCause(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
        return u"the disk is full"_qs;
    case EDQUOT:
        return u"the disk quota is used up"_qs;
    case EROFS:
        return u"the file system is read-only"_qs;
    case EIO:
        return u"the disk reported an input/output error"_qs;
    case EACCES:
    case EPERM:
        return u"permission was denied"_qs;
    case EFBIG:
        return u"the file is too large"_qs;
    default:
        break;
    }
    QString text = QString::fromLocal8Bit(std::strerror(errorNumber));
    // The system's text may start with a capital, but here it continues a sentence after a colon.
    // The check keeps text[0] from indexing an empty string.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

bool isOutOfSpace(int errorNumber) {
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

bool isDiskFailure(int errorNumber) {
    return isOutOfSpace(errorNumber) || errorNumber == EROFS || errorNumber == EIO;
}

QString couldNotWrite(const QString& path, int errorNumber) {
    return u"Could not write "_qs + path + u": "_qs + systemErrorCause(errorNumber) + u"."_qs;
}

} // namespace tavrine
