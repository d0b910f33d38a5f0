#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QStringView>

namespace tavrine {

// The JSON text the plugin files and the run context are written in. Keys of every object come in
// code-point order. "/" is written as "\/", the other escapes are \" \\ \b \f \n \r \t and \u00XX
// for the remaining control characters; everything else is UTF-8.
//   compact: no white space at all.
//   pretty:  two-space indentation, one member or element per line, "key" : value, "[]" and "{}"
//            for empty containers, no line break after the last bracket.
enum class JsonStyle { compact, pretty };

QByteArray jsonText(const QJsonValue& value, JsonStyle style);

// How many bytes jsonText writes for the string `text`, quotes excluded: escaping makes a control
// character take up to six.
qsizetype escapedJsonSize(QStringView text);
// The length of the longest prefix of `text` whose escaped form takes at most `limit` bytes; a
// surrogate pair is never split.
qsizetype escapedJsonPrefix(QStringView text, qsizetype limit);

} // namespace tavrine
