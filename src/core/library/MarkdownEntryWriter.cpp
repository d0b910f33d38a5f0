#include "core/library/MarkdownEntryWriter.h"

#include "core/library/TavrineError.h"
#include "core/text/Text.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString candidateName(const QString& stem, qint64 number) {
    return number == 1 ? stem + u".md"_qs : stem + u'-' + QString::number(number) + u".md"_qs;
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

IoError writeError(const QString& path, int error) {
    return IoError(u"Could not write "_qs + path + u": "_qs + systemError(error) + u"."_qs);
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

// The complete file text in a hidden temporary file beside its destination; removed unless it
// was published by rename.
class StagedFile {
public:
    StagedFile(const QString& folder, const QByteArray& data) {
        const QByteArray folderPath = QFile::encodeName(folder);
        for (int attempt = 0; fd_ < 0; ++attempt) {
            path_ = folderPath + "/.tavrine-" +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
            fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && (errno != EEXIST || attempt >= 100))
                throw IoError(u"Could not create a file in "_qs + folder + u": "_qs + systemError(errno) +
                              u"."_qs);
        }
        if (!writeAll(fd_, data) || ::fsync(fd_) != 0)
            throw IoError(u"Could not write a file in "_qs + folder + u": "_qs + systemError(errno) +
                          u"."_qs);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            throw IoError(u"Could not write a file in "_qs + folder + u": "_qs + systemError(errno) +
                          u"."_qs);
    }
    ~StagedFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.isEmpty())
            ::unlink(path_.constData());
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const QByteArray& path() const { return path_; }
    void consumed() { path_.clear(); }

private:
    QByteArray path_;
    int fd_ = -1;
};

enum class Publish { done, exists, unsupported };

// Gives the staged file the name `destination` unless something already has it.
Publish renameNoReplace(StagedFile& staged, const QByteArray& destination, const QString& shownPath) {
    if (::renameat2(AT_FDCWD, staged.path().constData(), AT_FDCWD, destination.constData(),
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

Publish linkNoReplace(StagedFile& staged, const QByteArray& destination, const QString& shownPath) {
    if (::link(staged.path().constData(), destination.constData()) == 0)
        return Publish::done; // the staged name is removed with the StagedFile
    if (errno == EEXIST)
        return Publish::exists;
    if (errno == EPERM || errno == ENOTSUP || errno == ENOSYS)
        return Publish::unsupported;
    throw writeError(shownPath, errno);
}

// Last resort for file systems without either: create the name exclusively and write into it.
Publish createExclusive(const QByteArray& destination, const QByteArray& data, const QString& shownPath) {
    const int fd = ::open(destination.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return Publish::exists;
        throw writeError(shownPath, errno);
    }
    const bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 || !ok) {
        ::unlink(destination.constData());
        throw writeError(shownPath, ok ? errno : error);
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
        components.append(component);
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
    QString folder = joinPath(rootPath, typeFolder(draft.type));
    for (const QString& component : topicComponents(draft.topicPath))
        folder = joinPath(folder, component);
    return folder;
}

QString MarkdownEntryWriter::fileStem(const TavrineEntryDraft& draft) {
    if (draft.type == TavrineItemType::bug && !text::isBlank(draft.bugID))
        return slug(draft.bugID);
    return slug(draft.name);
}

QString MarkdownEntryWriter::destinationPath(const TavrineEntryDraft& draft, const QString& rootPath) const {
    const QString folder = folderPath(draft, rootPath);
    const QString stem = fileStem(draft);
    for (qint64 number = 1;; ++number) {
        const QString candidate = joinPath(folder, candidateName(stem, number));
        if (!somethingExists(candidate))
            return candidate;
    }
}

QString MarkdownEntryWriter::write(const TavrineEntryDraft& draft, const QString& rootPath) const {
    // Render first: an invalid draft must not leave empty folders behind.
    const QByteArray data = markdown(draft).toUtf8();
    const QString folder = folderPath(draft, rootPath);
    if (folder.contains(QChar(0)))
        throw IoError(u"Could not create the folder "_qs + folder +
                      u": the path contains a NUL character."_qs);
    if (!QDir().mkpath(folder))
        throw IoError(u"Could not create the folder "_qs + folder + u"."_qs);

    StagedFile staged(folder, data);
    const QString stem = fileStem(draft);
    enum class Method { rename, link, create } method = Method::rename;
    for (qint64 number = 1;;) {
        const QString candidate = joinPath(folder, candidateName(stem, number));
        const QByteArray destination = QFile::encodeName(candidate);
        Publish result = Publish::unsupported;
        switch (method) {
        case Method::rename:
            result = renameNoReplace(staged, destination, candidate);
            break;
        case Method::link:
            result = linkNoReplace(staged, destination, candidate);
            break;
        case Method::create:
            result = createExclusive(destination, data, candidate);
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
