#pragma once

// Points every XDG home at a fresh temporary folder for the whole test program, so that settings,
// databases and plugin folders written by a test never touch the user's.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace tavrine::testing {

class TestHomes {
public:
    TestHomes() {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString path = root_.path() + u'/' + QString::fromLatin1(name).toLower();
            QDir().mkpath(path);
            ::setenv(name, QDir::toNativeSeparators(path).toLocal8Bit().constData(), 1);
        }
        // Qt wants the runtime folder private to the user.
        const QString runtime = root_.path() + u"/runtime"_qs;
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ::setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
        ::setenv("HOME", root_.path().toLocal8Bit().constData(), 1);
    }
    QString root() const { return root_.path(); }

private:
    QTemporaryDir root_;
};

} // namespace tavrine::testing
