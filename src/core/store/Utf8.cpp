#include "core/store/Utf8.h"

#include <QStringEncoder>

#include <cstring>

namespace tavrine {

void appendUtf8(QByteArray& out, QStringView text) {
    const qsizetype size = text.size();
    if (size == 0)
        return;
    const qsizetype start = out.size();
    out.resize(start + 3 * size); // the most UTF-8 bytes one UTF-16 unit can need
    char* const begin = out.data() + start;
    const char16_t* const units = text.utf16();
    // Most texts are short and ASCII, where a plain loop beats the encoder's set-up; long ones
    // go to the encoder (vectorised) from the start.
    constexpr qsizetype shortText = 32;
    qsizetype ascii = 0;
    if (size < shortText) {
        while (ascii < size && units[ascii] < 0x80) {
            begin[ascii] = static_cast<char>(units[ascii]);
            ++ascii;
        }
    }
    qsizetype written = ascii;
    if (ascii < size) {
        // The ASCII prefix never ends inside a surrogate pair.
        const QStringView rest = text.sliced(ascii);
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        written = encoder.appendToBuffer(begin + ascii, rest) - begin;
        // The encoder writes U+FFFD for an unpaired surrogate where toUtf8() writes "?"; only text
        // that is not all ASCII (more bytes than characters) can hold one.
        if (written != size && !rest.isValidUtf16()) {
            const QByteArray utf8 = text.toUtf8();
            std::memcpy(begin, utf8.constData(), static_cast<std::size_t>(utf8.size()));
            written = utf8.size();
        }
    }
    out.resize(start + written);
}

} // namespace tavrine
