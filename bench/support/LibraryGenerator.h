#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tavrine::bench {

// What a generated library holds, for the benchmarks to build queries from.
struct GeneratedLibrary {
    QString root;
    std::int64_t entries = 0;
    std::int64_t bytes = 0;
    QStringList names;  // a sample of entry names
    QStringList bugIDs; // a sample of bug identifiers
    QStringList tags;   // every tag in use
};

// Writes `count` entry files of all five types below `root`, in type and topic folders, with sizes and
// vocabulary like a real technical notebook. The same seed gives the same library.
GeneratedLibrary generateLibrary(const QString& root, std::int64_t count, std::uint32_t seed = 20261212);

// The vocabulary the generator draws from, so that queries can be built from the same words.
const QStringList& generatorVocabulary();

// Ordinary Markdown of about `bytes` bytes: headings, paragraphs with emphasis, code and links, lists,
// fenced code and small tables, in the generator's words.
QString ordinaryMarkdown(qint64 bytes, std::uint32_t seed = 20261212);

// The long notes a heavy user keeps beside many short entries: four notes of ordinary Markdown, of 1, 2,
// 3.5 and 5 MB (11.5 MB in all), written to <root>/Notes/Long/. Gives the bytes written.
std::int64_t writeLongNotes(const QString& root);

} // namespace tavrine::bench
