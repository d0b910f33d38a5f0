/*
 * Writes a QJsonValue as JSON text with a fixed key order, and measures how long a string becomes
 * once escaped. jsonText() starts the recursive appendValue(), which adds to one shared byte array
 * and sends strings and keys through appendEscaped(). escapedJsonSize() and escapedJsonPrefix()
 * write nothing and add up the sizes from escapedUnit() instead. The escaping rules therefore
 * stand in two places, and a change in appendEscaped() needs the same change in escapedUnit(), or
 * the sizes no longer match the text.
 */
#include "core/plugins/JsonText.h"

#include "core/text/Text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <algorithm>

namespace tavrine {
namespace {

void appendEscaped(QByteArray& out, const QString& text) {
    static constexpr char hex[] = "0123456789abcdef";
    const auto appendUnit = [&](char16_t unit) {
        out += "\\u";
        out += hex[(unit >> 12) & 0xF];
        out += hex[(unit >> 8) & 0xF];
        out += hex[(unit >> 4) & 0xF];
        out += hex[unit & 0xF];
    };
    out += '"';
    const QChar* units = text.constData();
    const qsizetype size = text.size();
    // Units from plainStart up to i need no escape and are not written yet; flush() converts such
    // a run in one go. For "a/b" it writes "a", then the escape follows, and the last flush writes
    // "b".
    qsizetype plainStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > plainStart)
            out += QStringView(units + plainStart, end - plainStart).toUtf8();
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1].unicode())) {
            // Steps over the low half, which would otherwise be taken for a lone surrogate on the
            // next turn. The pair stays in the plain run and becomes four bytes of UTF-8.
            ++i;
            continue;
        }
        const bool lone = QChar::isSurrogate(c);
        if (c >= 0x20 && c != u'"' && c != u'\\' && c != u'/' && !lone)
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
        case u'/':
            out += "\\/";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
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
        default:
            // Control characters, and a surrogate without its pair, which UTF-8 cannot hold.
            appendUnit(c);
        }
    }
    flush(size);
    out += '"';
}

// The bytes appendEscaped writes for the unit at `i` (with the next, for a surrogate pair), and how many
// units that takes.
std::pair<qsizetype, qsizetype> escapedUnit(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
        return {4, 2};
    if (QChar::isSurrogate(c))
        return {6, 1};
    switch (c) {
    case u'"':
    case u'\\':
    case u'/':
    case u'\b':
    case u'\f':
    case u'\n':
    case u'\r':
    case u'\t':
        return {2, 1};
    default:
        return {c < 0x20 ? 6 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3, 1};
    }
}

void appendIndent(QByteArray& out, int depth) {
    out.append(qsizetype(depth) * 2, ' ');
}

void appendValue(QByteArray& out, const QJsonValue& value, JsonStyle style, int depth) {
    const bool pretty = style == JsonStyle::pretty;
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double:
        // Integers are written from their 64-bit value, since going through double would turn
        // 9007199254740993 into 9007199254740992. For other numbers 17 significant digits are
        // enough to read the same double back, so 0.1 comes out as 0.10000000000000001.
        if (value.toVariant().typeId() == QMetaType::LongLong)
            out += QByteArray::number(value.toInteger());
        else
            out += QByteArray::number(value.toDouble(), 'g', 17);
        return;
    case QJsonValue::String:
        appendEscaped(out, value.toString());
        return;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ',';
            if (pretty) {
                out += '\n';
                appendIndent(out, depth + 1);
            }
            appendValue(out, array[i], style, depth + 1);
        }
        if (pretty) {
            out += '\n';
            appendIndent(out, depth);
        }
        out += ']';
        return;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            return;
        }
        QStringList keys = object.keys();
        // QString's own order compares UTF-16 units, which puts U+1F600 (first unit 0xD83D) before
        // U+FF01; by code point it comes after.
        std::sort(keys.begin(), keys.end(),
                  [](const QString& a, const QString& b) { return text::codePointLess(a, b); });
        out += '{';
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i > 0)
                out += ',';
            if (pretty) {
                out += '\n';
                appendIndent(out, depth + 1);
            }
            appendEscaped(out, keys[i]);
            out += pretty ? " : " : ":";
            appendValue(out, object.value(keys[i]), style, depth + 1);
        }
        if (pretty) {
            out += '\n';
            appendIndent(out, depth);
        }
        out += '}';
        return;
    }
    }
}

} // namespace

QByteArray jsonText(const QJsonValue& value, JsonStyle style) {
    QByteArray out;
    appendValue(out, value, style, 0);
    return out;
}

qsizetype escapedJsonSize(QStringView text) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        // Moving on by the units taken keeps a surrogate pair from being counted twice. "a/é"
        // gives 1 + 2 + 2 = 5 bytes.
        const auto [size, units] = escapedUnit(text, i);
        bytes += size;
        i += units;
    }
    return bytes;
}

qsizetype escapedJsonPrefix(QStringView text, qsizetype limit) {
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const auto [size, units] = escapedUnit(text, i);
        // Stops at the first character that does not fit, even if a shorter one follows, so the
        // result is a true prefix. With limit 5, "ab" and an emoji need 1 + 1 + 4 bytes, so 2 is
        // returned, counted in UTF-16 units and not in bytes.
        if (bytes + size > limit)
            break;
        bytes += size;
        i += units;
    }
    return i;
}

} // namespace tavrine
