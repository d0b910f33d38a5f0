#include "core/store/Utf8.h"

#include <QStringEncoder>

#include <cstring>

namespace tavrine {

void appendUtf8(QByteArray& out, QStringView text) {
    if (text.isEmpty())
        return;
    const qsizetype start = out.size();
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    out.resize(start + encoder.requiredSpace(text.size()));
    qsizetype written = encoder.appendToBuffer(out.data() + start, text) - (out.constData() + start);
    // The encoder writes U+FFFD for an unpaired surrogate where toUtf8() writes "?". Only text
    // that is not all ASCII (more bytes than characters) can hold one.
    if (written != text.size() && !text.isValidUtf16()) {
        const QByteArray utf8 = text.toUtf8();
        std::memcpy(out.data() + start, utf8.constData(), static_cast<std::size_t>(utf8.size()));
        written = utf8.size();
    }
    out.resize(start + written);
}

} // namespace tavrine
