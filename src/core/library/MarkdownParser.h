#pragma once

#include "core/library/TavrineItem.h"
#include "core/store/YamlNode.h"
#include "core/text/Timestamp.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrine {

// Turns one Markdown entry file ("---", a YAML mapping, "---", the Markdown body) into an entry.
// Stateless; safe to use from any thread.
class MarkdownParser {
public:
    // Larger entry files are refused, so that one file cannot exhaust memory.
    static constexpr qint64 maxFileSize = 8 * 1024 * 1024;
    // Raised whenever a file parses into another entry or issue than before, so that the entries an
    // earlier version stored are all read again.
    static constexpr int version = 1;

    // Reads the file as UTF-8 with its modification time and parses it. Throws IoError when the file
    // cannot be read, is larger than maxFileSize or is not valid UTF-8; otherwise as the overload below.
    TavrineItem parse(const QString& filePath, const QString& rootPath) const;

    // Parses entry text. `filePath` becomes sourcePath and yields the relative path, the topics and
    // the file name in error messages. Throws TavrineError, or yaml::YamlError for broken YAML.
    TavrineItem parse(const QString& content, const QString& filePath, const QString& rootPath,
                      Timestamp modifiedAt) const;

    // Reads a file and loads its front matter as parse() does, without building the entry: the
    // per-file reading and YAML work of an import, for measuring the rest against it.
    static yaml::Document loadFrontMatter(const QString& filePath);

private:
    struct FileText {
        QString text;
        Timestamp modifiedAt = 0;
    };
    struct FrontMatter {
        QString yaml;
        QString body;
    };

    static FileText readFile(const QString& filePath);
    static FrontMatter splitFrontMatter(const QString& text, const QString& filePath);
    static yaml::Document loadYaml(const QString& yaml, const QString& filePath);

    static std::optional<QString> nonEmptyString(const yaml::Node* value);
    static QStringList stringArray(const yaml::Node* value);
    static std::optional<TavrineDisplay> displayValue(const yaml::Node* value);
    static std::vector<TavrineCommand> commandArray(const yaml::Node* value, const QString& filePath);
    static QString relativePath(const QString& filePath, const QString& rootPath);
    static QStringList topicsFor(const QString& relativePath);
};

} // namespace tavrine
