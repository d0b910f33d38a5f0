/*
 * Writes a Value tree as YAML by feeding libyaml's emitter a stream of events. dump() sets the
 * emitter up to append to a byte array, and Writer walks the tree recursively, framing each list
 * and mapping with start and end events. Keys and texts share one path, scalar(), which asks the
 * reader's resolvePlain() whether quotes are needed, so a change to that function changes this
 * output too.
 */
#include "core/store/YamlWriter.h"

#include "core/store/YamlNode.h"
#include "core/store/YamlReader.h"
#include "core/text/Text.h"

#include <yaml.h>

#include <algorithm>
#include <limits>

namespace tavrine::yaml {

Value Value::text(QString text) {
    Value value;
    value.kind_ = Kind::text;
    value.text_ = std::move(text);
    return value;
}

Value Value::list(std::vector<Value> items) {
    Value value;
    value.kind_ = Kind::list;
    value.items_ = std::move(items);
    return value;
}

// Entries keep the given order and may repeat a key; sorting happens when they are written.
Value Value::mapping(std::vector<Entry> entries) {
    Value value;
    value.kind_ = Kind::mapping;
    value.entries_ = std::move(entries);
    return value;
}

namespace {

// Deletes the emitter when dump() is left, also by an exception, but not if its set-up failed.
struct Emitter {
    yaml_emitter_t emitter{};
    bool initialized = false;

    Emitter() { initialized = yaml_emitter_initialize(&emitter) != 0; }
    ~Emitter() {
        if (initialized)
            yaml_emitter_delete(&emitter);
    }
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;
};

// libyaml calls this with one chunk of output at a time, so it appends. `data` is the array given
// in dump(), and 1 reports success.
int appendOutput(void* data, unsigned char* buffer, size_t size) {
    static_cast<QByteArray*>(data)->append(reinterpret_cast<const char*>(buffer),
                                           static_cast<qsizetype>(size));
    return 1;
}

class Writer {
public:
    explicit Writer(yaml_emitter_t& emitter)
        : emitter_(emitter) {}

    // The emitter accepts events in this order alone, with exactly one root value inside the
    // document.
    void document(const Value& root) {
        yaml_event_t event;
        yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
        send(event);
        yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1);
        send(event);
        value(root);
        yaml_document_end_event_initialize(&event, 1);
        send(event);
        yaml_stream_end_event_initialize(&event);
        send(event);
    }

private:
    void value(const Value& v) {
        switch (v.kind()) {
        case Value::Kind::text:
            scalar(v.text());
            break;
        case Value::Kind::list: {
            yaml_event_t event;
            // No anchor and no tag, and the 1 marks the tag as implied. An empty list still comes
            // out as [].
            yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
            send(event);
            for (const Value& item : v.items())
                value(item);
            yaml_sequence_end_event_initialize(&event);
            send(event);
            break;
        }
        case Value::Kind::mapping: {
            // Sorts pointers, so the entries are neither copied nor reordered in the caller's
            // value.
            std::vector<const Value::Entry*> sorted;
            sorted.reserve(v.entries().size());
            for (const Value::Entry& entry : v.entries())
                sorted.push_back(&entry);
            // A stable sort keeps repeated keys in their given order, so Node::find() on the
            // reloaded text still returns the last one given.
            std::stable_sort(sorted.begin(), sorted.end(), [](const Value::Entry* a, const Value::Entry* b) {
                return text::codePointLess(a->first, b->first);
            });
            yaml_event_t event;
            yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
            send(event);
            for (const Value::Entry* entry : sorted) {
                // Keys get the same quoting as values: a key such as yes would otherwise read back
                // as a boolean and the mapping would no longer be text-keyed.
                scalar(entry->first);
                value(entry->second);
            }
            yaml_mapping_end_event_initialize(&event);
            send(event);
            break;
        }
        }
    }

    void scalar(const QString& text) {
        // Text that would read back as a number, boolean, date or null is quoted to stay text.
        yaml_scalar_style_t style = YAML_ANY_SCALAR_STYLE;
        // This covers the empty text, which would read back as null and is written as ''. The
        // style is a request: libyaml falls back to double quotes where the text does not allow
        // it, as with a line feed beside characters to escape.
        if (resolvePlain(QStringView(text)) != ScalarType::text)
            style = YAML_SINGLE_QUOTED_SCALAR_STYLE;
        else if (text.contains(u'\n'))
            style = YAML_LITERAL_SCALAR_STYLE;
        QByteArray utf8 = text.toUtf8();
        // libyaml takes the length as an int, so a longer text must be stopped before the cast
        // below.
        if (utf8.size() > std::numeric_limits<int>::max())
            throw YamlError(u"Could not write YAML: a text is too long."_qs);
        yaml_event_t event;
        if (!yaml_scalar_event_initialize(&event, nullptr, nullptr,
                                          reinterpret_cast<yaml_char_t*>(utf8.data()),
                                          static_cast<int>(utf8.size()), 1, 1, style))
            throw YamlError(u"Could not write YAML: out of memory."_qs);
        send(event);
    }

    // The emitter may hold events back to look ahead, so an error can surface on a later event
    // than the one that caused it.
    void send(yaml_event_t& event) {
        // yaml_emitter_emit takes ownership of the event, also when it fails.
        if (!yaml_emitter_emit(&emitter_, &event)) {
            const QString problem =
                emitter_.problem ? QString::fromLatin1(emitter_.problem) : u"out of memory"_qs;
            throw YamlError(u"Could not write YAML: "_qs + problem + u"."_qs);
        }
    }

    yaml_emitter_t& emitter_;
};

} // namespace

QByteArray dump(const Value& value) {
    Emitter e;
    if (!e.initialized)
        throw YamlError(u"Could not write YAML: out of memory."_qs);
    QByteArray output;
    yaml_emitter_set_output(&e.emitter, &appendOutput, &output);
    yaml_emitter_set_canonical(&e.emitter, 0);
    yaml_emitter_set_indent(&e.emitter, 0); // libyaml's default, 2
    yaml_emitter_set_width(&e.emitter, 0);  // libyaml's default, 80
    yaml_emitter_set_unicode(&e.emitter, 0);
    // Line feeds on every platform, so the same value gives the same bytes.
    yaml_emitter_set_break(&e.emitter, YAML_LN_BREAK);
    Writer(e.emitter).document(value);
    // Passes on whatever libyaml still holds in its buffer before `output` is returned.
    if (!yaml_emitter_flush(&e.emitter))
        throw YamlError(u"Could not write YAML: the output could not be flushed."_qs);
    return output;
}

} // namespace tavrine::yaml
