#pragma once

// Package folders in temporary directories, a watchdog against hangs, and a way to run a check
// without root's power to read everything.

#include "core/Error.h"
#include "core/plugins/InstalledPlugin.h"
#include "core/plugins/JsonText.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tavrine::testing {

// A manifest with one shell command "run" whose entrypoint is run.sh.
inline QJsonObject minimalManifest(const QString& id = u"demo.tools"_qs) {
    return QJsonObject{{u"id"_qs, id},
                       {u"name"_qs, u"Demo Tools"_qs},
                       {u"version"_qs, u"1.0"_qs},
                       {u"commands"_qs, QJsonArray{QJsonObject{{u"id"_qs, u"run"_qs},
                                                               {u"title"_qs, u"Run"_qs},
                                                               {u"entrypoint"_qs, u"run.sh"_qs}}}}};
}

// A folder of its own in a temporary directory, removed with it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // Readable by everyone, so that a check run as an unprivileged user can enter it.
        ::chmod(QFile::encodeName(temporary_.path()).constData(), 0755);
    }
    QString path() const { return temporary_.path(); }
    QString path(const QString& relative) const { return temporary_.path() + u'/' + relative; }

private:
    QTemporaryDir temporary_;
};

// A plugin package being written: files, folders, links and FIFOs at paths below its root.
class PackageFolder {
public:
    explicit PackageFolder(const QString& root)
        : root_(root) {
        QDir().mkpath(root_);
    }
    const QString& path() const { return root_; }
    QString path(const QString& relative) const { return root_ + u'/' + relative; }

    void write(const QString& relative, const QByteArray& bytes, bool executable = false) const {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        ASSERT_EQ(out.write(bytes), bytes.size());
        out.close();
        if (executable)
            ::chmod(QFile::encodeName(file).constData(), 0755);
    }
    void writeManifest(const QJsonObject& manifest) const {
        write(u"tavrine-plugin.json"_qs, jsonText(manifest, JsonStyle::pretty));
    }
    void makeFolder(const QString& relative) const { QDir().mkpath(path(relative)); }
    void link(const QString& relative, const QString& target) const {
        QDir().mkpath(QFileInfo(path(relative)).path());
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(relative)).constData()),
            0);
    }
    void fifo(const QString& relative) const {
        QDir().mkpath(QFileInfo(path(relative)).path());
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(relative)).constData(), 0644), 0);
    }

private:
    QString root_;
};

// Ends the program when a check takes longer than it may: a hang shows as a failure, not as a
// test that never finishes.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, const char* what)
        : thread_([this, limit, what] {
            std::unique_lock lock(mutex_);
            if (!done_.wait_for(lock, limit, [this] { return dismissed_; })) {
                std::fprintf(stderr, "Watchdog: %s did not finish within %lld s\n", what,
                             static_cast<long long>(limit.count()));
                std::_Exit(3);
            }
        }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(mutex_);
            dismissed_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool dismissed_ = false;
    std::thread thread_;
};

// A record ready to run: trusted, approved for its current hash, enabled.
inline InstalledPlugin approvedPlugin(const PluginManifest& manifest, const QString& packagePath) {
    InstalledPlugin plugin;
    plugin.manifest = manifest;
    plugin.packagePath = packagePath;
    plugin.contentHash = QString(64, u'a');
    plugin.isEnabled = true;
    plugin.isTrusted = true;
    plugin.approvedContentHash = plugin.contentHash;
    plugin.approvedCapabilities = manifest.capabilities;
    return plugin;
}

// The description of the error `work` throws; empty when it throws none.
inline QString failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const Error& error) {
        return error.description();
    }
    return QString();
}

} // namespace tavrine::testing
