#pragma once

#include <QString>

namespace tavrine {

// What a failed system call's error number means to a user, in one place: every write the program
// makes names a full disk, a quota, a read-only file system or a failing disk the same way, and never
// as another cause (a lock held by another process, an unknown error).

// The cause as the end of a sentence: "the disk is full", "the file system is read-only", else the
// system's own text in lower case ("no such file or directory").
QString systemErrorCause(int errorNumber);

// Whether the error says there is no room to write (a full disk or a used-up quota): writing again
// can succeed once room is made.
bool isOutOfSpace(int errorNumber);

// Whether the error says the disk itself refuses writes: no room, read-only, or failing.
bool isDiskFailure(int errorNumber);

// "Could not write <path>: <cause>."
QString couldNotWrite(const QString& path, int errorNumber);

} // namespace tavrine
