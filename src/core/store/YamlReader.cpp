/*
 * Turns UTF-8 YAML text into a tree of nodes in one pass over libyaml's events. load() hands the
 * work to a DocumentBuilder, which types scalars through resolveScalar() and resolvePlain() and
 * keeps unfinished collections on a stack. When a collection ends, its merge keys are expanded,
 * its anchor is registered and it joins its parent, so aliases and merges see finished nodes. The
 * matchers near the top test the shape of a text and convert nothing: a node keeps its text beside
 * its type.
 */
#include "core/store/YamlReader.h"

#include <QSet>
#include <QStringList>

#include <yaml.h>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace tavrine::yaml {

// Searches from the last pair back to the first, which is how a repeated key yields its last
// value. merge() skips keys that are already present, so a merged pair further back in the list
// cannot hide an explicit one.
const Node* Node::find(QStringView key) const {
    if (kind != Kind::mapping)
        return nullptr;
    for (std::size_t pair = size(); pair-- > 0;) {
        const Node* k = children[2 * pair];
        // The type must match as well as the characters: a plain key 1 is an integer and is not
        // found under "1", while a quoted one is.
        if (k->isText() && k->text == key)
            return children[2 * pair + 1];
    }
    return nullptr;
}

namespace {

// Hand-written matchers for the YAML 1.1 resolver patterns. Plain scalars are resolved on every
// load, so these avoid regular expressions; the tests check them against the patterns themselves.

constexpr std::size_t npos = std::string_view::npos;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isDigitOrUnderscore(char c) {
    return isDigit(c) || c == '_';
}
bool isSign(char c) {
    return c == '+' || c == '-';
}
bool isSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

// True for an empty text, so callers make sure that something follows a prefix such as 0x before
// they ask.
template <typename Predicate> bool allOf(std::string_view s, Predicate predicate) {
    return std::all_of(s.begin(), s.end(), predicate);
}

// Skips between `min` and `max` digits at `j`; false when fewer than `min` are there.
bool skipDigits(std::string_view s, std::size_t& j, std::size_t min, std::size_t max) {
    std::size_t count = 0;
    // Stops at `max` even when more digits follow and leaves them to the caller's next test: in
    // 20245-01-01 four digits are taken, and the 5 then fails the test for "-".
    while (count < max && j < s.size() && isDigit(s[j])) {
        ++j;
        ++count;
    }
    return count >= min;
}

// One or more ":" [0-5]?[0-9] groups from `j`; the position after them, or npos. Taking two
// digits whenever possible is exact: after two digits the next character is a digit, which
// could never follow a one-digit group.
std::size_t sexagesimalGroupsEnd(std::string_view s, std::size_t j) {
    std::size_t groups = 0;
    while (j < s.size() && s[j] == ':') {
        const std::size_t k = j + 1;
        if (k >= s.size() || !isDigit(s[k]))
            return npos;
        // A first digit above 5 is taken alone. In 1:75 the group ends after the 7, and the caller
        // refuses the text because the 5 is left over.
        j = (s[k] <= '5' && k + 1 < s.size() && isDigit(s[k + 1])) ? k + 2 : k + 1;
        ++groups;
    }
    return groups > 0 ? j : npos;
}

// Matches these exact spellings. Mixed case such as yEs, or a lone y or n, stays text.
bool isBoolean(std::string_view s) {
    static constexpr std::array<std::string_view, 18> words{"yes",  "Yes",  "YES",  "no",    "No",    "NO",
                                                            "true", "True", "TRUE", "false", "False", "FALSE",
                                                            "on",   "On",   "ON",   "off",   "Off",   "OFF"};
    return std::find(words.begin(), words.end(), s) != words.end();
}

bool isNull(std::string_view s) {
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

// Takes an optional sign, then binary, hexadecimal, octal or decimal digits with underscores, or a
// base-60 number such as 1:30.
bool isInteger(std::string_view s) {
    const std::string_view r = (!s.empty() && isSign(s[0])) ? s.substr(1) : s;
    if (r.empty())
        return false;
    // A bare 0b or 0x is too short for these two branches and falls to the octal one, which
    // refuses its letter.
    if (r.size() > 2 && r[0] == '0' && r[1] == 'b')
        return allOf(r.substr(2), [](char c) { return c == '0' || c == '1' || c == '_'; });
    if (r.size() > 2 && r[0] == '0' && r[1] == 'x')
        return allOf(r.substr(2), [](char c) {
            return isDigitOrUnderscore(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        });
    if (r[0] == '0') {
        if (r.size() == 1)
            return true;
        // Both octal spellings end up here: 017 and 0o17 each leave 17 to check. A text such as 08
        // is refused, as 8 is not an octal digit.
        std::string_view octal = r.substr(1);
        if (octal[0] == 'o')
            octal = octal.substr(1);
        return !octal.empty() && allOf(octal, [](char c) { return (c >= '0' && c <= '7') || c == '_'; });
    }
    if (!isDigit(r[0]))
        return false;
    std::size_t j = 1;
    while (j < r.size() && isDigitOrUnderscore(r[j]))
        ++j;
    // When the digits are followed by something other than a colon, as in 12a, the call gives
    // npos, which cannot equal the size, so the text is refused.
    return j == r.size() || sexagesimalGroupsEnd(r, j) == r.size();
}

// A plain run of digits passes here too, so resolvePlain() has to try isInteger() first, or 12
// would become a floating number.
bool isFloat(std::string_view s) {
    if (s == ".nan" || s == ".NaN" || s == ".NAN")
        return true;
    // The sign is split off after the test for not-a-number, so -.inf is a float but -.nan is not.
    const bool hasSign = !s.empty() && isSign(s[0]);
    const std::string_view r = hasSign ? s.substr(1) : s;
    if (r == ".inf" || r == ".Inf" || r == ".INF")
        return true;
    if (r.empty())
        return false;
    const std::size_t n = r.size();
    std::size_t j = 1;
    if (r[0] == '.') {
        // .5, .5e+3: no sign in front, and the exponent needs one.
        if (hasSign)
            return false;
        while (j < n && isDigitOrUnderscore(r[j]))
            ++j;
        // A lone dot has nothing after it and is no number.
        if (j == 1)
            return false;
        if (j == n)
            return true;
        if (r[j] != 'e' && r[j] != 'E')
            return false;
        ++j;
        if (j >= n || !isSign(r[j]))
            return false;
        ++j;
        const std::size_t exponent = j;
        while (j < n && isDigit(r[j]))
            ++j;
        return j > exponent && j == n;
    }
    if (!isDigit(r[0]))
        return false;
    while (j < n && isDigitOrUnderscore(r[j]))
        ++j;
    if (j < n && r[j] == ':') {
        // 1:30.5
        std::size_t k = sexagesimalGroupsEnd(r, j);
        // Without a fraction the text is no float: 1:30 has already been taken by isInteger(). The
        // dot may end the text, so 1:30. passes.
        if (k == npos || k >= n || r[k] != '.')
            return false;
        ++k;
        while (k < n && isDigitOrUnderscore(r[k]))
            ++k;
        return k == n;
    }
    if (j < n && r[j] == '.') {
        ++j;
        while (j < n && isDigitOrUnderscore(r[j]))
            ++j;
    }
    if (j == n)
        return true;
    if (r[j] != 'e' && r[j] != 'E')
        return false;
    ++j;
    // Here the sign of the exponent is optional, unlike in the branch for a leading dot: 1e5 is a
    // float, .5e5 is text.
    if (j < n && isSign(r[j]))
        ++j;
    const std::size_t exponent = j;
    while (j < n && isDigit(r[j]))
        ++j;
    // At least one exponent digit is needed, so 1e and 1e+ fail.
    return j > exponent && j == n;
}

// Checks the shape alone, not the calendar: 2024-99-99 counts as a timestamp. Code that turns such
// a node into a date has to check the ranges itself.
bool isTimestamp(std::string_view s) {
    const std::size_t n = s.size();
    std::size_t j = 0;
    if (!skipDigits(s, j, 4, 4) || j >= n || s[j] != '-')
        return false;
    ++j;
    // A date without a time needs two-digit months and days. 2024-5-1 misses this test and fails
    // below when the text ends after the day, yet 2024-5-1 1:02:03 is accepted.
    if (n == 10 && isDigit(s[5]) && isDigit(s[6]) && s[7] == '-' && isDigit(s[8]) && isDigit(s[9]))
        return true; // 2024-05-01
    if (!skipDigits(s, j, 1, 2) || j >= n || s[j] != '-')
        return false;
    ++j;
    if (!skipDigits(s, j, 1, 2) || j >= n)
        return false;
    // A T stands alone between date and time, while blanks may repeat.
    if (s[j] == 'T' || s[j] == 't') {
        ++j;
    } else if (isSpaceOrTab(s[j])) {
        while (j < n && isSpaceOrTab(s[j]))
            ++j;
    } else {
        return false;
    }
    if (!skipDigits(s, j, 1, 2) || j >= n || s[j] != ':')
        return false;
    ++j;
    if (!skipDigits(s, j, 2, 2) || j >= n || s[j] != ':')
        return false;
    ++j;
    if (!skipDigits(s, j, 2, 2))
        return false;
    if (j < n && s[j] == '.') {
        ++j;
        while (j < n && isDigit(s[j]))
            ++j;
    }
    if (j == n)
        return true;
    // The zone, which may be preceded by blanks.
    while (j < n && isSpaceOrTab(s[j]))
        ++j;
    if (j < n && s[j] == 'Z')
        return j + 1 == n;
    // Blanks with no zone after them end here too, so a text with a trailing blank is not a
    // timestamp.
    if (j >= n || !isSign(s[j]))
        return false;
    ++j;
    if (!skipDigits(s, j, 1, 2))
        return false;
    if (j == n)
        return true;
    // An offset is hours, then optionally a colon and two digits of minutes: +2 and +02:00 pass,
    // +0200 does not.
    if (s[j] != ':')
        return false;
    ++j;
    return skipDigits(s, j, 2, 2) && j == n;
}

} // namespace

ScalarType resolvePlain(std::string_view s) {
    // Every typed form starts with one of these characters (or is empty); anything else is text.
    constexpr std::string_view typedStarts = "yYnNtTfFoO0123456789+-.~<=";
    if (!s.empty() && typedStarts.find(s[0]) == npos)
        return ScalarType::text;
    // The order matters where forms overlap, as with integers and floats. An empty text fails the
    // first three tests and becomes null.
    if (isBoolean(s))
        return ScalarType::boolean;
    if (isInteger(s))
        return ScalarType::integer;
    if (isFloat(s))
        return ScalarType::floating;
    if (isNull(s))
        return ScalarType::null;
    if (isTimestamp(s))
        return ScalarType::timestamp;
    if (s == "<<")
        return ScalarType::merge;
    if (s == "=")
        return ScalarType::value;
    return ScalarType::text;
}

// Lets the writer ask the same question of a QString. Units from 0x80 up leave early, so narrowing
// the others to char loses nothing.
ScalarType resolvePlain(QStringView text) {
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return ScalarType::text;
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    return resolvePlain(std::string_view(ascii));
}

namespace {

// An explicit tag decides without a look at the text: !!int abc yields an integer node whose text
// is abc. Readers of typed nodes therefore cannot count on the text having the matching form.
ScalarType resolveScalar(const yaml_event_t& event) {
    const auto& scalar = event.data.scalar;
    if (scalar.tag) {
        const std::string_view tag(reinterpret_cast<const char*>(scalar.tag));
        if (tag == "!" || tag == YAML_STR_TAG)
            return ScalarType::text;
        if (tag == YAML_NULL_TAG)
            return ScalarType::null;
        if (tag == YAML_BOOL_TAG)
            return ScalarType::boolean;
        if (tag == YAML_INT_TAG)
            return ScalarType::integer;
        if (tag == YAML_FLOAT_TAG)
            return ScalarType::floating;
        if (tag == YAML_TIMESTAMP_TAG)
            return ScalarType::timestamp;
        return ScalarType::tagged;
    }
    // Quoted scalars and block scalars keep their text type, so "12" in quotes is not a number.
    if (scalar.style != YAML_PLAIN_SCALAR_STYLE)
        return ScalarType::text;
    return resolvePlain(std::string_view(reinterpret_cast<const char*>(scalar.value), scalar.length));
}

// Frees libyaml's parser on each way out of build(), exceptions included. The flag keeps the
// destructor from deleting a parser that was not set up, and copying is barred because two copies
// would free the same buffers.
struct Parser {
    yaml_parser_t parser{};
    bool initialized = false;

    Parser() { initialized = yaml_parser_initialize(&parser) != 0; }
    ~Parser() {
        if (initialized)
            yaml_parser_delete(&parser);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
};

// Lives for one turn of the event loop and frees the event's strings at its end, so what must
// last, such as values and anchor names, is copied out first. It starts zeroed, so deleting it
// after a failed parse frees nothing.
struct Event {
    yaml_event_t event{};
    ~Event() { yaml_event_delete(&event); }
};

QString latin1(const char* text) {
    return text ? QString::fromLatin1(text) : QString();
}

} // namespace

// Builds a document straight from libyaml's parse events, with an explicit stack of open
// collections (no recursion, so depth costs heap, not stack).
class DocumentBuilder {
public:
    // Keeps views, not copies: the text and the source name must outlive build(), which also needs
    // them for error messages.
    DocumentBuilder(QByteArrayView utf8, QStringView sourceName, int firstLine)
        : utf8_(utf8)
        , sourceName_(sourceName)
        , firstLine_(firstLine) {}

    // Call it once per builder: the finished document is moved out, while anchors_ still points at
    // its nodes.
    Document build() {
        Parser p;
        if (!p.initialized)
            throw YamlError(message(u"out of memory"_qs, 0, 0));
        yaml_parser_set_input_string(&p.parser, reinterpret_cast<const unsigned char*>(utf8_.data()),
                                     static_cast<std::size_t>(utf8_.size()));
        int documents = 0;
        for (;;) {
            Event e;
            if (!yaml_parser_parse(&p.parser, &e.event))
                throw parserError(p.parser);
            const yaml_event_t& event = e.event;
            switch (event.type) {
            case YAML_STREAM_END_EVENT:
                // Moving the deque hands over its storage, so root_ and the child pointers still
                // point at the same nodes.
                return std::move(document_);
            case YAML_DOCUMENT_START_EVENT:
                if (++documents > 1)
                    throw errorAt(u"expected a single document but found another"_qs, event.start_mark);
                break;
            case YAML_ALIAS_EVENT: {
                // A collection's anchor is registered when it closes, so in &a [*a] the inner
                // alias is undefined, unless an earlier node had the same anchor, which it then
                // means.
                const auto found = anchors_.find(reinterpret_cast<const char*>(event.data.alias.anchor));
                if (found == anchors_.end())
                    throw errorAt(
                        u"found undefined alias "_qs +
                            QString::fromUtf8(reinterpret_cast<const char*>(event.data.alias.anchor)),
                        event.start_mark);
                attach(found->second);
                break;
            }
            case YAML_SCALAR_EVENT: {
                Node& node = newNode(Node::Kind::scalar);
                node.type = resolveScalar(event);
                node.text = QString::fromUtf8(reinterpret_cast<const char*>(event.data.scalar.value),
                                              static_cast<qsizetype>(event.data.scalar.length));
                remember(event.data.scalar.anchor, &node);
                attach(&node);
                break;
            }
            case YAML_SEQUENCE_START_EVENT:
                open(Node::Kind::sequence, event.data.sequence_start.anchor, event.start_mark);
                break;
            case YAML_MAPPING_START_EVENT:
                open(Node::Kind::mapping, event.data.mapping_start.anchor, event.start_mark);
                break;
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT:
                close(event.start_mark);
                break;
            case YAML_NO_EVENT:
            case YAML_STREAM_START_EVENT:
            case YAML_DOCUMENT_END_EVENT:
                break;
            }
        }
    }

private:
    struct Open {
        Node* node;
        std::string anchor; // registered when the collection is complete, so it cannot contain itself
    };

    // The reference stays good while more nodes are added, because a deque does not move its
    // elements when it grows at the end.
    Node& newNode(Node::Kind kind) {
        Node& node = document_.nodes_.emplace_back();
        node.kind = kind;
        return node;
    }

    // The new collection is not linked to its parent yet; close() does that. The limit counts open
    // collections and not scalars: with maxDepth at 512, the 513th nested one is refused.
    void open(Node::Kind kind, const yaml_char_t* anchor, const yaml_mark_t& mark) {
        if (open_.size() >= static_cast<std::size_t>(maxDepth))
            throw errorAt(u"nesting is deeper than %1 levels"_qs.arg(maxDepth), mark);
        open_.push_back(
            {&newNode(kind), anchor ? std::string(reinterpret_cast<const char*>(anchor)) : std::string()});
    }

    void close(const yaml_mark_t& mark) {
        Open finished = std::move(open_.back());
        // The entry must be off the stack before attach(), or the node would be added to itself
        // instead of its parent.
        open_.pop_back();
        Node& node = *finished.node;
        if (node.isMapping())
            finishMapping(node, mark);
        if (!finished.anchor.empty())
            anchors_[finished.anchor] = &node;
        attach(&node);
    }

    // A repeated anchor replaces the earlier one for later aliases; aliases already resolved keep
    // the node they got.
    void remember(const yaml_char_t* anchor, const Node* node) {
        if (anchor)
            anchors_[reinterpret_cast<const char*>(anchor)] = node;
    }

    // Keys and values arrive in turn from libyaml, so appending them gives the key, value order
    // that Node::key() and Node::value() count on. With nothing open, the node is the root.
    void attach(const Node* node) {
        if (open_.empty())
            document_.root_ = node;
        else
            open_.back().node->children.push_back(node);
    }

    // A quoted "<<" has the text type and stays an ordinary key.
    static bool isMergeKey(const Node* key) { return key->isScalar() && key->type == ScalarType::merge; }

    void finishMapping(Node& mapping, const yaml_mark_t& mark) {
        bool merges = false;
        for (std::size_t pair = 0; pair < mapping.size(); ++pair)
            merges = merges || isMergeKey(mapping.key(pair));
        if (merges)
            merge(mapping, mark);
        // Worked out after the merge, which removes "<<" keys and may bring in non-text ones. An
        // empty mapping counts as text-keyed.
        mapping.hasTextKeys = true;
        for (std::size_t pair = 0; pair < mapping.size(); ++pair)
            mapping.hasTextKeys = mapping.hasTextKeys && mapping.key(pair)->isText();
    }

    // YAML 1.1 merge: the pairs of the merged mappings join the mapping unless their key is already
    // there; explicit keys win, then earlier merged mappings over later ones. A "<<" whose value is
    // not a mapping or a list of mappings stays an ordinary (non-text) key.
    void merge(Node& mapping, const yaml_mark_t& mark) {
        std::vector<const Node*> pairs;
        std::vector<const Node*> sources;
        for (std::size_t pair = 0; pair < mapping.size(); ++pair) {
            const Node* key = mapping.key(pair);
            const Node* value = mapping.value(pair);
            if (isMergeKey(key)) {
                if (value->isMapping()) {
                    sources.push_back(value);
                    continue;
                }
                // An empty list is not taken as a source, so its "<<" stays in the mapping as a
                // key.
                if (value->isSequence() && !value->children.empty() &&
                    std::all_of(value->children.begin(), value->children.end(),
                                [](const Node* item) { return item->isMapping(); })) {
                    sources.insert(sources.end(), value->children.begin(), value->children.end());
                    continue;
                }
            }
            // Explicit pairs are kept without a check for duplicates; find() later settles which
            // one counts.
            pairs.push_back(key);
            pairs.push_back(value);
        }
        QSet<QString> present;
        // Puts the type in front of the text, so integer 1 ("d1") and text "1" ("a1") are
        // different keys. A collection used as a key is known by its address: it equals itself
        // through an alias, but not another collection with the same content.
        const auto identity = [](const Node* key) {
            if (key->isScalar())
                return QString(QChar(u'a' + static_cast<char16_t>(key->type))) + key->text;
            return u"#"_qs + QString::number(reinterpret_cast<quintptr>(key), 16);
        };
        for (std::size_t i = 0; i < pairs.size(); i += 2)
            present.insert(identity(pairs[i]));
        for (const Node* source : sources) {
            // Every pair looked at counts, kept or not: a mapping merged over and over adds nothing
            // after the first time, yet each repeat would cost as much as the first.
            if (source->size() > maxMergedPairs - mergedPairs_)
                throw errorAt(u"merge keys expand to more than %1 entries"_qs.arg(maxMergedPairs), mark);
            // The check above subtracts instead of adding and cannot wrap, since the count stays
            // within the limit. With 99,990 pairs read, a source of 10 still fits and one of 11 is
            // refused. The count runs over the whole document.
            mergedPairs_ += source->size();
            for (std::size_t pair = 0; pair < source->size(); ++pair) {
                const QString id = identity(source->key(pair));
                if (present.contains(id))
                    continue;
                present.insert(id);
                pairs.push_back(source->key(pair));
                pairs.push_back(source->value(pair));
            }
        }
        // Merged pairs follow the mapping's own, wherever "<<" stood. With base {a: 1, b: 2}, the
        // mapping {<<: *base, b: 3} becomes b: 3, a: 1. The nodes themselves are shared with the
        // source.
        mapping.children = std::move(pairs);
    }

    QString message(const QString& problem, std::size_t line, std::size_t column) const {
        const QString where = u" at line %1, column %2."_qs.arg(static_cast<qulonglong>(line) + firstLine_)
                                  .arg(static_cast<qulonglong>(column) + 1);
        if (sourceName_.isEmpty())
            return u"Malformed YAML: "_qs + problem + where;
        return sourceName_.toString() + u" has malformed YAML: "_qs + problem + where;
    }

    YamlError errorAt(const QString& problem, const yaml_mark_t& mark) const {
        return YamlError(message(problem, mark.line, mark.column));
    }

    YamlError parserError(const yaml_parser_t& parser) const {
        // libyaml gives no problem text when it runs out of memory. Its context, when present,
        // reads on from the problem, as in "did not find expected key while parsing a block
        // mapping".
        QString problem = parser.problem ? latin1(parser.problem) : u"out of memory"_qs;
        if (parser.context)
            problem += u" "_qs + latin1(parser.context);
        if (parser.error == YAML_READER_ERROR) {
            // Reader errors carry a byte offset instead of a mark.
            const std::size_t offset =
                std::min(parser.problem_offset, static_cast<std::size_t>(utf8_.size()));
            const QByteArrayView before = utf8_.first(static_cast<qsizetype>(offset));
            const auto line = static_cast<std::size_t>(before.count('\n'));
            // Without an earlier line feed lastIndexOf() gives -1 and the line starts at 0. For
            // offset 4 in "ab\ncd" the line is 1 and its start 3, so the message says column 2 of
            // the second line. This column counts bytes.
            const qsizetype lineStart = before.lastIndexOf('\n') + 1;
            return YamlError(message(problem, line, offset - static_cast<std::size_t>(lineStart)));
        }
        return errorAt(problem, parser.problem_mark);
    }

    QByteArrayView utf8_;
    QStringView sourceName_;
    int firstLine_;
    Document document_;
    // The innermost open collection is last.
    std::vector<Open> open_;
    std::unordered_map<std::string, const Node*> anchors_;
    std::size_t mergedPairs_ = 0; // pairs of merged mappings read so far, never above maxMergedPairs
};

// Uses a fresh builder per call, so anchors and the merge count do not carry over. The nodes hold
// their own strings, and `utf8` may be released once this returns.
Document load(QByteArrayView utf8, QStringView sourceName, int firstLine) {
    return DocumentBuilder(utf8, sourceName, firstLine).build();
}

} // namespace tavrine::yaml
