#pragma once

// A disk that fills up: a scenario runs in a child process in which a folder is a small tmpfs of its
// own (in a mount namespace of the child's, so nothing outside sees it), and the test reads back
// what the scenario found wrong. Needs root or unprivileged user namespaces; without either the run
// says it could not mount, and the test skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tavrine::testing {

struct SmallDiskRun {
    bool mounted = false;
    QString problems; // what the scenario found wrong, one a line; empty when nothing
};

// Fills the disk holding `folder` with a file "filler" until a write is refused.
inline void fillDisk(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder + u"/filler"_qs).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // The last partial room too.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

inline void freeDisk(const QString& folder) {
    QFile::remove(folder + u"/filler"_qs);
}

// Runs `scenario` in a child process where `folder` (existing, empty) is a tmpfs of `kilobytes`. The
// scenario gives what it found wrong, one problem a line; an empty text when all held.
inline SmallDiskRun onSmallDisk(const QString& folder, int kilobytes,
                                const std::function<QString()>& scenario) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        // A namespace of mounts of its own; a user namespace too where root is not at hand.
        bool isolated = ::unshare(CLONE_NEWNS) == 0;
        if (!isolated && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            isolated = true;
            const auto writeText = [](const char* path, const std::string& text) {
                const int fd = ::open(path, O_WRONLY);
                if (fd >= 0) {
                    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
                    ::close(fd);
                }
            };
            writeText("/proc/self/setgroups", "deny");
            writeText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
            writeText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
        }
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        if (!isolated || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.c_str()) != 0)
            ::_exit(77);
        const QByteArray problems = scenario().toUtf8();
        [[maybe_unused]] const ssize_t written =
            ::write(pipeFds[1], problems.constData(), size_t(problems.size()));
        ::close(pipeFds[1]);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        output.append(buffer, n);
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    SmallDiskRun run;
    run.mounted = !(WIFEXITED(status) && WEXITSTATUS(status) == 77);
    run.problems = QString::fromUtf8(output);
    if (run.mounted && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        run.problems += u"\nthe scenario's process ended with status "_qs + QString::number(status);
    return run;
}

// Collects what a scenario finds wrong.
class Problems {
public:
    void expect(bool holds, const QString& what) {
        if (!holds)
            lines_.append(what);
    }
    QString text() const { return lines_.join(u'\n'); }

private:
    QStringList lines_;
};

} // namespace tavrine::testing
