#pragma once

#include <QByteArray>
#include <QString>

namespace tavrine {

// Writes a file the program owns whole or not at all: the bytes go to a new file beside it, which is
// flushed to the disk and then renamed over the old one, so a crash or a full disk leaves the old file
// as it was. Throws WriteError naming the file and the cause the system gave ("Could not write
// /…/automations.json: the disk is full."); the new file is removed then.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace tavrine
