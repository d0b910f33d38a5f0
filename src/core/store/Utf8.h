#pragma once

#include <QByteArray>
#include <QStringView>

namespace tavrine {

// Appends `text` as UTF-8, byte for byte what QString::toUtf8() gives (an unpaired surrogate
// becomes "?"), but into a buffer the caller reuses instead of a fresh array per text.
void appendUtf8(QByteArray& out, QStringView text);

} // namespace tavrine
