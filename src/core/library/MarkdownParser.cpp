/*
 * Turns the bytes of one entry file into a TavrineItem or throws. The file is read whole and
 * decoded, cut at its "---" lines into YAML and body, and the YAML is loaded into a node tree from
 * which the fields are checked and copied. Schema, type and name are checked in that order, then
 * the fields the type demands, so the first failing check decides the error. Optional fields of
 * the wrong kind read as absent, while required ones raise a TavrineError. Nothing is kept between
 * calls; the helpers get what they need as arguments.
 */
#include "core/library/MarkdownParser.h"

#include "core/library/FileDescriptor.h"
#include "core/library/TavrineError.h"
#include "core/store/YamlReader.h"
#include "core/text/Text.h"
#include "core/text/Uuid.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrine {
namespace {

// The comparison in parse() is exact, so another case or quoted spaces around the text make a file
// unsupported.
const QString schemaV1 = u"tavrine/v1"_qs;

// The line breaks of the entry format. "\r\n" counts as one break, so a file saved with
// Windows line ends reads exactly like the same file with "\n".
bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// `at` must be the index of a line break. The result is where the next line starts and may equal
// text.size(): for "a\r\nb" and 1 it is 3.
qsizetype afterLineBreak(QStringView text, qsizetype at) {
    return (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') ? at + 2 : at + 1;
}

// The text with every line break replaced by "\n".
QString withLineFeeds(QStringView text) {
    const bool onlyLineFeeds =
        std::none_of(text.begin(), text.end(), [](QChar c) { return c != u'\n' && isLineBreak(c); });
    if (onlyLineFeeds)
        return text.toString();
    QString result;
    // A break keeps its length or shrinks, so the source size is room enough: "a\r\nb" goes from 4
    // characters to 3.
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (isLineBreak(text[i])) {
            result.append(u'\n');
            i = afterLineBreak(text, i);
        } else {
            result.append(text[i]);
            ++i;
        }
    }
    return result;
}

// Trailing slashes go first, so "/lib/a/" gives "a". Without a slash lastIndexOf gives -1 and the
// whole text comes back; "/" gives an empty text.
QString lastPathComponent(const QString& path) {
    QStringView view(path);
    while (view.size() > 1 && view.endsWith(u'/'))
        view.chop(1);
    return view.mid(view.lastIndexOf(u'/') + 1).toString();
}

// QDir::cleanPath, without its work for the usual path that is clean already: no empty, "." or
// ".." component and no trailing "/".
QString cleanPath(const QString& path) {
    QStringView rest(path);
    if (rest.startsWith(u'/'))
        rest = rest.sliced(1);
    bool clean = !rest.isEmpty() || path == u"/";
    for (qsizetype start = 0; clean && start < rest.size();) {
        qsizetype end = rest.indexOf(u'/', start);
        if (end < 0)
            end = rest.size();
        const QStringView component = rest.sliced(start, end - start);
        // `end` can be the last index only when the path ends in a slash: for "a/" the size is 2
        // and `end` is 1. An empty component comes from "//".
        clean = !component.isEmpty() && component != u"." && component != u".." && end != rest.size() - 1;
        start = end + 1;
    }
    return clean ? path : QDir::cleanPath(path);
}

// The caller passes errno as an argument, so that the string work here cannot change it before
// strerror sees it.
IoError readError(const QString& filePath, int error) {
    return IoError(u"Could not read "_qs + lastPathComponent(filePath) + u": "_qs +
                   QString::fromLocal8Bit(std::strerror(error)) + u"."_qs);
}

// The reference points into the node or to one shared empty string, so it must not outlive the
// node. Unlike nonEmptyString, the text is not trimmed.
const QString& textOf(const yaml::Node* value) {
    static const QString empty;
    return value && value->isText() ? value->text : empty;
}

} // namespace

// Type, size and time come from the same descriptor as the bytes, so they belong to the file being
// read even if its path is given to another file meanwhile.
MarkdownParser::FileText MarkdownParser::readFile(const QString& filePath) {
    const QByteArray encoded = QFile::encodeName(filePath);
    // open() takes a C string and would stop at the NUL, opening another path than the one asked
    // for.
    if (encoded.contains('\0'))
        throw IoError(u"Could not read "_qs + lastPathComponent(filePath) +
                      u": the path contains a NUL character."_qs);
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below as not a regular file.
    FileDescriptor file(::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        throw readError(filePath, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throw readError(filePath, errno);
    if (!S_ISREG(info.st_mode))
        throw IoError(u"Could not read "_qs + lastPathComponent(filePath) +
                      u": it is not a regular file."_qs);
    const auto tooLarge = [&] {
        return IoError(lastPathComponent(filePath) +
                       u" is larger than %1 MiB."_qs.arg(maxFileSize / (1024 * 1024)));
    };
    if (info.st_size > maxFileSize)
        throw tooLarge();

    // The size may change while reading; never hold more than one byte over the limit.
    QByteArray bytes(static_cast<qsizetype>(std::max<off_t>(info.st_size, 0)), Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // Past this check `used` is at most maxFileSize, so the resize always adds room. A
            // read of zero bytes would return 0 and pass for the end of the file. From an empty
            // buffer the sizes go 4096, 12288 and on, capped one byte over the limit.
            if (used > maxFileSize)
                throw tooLarge();
            bytes.resize(std::min<qsizetype>(used * 2 + 4096, maxFileSize + 1));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + used, static_cast<size_t>(bytes.size() - used));
        if (got < 0) {
            // A signal that arrives before any data is no failure; the same read is tried again.
            if (errno == EINTR)
                continue;
            throw readError(filePath, errno);
        }
        if (got == 0)
            break;
        used += got;
    }
    if (used > maxFileSize)
        throw tooLarge();
    // read() never filled the bytes past `used`, so they must go before decoding.
    bytes.truncate(used);

    // Stateless, so that a sequence cut off at the end is an error as well.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw IoError(lastPathComponent(filePath) + u" is not valid UTF-8 text."_qs);
    // Seconds with the nanoseconds as a fraction: 1 s and 500000000 ns give 1.5. The time was
    // taken before the read, so a file changed during it carries the earlier time.
    const Timestamp modifiedAt =
        static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    return {std::move(text), modifiedAt};
}

// Walks line by line until a line of exactly "---" closes the YAML; later "---" lines belong to
// the body.
MarkdownParser::FrontMatter MarkdownParser::splitFrontMatter(const QString& text, const QString& filePath) {
    const qsizetype n = text.size();
    // The opening line is exactly "---": not "----", not "--- ", nothing before it.
    if (!text.startsWith(u"---") || (n > 3 && !isLineBreak(text[3])))
        throw TavrineError::missingFrontMatter(filePath);
    const auto missingClosing = [&] {
        return TavrineError::malformedFrontMatter(filePath, u"Missing closing front matter delimiter."_qs);
    };
    // With nothing after the dashes there is no text[3], which the next step would read.
    if (n == 3)
        throw missingClosing();

    const qsizetype yamlStart = afterLineBreak(text, 3);
    qsizetype lineStart = yamlStart;
    // Stays at yamlStart until a line has been passed, so a closing delimiter right on the second
    // line gives empty YAML and not a negative length.
    qsizetype previousLineEnd = yamlStart;
    for (;;) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < n && !isLineBreak(text[lineEnd]))
            ++lineEnd;
        if (lineEnd - lineStart == 3 && QStringView(text).sliced(lineStart, 3) == u"---") {
            FrontMatter result;
            // The break before the closing line is left out: in "---\na: 1\n---\nText" the YAML
            // runs from 4 up to 8, which is "a: 1".
            result.yaml = withLineFeeds(QStringView(text).sliced(yamlStart, previousLineEnd - yamlStart));
            if (lineEnd < n)
                result.body =
                    withLineFeeds(QStringView(text).sliced(afterLineBreak(text, lineEnd)).trimmed());
            return result;
        }
        // Tested after the delimiter, so a closing "---" at the very end of the text still counts
        // and leaves the body empty.
        if (lineEnd == n)
            throw missingClosing();
        previousLineEnd = lineEnd;
        lineStart = afterLineBreak(text, lineEnd);
    }
}

yaml::Document MarkdownParser::loadYaml(const QString& yaml, const QString& filePath) {
    // The front matter starts on the file's second line.
    return yaml::load(yaml.toUtf8(), lastPathComponent(filePath), 2);
}

// Missing, not text and blank all give nullopt, so a name of spaces is reported like an absent
// one.
std::optional<QString> MarkdownParser::nonEmptyString(const yaml::Node* value) {
    if (!value || !value->isText())
        return std::nullopt;
    QString trimmed = value->text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// A single text counts as a list of one, so `tags: git` equals `tags: [git]`. One item that is not
// text empties the whole list.
QStringList MarkdownParser::stringArray(const yaml::Node* value) {
    if (!value)
        return {};
    if (value->isText())
        return {value->text};
    if (!value->isSequence())
        return {};
    QStringList result;
    result.reserve(static_cast<qsizetype>(value->children.size()));
    for (const yaml::Node* item : value->children) {
        if (!item->isText())
            return {};
        result.append(item->text);
    }
    return result;
}

std::optional<TavrineDisplay> MarkdownParser::displayValue(const yaml::Node* value) {
    if (!value || !value->isTextKeyedMapping())
        return std::nullopt;
    TavrineDisplay display{nonEmptyString(value->find(u"label")), nonEmptyString(value->find(u"icon")),
                           nonEmptyString(value->find(u"svg_icon")),
                           nonEmptyString(value->find(u"image_icon")), nonEmptyString(value->find(u"color"))};
    if (display.color)
        display.color = display.color->toLower();
    // A mapping with no usable part gives nullopt, so that the entry is the same as one without a
    // display.
    if (!display.label && !display.icon && !display.svgIcon && !display.imageIcon && !display.color)
        return std::nullopt;
    return display;
}

// A value of the wrong shape gives an empty list, which parse() reports as missing `commands`; a
// mapping without command text throws here and names its position.
std::vector<TavrineCommand> MarkdownParser::commandArray(const yaml::Node* value, const QString& filePath) {
    if (!value || !value->isSequence() ||
        !std::all_of(value->children.begin(), value->children.end(),
                     [](const yaml::Node* item) { return item->isTextKeyedMapping(); }))
        return {};
    std::vector<TavrineCommand> commands;
    commands.reserve(value->children.size());
    for (std::size_t i = 0; i < value->children.size(); ++i) {
        const yaml::Node* item = value->children[i];
        std::optional<QString> command = nonEmptyString(item->find(u"command"));
        if (!command)
            throw TavrineError::missingRequiredField(filePath, u"commands[%1].command"_qs.arg(i));
        // Default names count from 1 and error positions from 0: the item at index 1 becomes
        // "Command 2", but an error would name commands[1].command.
        QString name = nonEmptyString(item->find(u"name")).value_or(u"Command %1"_qs.arg(i + 1));
        commands.push_back(
            {newUuidText(), std::move(name), std::move(*command), textOf(item->find(u"expected_output"))});
    }
    return commands;
}

// Both paths are cleaned so that they can be compared as text. A file outside the folder falls
// back to its bare name and so gets no topics.
QString MarkdownParser::relativePath(const QString& filePath, const QString& rootPath) {
    const QString file = cleanPath(filePath);
    const QString root = cleanPath(rootPath);
    // Below the folder by whole components: "/data/lib" does not contain "/data/library/a.md".
    QStringView rest;
    // "/" already ends in the slash that the general test expects after the root, so "/a.md" would
    // fail that test.
    if (root == u"/" && file.startsWith(u'/'))
        rest = QStringView(file);
    else if (!root.isEmpty() && file.startsWith(root) &&
             (file.size() == root.size() || file[root.size()] == u'/'))
        rest = QStringView(file).sliced(root.size());
    else
        return lastPathComponent(filePath);
    while (rest.startsWith(u'/'))
        rest = rest.sliced(1);
    while (rest.endsWith(u'/'))
        rest.chop(1);
    return rest.toString();
}

// The folder names on the way to the file, outermost first: "git/remote/push.md" gives git and
// remote, a file directly in the library none.
QStringList MarkdownParser::topicsFor(const QString& relativePath) {
    QVarLengthArray<QStringView, 16> pieces;
    for (const QStringView piece : QStringView(relativePath).tokenize(u'/', Qt::SkipEmptyParts))
        pieces.append(piece);
    if (pieces.size() < 2)
        return {};
    QStringList topics;
    topics.reserve(pieces.size() - 1);
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        topics.append(pieces[i].toString());
    return topics;
}

TavrineItem MarkdownParser::parse(const QString& filePath, const QString& rootPath) const {
    const FileText file = readFile(filePath);
    return parse(file.text, filePath, rootPath, file.modifiedAt);
}

yaml::Document MarkdownParser::loadFrontMatter(const QString& filePath) {
    const FileText file = readFile(filePath);
    return loadYaml(splitFrontMatter(file.text, filePath).yaml, filePath);
}

TavrineItem MarkdownParser::parse(const QString& content, const QString& filePath, const QString& rootPath,
                                  Timestamp modifiedAt) const {
    FrontMatter frontMatter = splitFrontMatter(content, filePath);
    const yaml::Document document = loadYaml(frontMatter.yaml, filePath);
    const yaml::Node* root = document.root();
    // A list or a bare text is refused here, so the lookups below can rely on a mapping with text
    // keys.
    if (!root || !root->isTextKeyedMapping())
        throw TavrineError::malformedFrontMatter(filePath, u"Expected a YAML mapping."_qs);

    const yaml::Node* schema = root->find(u"schema");
    if (!schema || !schema->isText())
        throw TavrineError::unsupportedSchema(filePath, std::nullopt);
    if (schema->text != schemaV1)
        throw TavrineError::unsupportedSchema(filePath, schema->text);

    const yaml::Node* typeValue = root->find(u"type");
    if (!typeValue || !typeValue->isText())
        throw TavrineError::missingRequiredField(filePath, u"type"_qs);
    const std::optional<TavrineItemType> type = tavrineItemTypeFromRaw(typeValue->text);
    if (!type)
        throw TavrineError::invalidType(filePath, typeValue->text);

    std::optional<QString> name = nonEmptyString(root->find(u"name"));
    if (!name)
        throw TavrineError::missingRequiredField(filePath, u"name"_qs);

    TavrineItem item;
    item.schema = schemaV1;
    item.type = *type;
    item.sourcePath = filePath;
    item.relativePath = relativePath(filePath, rootPath);
    item.name = std::move(*name);
    item.description = textOf(root->find(u"description"));
    item.display = displayValue(root->find(u"display"));
    item.tags = stringArray(root->find(u"tags"));
    item.aliases = stringArray(root->find(u"aliases"));
    // Derived from relativePath, so it must follow that assignment.
    item.topics = topicsFor(item.relativePath);
    item.notes = std::move(frontMatter.body);
    item.modifiedAt = modifiedAt;

    const auto required = [&](QStringView key, const QString& field) {
        std::optional<QString> value = nonEmptyString(root->find(key));
        if (!value)
            throw TavrineError::missingRequiredField(filePath, field);
        return std::move(*value);
    };
    switch (*type) {
    case TavrineItemType::command:
        item.command = required(u"command", u"command"_qs);
        item.expectedOutput = textOf(root->find(u"expected_output"));
        break;
    case TavrineItemType::commandGroup:
        item.commands = commandArray(root->find(u"commands"), filePath);
        // Both an empty list and a value of the wrong shape arrive here as an empty result.
        if (item.commands.empty())
            throw TavrineError::missingRequiredField(filePath, u"commands"_qs);
        item.expectedOutput = textOf(root->find(u"expected_output"));
        break;
    case TavrineItemType::bug:
        item.bugID = required(u"bug_id", u"bug_id"_qs);
        item.workaround = textOf(root->find(u"workaround"));
        item.resolution = textOf(root->find(u"resolution"));
        break;
    case TavrineItemType::script:
        item.scriptLanguage = required(u"language", u"language"_qs);
        item.script = required(u"script", u"script"_qs);
        break;
    case TavrineItemType::note:
        // The body was trimmed when it was split off, so one of blank lines counts as missing too.
        if (item.notes.isEmpty())
            throw TavrineError::missingRequiredField(filePath, u"Markdown body"_qs);
        break;
    }
    // The id last, so that a rejected file costs no random numbers.
    item.id = newUuidText();
    return item;
}

} // namespace tavrine
