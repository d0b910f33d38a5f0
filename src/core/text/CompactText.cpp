#include "core/text/CompactText.h"

#include <QStringDecoder>

namespace tavrine {

CompactText::CompactText(const QString& text) {
    if (text.isNull())
        return;
    if (QtPrivate::isLatin1(text)) {
        units_ = text.toLatin1();
        form_ = Form::latin1;
        return;
    }
    // An unpaired surrogate has no UTF-8 form; such a text keeps its units.
    if (QStringView(text).isValidUtf16()) {
        QByteArray utf8 = text.toUtf8();
        if (utf8.size() < text.size() * 2) {
            // The encoder reserves three bytes a unit.
            utf8.squeeze();
            units_ = std::move(utf8);
            form_ = Form::utf8;
            return;
        }
    }
    units_ = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    form_ = Form::utf16;
}

QString CompactText::toString() const {
    switch (form_) {
    case Form::null:
        return {};
    case Form::latin1:
        return QString::fromLatin1(units_);
    case Form::utf8: {
        // QString::fromUtf8 would drop a leading byte order mark.
        QString text;
        view(text);
        return text;
    }
    case Form::utf16:
        return QString(reinterpret_cast<const QChar*>(units_.constData()), units_.size() / 2);
    }
    return {};
}

QStringView CompactText::view(QString& buffer) const {
    switch (form_) {
    case Form::null:
        return {};
    case Form::latin1:
        buffer.resize(0);
        buffer.append(QLatin1StringView(units_));
        return buffer;
    case Form::utf8: {
        // UTF-8 never takes fewer bytes than UTF-16 units; a leading byte order mark is part of the text.
        buffer.resize(units_.size());
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QChar* end = decoder.appendToBuffer(buffer.data(), units_);
        buffer.resize(end - buffer.constData());
        return buffer;
    }
    case Form::utf16:
        return QStringView(reinterpret_cast<const char16_t*>(units_.constData()), units_.size() / 2);
    }
    return {};
}

} // namespace tavrine
