#include "core/store/Json.h"

#include "core/Error.h"

#include <QJsonValue>

namespace tavrine::json {

QString requiredString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        throw DecodingError(u"The key \""_qs + key + u"\" is missing."_qs);
    if (!value.isString())
        throw DecodingError(u"The value of \""_qs + key + u"\" is not a string."_qs);
    return value.toString();
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw DecodingError(u"The value of \""_qs + key + u"\" is not a string."_qs);
    return value.toString();
}

void appendString(QString& out, QStringView text) {
    static constexpr char16_t hex[] = u"0123456789abcdef";
    out += u'"';
    qsizetype plainStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > plainStart)
            out += text.mid(plainStart, end - plainStart);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        flush(i);
        plainStart = i + 1;
        switch (c) {
        case u'"':
            out += u"\\\""_qs;
            break;
        case u'\\':
            out += u"\\\\"_qs;
            break;
        case u'\n':
            out += u"\\n"_qs;
            break;
        case u'\r':
            out += u"\\r"_qs;
            break;
        case u'\t':
            out += u"\\t"_qs;
            break;
        case u'\b':
            out += u"\\b"_qs;
            break;
        case u'\f':
            out += u"\\f"_qs;
            break;
        default:
            out += u"\\u00"_qs;
            out += QChar(hex[c >> 4]);
            out += QChar(hex[c & 0xF]);
        }
    }
    flush(text.size());
    out += u'"';
}

QString stringArray(const QStringList& items) {
    QString out;
    out += u'[';
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += u',';
        appendString(out, items[i]);
    }
    out += u']';
    return out;
}

ObjectWriter::ObjectWriter(QString& out) : out_(out) { out_ += u'{'; }

ObjectWriter::~ObjectWriter() { out_ += u'}'; }

void ObjectWriter::field(QStringView key, QStringView value) {
    if (!first_)
        out_ += u',';
    first_ = false;
    appendString(out_, key);
    out_ += u':';
    appendString(out_, value);
}

} // namespace tavrine::json
