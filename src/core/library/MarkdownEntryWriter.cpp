#include "core/library/MarkdownEntryWriter.h"

#include "core/SystemError.h"

#include "core/library/FileDescriptor.h"
#include "core/library/LibraryFolder.h"
#include "core/library/TavrineError.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tavrine {
namespace {

QString typeFolder(TavrineItemType type) {
    switch (type) {
    case TavrineItemType::command:
        return u"Commands"_qs;
    case TavrineItemType::commandGroup:
        return u"Groups"_qs;
    case TavrineItemType::bug:
        return u"Bugs"_qs;
    case TavrineItemType::script:
        return u"Scripts"_qs;
    case TavrineItemType::note:
        return u"Notes"_qs;
    }
    return {};
}

QString candidateName(const QString& stem, qint64 number) {
    return number == 1 ? stem + u".md"_qs : stem + u'-' + QString::number(number) + u".md"_qs;
}

QString systemError(int error) {
    return systemErrorCause(error);
}

WriteError writeError(const QString& path, int error) {
    return WriteError(couldNotWrite(path, error), error);
}

IoError folderError(const QString& folder, int error) {
    return IoError(u"Could not create the folder "_qs + folder + u": "_qs + systemError(error) + u"."_qs);
}

// A file name is at most this many bytes (NAME_MAX on Linux's file systems).
constexpr qsizetype maxFileNameBytes = 255;
// Room kept behind the stem for the longest suffix a name can take: "-", the 19 digits of the largest
// number, and ".md".
constexpr qsizetype maxSuffixBytes = 1 + (std::numeric_limits<qint64>::digits10 + 1) + 3;
constexpr qsizetype maxStemBytes = maxFileNameBytes - maxSuffixBytes;

qsizetype utf8Bytes(QStringView text) {
    qsizetype bytes = 0;
    for (const QChar unit : text) {
        const char16_t c = unit.unicode();
        bytes += c < 0x80                    ? 1
                 : c < 0x800                 ? 2
                 : QChar::isHighSurrogate(c) ? 4
                 : QChar::isLowSurrogate(c)  ? 0
                                             : 3;
    }
    return bytes;
}

// Where `text` ends when it is cut after its last whole character that fits in `maxBytes` of UTF-8 (its
// length when it fits whole, 0 when not even its first character fits).
qsizetype fittingEnd(const QString& text, qsizetype maxBytes) {
    if (utf8Bytes(text) <= maxBytes)
        return text.size();
    const text::Graphemes characters(text);
    qsizetype bytes = 0;
    qsizetype end = 0;
    for (qsizetype i = 0; i < characters.count(); ++i) {
        bytes += utf8Bytes(characters.at(i));
        if (bytes > maxBytes)
            break;
        end = characters.offset(i + 1);
    }
    return end;
}

// The stem cut after its last whole character that fits, so that any of its names fits.
QString fittingStem(const QString& stem) {
    qsizetype end = fittingEnd(stem, maxStemBytes);
    while (end > 0 && stem[end - 1] == u'-')
        --end;
    return end == 0 ? u"entry"_qs : stem.left(end);
}

// A topic folder's name cut after its last whole character that fits in a file name. A first character
// longer than a whole name is cut between code points instead, so that the topic keeps its folder.
QString fittingFolderName(const QString& name) {
    qsizetype end = fittingEnd(name, maxFileNameBytes);
    if (end == 0) {
        qsizetype bytes = 0;
        while (end < name.size()) {
            const qsizetype width =
                QChar::isHighSurrogate(name[end].unicode()) && end + 1 < name.size() ? 2 : 1;
            bytes += utf8Bytes(QStringView(name).sliced(end, width));
            if (bytes > maxFileNameBytes)
                break;
            end += width;
        }
    }
    while (end > 0 && name[end - 1].isSpace())
        --end;
    return name.left(end);
}

bool writeAll(int fd, const QByteArray& data) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += n;
    }
    return true;
}

// The library folder, opened; it is never made here: a library that is gone (an unmounted disk, a folder
// moved away) is reported, not made again with one entry in it.
FileDescriptor openLibraryFolder(const QString& root) {
    if (root.isEmpty() || root.contains(QChar(0)))
        throw missingLibraryFolder(root);
    FileDescriptor folder(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        throw missingLibraryFolder(root);
    return folder;
}

// The folder `name` in `parent`, made when it is not there. Refuses what the import would not walk
// into: a symbolic link, or something other than a folder.
FileDescriptor openOrMakeFolder(const FileDescriptor& parent, const QString& name, const QString& shownPath) {
    const QByteArray encoded = QFile::encodeName(name);
    for (;;) {
        FileDescriptor folder(
            ::openat(parent.get(), encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() >= 0)
            return folder;
        if (errno == ENOENT) {
            if (::mkdirat(parent.get(), encoded.constData(), 0777) != 0 && errno != EEXIST)
                throw folderError(shownPath, errno);
            continue; // made, or made by someone else meanwhile: open it
        }
        const int error = errno;
        struct stat info {};
        if (::fstatat(parent.get(), encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(info.st_mode))
                throw IoError(u"Could not create an entry in "_qs + shownPath +
                              u": it is a symbolic link, and the library's import does not follow links."_qs);
            if (!S_ISDIR(info.st_mode))
                throw IoError(u"Could not create the folder "_qs + shownPath +
                              u": something that is not a folder has its name."_qs);
        }
        throw folderError(shownPath, error);
    }
}

// The complete file text in a hidden temporary file in the entry's folder. Its name is removed and its
// descriptor closed when it goes, also when making it failed half-way, unless it was published by rename.
class StagedFile {
public:
    StagedFile(const FileDescriptor& folder, const QString& folderPath, const QByteArray& data)
        : folder_(folder) {
        for (int attempt = 0;; ++attempt) {
            const QByteArray name =
                ".tavrine-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
            FileDescriptor file(
                ::openat(folder_.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (file.get() >= 0) {
                name_.name = name;
                file_ = std::move(file);
                break;
            }
            if (errno != EEXIST || attempt >= 100)
                throw IoError(u"Could not create a file in "_qs + folderPath + u": "_qs + systemError(errno) +
                              u"."_qs);
        }
        if (!writeAll(file_.get(), data) || ::fsync(file_.get()) != 0)
            throw IoError(u"Could not write a file in "_qs + folderPath + u": "_qs + systemError(errno) +
                          u"."_qs);
        if (const int error = file_.close())
            throw IoError(u"Could not write a file in "_qs + folderPath + u": "_qs + systemError(error) +
                          u"."_qs);
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const QByteArray& name() const { return name_.name; }
    void consumed() { name_.name.clear(); }

private:
    // Removes the staged name unless it was published.
    struct StagedName {
        const FileDescriptor& folder;
        QByteArray name;
        ~StagedName() {
            if (!name.isEmpty())
                ::unlinkat(folder.get(), name.constData(), 0);
        }
    };

    const FileDescriptor& folder_;
    StagedName name_{folder_, {}};
    FileDescriptor file_;
};

enum class Publish { done, exists, unsupported };

// Gives the staged file the name `destination` unless something already has it.
Publish renameNoReplace(const FileDescriptor& folder, StagedFile& staged, const QByteArray& destination,
                        const QString& shownPath) {
    if (::renameat2(folder.get(), staged.name().constData(), folder.get(), destination.constData(),
                    RENAME_NOREPLACE) == 0) {
        staged.consumed();
        return Publish::done;
    }
    if (errno == EEXIST)
        return Publish::exists;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
        return Publish::unsupported;
    throw writeError(shownPath, errno);
}

Publish linkNoReplace(const FileDescriptor& folder, StagedFile& staged, const QByteArray& destination,
                      const QString& shownPath) {
    if (::linkat(folder.get(), staged.name().constData(), folder.get(), destination.constData(), 0) == 0)
        return Publish::done; // the staged name is removed with the StagedFile
    if (errno == EEXIST)
        return Publish::exists;
    if (errno == EPERM || errno == ENOTSUP || errno == ENOSYS)
        return Publish::unsupported;
    throw writeError(shownPath, errno);
}

// Last resort for file systems without either: create the name exclusively and write into it.
Publish createExclusive(const FileDescriptor& folder, const QByteArray& destination, const QByteArray& data,
                        const QString& shownPath) {
    FileDescriptor file(
        ::openat(folder.get(), destination.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        if (errno == EEXIST)
            return Publish::exists;
        throw writeError(shownPath, errno);
    }
    int error = writeAll(file.get(), data) && ::fsync(file.get()) == 0 ? 0 : errno;
    if (const int closing = file.close(); error == 0)
        error = closing;
    if (error != 0) {
        ::unlinkat(folder.get(), destination.constData(), 0);
        throw writeError(shownPath, error);
    }
    return Publish::done;
}

bool somethingExists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

QString MarkdownEntryWriter::slug(const QString& text) {
    const QString lowered = text.trimmed().toLower();
    QString result;
    result.reserve(lowered.size());
    bool afterSeparator = false;
    for (const char32_t codePoint : lowered.toUcs4()) {
        if (text::isLetterMarkOrNumber(codePoint)) {
            result.append(QChar::fromUcs4(codePoint));
            afterSeparator = false;
        } else if (!afterSeparator) {
            result.append(u'-');
            afterSeparator = true;
        }
    }
    qsizetype start = 0;
    qsizetype end = result.size();
    while (start < end && result[start] == u'-')
        ++start;
    while (end > start && result[end - 1] == u'-')
        --end;
    return start == end ? u"entry"_qs : result.sliced(start, end - start);
}

QStringList MarkdownEntryWriter::topicComponents(const QString& topicPath) {
    QStringList components;
    for (const QStringView piece : QStringView(topicPath).split(u'/', Qt::SkipEmptyParts)) {
        QString component = piece.trimmed().toString();
        if (component.isEmpty() || component == u"." || component == u"..")
            continue;
        component.replace(u':', u'-').replace(u'\\', u'-');
        components.append(fittingFolderName(component));
    }
    return components;
}

QStringList MarkdownEntryWriter::trimmedArray(const QStringList& texts) {
    QStringList result;
    for (const QString& text : texts) {
        QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            result.append(std::move(trimmed));
    }
    return result;
}

std::optional<yaml::Value>
MarkdownEntryWriter::displayDictionary(const std::optional<TavrineDisplay>& display) {
    if (!display)
        return std::nullopt;
    std::vector<yaml::Value::Entry> entries;
    const auto add = [&](const char16_t* key, const std::optional<QString>& value) {
        if (value && !text::isBlank(*value))
            entries.emplace_back(QString::fromUtf16(key), yaml::Value::text(value->trimmed()));
    };
    add(u"label", display->label);
    add(u"icon", display->icon);
    add(u"image_icon", display->imageIcon);
    add(u"svg_icon", display->svgIcon);
    add(u"color", display->color);
    if (entries.empty())
        return std::nullopt;
    return yaml::Value::mapping(std::move(entries));
}

QString MarkdownEntryWriter::markdown(const TavrineEntryDraft& draft) const {
    if (const std::optional<QString> message = draft.validationMessage())
        throw TavrineError::database(*message);

    using yaml::Value;
    std::vector<Value::Entry> entries;
    const auto add = [&](const char16_t* key, Value value) {
        entries.emplace_back(QString::fromUtf16(key), std::move(value));
    };
    const auto addText = [&](const char16_t* key, const QString& text) {
        add(key, Value::text(text.trimmed()));
    };
    const auto addUnlessBlank = [&](const char16_t* key, const QString& text) {
        if (!text::isBlank(text))
            addText(key, text);
    };
    const auto addList = [&](const char16_t* key, const QStringList& texts) {
        const QStringList kept = trimmedArray(texts);
        if (kept.isEmpty())
            return;
        std::vector<Value> items;
        for (const QString& text : kept)
            items.push_back(Value::text(text));
        add(key, Value::list(std::move(items)));
    };

    add(u"schema", Value::text(u"tavrine/v1"_qs));
    add(u"type", Value::text(rawValue(draft.type)));
    addText(u"name", draft.name);
    addUnlessBlank(u"description", draft.description);
    addList(u"tags", draft.tags);
    addList(u"aliases", draft.aliases);
    if (std::optional<Value> display = displayDictionary(draft.display))
        add(u"display", std::move(*display));

    switch (draft.type) {
    case TavrineItemType::command:
        addText(u"command", draft.command);
        addUnlessBlank(u"expected_output", draft.expectedOutput);
        break;
    case TavrineItemType::commandGroup: {
        std::vector<Value> variants;
        for (std::size_t i = 0; i < draft.commands.size(); ++i) {
            const TavrineCommand& variant = draft.commands[i];
            const QString command = variant.command;
            if (text::isBlank(command))
                continue;
            // Unnamed variants are numbered by their place in the whole list, skipped ones included.
            const QString name = variant.name;
            std::vector<Value::Entry> fields{
                {u"command"_qs, Value::text(command.trimmed())},
                {u"name"_qs,
                 Value::text(text::isBlank(name) ? u"Command %1"_qs.arg(i + 1) : name.trimmed())}};
            const QString expectedOutput = variant.expectedOutput;
            if (!text::isBlank(expectedOutput))
                fields.emplace_back(u"expected_output"_qs, Value::text(expectedOutput.trimmed()));
            variants.push_back(Value::mapping(std::move(fields)));
        }
        add(u"commands", Value::list(std::move(variants)));
        addUnlessBlank(u"expected_output", draft.expectedOutput);
        break;
    }
    case TavrineItemType::bug:
        addText(u"bug_id", draft.bugID);
        addUnlessBlank(u"workaround", draft.workaround);
        addUnlessBlank(u"resolution", draft.resolution);
        break;
    case TavrineItemType::script:
        addText(u"language", draft.scriptLanguage);
        addText(u"script", draft.script);
        break;
    case TavrineItemType::note:
        break;
    }

    // libyaml writes ASCII only (unicode output off).
    const QString frontMatter = QString::fromLatin1(yaml::dump(Value::mapping(std::move(entries)))).trimmed();
    QString text = u"---\n"_qs + frontMatter + u"\n---\n"_qs;
    const QString body = draft.notes.trimmed();
    if (!body.isEmpty())
        text += u'\n' + body + u'\n';
    return text;
}

QString MarkdownEntryWriter::folderPath(const TavrineEntryDraft& draft, const QString& rootPath) {
    QString folder = joinLibraryPath(rootPath, typeFolder(draft.type));
    for (const QString& component : topicComponents(draft.topicPath))
        folder = joinLibraryPath(folder, component);
    return folder;
}

QString MarkdownEntryWriter::fileStem(const TavrineEntryDraft& draft) {
    if (draft.type == TavrineItemType::bug && !text::isBlank(draft.bugID))
        return fittingStem(slug(draft.bugID));
    return fittingStem(slug(draft.name));
}

QString MarkdownEntryWriter::destinationPath(const TavrineEntryDraft& draft, const QString& rootPath) const {
    const QString folder = folderPath(draft, rootPath);
    const QString stem = fileStem(draft);
    for (qint64 number = 1;; ++number) {
        const QString candidate = joinLibraryPath(folder, candidateName(stem, number));
        if (!somethingExists(candidate))
            return candidate;
    }
}

QString MarkdownEntryWriter::write(const TavrineEntryDraft& draft, const QString& rootPath) const {
    // Render first: an invalid draft must not leave empty folders behind.
    const QByteArray data = markdown(draft).toUtf8();
    const QStringList topics = topicComponents(draft.topicPath);
    QString shownFolder = joinLibraryPath(rootPath, typeFolder(draft.type));
    for (const QString& topic : topics) {
        shownFolder = joinLibraryPath(shownFolder, topic);
        if (topic.contains(QChar(0)))
            throw IoError(u"Could not create the folder "_qs + shownFolder +
                          u": the path contains a NUL character."_qs);
        // The import passes hidden folders over: an entry saved there would vanish at the next rescan.
        if (isHiddenLibraryName(topic))
            throw IoError(u"Could not create the folder "_qs + shownFolder + u": the topic \""_qs + topic +
                          u"\" begins with \".\", and the library's import skips hidden folders."_qs);
    }

    // Folder by folder from the library folder, each opened without following a link, so that the file
    // lands where the import will find it.
    FileDescriptor folder = openLibraryFolder(rootPath);
    shownFolder = rootPath;
    for (const QString& name : QStringList{typeFolder(draft.type)} + topics) {
        shownFolder = joinLibraryPath(shownFolder, name);
        folder = openOrMakeFolder(folder, name, shownFolder);
    }

    StagedFile staged(folder, shownFolder, data);
    const QString stem = fileStem(draft);
    enum class Method { rename, link, create } method = Method::rename;
    for (qint64 number = 1;;) {
        const QString name = candidateName(stem, number);
        const QString candidate = joinLibraryPath(shownFolder, name);
        const QByteArray destination = QFile::encodeName(name);
        Publish result = Publish::unsupported;
        switch (method) {
        case Method::rename:
            result = renameNoReplace(folder, staged, destination, candidate);
            break;
        case Method::link:
            result = linkNoReplace(folder, staged, destination, candidate);
            break;
        case Method::create:
            result = createExclusive(folder, destination, data, candidate);
            break;
        }
        if (result == Publish::done)
            return candidate;
        if (result == Publish::exists) {
            ++number;
            continue;
        }
        // The file system lacks this way of publishing without replacing; try the next one.
        method = method == Method::rename ? Method::link : Method::create;
    }
}

} // namespace tavrine
