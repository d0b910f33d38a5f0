#pragma once

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace tavrine::testing {

// Points the system's temporary folder (TMPDIR) at an empty folder of its own while it lives, so that a
// test sees what code leaves behind there.
class TemporaryFolderRoot {
public:
    TemporaryFolderRoot()
        : hadPrevious_(qEnvironmentVariableIsSet("TMPDIR"))
        , previous_(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", root_.path().toLocal8Bit());
    }
    ~TemporaryFolderRoot() {
        if (hadPrevious_)
            qputenv("TMPDIR", previous_);
        else
            qunsetenv("TMPDIR");
    }
    TemporaryFolderRoot(const TemporaryFolderRoot&) = delete;
    TemporaryFolderRoot& operator=(const TemporaryFolderRoot&) = delete;

    QString path() const { return root_.path(); }
    // Every name in the folder, hidden ones included.
    QStringList entries() const {
        return QDir(root_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir root_; // made before TMPDIR changes, in the real temporary folder
    bool hadPrevious_;
    QByteArray previous_;
};

} // namespace tavrine::testing
