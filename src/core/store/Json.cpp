/*
 * Reads string members out of parsed JSON objects and writes JSON text straight into a byte array.
 * The readers throw DecodingError on a wrong type. Both writers, for arrays and for objects, pass
 * their strings through appendString, which does the escaping.
 */
#include "core/store/Json.h"

#include "core/Error.h"
#include "core/store/Utf8.h"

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
    // An explicit null counts as absent, the same as a missing key; only a value of another type
    // throws.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw DecodingError(u"The value of \""_qs + key + u"\" is not a string."_qs);
    return value.toString();
}

// Copies runs of plain characters in one go and stops only at those JSON requires to be escaped.
// For a"b the run a is flushed at index 1, the escaped quote follows, and the final flush writes
// b.
void appendString(QByteArray& out, QStringView text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    qsizetype plainStart = 0;
    // Escapes are ASCII, so the runs between them never split a surrogate pair.
    const auto flush = [&](qsizetype end) {
        if (end > plainStart)
            appendUtf8(out, text.sliced(plainStart, end - plainStart));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        flush(i);
        plainStart = i + 1;
        switch (c) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    flush(text.size());
    out += '"';
}

void appendStringArray(QByteArray& out, std::span<const QString> items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        appendString(out, items[i]);
    }
    out += ']';
}

ObjectWriter::ObjectWriter(QByteArray& out)
    : out_(out) {
    out_ += '{';
}

// The object is complete only once the writer is destroyed, so end its scope before using the
// bytes.
ObjectWriter::~ObjectWriter() {
    out_ += '}';
}

void ObjectWriter::field(QStringView key, QStringView value) {
    if (!first_)
        out_ += ',';
    first_ = false;
    appendString(out_, key);
    out_ += ':';
    appendString(out_, value);
}

} // namespace tavrine::json
