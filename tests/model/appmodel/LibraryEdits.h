/*
 * Gives tests a small library on disk and a table of edits to it, from one appended line to whole
 * folders moved in or out. A test writes the library, takes its first walk or import, applies one
 * edit and compares the outcome with a whole walk or import. The reported folders stand in for
 * file system events where a test calls the walk directly; a test with a real watch leaves them
 * unused.
 */
#pragma once

// Edits of a small library, each with the folders whose events report it, for the tests of walking
// only the folders that changed.

#include "ModelTestSupport.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace tavrine::testing {

// Notes/n1.md, Notes/n2.md, Notes/Deep/d1.md, Work/w1.md, Work/draft.txt, Work/Old/o1.md and a.md.
inline void writeSmallLibrary(const QString& root) {
    for (const char16_t* path :
         {u"a.md", u"Notes/n1.md", u"Notes/n2.md", u"Notes/Deep/d1.md", u"Work/w1.md", u"Work/Old/o1.md"}) {
        const QString relative = QString::fromUtf16(path);
        // Each entry is named after its file, such as n1 for Notes/n1.md, so a replacement name of
        // two letters keeps the file's size.
        writeEntry(root, relative, QFileInfo(relative).baseName());
    }
    writeEntry(root, u"Work/draft.txt"_qs, u"Draft"_qs);
}

inline void appendLine(const QString& path) {
    QFile file(path);
    // Appends six bytes, so the size in the file's fingerprint line grows even if the clock has
    // not moved on.
    if (file.open(QIODevice::Append))
        file.write("More.\n");
}

struct LibraryEdit {
    const char* name;
    // Changes the library at `root`; `outside` is a folder beside it.
    std::function<void(const QString& root, const QString& outside)> apply;
    // The folders (relative, "" for the library folder) the edit's events name; true: everything below.
    std::vector<std::pair<QString, bool>> reported;
};

inline void PrintTo(const LibraryEdit& edit, std::ostream* out) {
    *out << edit.name;
}

inline std::string testNameOf(const LibraryEdit& edit) {
    std::string name = edit.name;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

inline std::vector<LibraryEdit> libraryEdits() {
    // The edits below run after libraryEdits has returned, so they capture this helper by copy; a
    // reference to it would dangle.
    const auto rename = [](const QString& from, const QString& to) {
        // QDir::rename does not make missing folders, so the target's parent is made first.
        QDir().mkpath(QFileInfo(to).absolutePath());
        EXPECT_TRUE(QDir().rename(from, to)) << from.toStdString() << " -> " << to.toStdString();
    };
    return {
        {"an entry edited",
         [](const QString& root, const QString&) { appendLine(root + u"/Notes/n1.md"_qs); },
         {{u"Notes"_qs, false}}},
        {"an entry in the library folder edited",
         [](const QString& root, const QString&) { appendLine(root + u"/a.md"_qs); },
         {{QString(), false}}},
        {"an entry added",
         [](const QString& root, const QString&) { writeEntry(root, u"Work/w2.md"_qs, u"w2"_qs); },
         {{u"Work"_qs, false}}},
        {"an entry removed",
         [](const QString& root, const QString&) { EXPECT_TRUE(QFile::remove(root + u"/Notes/n2.md"_qs)); },
         {{u"Notes"_qs, false}}},
        {"an entry moved to another folder",
         [=](const QString& root, const QString&) {
             // A move between folders concerns both: the old one loses a line and the new one
             // gains it. Walking just one would leave the entry listed twice or not at all.
             rename(root + u"/Notes/n1.md"_qs, root + u"/Work/n1-moved.md"_qs);
         },
         {{u"Notes"_qs, false}, {u"Work"_qs, false}}},
        {"a text file renamed to an entry",
         [=](const QString& root, const QString&) {
             rename(root + u"/Work/draft.txt"_qs, root + u"/Work/draft.md"_qs);
         },
         {{u"Work"_qs, false}}},
        {"a folder with entries moved in",
         [=](const QString& root, const QString& outside) {
             // The folder is filled outside and arrives by a single rename, so nothing inside it
             // has an event of its own. It is therefore reported with everything below it.
             writeEntry(outside, u"New/x.md"_qs, u"x"_qs);
             writeEntry(outside, u"New/Sub/y.md"_qs, u"y"_qs);
             rename(outside + u"/New"_qs, root + u"/Notes/New"_qs);
         },
         {{u"Notes/New"_qs, true}}},
        {"nested folders made with entries",
         [](const QString& root, const QString&) {
             writeEntry(root, u"Fresh/Sub/Subber/z.md"_qs, u"z"_qs);
             writeEntry(root, u"Fresh/f.md"_qs, u"f"_qs);
         },
         {{u"Fresh"_qs, true}}},
        {"a folder removed",
         [](const QString& root, const QString&) {
             EXPECT_TRUE(QDir(root + u"/Work"_qs).removeRecursively());
         },
         {{u"Work"_qs, true}}},
        {"a folder moved out",
         [=](const QString& root, const QString& outside) {
             rename(root + u"/Notes/Deep"_qs, outside + u"/Deep"_qs);
         },
         {{u"Notes/Deep"_qs, true}}},
        {"a folder moved to another folder",
         [=](const QString& root, const QString&) {
             // The old path is reported deep so that all lines below it go, and the new path so
             // that they come back under Notes/Renamed.
             rename(root + u"/Work/Old"_qs, root + u"/Notes/Renamed"_qs);
         },
         {{u"Work/Old"_qs, true}, {u"Notes/Renamed"_qs, true}}},
    };
}

} // namespace tavrine::testing
