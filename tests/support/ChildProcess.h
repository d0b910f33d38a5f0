#pragma once

// Checks run in a child process of their own: one that changes what the process may do (a file-size
// limit, another user), or one that could hang (a FIFO). The child reports a text, which the test then
// compares in the parent, where a failure reads as any other.

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <csignal>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrine::testing {

// The user the tests fall back to when they run as root, for whom no permission applies: "nobody".
inline constexpr uid_t unprivilegedUser = 65534;
inline constexpr gid_t unprivilegedGroup = 65534;

enum class ChildUser {
    same,
    // "nobody" when the tests run as root, the tests' own user otherwise: either way one to whom
    // permissions apply.
    unprivileged,
};

// Gives the folder and everything in it to the user a ChildUser::unprivileged child runs as, so that
// the child can make and change files there (and take their permissions away) as their owner would.
// Nothing to do unless the tests run as root.
inline void handToUnprivilegedUser(const QString& folder) {
    if (::geteuid() != 0)
        return;
    const auto give = [](const QString& path) {
        ::lchown(QFile::encodeName(path).constData(), unprivilegedUser, unprivilegedGroup);
    };
    give(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        give(it.next());
}

// Runs `check` in a forked child and returns the text it returned. A child that throws, crashes, cannot
// become the user asked for, or is still running after `limitSeconds`, returns a text that says so.
inline std::string runInChild(const std::function<std::string()>& check, ChildUser user = ChildUser::same,
                              unsigned limitSeconds = 60) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "<no pipe to a child>";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "<no child process>";
    if (pid == 0) {
        ::close(pipe[0]);
        ::alarm(limitSeconds); // a hang ends the child, and the parent reads what happened
        std::string result;
        if (user == ChildUser::unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(unprivilegedGroup) != 0 ||
             ::setuid(unprivilegedUser) != 0 || ::getuid() != unprivilegedUser)) {
            result = "<could not become the unprivileged user>";
        } else {
            try {
                result = check();
            } catch (const std::exception& error) {
                result = std::string("<the check threw: ") + error.what() + ">";
            } catch (...) {
                result = "<the check threw>";
            }
        }
        for (std::size_t written = 0; written < result.size();) {
            const ssize_t n = ::write(pipe[1], result.data() + written, result.size() - written);
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return output + "<the child ended by signal " + std::to_string(WTERMSIG(status)) + ">";
    return output;
}

} // namespace tavrine::testing
