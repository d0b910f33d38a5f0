#include "core/plugins/LocalPluginRunner.h"

#include "core/plugins/OrphanedRun.h"
#include "core/plugins/PluginPackageValidator.h"
#include "core/plugins/PluginProcessGuard.h"
#include "core/plugins/PluginSystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavrine {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the processes of a timed-out or cancelled run may linger after SIGKILL (one in
// uninterruptible sleep) before the run is delivered anyway; a guard that has not answered by then
// (stopped, or stuck) is killed, which ends the run without its help.
constexpr auto killGrace = 1000ms;
// How long a runner going away waits for the guards of finished runs to end what those left running,
// before it kills those still there (stopped, or waiting for a process that SIGKILL does not end yet).
constexpr auto guardShutdownGrace = 1000ms;
// How long the runner waits for the processes of a run whose guard died to end, before it goes on and
// reaps those later, every retryOrphansEvery.
constexpr auto orphanGrace = 1000ms;
constexpr auto retryOrphansEvery = 1000ms;
// Bytes read from one stream before the other runs get their turn.
constexpr qsizetype readBudget = 1 << 20;

// The earliest bytes of one output stream, up to the cap, and whether more came.
class OutputBuffer {
public:
    void append(const char* data, qsizetype size) {
        if (size == 0)
            return;
        const qsizetype room = std::max<qsizetype>(0, LocalPluginRunner::maximumOutputBytes - bytes_.size());
        if (size > room) {
            bytes_.append(data, room);
            truncated_ = true;
        } else {
            bytes_.append(data, size);
        }
    }
    bool truncated() const { return truncated_; }
    // UTF-8 with each invalid sequence as U+FFFD, trimmed of white space and line breaks.
    QString text() const { return QString::fromUtf8(bytes_).trimmed(); }

private:
    QByteArray bytes_;
    bool truncated_ = false;
};

struct Launch {
    QString program;
    QStringList arguments;
};

bool isExecutableFile(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

Launch launchCommand(const PluginCommand& command, const QString& entrypoint,
                     const LocalPluginRunner::Programs& programs) {
    switch (command.runtime) {
    case PluginRuntime::shell:
        // -f: none of the user's start-up files, which could set again what the environment leaves out.
        return {programs.shell, QStringList{u"-f"_qs, entrypoint} + command.arguments};
    case PluginRuntime::python:
        if (!isExecutableFile(programs.python))
            throw PluginSystemError::runtimeUnavailable(u"Python"_qs);
        return {programs.python, QStringList{entrypoint} + command.arguments};
    case PluginRuntime::javascript:
        // The scripting host of the platform the format was made on; Linux has none.
        if (!isExecutableFile(programs.javascript))
            throw PluginSystemError::runtimeUnavailable(title(PluginRuntime::javascript));
        return {programs.javascript, QStringList{u"-l"_qs, u"JavaScript"_qs, entrypoint} + command.arguments};
    case PluginRuntime::executable:
        if (!isExecutableFile(entrypoint))
            throw PluginSystemError::runtimeUnavailable(u"executable entrypoint"_qs);
        return {entrypoint, command.arguments};
    }
    throw PluginSystemError::runtimeUnavailable(rawValue(command.runtime));
}

// The child's whole environment; nothing else of ours is passed on.
QStringList environment(const InstalledPlugin& plugin, const PluginCommand& command,
                        const PluginRunContext& context) {
    QStringList variables{
        u"PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"_qs,
        u"LANG=C.UTF-8"_qs,
        u"TAVRINE_PLUGIN_ID="_qs + plugin.manifest.id,
        u"TAVRINE_PLUGIN_VERSION="_qs + plugin.manifest.version,
        u"TAVRINE_COMMAND_ID="_qs + context.commandID,
        u"TAVRINE_RUN_ID="_qs + context.runID,
        u"TAVRINE_TRIGGER="_qs + rawValue(context.trigger),
    };
    if (qEnvironmentVariableIsSet("TMPDIR"))
        variables.append(u"TMPDIR="_qs + qEnvironmentVariable("TMPDIR"));
    const bool libraryAccess = plugin.manifest.capabilities.contains(PluginCapability::libraryRead) ||
                               plugin.manifest.capabilities.contains(PluginCapability::libraryWrite);
    if (libraryAccess && context.libraryPath)
        variables.append(u"TAVRINE_LIBRARY_PATH="_qs + *context.libraryPath);
    if (context.automationID)
        variables.append(u"TAVRINE_AUTOMATION_ID="_qs + *context.automationID);
    if (context.event)
        variables.append(u"TAVRINE_EVENT_ID="_qs + context.event->id);
    // The package is the working folder, and its content is approved by hash: Python must not cache
    // compiled modules in it.
    if (command.runtime == PluginRuntime::python)
        variables.append(u"PYTHONDONTWRITEBYTECODE=1"_qs);
    return variables;
}

void closeDescriptor(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A write to a pipe whose reader is gone raises SIGPIPE, which the runner thread blocks; drop it.
void discardPendingSigpipe() {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    const timespec zero{};
    while (::sigtimedwait(&pipeSignal, nullptr, &zero) == SIGPIPE) {
    }
}

// What an epoll event is about: a run's key, shifted, and one of these.
enum Channel : quint64 {
    standardOutput = 0,
    standardError = 1,
    standardInput = 2,
    guardReport = 3,
    guardExit = 4, // the guard's pidfd: it has ended
};
constexpr int channelBits = 3;
// The engine's wake-up: runs' keys start at 1.
constexpr quint64 wakeUpEvent = 0;

// Through the system calls: the C library's declarations of these lack C linkage in C++.
int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

void killByPidfd(int pidfd) {
    ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
}

// Reaps the ended guard the pidfd names: its wait status, or nullopt while it runs.
std::optional<int> reapGuard(int pidfd) {
    siginfo_t info{};
    if (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG) != 0 || info.si_pid == 0)
        return std::nullopt;
    if (info.si_code == CLD_EXITED)
        return (info.si_status & 0xff) << 8;
    return (info.si_status & 0x7f) | (info.si_code == CLD_DUMPED ? 0x80 : 0);
}

// The command's exit status, or the signal that ended it.
int exitStatusOf(int waitStatus) {
    return WIFEXITED(waitStatus)     ? WEXITSTATUS(waitStatus)
           : WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus)
                                     : -1;
}

// A guard ends by itself with status 0, once every process of its run has ended.
bool guardEndedByItself(int waitStatus) {
    return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
}

// What ended a guard, for the record.
QString guardEndCause(int waitStatus) {
    return WIFSIGNALED(waitStatus) ? u"signal %1"_qs.arg(WTERMSIG(waitStatus))
                                   : u"exit status %1"_qs.arg(WEXITSTATUS(waitStatus));
}

} // namespace

class LocalPluginRunner::Engine : public std::enable_shared_from_this<Engine> {
public:
    explicit Engine(Programs programs);
    ~Engine();

    QFuture<PluginRunRecord> submit(const InstalledPlugin& plugin, const PluginCommand& command,
                                    const PluginRunContext& context, const CancelToken& token);
    void shutdown();

private:
    struct Run {
        quint64 key = 0;
        InstalledPlugin plugin;
        PluginCommand command;
        PluginRunContext context;
        CancelToken token;
        Timestamp startedAt = 0;
        QPromise<PluginRunRecord> promise;
        QString program;

        // The run's guard (see PluginProcessGuard.h), its pidfd and the pipes to it. Until the guard
        // says that the run is in a namespace of its own, this program is where its orphans go, should
        // it die (OrphanedRun.h).
        std::optional<guard::ChildSubreaper> subreaper;
        pid_t guard = -1;
        int guardPidfd = -1;
        int control = -1;
        int report = -1;
        bool contained = false;
        bool guardEnded = false;
        // This program killed the guard, which did not answer in time; the run's processes it held
        // meanwhile (a guard alone).
        bool guardUnanswered = false;
        std::vector<guard::OrphanedProcess> held;
        // The record has been delivered; the loop forgets the run after its turn.
        bool delivered = false;
        int output = -1;
        int error = -1;
        int input = -1;
        QByteArray document;
        qsizetype documentWritten = 0;
        OutputBuffer outputBuffer;
        OutputBuffer errorBuffer;

        bool cancelled = false;
        bool timedOut = false;
        bool terminateSent = false;
        bool killSent = false;
        // The command's process id, once started.
        pid_t commandPid = -1;
        // Set when the command has ended: then its exit status or signal, unless its guard died
        // without saying.
        bool commandEnded = false;
        std::optional<int> terminationStatus;
        // Set when the guard could not start the command.
        std::optional<int> startError;
        // Set when the guard ended before the run did: what ended it ("signal 9"), and how many of
        // the run's processes this program found and ended after it (a guard alone).
        std::optional<QString> guardFailure;
        bool orphansByMarks = false;
        int orphansEnded = 0;
        PluginRunStatus finalStatus = PluginRunStatus::failed;

        std::optional<Clock::time_point> timeoutAt;
        std::optional<Clock::time_point> killAt;
        std::optional<Clock::time_point> giveUpAt;
    };

    // The guard of a delivered run, staying while what its command left running lives.
    struct Lingering {
        pid_t guard = -1;
        int pidfd = -1;
        int control = -1;
        int report = -1;
        bool contained = false;
        QString runID;
        std::optional<guard::ChildSubreaper> subreaper;
    };

    void cancel(quint64 key);
    void wake();
    bool tookWakeUp(const epoll_event& event);
    void loop();
    void begin(std::unique_ptr<Run> run);
    bool spawn(Run& run, const Launch& launch, QString& failure);
    void cancelRun(Run& run);
    void order(Run& run, char what);
    void terminate(Run& run);
    void readOutput(Run& run, Channel channel, qsizetype budget);
    void writeInput(Run& run);
    void readReports(Run& run);
    void guardExited(Run& run);
    void killGuard(Run& run);
    void commandExited(Run& run, std::optional<int> waitStatus);
    void guardEnded(Run& run);
    QString guardEndText(const Run& run) const;
    guard::OrphanedRunEnd endOrphans(const QString& runID, pid_t command,
                                     std::vector<guard::OrphanedProcess> held = {});
    void retryOrphans(Clock::time_point now);
    void settle(Run& run, Clock::time_point now);
    void handleDeadlines(Run& run, Clock::time_point now);
    int waitMilliseconds() const;
    void watch(int fd, quint64 key, Channel channel, uint32_t events);
    void unwatch(int& fd);
    void deliver(Run& run, const PluginRunRecord& record);
    void deliverFinished(Run& run);
    void readLingering(quint64 key, Channel channel);
    void lingeringEnded(Lingering& guard);
    void releaseLingering();

    const Programs programs_;
    const int epoll_;
    const int wakeup_;

    std::mutex mutex_;
    std::vector<std::unique_ptr<Run>> incoming_;
    std::vector<quint64> cancellations_;
    quint64 nextKey_ = 1;
    bool stopping_ = false;
    std::thread thread_;

    // The runner thread's own.
    std::map<quint64, std::unique_ptr<Run>> runs_;
    std::map<quint64, Lingering> lingering_;
    // Processes of runs whose guards died, killed but not yet reaped.
    std::vector<guard::OrphanedProcess> orphans_;
    std::optional<Clock::time_point> retryOrphansAt_;
    std::array<char, 64 * 1024> scratch_{};
};

LocalPluginRunner::Engine::Engine(Programs programs)
    : programs_(std::move(programs))
    , epoll_(::epoll_create1(EPOLL_CLOEXEC))
    , wakeup_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (epoll_ >= 0 && wakeup_ >= 0) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = wakeUpEvent;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeup_, &event);
    }
}

LocalPluginRunner::Engine::~Engine() {
    shutdown();
    if (epoll_ >= 0)
        ::close(epoll_);
    if (wakeup_ >= 0)
        ::close(wakeup_);
}

void LocalPluginRunner::Engine::shutdown() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

QFuture<PluginRunRecord> LocalPluginRunner::Engine::submit(const InstalledPlugin& plugin,
                                                           const PluginCommand& command,
                                                           const PluginRunContext& context,
                                                           const CancelToken& token) {
    auto run = std::make_unique<Run>();
    run->plugin = plugin;
    run->command = command;
    run->context = context;
    run->token = token;
    run->startedAt = time::now();
    run->promise.start();
    QFuture<PluginRunRecord> future = run->promise.future();
    quint64 key = 0;
    std::optional<PluginRunStatus> refused;
    {
        const std::lock_guard lock(mutex_);
        key = nextKey_++;
        run->key = key;
        if (stopping_)
            refused = PluginRunStatus::cancelled;
        else if (epoll_ < 0 || wakeup_ < 0)
            refused = PluginRunStatus::failed;
        if (!refused) {
            incoming_.push_back(std::move(run));
            if (!thread_.joinable())
                thread_ = std::thread([this] { loop(); });
        }
    }
    if (refused) {
        // A runner going away starts nothing more; one without its thread cannot start anything.
        PluginRunRecord record = pluginRunRecord(plugin, command, context, run->startedAt, *refused);
        if (*refused == PluginRunStatus::failed)
            record.standardError = u"The plugin runner could not be started."_qs;
        run->promise.addResult(record);
        run->promise.finish();
        return future;
    }
    wake();
    token.onCancel([weak = weak_from_this(), key] {
        if (const auto engine = weak.lock())
            engine->cancel(key);
    });
    return future;
}

void LocalPluginRunner::Engine::cancel(quint64 key) {
    {
        const std::lock_guard lock(mutex_);
        cancellations_.push_back(key);
    }
    wake();
}

void LocalPluginRunner::Engine::wake() {
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeup_, &one, sizeof one);
}

// The wake-up is emptied as it is seen, or the next wait would return at once.
bool LocalPluginRunner::Engine::tookWakeUp(const epoll_event& event) {
    if (event.data.u64 != wakeUpEvent)
        return false;
    quint64 ignored = 0;
    [[maybe_unused]] const ssize_t got = ::read(wakeup_, &ignored, sizeof ignored);
    return true;
}

void LocalPluginRunner::Engine::loop() {
    // Writes to a closed standard input must fail with EPIPE instead of ending the program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    std::array<epoll_event, 64> events{};
    while (true) {
        std::vector<std::unique_ptr<Run>> starts;
        std::vector<quint64> cancels;
        bool stopping = false;
        {
            const std::lock_guard lock(mutex_);
            starts.swap(incoming_);
            cancels.swap(cancellations_);
            stopping = stopping_;
        }
        for (auto& run : starts) {
            if (stopping)
                run->cancelled = true;
            begin(std::move(run));
        }
        for (const quint64 key : cancels)
            if (const auto it = runs_.find(key); it != runs_.end())
                cancelRun(*it->second);
        if (stopping) {
            for (auto& [key, run] : runs_)
                cancelRun(*run);
            if (runs_.empty()) {
                const std::lock_guard lock(mutex_);
                if (incoming_.empty())
                    break;
                continue;
            }
        }

        const int count = ::epoll_wait(epoll_, events.data(), int(events.size()), waitMilliseconds());
        for (int i = 0; i < count; ++i) {
            if (tookWakeUp(events[i]))
                continue;
            const quint64 data = events[i].data.u64;
            const quint64 key = data >> channelBits;
            const auto channel = static_cast<Channel>(data & ((1 << channelBits) - 1));
            const auto it = runs_.find(key);
            if (it == runs_.end() || it->second->delivered) {
                readLingering(key, channel);
                continue;
            }
            Run& run = *it->second;
            switch (channel) {
            case standardOutput:
                if (run.output >= 0)
                    readOutput(run, standardOutput, readBudget);
                break;
            case standardError:
                if (run.error >= 0)
                    readOutput(run, standardError, readBudget);
                break;
            case standardInput:
                if (run.input >= 0) {
                    if (events[i].events & (EPOLLERR | EPOLLHUP))
                        unwatch(run.input);
                    else
                        writeInput(run);
                }
                break;
            case guardReport:
                if (run.report >= 0)
                    readReports(run);
                break;
            case guardExit:
                if (run.guardPidfd >= 0)
                    guardExited(run);
                break;
            }
        }
        const Clock::time_point now = Clock::now();
        for (auto& [key, run] : runs_)
            if (!run->delivered)
                handleDeadlines(*run, now);
        retryOrphans(now);
        // A run is forgotten only here, once nothing of this turn can reach it any more.
        std::erase_if(runs_, [](const auto& entry) { return entry.second->delivered; });
    }
    releaseLingering();
}

void LocalPluginRunner::Engine::begin(std::unique_ptr<Run> owned) {
    Run& run = *owned;
    const auto endBeforeStart = [&](PluginRunStatus status, const QString& reason) {
        PluginRunRecord record = pluginRunRecord(run.plugin, run.command, run.context, run.startedAt, status);
        record.standardError = reason;
        run.promise.addResult(record);
        run.promise.finish();
    };
    if (!run.plugin.isEnabled)
        return endBeforeStart(PluginRunStatus::blocked, PluginSystemError::notEnabled().description());
    if (!run.plugin.hasApprovedCurrentCapabilities())
        return endBeforeStart(PluginRunStatus::blocked,
                              PluginSystemError::permissionsNotApproved().description());
    Launch launch;
    try {
        const QString entrypoint =
            PluginPackageValidator().entrypointPath(run.command, run.plugin.packagePath);
        launch = launchCommand(run.command, entrypoint, programs_);
        run.document = fittedRunContextDocument(run.context, maximumContextBytes);
        if (run.document.size() > maximumContextBytes)
            throw PluginSystemError::executionFailed(u"Plugin context is larger than 1 MB."_qs);
    } catch (const Error& error) {
        return endBeforeStart(PluginRunStatus::failed, error.description());
    } catch (const std::exception& error) {
        return endBeforeStart(PluginRunStatus::failed, QString::fromLocal8Bit(error.what()));
    }
    if (run.cancelled || run.token.isCancelled())
        return endBeforeStart(PluginRunStatus::cancelled, QString());
    QString failure;
    if (!spawn(run, launch, failure))
        return endBeforeStart(PluginRunStatus::failed, failure);
    runs_.emplace(run.key, std::move(owned));
}

bool LocalPluginRunner::Engine::spawn(Run& run, const Launch& launch, QString& failure) {
    run.program = launch.program;
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    int inputPipe[2] = {-1, -1};
    int controlPipe[2] = {-1, -1};
    int reportPipe[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int* pipe : {outputPipe, errorPipe, inputPipe, controlPipe, reportPipe}) {
            closeDescriptor(pipe[0]);
            closeDescriptor(pipe[1]);
        }
    };
    const auto systemFailure = [&](int error) {
        closeAll();
        failure = u"Could not start "_qs + launch.program + u" in "_qs + run.plugin.packagePath + u": "_qs +
                  QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    for (int* pipe : {outputPipe, errorPipe, inputPipe, controlPipe, reportPipe})
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return systemFailure(errno);

    std::vector<QByteArray> argumentBytes{QFile::encodeName(launch.program)};
    for (const QString& argument : launch.arguments)
        argumentBytes.push_back(argument.toUtf8());
    std::vector<QByteArray> environmentBytes;
    for (const QString& variable : environment(run.plugin, run.command, run.context))
        environmentBytes.push_back(variable.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& bytes : environmentBytes)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(run.plugin.packagePath);

    const QByteArray guardProgram = QFile::encodeName(programs_.guard);
    const guard::Plan plan{.guard = guardProgram.constData(),
                           .arguments = argv.data(),
                           .environment = envp.data(),
                           .folder = folder.constData(),
                           .input = inputPipe[0],
                           .output = outputPipe[1],
                           .error = errorPipe[1],
                           .control = controlPipe[0],
                           .report = reportPipe[1],
                           .alone = !programs_.ownNamespaces};
    run.subreaper.emplace();
    const pid_t pid = guard::start(plan);
    if (pid < 0) {
        const int error = errno;
        run.subreaper.reset();
        closeAll();
        failure = u"Could not start the plugin run guard "_qs + programs_.guard + u": "_qs +
                  QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    for (int* end : {&outputPipe[1], &errorPipe[1], &inputPipe[0], &controlPipe[0], &reportPipe[1]})
        closeDescriptor(*end);

    run.guard = pid;
    run.guardPidfd = openPidfd(pid);
    if (run.guardPidfd < 0) {
        const int error = errno;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        run.subreaper.reset();
        closeAll();
        failure = u"Could not watch the plugin run guard "_qs + programs_.guard + u": "_qs +
                  QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    run.output = outputPipe[0];
    run.error = errorPipe[0];
    run.input = inputPipe[1];
    run.control = controlPipe[1];
    run.report = reportPipe[0];
    for (const int fd : {run.output, run.error, run.input, run.control, run.report})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    watch(run.output, run.key, standardOutput, EPOLLIN);
    watch(run.error, run.key, standardError, EPOLLIN);
    watch(run.report, run.key, guardReport, EPOLLIN);
    watch(run.guardPidfd, run.key, guardExit, EPOLLIN);
    if (run.token.isCancelled())
        run.cancelled = true;
    if (run.document.isEmpty() || run.cancelled)
        closeDescriptor(run.input);
    else
        watch(run.input, run.key, standardInput, EPOLLOUT);
    run.timeoutAt = Clock::now() + std::chrono::seconds(run.command.timeoutSeconds);
    if (run.cancelled)
        terminate(run);
    return true;
}

void LocalPluginRunner::Engine::watch(int fd, quint64 key, Channel channel, uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.u64 = (key << channelBits) | channel;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
}

void LocalPluginRunner::Engine::unwatch(int& fd) {
    if (fd < 0)
        return;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    closeDescriptor(fd);
}

void LocalPluginRunner::Engine::cancelRun(Run& run) {
    if (run.cancelled && run.terminateSent)
        return;
    run.cancelled = true;
    if (run.commandEnded || run.startError)
        return;
    // The child reads end of file instead of the rest of its context.
    unwatch(run.input);
    if (!run.terminateSent)
        terminate(run);
}

void LocalPluginRunner::Engine::order(Run& run, char what) {
    if (run.control < 0)
        return;
    if (::write(run.control, &what, 1) < 0)
        discardPendingSigpipe();
}

void LocalPluginRunner::Engine::terminate(Run& run) {
    order(run, guard::terminateOrder);
    run.terminateSent = true;
    run.killAt = Clock::now() + std::chrono::milliseconds(killDelayMilliseconds);
}

void LocalPluginRunner::Engine::readOutput(Run& run, Channel channel, qsizetype budget) {
    int& fd = channel == standardOutput ? run.output : run.error;
    OutputBuffer& buffer = channel == standardOutput ? run.outputBuffer : run.errorBuffer;
    while (budget > 0 && fd >= 0) {
        const ssize_t got = ::read(fd, scratch_.data(), std::min<size_t>(scratch_.size(), size_t(budget)));
        if (got > 0) {
            buffer.append(scratch_.data(), got);
            budget -= got;
        } else if (got == 0) {
            unwatch(fd);
        } else if (errno == EINTR) {
            continue;
        } else {
            if (errno != EAGAIN)
                unwatch(fd);
            return;
        }
    }
}

void LocalPluginRunner::Engine::writeInput(Run& run) {
    while (run.documentWritten < run.document.size()) {
        const ssize_t put = ::write(run.input, run.document.constData() + run.documentWritten,
                                    size_t(run.document.size() - run.documentWritten));
        if (put > 0) {
            run.documentWritten += put;
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else if (put < 0 && errno == EAGAIN) {
            return;
        } else {
            // The child closed its input or exited: what it did not read is not needed.
            discardPendingSigpipe();
            break;
        }
    }
    unwatch(run.input);
}

void LocalPluginRunner::Engine::readReports(Run& run) {
    while (run.report >= 0 && !run.delivered) {
        guard::Report report{};
        const ssize_t got = ::read(run.report, &report, sizeof report);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return;
        if (got != static_cast<ssize_t>(sizeof report)) {
            // End of file: the guard, or its run's init, has ended; its pidfd tells when it has gone.
            unwatch(run.report);
            return;
        }
        switch (report.kind) {
        case guard::ReportKind::contained:
            // The kernel ends the run with its guard: orphans of it can no longer come here.
            run.contained = true;
            run.subreaper.reset();
            break;
        case guard::ReportKind::started:
            run.commandPid = report.value;
            break;
        case guard::ReportKind::ended:
            // The guard ends the run, then itself; the record waits for that, as for a cancellation.
            if (!run.guardFailure)
                run.guardFailure = u"signal %1"_qs.arg(report.value);
            run.giveUpAt = Clock::now() + killGrace;
            break;
        case guard::ReportKind::startFailed:
            run.startError = report.value;
            break;
        case guard::ReportKind::exited:
            commandExited(run, report.value);
            break;
        }
    }
}

void LocalPluginRunner::Engine::guardExited(Run& run) {
    // What the guard said before it ended comes first.
    readReports(run);
    if (run.delivered)
        return;
    const std::optional<int> status = reapGuard(run.guardPidfd);
    if (!status)
        return;
    unwatch(run.guardPidfd);
    run.guardEnded = true;
    if (!guardEndedByItself(*status) || run.guardUnanswered) {
        // Killed or crashed. In a namespace of its own the kernel has ended the run with it; else what
        // it guarded has come here, or is in the command's session.
        std::optional<int> commandStatus;
        if (!run.contained) {
            const pid_t command = run.commandEnded ? -1 : run.commandPid;
            guard::OrphanedRunEnd end = endOrphans(run.context.runID, command, std::move(run.held));
            commandStatus = end.commandStatus;
            run.orphansByMarks = !run.guardUnanswered;
            run.orphansEnded = end.ended;
        }
        if (!run.guardFailure)
            run.guardFailure = guardEndCause(*status);
        if (!run.commandEnded && !run.startError)
            commandExited(run, commandStatus);
    } else if (!run.commandEnded && !run.startError) {
        commandExited(run, *status);
    }
    run.subreaper.reset();
    if (!run.delivered)
        guardEnded(run);
}

// The guard has not answered (stopped, or stuck): it is killed, which in a namespace of its own ends
// the run with it. A guard alone has the run's processes held first, while their parents still say
// whose they are.
void LocalPluginRunner::Engine::killGuard(Run& run) {
    run.guardUnanswered = true;
    if (!run.contained)
        run.held = guard::holdOrphanedRun(
            {run.context.runID.toStdString(), run.commandEnded ? -1 : run.commandPid, run.guard});
    killByPidfd(run.guardPidfd);
}

void LocalPluginRunner::Engine::commandExited(Run& run, std::optional<int> waitStatus) {
    run.commandEnded = true;
    if (waitStatus)
        run.terminationStatus = exitStatusOf(*waitStatus);
    run.timeoutAt.reset();
    // What the command wrote before it exited is in the pipes: read exactly that much, since
    // something it left behind may still be writing.
    for (const Channel channel : {standardOutput, standardError}) {
        const int fd = channel == standardOutput ? run.output : run.error;
        int pending = 0;
        if (fd >= 0 && ::ioctl(fd, FIONREAD, &pending) == 0 && pending > 0)
            readOutput(run, channel, pending);
    }
    unwatch(run.output);
    unwatch(run.error);
    unwatch(run.input);
    if (run.cancelled)
        run.finalStatus = PluginRunStatus::cancelled;
    else if (run.timedOut)
        run.finalStatus = PluginRunStatus::timedOut;
    else if (run.guardFailure || run.terminationStatus != 0)
        run.finalStatus = PluginRunStatus::failed;
    else
        run.finalStatus = PluginRunStatus::succeeded;
    // A command that exited by itself is done; what it left running is left alone. A timed-out or
    // cancelled run ends with every process it started, and so does one whose guard was told to end.
    if (!run.cancelled && !run.timedOut && (!run.guardFailure || run.guardEnded))
        deliverFinished(run);
}

void LocalPluginRunner::Engine::guardEnded(Run& run) {
    if (run.startError) {
        PluginRunRecord record =
            pluginRunRecord(run.plugin, run.command, run.context, run.startedAt, PluginRunStatus::failed);
        record.standardError = u"Could not start "_qs + run.program + u" in "_qs + run.plugin.packagePath +
                               u": "_qs + QString::fromLocal8Bit(std::strerror(*run.startError));
        return deliver(run, record);
    }
    if (run.commandEnded)
        deliverFinished(run);
}

// What the record says of a guard that ended before its run: only what is known to have happened.
QString LocalPluginRunner::Engine::guardEndText(const Run& run) const {
    if (!run.guardEnded)
        return u"The plugin run guard did not answer and could not be ended; processes of the run may "
               u"still be running."_qs;
    const QString what = run.guardUnanswered
                             ? u"The plugin run guard did not answer and was killed"_qs
                             : u"The plugin run guard ended unexpectedly ("_qs + *run.guardFailure + u")"_qs;
    // In a namespace of its own, the kernel ended the run with its guard; a guard alone that was asked
    // to end, or that was killed while held, had all of its run found by their parents.
    if (!run.orphansByMarks)
        return what + u", so every process of the run was ended."_qs;
    return what + u". %1 of the run's processes could be found, and were ended; one that left the "
                  u"run's session and environment cannot be found here and may still be running."_qs.arg(
                      run.orphansEnded);
}

void LocalPluginRunner::Engine::handleDeadlines(Run& run, Clock::time_point now) {
    if (run.timeoutAt && now >= *run.timeoutAt) {
        run.timeoutAt.reset();
        if (!run.commandEnded && !run.startError) {
            run.timedOut = true;
            if (!run.terminateSent)
                terminate(run);
        }
    }
    if (run.killAt && now >= *run.killAt) {
        run.killAt.reset();
        order(run, guard::killOrder);
        run.killSent = true;
        run.giveUpAt = now + killGrace;
    }
    // A process that SIGKILL does not end (uninterruptible sleep) does not hold the record back; nor
    // does a guard that does not answer, which is killed.
    if (run.giveUpAt && now >= *run.giveUpAt) {
        run.giveUpAt.reset();
        if (run.commandEnded) {
            deliverFinished(run);
        } else if (!run.guardUnanswered) {
            killGuard(run);
            run.giveUpAt = now + killGrace;
        } else {
            // Even SIGKILL has not ended the guard yet: the record says so and does not wait.
            commandExited(run, std::nullopt);
            if (!run.delivered)
                deliverFinished(run);
        }
    }
}

int LocalPluginRunner::Engine::waitMilliseconds() const {
    std::optional<Clock::time_point> earliest = retryOrphansAt_;
    for (const auto& [key, run] : runs_)
        for (const auto& deadline : {run->timeoutAt, run->killAt, run->giveUpAt})
            if (deadline && (!earliest || *deadline < *earliest))
                earliest = deadline;
    if (!earliest)
        return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*earliest - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, 60'000));
}

void LocalPluginRunner::Engine::deliver(Run& run, const PluginRunRecord& record) {
    run.promise.addResult(record);
    run.promise.finish();
    unwatch(run.output);
    unwatch(run.error);
    unwatch(run.input);
    if (run.guardEnded) {
        closeDescriptor(run.control);
        unwatch(run.report);
    } else {
        // The guard stays while what the run left running lives; its pidfd tells its end.
        lingering_.emplace(run.key, Lingering{run.guard, std::exchange(run.guardPidfd, -1),
                                              std::exchange(run.control, -1), std::exchange(run.report, -1),
                                              run.contained, run.context.runID, std::move(run.subreaper)});
    }
    // Forgotten by the loop once its turn is over: a caller up the stack may still hold the run.
    run.delivered = true;
}

void LocalPluginRunner::Engine::deliverFinished(Run& run) {
    PluginRunRecord record =
        pluginRunRecord(run.plugin, run.command, run.context, run.startedAt, run.finalStatus);
    record.exitCode = run.terminationStatus;
    record.standardOutput = run.outputBuffer.text();
    record.standardError = run.errorBuffer.text();
    if (run.guardFailure || run.guardUnanswered)
        record.standardError += (record.standardError.isEmpty() ? u""_qs : u"\n"_qs) + guardEndText(run);
    record.outputWasTruncated = run.outputBuffer.truncated() || run.errorBuffer.truncated();
    deliver(run, record);
}

void LocalPluginRunner::Engine::readLingering(quint64 key, Channel channel) {
    const auto it = lingering_.find(key);
    if (it == lingering_.end())
        return;
    Lingering& guard = it->second;
    if (channel == guardReport && guard.report >= 0) {
        guard::Report report{};
        ssize_t got = 0;
        while ((got = ::read(guard.report, &report, sizeof report)) > 0 || (got < 0 && errno == EINTR)) {
        }
        if (got < 0 && errno == EAGAIN)
            return;
        unwatch(guard.report);
    }
    if (channel == guardExit && guard.pidfd >= 0)
        lingeringEnded(guard);
    if (guard.pidfd < 0)
        lingering_.erase(it);
}

// Reaps a lingering guard that has ended; one alone that was killed leaves its run's processes here.
void LocalPluginRunner::Engine::lingeringEnded(Lingering& guard) {
    const std::optional<int> status = reapGuard(guard.pidfd);
    if (!status)
        return;
    unwatch(guard.report);
    unwatch(guard.pidfd);
    closeDescriptor(guard.control);
    if (!guardEndedByItself(*status) && !guard.contained)
        endOrphans(guard.runID, -1);
}

guard::OrphanedRunEnd LocalPluginRunner::Engine::endOrphans(const QString& runID, pid_t command,
                                                            std::vector<guard::OrphanedProcess> held) {
    guard::OrphanedRunEnd end =
        guard::endOrphanedRun({runID.toStdString(), command, -1}, orphanGrace, std::move(held));
    if (!end.unreaped.empty()) {
        orphans_.insert(orphans_.end(), end.unreaped.begin(), end.unreaped.end());
        retryOrphansAt_ = Clock::now() + retryOrphansEvery;
    }
    return end;
}

// Reaps what a run whose guard died left unreaped (a process in uninterruptible sleep at its kill).
void LocalPluginRunner::Engine::retryOrphans(Clock::time_point now) {
    if (!retryOrphansAt_ || now < *retryOrphansAt_)
        return;
    std::erase_if(orphans_, [](guard::OrphanedProcess& process) { return guard::reapOrphan(process); });
    retryOrphansAt_.reset();
    if (!orphans_.empty())
        retryOrphansAt_ = now + retryOrphansEvery;
}

// The runner goes away: the guards of finished runs end what those left running, and are reaped. A
// guard that does not end in time (stopped) is killed, and what it held with it.
void LocalPluginRunner::Engine::releaseLingering() {
    for (auto& [key, guard] : lingering_)
        closeDescriptor(guard.control);
    const auto awaitGuards = [this](std::chrono::milliseconds grace) {
        const Clock::time_point deadline = Clock::now() + grace;
        std::array<epoll_event, 64> events{};
        while (!lingering_.empty()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            const int count = ::epoll_wait(epoll_, events.data(), int(events.size()), int(left));
            for (int i = 0; i < count; ++i) {
                if (tookWakeUp(events[i]))
                    continue;
                const quint64 data = events[i].data.u64;
                readLingering(data >> channelBits, static_cast<Channel>(data & ((1 << channelBits) - 1)));
            }
        }
    };
    awaitGuards(guardShutdownGrace);
    for (auto& [key, guard] : lingering_) {
        std::vector<guard::OrphanedProcess> held;
        if (!guard.contained)
            held = guard::holdOrphanedRun({guard.runID.toStdString(), -1, guard.guard});
        killByPidfd(guard.pidfd);
        if (!held.empty())
            endOrphans(guard.runID, -1, std::move(held));
    }
    awaitGuards(killGrace);
    // A guard that even SIGKILL does not end yet is left to the system.
    for (auto& [key, guard] : lingering_) {
        unwatch(guard.report);
        unwatch(guard.pidfd);
    }
    lingering_.clear();
    for (guard::OrphanedProcess& process : orphans_)
        if (!guard::reapOrphan(process))
            ::close(process.pidfd);
    orphans_.clear();
}

QString LocalPluginRunner::guardBesideThisProgram() {
    // Without /proc the folder is unknown; a bare name would be looked for in the working folder.
    const QString program = QFile::symLinkTarget(u"/proc/self/exe"_qs);
    if (program.isEmpty())
        return QString();
    // A program replaced while it runs reads as "<path> (deleted)": its folder is still the one.
    return QFileInfo(program).path() + u'/' + QString::fromLatin1(guard::programName);
}

LocalPluginRunner::LocalPluginRunner()
    : LocalPluginRunner(Programs()) {}

LocalPluginRunner::LocalPluginRunner(Programs programs)
    : engine_(std::make_shared<Engine>(std::move(programs))) {}

LocalPluginRunner::~LocalPluginRunner() {
    engine_->shutdown();
}

QFuture<PluginRunRecord> LocalPluginRunner::run(const InstalledPlugin& plugin, const PluginCommand& command,
                                                const PluginRunContext& context, CancelToken token) {
    return engine_->submit(plugin, command, context, token);
}

} // namespace tavrine
