/*
 * Runs real scripts through LocalPluginRunner and checks the records that come back, then looks
 * into /proc to see what became of the processes. A test writes a script into the package folder,
 * builds an approved plugin, a command and a context, and waits on the run's future under a
 * watchdog. Scripts that must not start would create the marker file, so its absence is the proof.
 * The process tests run twice, with and without a PID namespace, and learn process ids from .pid
 * files the scripts write while the run is going.
 */
#include "core/plugins/LocalPluginRunner.h"
#include "core/plugins/JsonReader.h"
#include "core/plugins/PluginPackageValidator.h"
#include "core/text/Uuid.h"

#include "PluginTestSupport.h"
#include "QtPrinters.h"
#include "support/BuiltRunGuard.h"
#include "support/ProcFacts.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrine;
using namespace tavrine::testing;
using namespace std::chrono_literals;

namespace {

// Whether the process has ended: gone, or a zombie waiting to be reaped.
bool processEnded(qint64 pid) {
    QFile stat(u"/proc/%1/stat"_qs.arg(pid));
    // A stat file that cannot be opened is taken to mean that the process is gone.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself contain spaces or a closing one, so
    // the search is from the end. In "12 (a) b) S 1" the last parenthesis is the one before S, and
    // the state letter is two characters on.
    const qsizetype paren = text.lastIndexOf(')');
    // Text without a parenthesis, such as an empty read from a process that vanished after the
    // open, also counts as ended.
    return paren < 0 || text.mid(paren + 2, 1) == "Z";
}

// Whether every process of the group has ended.
bool groupEnded(qint64 group) {
    const QStringList processes = QDir(u"/proc"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        QFile stat(u"/proc/"_qs + process + u"/stat"_qs);
        // Skips what has no stat file of its own, and processes that ended since the listing was
        // made.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // After the name come the state, the parent and the process group, so fields[0] is the
        // state and fields[2] the group.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // A zombie keeps its group id until it is reaped, so it must not count as a living member.
        if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z")
            return false;
    }
    return true;
}

// The number in a file a script wrote; 0 while it is missing or incomplete.
qint64 readNumber(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    // The closing line feed shows that echo has finished. With "123" read out of "12345\n"
    // halfway, the result is 0 and the caller tries again, instead of taking 123 for a process id.
    return text.endsWith('\n') ? text.trimmed().toLongLong() : 0;
}

// Whether `condition` holds within ten seconds.
template <typename Condition> bool eventually(Condition condition) {
    // The steady clock is not moved by changes to the system time. The condition is tried before
    // the deadline is looked at, so it gets at least one chance, and then another about every 10
    // milliseconds.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class LocalPluginRunnerTest : public ::testing::Test {
protected:
    // The flag goes on to the programs the runner is built with; RunProcessesTest passes its
    // parameter here, while the other tests keep namespaces on.
    explicit LocalPluginRunnerTest(bool ownNamespaces = true)
        : runner(programsWithBuiltGuard(ownNamespaces)) {}

    // Comes before the package folder and the runner, so it is destroyed after both. The
    // destructor of the runner ends its runs while the folder still exists.
    TemporaryFolder temporary;
    PackageFolder folder{temporary.path(u"package"_qs)};
    LocalPluginRunner runner;

    // The limit of 20 seconds is below the 60 seconds of the watchdog, so a hanging script shows
    // up as a timed-out record first.
    PluginCommand command(PluginRuntime runtime = PluginRuntime::shell,
                          const QString& entrypoint = u"run.sh"_qs) {
        PluginCommand c;
        c.id = u"run"_qs;
        c.title = u"Run"_qs;
        c.runtime = runtime;
        c.entrypoint = entrypoint;
        c.timeoutSeconds = 20;
        return c;
    }
    // Only the default command is listed, even in tests that run another one: the runner is handed
    // the command itself next to the plugin.
    PluginManifest manifest(QList<PluginCapability> capabilities = {}) {
        PluginManifest m;
        m.id = u"demo.tools"_qs;
        m.name = u"Demo Tools"_qs;
        m.version = u"2.1"_qs;
        m.commands = {command()};
        m.capabilities = capabilities;
        return m;
    }
    InstalledPlugin plugin(QList<PluginCapability> capabilities = {}) {
        return approvedPlugin(manifest(capabilities), folder.path());
    }
    // Each call makes a new run id, so runs started from separate contexts can be told apart.
    static PluginRunContext context() {
        PluginRunContext c;
        c.runID = newUuidText();
        c.pluginID = u"demo.tools"_qs;
        c.commandID = u"run"_qs;
        c.timestamp = time::now();
        return c;
    }
    // Blocks until the record is there. Tests that must act during a run call the runner directly
    // and hold on to the future.
    PluginRunRecord run(const InstalledPlugin& p, const PluginCommand& c, const PluginRunContext& ctx,
                        CancelToken token = CancelToken()) {
        const Watchdog watchdog(60s, "a plugin run");
        return runner.run(p, c, ctx, token).result();
    }
    // Runs a zsh script as the package's run.sh.
    PluginRunRecord runScript(const QByteArray& script, qint64 timeoutSeconds = 20) {
        folder.write(u"run.sh"_qs, script);
        PluginCommand c = command();
        c.timeoutSeconds = timeoutSeconds;
        return run(plugin(), c, context());
    }
    // Lies outside the package folder. Scripts that should never run would touch it, and the test
    // then checks that it does not exist.
    QString marker() const { return temporary.path(u"started"_qs); }
};

TEST_F(LocalPluginRunnerTest, ASucceededRunCarriesItsIdentifiersAndOutput) {
    PluginRunContext ctx = context();
    ctx.automationID = u"demo.tools:nightly"_qs;
    ctx.trigger = PluginTriggerEvent::scheduled;
    PluginEventContext event;
    event.id = u"EVENT-1"_qs;
    event.origin = u"schedule"_qs;
    ctx.event = event;
    // The blanks around the text are there to be trimmed from the record. print -u2 writes to
    // standard error and is zsh, which is what shell commands run in here.
    folder.write(u"run.sh"_qs, "echo '  hello there  '\nprint -u2 'a warning'\n");
    const Timestamp before = time::now();
    const PluginRunRecord record = run(plugin(), command(), ctx);
    EXPECT_EQ(record.status, PluginRunStatus::succeeded);
    EXPECT_EQ(record.exitCode, 0);
    EXPECT_EQ(record.standardOutput, u"hello there"_qs);
    EXPECT_EQ(record.standardError, u"a warning"_qs);
    EXPECT_FALSE(record.outputWasTruncated);
    EXPECT_EQ(record.id, ctx.runID);
    EXPECT_EQ(record.pluginID, u"demo.tools"_qs);
    EXPECT_EQ(record.pluginName, u"Demo Tools"_qs);
    EXPECT_EQ(record.commandID, u"run"_qs);
    EXPECT_EQ(record.commandTitle, u"Run"_qs);
    EXPECT_EQ(record.automationID, u"demo.tools:nightly"_qs);
    EXPECT_EQ(record.eventID, u"EVENT-1"_qs);
    EXPECT_EQ(record.trigger, PluginTriggerEvent::scheduled);
    // Equality is allowed, since a short run may start and finish at the same timestamp.
    EXPECT_GE(record.startedAt, before);
    EXPECT_GE(record.finishedAt, record.startedAt);
}

struct RefusalCase {
    const char* name;
    bool enabled;
    bool approved;
    QString standardError;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class RunnerRefusalTest : public LocalPluginRunnerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RunnerRefusalTest, StartsNothingForAPluginThatMayNotRun) {
    // Were the runner to start this script despite the refusal, the marker would appear.
    folder.write(u"run.sh"_qs, "touch " + QFile::encodeName(marker()) + "\n");
    InstalledPlugin p = plugin();
    p.isEnabled = GetParam().enabled;
    // Clearing the approved hash is enough to withdraw approval; the approved capabilities stay as
    // they were.
    if (!GetParam().approved)
        p.approvedContentHash.reset();
    const PluginRunRecord record = run(p, command(), context());
    EXPECT_EQ(record.status, PluginRunStatus::blocked);
    EXPECT_EQ(record.standardError, GetParam().standardError);
    // No process was started, so there is no exit code, not even 0.
    EXPECT_EQ(record.exitCode, std::nullopt);
    EXPECT_EQ(record.standardOutput, u""_qs);
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

// A plugin that is both disabled and unapproved gets the message about enabling, so that check has
// to come first.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RunnerRefusalTest,
    ::testing::Values(RefusalCase{"disabledAndUnapproved", false, false,
                                  u"Enable this plugin before running it."_qs},
                      RefusalCase{"disabled", false, true, u"Enable this plugin before running it."_qs},
                      RefusalCase{"unapproved", true, false,
                                  u"Review and approve this plugin's declared access before running it."_qs}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LocalPluginRunnerTest, FailuresBeforeTheStartStartNothing) {
    folder.write(u"run.sh"_qs, "touch " + QFile::encodeName(marker()) + "\n");
    // Written without the executable flag that other tests pass for this file, so the runner
    // reports that it cannot run the entrypoint.
    folder.write(u"tool"_qs, "#!/bin/sh\ntouch " + QFile::encodeName(marker()) + "\n");
    TemporaryFolder outside;
    PackageFolder(outside.path()).write(u"evil.sh"_qs, "touch " + QFile::encodeName(marker()) + "\n");
    // The link's target exists, so this entrypoint is refused for leading out of the package and
    // not for being absent.
    folder.link(u"escape.sh"_qs, outside.path(u"evil.sh"_qs));
    struct Case {
        PluginCommand command;
        QString standardError;
    };
    // The Python and JavaScript interpreters point to paths that do not exist, so the outcome does
    // not depend on what this machine has installed.
    LocalPluginRunner noPython(LocalPluginRunner::Programs{u"/bin/zsh"_qs, u"/nonexistent/python3"_qs,
                                                           u"/nonexistent/osascript"_qs});
    const QList<Case> cases{
        {command(PluginRuntime::shell, u"../outside.sh"_qs),
         u"The plugin entrypoint is invalid or missing: ../outside.sh"_qs},
        {command(PluginRuntime::shell, u"escape.sh"_qs),
         u"The plugin entrypoint is invalid or missing: escape.sh"_qs},
        {command(PluginRuntime::python), u"The Python runtime is not available on this computer."_qs},
        {command(PluginRuntime::javascript),
         u"The JavaScript for Automation runtime is not available on this computer."_qs},
        {command(PluginRuntime::executable, u"tool"_qs),
         u"The executable entrypoint runtime is not available on this computer."_qs},
    };
    // The cases share one marker, checked once after the loop: a single script that started would
    // be enough to fail the test.
    for (const Case& c : cases) {
        const Watchdog watchdog(60s, "a refused run");
        const PluginRunRecord record = noPython.run(plugin(), c.command, context(), CancelToken()).result();
        EXPECT_EQ(record.status, PluginRunStatus::failed) << c.standardError.toStdString();
        EXPECT_EQ(record.standardError, c.standardError);
        EXPECT_EQ(record.exitCode, std::nullopt);
    }
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

TEST_F(LocalPluginRunnerTest, ContextUpToOneMegabyteIsSentWhole) {
    folder.write(u"run.sh"_qs, "wc -c\n");
    PluginRunContext ctx = context();
    // The empty value is inserted before measuring, so the size already includes the key and its
    // quotes. From then on each x adds exactly one byte, and the limit less the base gives the
    // padding that fills the document to the last byte.
    ctx.configuration.insert(u"pad"_qs, QString());
    const qsizetype base = runContextDocument(ctx).size();
    ctx.configuration[u"pad"_qs] = QString(LocalPluginRunner::maximumContextBytes - base, u'x');
    ASSERT_EQ(runContextDocument(ctx).size(), 1048576);
    PluginRunRecord record = run(plugin(), command(), ctx);
    EXPECT_EQ(record.status, PluginRunStatus::succeeded);
    // The script counts its input itself, so this proves that the whole document arrived and not
    // only that it was accepted.
    EXPECT_EQ(record.standardOutput, u"1048576"_qs);

    folder.write(u"run.sh"_qs, "touch " + QFile::encodeName(marker()) + "\n");
    // One more x makes 1048577 bytes, the smallest size that must be refused. The script is
    // replaced by one that would leave the marker.
    ctx.configuration[u"pad"_qs] += u'x';
    record = run(plugin(), command(), ctx);
    EXPECT_EQ(record.status, PluginRunStatus::failed);
    EXPECT_EQ(record.standardError, u"Plugin context is larger than 1 MB."_qs);
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

// An automation on a library of 20,000 files, 60,000 of whose paths changed: the fingerprint alone
// is 1 MB, the paths 1.8 MB. The command still runs, and reads a context within the limit.
TEST_F(LocalPluginRunnerTest, AnEventOfALargeLibraryReachesTheCommand) {
    // The command starts in its package folder, so this relative name puts the file where the test
    // opens it below.
    folder.write(u"run.sh"_qs, "cat > context.json\n");
    PluginRunContext ctx = context();
    ctx.trigger = PluginTriggerEvent::libraryChanged;
    PluginEventContext event;
    event.id = u"EVENT-L"_qs;
    event.origin = u"filesystem"_qs;
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.append(u"Topics/area-%1/entry-%2.md:1714555790.123456:4096"_qs.arg(i % 50).arg(i));
    event.libraryFingerprint = lines.join(u'|');
    for (int i = 0; i < 60000; ++i)
        event.changedPaths.append(u"Topics/area-%1/changed-%2.md"_qs.arg(i % 50).arg(i));
    ctx.event = event;
    // Makes sure the event is far over the limit; otherwise the test would pass without anything
    // being shortened.
    ASSERT_GT(runContextDocument(ctx).size(), 2 * LocalPluginRunner::maximumContextBytes);

    const PluginRunRecord record = run(plugin(), command(), ctx);
    EXPECT_EQ(record.status, PluginRunStatus::succeeded) << record.standardError.toStdString();
    QFile sent(folder.path(u"context.json"_qs));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    const QByteArray document = sent.readAll();
    EXPECT_LE(document.size(), LocalPluginRunner::maximumContextBytes);
    // A path here takes about 31 characters plus quotes and a comma. Ending within 100 bytes of
    // the limit therefore shows that the list was cut only where hardly more would fit.
    EXPECT_GT(document.size(), LocalPluginRunner::maximumContextBytes - 100);
    const PluginRunContext read =
        decodePluginRunContext(JsonReader(QJsonDocument::fromJson(document).object(), {}));
    ASSERT_TRUE(read.event);
    EXPECT_EQ(read.event->libraryFingerprint, shortLibraryFingerprint(*event.libraryFingerprint));
    EXPECT_TRUE(read.event->changedPathsWereTruncated);
    // The paths kept must be the first ones in their original order. With 500 kept, for example,
    // they equal the first 500 of the event.
    EXPECT_EQ(read.event->changedPaths, event.changedPaths.first(read.event->changedPaths.size()));
    EXPECT_EQ(read.runID, ctx.runID);
}

TEST_F(LocalPluginRunnerTest, TheChildReadsItsContextThenEndOfFile) {
    // cat ends only when its input does. If the runner left its end of the pipe open, this run
    // would reach the time limit instead of succeeding.
    folder.write(u"run.sh"_qs, "cat\n");
    PluginRunContext ctx = context();
    ctx.libraryPath = u"/home/u/lib"_qs;
    ctx.configuration = {{u"greeting"_qs, u"hello"_qs}};
    const PluginRunRecord record = run(plugin({PluginCapability::libraryRead}), command(), ctx);
    EXPECT_EQ(record.standardOutput.toUtf8(), runContextDocument(ctx));
}

// One flag covers both streams, so an overflow on either of them sets it.
struct CapCase {
    const char* name;
    const char* script;
    qsizetype outputBytes;
    qsizetype errorBytes;
    bool truncated;
};

void PrintTo(const CapCase& c, std::ostream* out) {
    *out << c.name;
}

class RunnerOutputCapTest : public LocalPluginRunnerTest, public ::testing::WithParamInterface<CapCase> {};

// The leading "start" tells the two ends of the output apart: had the runner kept the latest
// bytes, the size would still fit but the text would begin with a.
TEST_P(RunnerOutputCapTest, KeepsTheEarliestBytesOfEachStream) {
    const PluginRunRecord record = runScript(GetParam().script);
    EXPECT_EQ(record.status, PluginRunStatus::succeeded);
    EXPECT_EQ(record.standardOutput.size(), GetParam().outputBytes);
    EXPECT_EQ(record.standardError.size(), GetParam().errorBytes);
    EXPECT_EQ(record.outputWasTruncated, GetParam().truncated);
    EXPECT_TRUE(record.standardOutput.startsWith(u"start"_qs) || GetParam().outputBytes == 0);
}

// The word start is 5 bytes, so 131067 more make 131072, exactly the cap and not truncated. With
// 131068 the total is 131073 and one byte is dropped. In the last case standard output keeps its 5
// bytes while standard error alone goes over, which shows that each stream has a cap of its own.
INSTANTIATE_TEST_SUITE_P(
    Caps, RunnerOutputCapTest,
    ::testing::Values(
        CapCase{"atTheCap", "printf start; head -c 131067 /dev/zero | tr '\\0' a\n", 131072, 0, false},
        CapCase{"overTheCap", "printf start; head -c 131068 /dev/zero | tr '\\0' a\n", 131072, 0, true},
        CapCase{"farOverTheCap", "printf start; head -c 5000000 /dev/zero | tr '\\0' a\n", 131072, 0, true},
        CapCase{"errorOverTheCap", "printf start; head -c 131073 /dev/zero | tr '\\0' e >&2\n", 5, 131072,
                true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LocalPluginRunnerTest, OutputIsTrimmedAndInvalidUtf8Replaced) {
    // Octal 377 is the byte 0xFF, which never occurs in UTF-8, so it becomes one replacement
    // character. The blanks at both ends go, and those inside the text stay.
    const PluginRunRecord record = runScript("printf '  \\n\\tok \\377 done\\n\\n'\n");
    EXPECT_EQ(record.standardOutput, u"ok \uFFFD done"_qs);
}

TEST_F(LocalPluginRunnerTest, AFailingExitKeepsItsStatusAndOutput) {
    // The code 3 must come back unchanged, and the output written before the failure must not be
    // lost with it.
    const PluginRunRecord record = runScript("echo partial\necho 'went wrong' >&2\nexit 3\n");
    EXPECT_EQ(record.status, PluginRunStatus::failed);
    EXPECT_EQ(record.exitCode, 3);
    EXPECT_EQ(record.standardOutput, u"partial"_qs);
    EXPECT_EQ(record.standardError, u"went wrong"_qs);
}

TEST_F(LocalPluginRunnerTest, OutputWrittenJustBeforeExitIsKept) {
    // More than a pipe holds, on both streams, then an immediate exit.
    const PluginRunRecord record = runScript(
        "head -c 100000 /dev/zero | tr '\\0' o\nhead -c 90000 /dev/zero | tr '\\0' e >&2\nexit 0\n");
    EXPECT_EQ(record.status, PluginRunStatus::succeeded);
    // A Linux pipe holds 65536 bytes by default, so the runner has to read both streams while the
    // command runs. Both amounts are below the cap of 131072, so nothing may be cut.
    EXPECT_EQ(record.standardOutput.size(), 100000);
    EXPECT_EQ(record.standardError.size(), 90000);
}

TEST_F(LocalPluginRunnerTest, TheEnvironmentHoldsOnlyWhatTheRunGives) {
    // The environment the program was started with, before any shell adds its own variables.
    folder.write(u"tool"_qs, "#!/bin/sh\ntr '\\0' '\\n' < /proc/$$/environ | sort\n", true);
    const PluginCommand tool = command(PluginRuntime::executable, u"tool"_qs);
    // Saved so that the end of the test can put it back, since the variables changed here belong
    // to the whole test program.
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/tmp/plugin-tmp");
    // Stands in this program's environment only to be looked for: the exact lists below would show
    // it if it were passed on.
    qputenv("TAVRINE_SECRET_OF_THE_APP", "leak");
    PluginRunContext ctx = context();
    ctx.libraryPath = u"/home/u/lib"_qs;
    PluginRunRecord record = run(plugin({PluginCapability::network}), tool, ctx);
    // The context has a library path, but the plugin declares only network access, so
    // TAVRINE_LIBRARY_PATH is missing. The script sorts its lines, so the order is fixed and the
    // list can be compared as a whole.
    EXPECT_EQ(record.standardOutput.split(u'\n'),
              (QStringList{u"LANG=C.UTF-8"_qs, u"PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"_qs,
                           u"TAVRINE_COMMAND_ID=run"_qs, u"TAVRINE_PLUGIN_ID=demo.tools"_qs,
                           u"TAVRINE_PLUGIN_VERSION=2.1"_qs, u"TAVRINE_RUN_ID="_qs + ctx.runID,
                           u"TAVRINE_TRIGGER=manual"_qs, u"TMPDIR=/tmp/plugin-tmp"_qs}));

    PluginEventContext event;
    event.id = u"EVENT-9"_qs;
    ctx.event = event;
    ctx.automationID = u"demo.tools:sync"_qs;
    ctx.trigger = PluginTriggerEvent::appLaunch;
    // With TMPDIR unset here, the child must get none either, rather than an empty one or a
    // default.
    qunsetenv("TMPDIR");
    // Now the plugin may write the library, so the path appears, together with the automation and
    // event ids that the first run did not have.
    record = run(plugin({PluginCapability::libraryWrite}), tool, ctx);
    EXPECT_EQ(record.standardOutput.split(u'\n'),
              (QStringList{u"LANG=C.UTF-8"_qs, u"PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"_qs,
                           u"TAVRINE_AUTOMATION_ID=demo.tools:sync"_qs, u"TAVRINE_COMMAND_ID=run"_qs,
                           u"TAVRINE_EVENT_ID=EVENT-9"_qs, u"TAVRINE_LIBRARY_PATH=/home/u/lib"_qs,
                           u"TAVRINE_PLUGIN_ID=demo.tools"_qs, u"TAVRINE_PLUGIN_VERSION=2.1"_qs,
                           u"TAVRINE_RUN_ID="_qs + ctx.runID, u"TAVRINE_TRIGGER=app-launch"_qs}));
    qunsetenv("TAVRINE_SECRET_OF_THE_APP");
    // qgetenv gives a null array for a variable that was not set, as opposed to an empty one, so a
    // TMPDIR that was absent stays absent.
    if (!tmpdir.isNull())
        qputenv("TMPDIR", tmpdir);
}

TEST_F(LocalPluginRunnerTest, TheChildStartsInItsPackageWithItsArgumentsAsGiven) {
    folder.write(u"run.sh"_qs, "pwd\nprintf '%s|' \"$@\"\n");
    PluginCommand c = command();
    // The script prints a bar after each argument. The empty one shows as two bars in a row, and
    // $HOME;x comes back literally, so no shell may have expanded or split the arguments on the
    // way.
    c.arguments = {u"a b"_qs, u""_qs, u"$HOME;x"_qs, u"\u00E9"_qs};
    const PluginRunRecord record = run(plugin(), c, context());
    EXPECT_EQ(record.standardOutput,
              PluginPackageValidator::packageRoot(folder.path()) + u"\na b||$HOME;x|\u00E9|"_qs);
}

TEST_F(LocalPluginRunnerTest, NoDescriptorOfTheAppIsInherited) {
    // A descriptor opened without close-on-exec, as a library might leave one.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // The copy at 57 gives the script a known number to look for. A descriptor made by dup2 has no
    // close-on-exec flag, so it would pass to any program started without care.
    ASSERT_EQ(::dup2(leaked, 57), 57);
    folder.write(u"tool"_qs,
                 "#!/bin/sh\nfor fd in 57 " + QByteArray::number(leaked) +
                     "; do [ -e /proc/$$/fd/$fd ] && echo \"inherited $fd\"; done\necho checked\n",
                 true);
    // Run as an executable, so that the shell looks at its own descriptors under its own process
    // id.
    const PluginRunRecord record = run(plugin(), command(PluginRuntime::executable, u"tool"_qs), context());
    ::close(57);
    ::close(leaked);
    EXPECT_EQ(record.status, PluginRunStatus::succeeded);
    EXPECT_EQ(record.standardOutput, u"checked"_qs);
}

TEST_F(LocalPluginRunnerTest, ACommandStillRunningAtItsLimitTimesOut) {
    const auto start = std::chrono::steady_clock::now();
    // The script would need 30 seconds, so ending below 10 shows that the limit of 1 second was
    // kept.
    const PluginRunRecord record = runScript("echo started\nsleep 30\n", 1);
    EXPECT_EQ(record.status, PluginRunStatus::timedOut);
    // For a command ended by a signal the record holds the signal's number; 15 is SIGTERM.
    EXPECT_EQ(record.exitCode, 15);
    EXPECT_EQ(record.standardOutput, u"started"_qs);
    EXPECT_LT(secondsSince(start), 10);
}

TEST_F(LocalPluginRunnerTest, ACommandIgnoringTerminateIsKilledASecondLater) {
    const auto start = std::chrono::steady_clock::now();
    const PluginRunRecord record = runScript("trap '' TERM\nwhile true; do sleep 0.05; done\n", 1);
    EXPECT_EQ(record.status, PluginRunStatus::timedOut);
    EXPECT_EQ(record.exitCode, 9);
    // The limit of 1 second and the second until the kill make 2; the check asks for 1.9 to leave
    // a little room in the timing. The code 9 is SIGKILL, as SIGTERM had no effect.
    EXPECT_GE(secondsSince(start), 1.9);
    EXPECT_LT(secondsSince(start), 10);
}

// The tests of what becomes of a run's processes, each with a PID namespace for the run and with a
// guard alone, as where the system allows no namespace.
class RunProcessesTest : public LocalPluginRunnerTest, public ::testing::WithParamInterface<bool> {
protected:
    RunProcessesTest()
        : LocalPluginRunnerTest(GetParam()) {}

    bool ownNamespace() const { return GetParam(); }

    // The ids here of the run's processes that write their ids into these files of the package, once
    // all have (the run must still be going).
    QList<qint64> pidsWritten(const QStringList& files, qint64 ancestor = ::getpid()) {
        // A process in a namespace knows itself by another number than this program does, so
        // seenFromHere translates what the file says, looking among the descendants of the
        // ancestor. A test whose runs belong to a helper program passes that helper instead.
        QList<qint64> pids;
        const bool all = eventually([&] {
            // Starts over on each try, because files appear one by one and a list from an earlier
            // try would hold zeros.
            pids.clear();
            for (const QString& name : files)
                pids.append(seenFromHere(readNumber(folder.path(name)), ancestor));
            return !pids.contains(0);
        });
        // After a timeout the test is marked as failed but the list is still returned, with a 0
        // for each process that was not found.
        EXPECT_TRUE(all) << files.join(u' ').toStdString();
        return pids;
    }

    // The starting run of a zsh script, once the processes that write these files have.
    QFuture<PluginRunRecord> start(const QByteArray& script, qint64 timeoutSeconds = 20,
                                   CancelToken token = CancelToken()) {
        // Clears ids left by an earlier run in the same folder; otherwise pidsWritten could take
        // them for those of the new run.
        for (const QString& name : QDir(folder.path()).entryList({u"*.pid"_qs}))
            QFile::remove(folder.path(name));
        folder.write(u"run.sh"_qs, script);
        PluginCommand c = command();
        c.timeoutSeconds = timeoutSeconds;
        // Returns at once and sets no watchdog, so a caller creates its own before it waits on the
        // future.
        return runner.run(plugin(), c, context(), token);
    }
};

// Bool() runs each test with false and with true, and the names printed say which of the two it
// was.
INSTANTIATE_TEST_SUITE_P(Guards, RunProcessesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& guards) {
                             return guards.param ? "InItsOwnNamespace" : "Alone";
                         });

// The guard of a run: the process this program started, which the run's processes descend from.
qint64 guardOf(qint64 pid) {
    // Climbs from parent to parent until it meets the direct child of this program. From a command
    // in a namespace that is two steps, to the init and on to the guard. A chain that never meets
    // this program ends at 1 or below and gives 0.
    while (pid > 1 && parentOf(pid) != ::getpid())
        pid = parentOf(pid);
    return pid > 1 ? pid : 0;
}

// The guard and, in a namespace, the run's init: the processes between this program and the command.
QList<qint64> guardProcesses(qint64 command) {
    QList<qint64> guards;
    // Prepending puts the outermost process first: front() is the guard this program started and
    // back() the parent of the given process. Without a namespace both are the same one.
    for (qint64 pid = parentOf(command); pid > 1 && pid != ::getpid(); pid = parentOf(pid))
        guards.prepend(pid);
    return guards;
}

TEST_P(RunProcessesTest, AGrandchildIgnoringTerminateEndsWithTheRun) {
    const Watchdog watchdog(60s, "a timed-out run");
    // The escaped dollar signs reach the inner zsh unexpanded, so stubborn.pid gets the id of the
    // inner shell and not that of the command. That shell ignores SIGTERM, so only a kill can end
    // it.
    QFuture<PluginRunRecord> future = start("echo $$ > command.pid\n"
                                            "zsh -fc \"trap '' TERM; echo \\$\\$ > stubborn.pid; "
                                            "while true; do sleep 0.05; done\" &\nsleep 30\n",
                                            1);
    // Has to happen before waiting for the result, because the ids can be translated only while
    // the run is going.
    const QList<qint64> pids = pidsWritten({u"command.pid"_qs, u"stubborn.pid"_qs});
    EXPECT_EQ(future.result().status, PluginRunStatus::timedOut);
    // Checked once, without eventually(): when the record is delivered, the processes must have
    // ended already.
    EXPECT_TRUE(processEnded(pids[1]));
    EXPECT_TRUE(groupEnded(pids[0]));
}

TEST_P(RunProcessesTest, WhatACommandLeavesRunningIsLeftAloneWhenItExitsByItself) {
    const Watchdog watchdog(60s, "a run leaving a child");
    const auto startedAt = std::chrono::steady_clock::now();
    const PluginRunRecord record = start("sleep 60 &\necho $! > child.pid\n").result();
    EXPECT_EQ(record.status, PluginRunStatus::succeeded);
    EXPECT_EQ(record.exitCode, 0);
    // The background sleep inherits the command's output pipes and holds them open for 60 seconds.
    // The record must follow from the command's exit, not from the end of its output.
    EXPECT_LT(secondsSince(startedAt), 30) << "the record does not wait for the background child";
    const qint64 child = pidsWritten({u"child.pid"_qs}).value(0);
    ASSERT_GT(child, 0) << "the background child still runs after the record";
    ::kill(static_cast<pid_t>(child), SIGKILL);
    // The child survived the run on purpose, so the test ends it and waits until it is gone.
    EXPECT_TRUE(eventually([&] { return processEnded(child); }));
}

// A process that leaves the command's session (setsid) from a subshell that exits at once: it is no
// longer in the command's group, and no longer the command's descendant by its parent.
const QByteArray escapingSleeper = "(setsid sh -c 'echo $$ > escaped.pid; exec sleep 60' &)\n"
                                   "while [ ! -s escaped.pid ]; do sleep 0.01; done\n"
                                   "echo ready\nsleep 60\n";

TEST_P(RunProcessesTest, AProcessThatLeftTheSessionEndsWithATimedOutRun) {
    const Watchdog watchdog(60s, "a timed-out run");
    QFuture<PluginRunRecord> future = start(escapingSleeper, 1);
    // The script goes on only once escaped.pid has content, but the test still waits for it, since
    // the id must be known before the limit ends the run.
    const qint64 escaped = pidsWritten({u"escaped.pid"_qs}).value(0);
    EXPECT_EQ(future.result().status, PluginRunStatus::timedOut);
    EXPECT_TRUE(processEnded(escaped));
}

TEST_P(RunProcessesTest, AProcessThatLeftTheSessionEndsWithACancelledRun) {
    const Watchdog watchdog(60s, "a cancelled run");
    CancelToken token;
    QFuture<PluginRunRecord> future = start(escapingSleeper, 20, token);
    const qint64 escaped = pidsWritten({u"escaped.pid"_qs}).value(0);
    token.cancel();
    EXPECT_EQ(future.result().status, PluginRunStatus::cancelled);
    EXPECT_TRUE(processEnded(escaped));
}

TEST_P(RunProcessesTest, CancellingARunningCommandEndsItsGroup) {
    const Watchdog watchdog(60s, "a cancelled run");
    CancelToken token;
    QFuture<PluginRunRecord> future =
        start("echo $$ > command.pid\nsleep 60 &\necho $! > child.pid\nsleep 60\n", 20, token);
    const QList<qint64> pids = pidsWritten({u"command.pid"_qs, u"child.pid"_qs});
    // Shows that the run was still going, so that its end can only come from the cancellation.
    EXPECT_FALSE(future.isFinished());
    const auto cancelledAt = std::chrono::steady_clock::now();
    token.cancel();
    const PluginRunRecord record = future.result();
    // Each sleep lasts 60 seconds, so ending within 5 shows that they were stopped and not waited
    // for.
    EXPECT_LT(secondsSince(cancelledAt), 5);
    EXPECT_EQ(record.status, PluginRunStatus::cancelled);
    EXPECT_EQ(record.exitCode, 15);
    EXPECT_TRUE(processEnded(pids[1]));
    EXPECT_TRUE(groupEnded(pids[0]));
}

// The processes of a run: the command, a child, a loop that ignores SIGTERM, a process that left the
// session, and two that hide: one leaves the session after a double fork without the run's id in its
// environment, one starts with an empty environment. Each writes its process id into a file of the
// package folder.
const QByteArray hidingProcesses =
    "(setsid env -u TAVRINE_RUN_ID sh -c 'sh -c \"echo \\$\\$ > hidden.pid; exec sleep 60\" &' &)\n"
    "(env -i /bin/sh -c '/usr/bin/setsid /bin/sh -c \"echo \\$\\$ > bare.pid; exec /bin/sleep 60\" &' &)\n";
// Joined from two strings defined above it. Globals of one source file are initialized in the
// order they stand in, so this one has to stay below them.
const QByteArray everyKindOfProcess = "echo $$ > command.pid\nsleep 60 &\necho $! > child.pid\n"
                                      "zsh -fc \"trap '' TERM; echo \\$\\$ > stubborn.pid; "
                                      "while true; do sleep 0.05; done\" &\n" +
                                      hidingProcesses + escapingSleeper;
// The order matters. The command comes first because tests use pids[0] as its id and group, and
// the two that hide come last, so first(4) gives those a lone guard's marks can find.
const QStringList everyKindOfProcessFiles{u"command.pid"_qs, u"child.pid"_qs,  u"stubborn.pid"_qs,
                                          u"escaped.pid"_qs, u"hidden.pid"_qs, u"bare.pid"_qs};

// The children of this process, zombies included.
QList<qint64> childrenOfThisProcess() {
    QList<qint64> children;
    // Names in /proc that are not numbers convert to 0 and are skipped. A zombie still has its
    // entry and its parent, so a child that was not reaped shows up.
    for (const QString& name : QDir(u"/proc"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (const qint64 pid = name.toLongLong(); pid > 0 && parentOf(pid) == ::getpid())
            children.append(pid);
    return children;
}

// A guard that dies while its command runs (the OOM killer, a user's kill, a crash) leaves nothing of
// its run running, and the record says why the run ended. In a namespace, whichever of the guard's
// processes dies; alone, a guard killed outright leaves behind what hides from the marks a run's
// processes carry, and the record says so.
TEST_P(RunProcessesTest, ARunWhoseGuardDiesEndsEverythingItStarted) {
    struct Case {
        int signal;
        bool init; // the run's init rather than the guard this program started
    };
    QList<Case> cases{{SIGKILL, false}, {SIGTERM, false}};
    // Only a run in a namespace has an init of its own, so these two cases make no sense for a
    // lone guard.
    if (ownNamespace())
        cases += {{SIGKILL, true}, {SIGTERM, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.init ? " to the init" : " to the guard"));
        const Watchdog watchdog(60s, "a run whose guard dies");
        QFuture<PluginRunRecord> future = start(everyKindOfProcess);
        const QList<qint64> pids = pidsWritten(everyKindOfProcessFiles);
        // Stops here because kill takes 0 for the caller's whole process group, so going on with a
        // missing id would signal this program.
        ASSERT_FALSE(pids.contains(0));
        const QList<qint64> guards = guardProcesses(pids[0]);
        // In a namespace there are two processes between this program and the command, the guard
        // and the init; otherwise there is the guard alone.
        ASSERT_EQ(guards.size(), ownNamespace() ? 2 : 1);
        ASSERT_EQ(parentOf(guards.front()), ::getpid());
        ::kill(static_cast<pid_t>(c.init ? guards.back() : guards.front()), c.signal);

        const PluginRunRecord record = future.result();
        EXPECT_EQ(record.status, PluginRunStatus::failed);
        // A lone guard asked to end ends its run itself; killed outright, it cannot.
        const bool everyProcessEnded = ownNamespace() || c.signal == SIGTERM;
        // The record has to name the signal that ended the guard, 9 for SIGKILL and 15 for
        // SIGTERM.
        const QString cause = u"The plugin run guard ended unexpectedly (signal %1)"_qs.arg(c.signal);
        // A lone guard that was killed outright gets the longer message. Its number of processes
        // found depends on timing, so the pattern accepts any number while the rest must match
        // exactly.
        if (everyProcessEnded)
            EXPECT_EQ(record.standardError, cause + u", so every process of the run was ended."_qs);
        else
            EXPECT_TRUE(
                QRegularExpression(QRegularExpression::escape(cause) +
                                   uR"(\. \d+ of the run's processes could be found, and were ended; )"
                                   uR"(one that left the run's session and environment cannot be )"
                                   uR"(found here and may still be running\.)"_qs)
                    .match(record.standardError)
                    .hasMatch())
                << record.standardError.toStdString();
        // Those that hide from a lone guard's marks are not known to have ended.
        const QList<qint64> ended = everyProcessEnded ? pids : pids.first(4);
        for (const qint64 pid : ended)
            EXPECT_TRUE(eventually([&] { return processEnded(pid); })) << pid;
        // Looks at the whole group as well, which includes members that wrote no id, such as the
        // short sleeps of the stubborn loop.
        EXPECT_TRUE(eventually([&] { return groupEnded(pids[0]); }));
        // Those that came to this process are reaped, not left as zombies.
        EXPECT_TRUE(eventually([&] {
            // Tried repeatedly, because a process can end a moment before it is reaped, and in
            // between it is still listed as a child.
            const QList<qint64> children = childrenOfThisProcess();
            return std::none_of(ended.begin(), ended.end(),
                                [&](qint64 pid) { return children.contains(pid); });
        }));
        // With a lone guard killed outright, the two hiding processes may still run, and their
        // sleep would last into the next case.
        for (const qint64 pid : pids)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

// What a command left running when it exited by itself stays while its guard lives; when the guard
// dies, it ends too.
TEST_P(RunProcessesTest, WhatAFinishedRunLeftRunningEndsWhenItsGuardDies) {
    const Watchdog watchdog(60s, "a run leaving children");
    // The loop keeps the command from exiting before escaped.pid is written, so both files are
    // complete when the record arrives.
    const PluginRunRecord record = start("sleep 60 &\necho $! > child.pid\n"
                                         "(setsid sh -c 'echo $$ > escaped.pid; exec sleep 60' &)\n"
                                         "while [ ! -s escaped.pid ]; do sleep 0.01; done\n")
                                       .result();
    ASSERT_EQ(record.status, PluginRunStatus::succeeded) << record.standardError.toStdString();
    const QList<qint64> pids = pidsWritten({u"child.pid"_qs, u"escaped.pid"_qs});
    // The command is gone by now, so the guard is found by climbing from the child it left behind.
    const qint64 guard = guardOf(pids[0]);
    ASSERT_GT(guard, 0);
    ::kill(static_cast<pid_t>(guard), SIGKILL);
    for (const qint64 pid : pids)
        EXPECT_TRUE(eventually([&] { return processEnded(pid); })) << pid;
    for (const qint64 pid : pids)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

// Processes of this program that are not the run's live on when a run's guard dies: a child it
// started itself, and processes left by one, in this program's session and in one of their own.
TEST_P(RunProcessesTest, AGuardThatDiesTakesNothingButItsRunWithIt) {
    const Watchdog watchdog(60s, "a run whose guard dies");
    QFuture<PluginRunRecord> future = start("echo $$ > command.pid\nsleep 60\n");
    const qint64 guard = guardOf(pidsWritten({u"command.pid"_qs}).value(0));
    ASSERT_GT(guard, 0);

    QProcess child;
    child.start(u"sleep"_qs, {u"60"_qs});
    ASSERT_TRUE(child.waitForStarted());
    const QString left = temporary.path(u"left.pid"_qs);
    const QString leftInASession = temporary.path(u"session.pid"_qs);
    // The sh started here exits at once and leaves two sleeps without a parent, one in this
    // program's session and one in its own. They look much like what a run leaves behind, which is
    // why they must be told apart.
    ASSERT_EQ(QProcess::execute(
                  u"sh"_qs, {u"-c"_qs, u"sleep 60 & echo $! > '%1'; setsid sleep 60 & echo $! > '%2'"_qs.arg(
                                           left, leftInASession)}),
              0);
    // Their files hold ids as this program sees them, as they were started outside any run, so no
    // translation is needed.
    const QList<qint64> unrelated{child.processId(), readNumber(left), readNumber(leftInASession)};
    ASSERT_FALSE(unrelated.contains(0));

    ::kill(static_cast<pid_t>(guard), SIGKILL);
    EXPECT_EQ(future.result().status, PluginRunStatus::failed);
    // Gives a mistaken kill the time to take effect; checked at once, a process about to die would
    // still look alive.
    std::this_thread::sleep_for(200ms);
    for (const qint64 pid : unrelated)
        EXPECT_FALSE(processEnded(pid)) << pid;
    for (const qint64 pid : unrelated)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    // QProcess reaps its own child, so waitpid below is only for the other two, which mid(1)
    // selects. Left alone, they would stay as zombies of this program.
    child.waitForFinished();
    for (const qint64 pid : unrelated.mid(1))
        ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
}

TEST_P(RunProcessesTest, ARunnerThatGoesAwayEndsWhatFinishedRunsLeftRunning) {
    folder.write(u"run.sh"_qs, "sleep 60 &\necho $! > child.pid\n");
    // Declared outside the block because it is checked after the runner has been destroyed.
    qint64 child = 0;
    {
        LocalPluginRunner local(programsWithBuiltGuard(ownNamespace()));
        const Watchdog watchdog(60s, "a run leaving a child");
        const PluginRunRecord record = local.run(plugin(), command(), context(), CancelToken()).result();
        ASSERT_EQ(record.status, PluginRunStatus::succeeded);
        child = pidsWritten({u"child.pid"_qs}).value(0);
        ASSERT_GT(child, 0);
    }
    // Checked once and without waiting: the destructor may return only when the child has ended.
    EXPECT_TRUE(processEnded(child));
}

// A guard stopped with SIGSTOP answers nothing: the runner keeps the time itself and kills it, which
// ends the run.
TEST_P(RunProcessesTest, AStoppedGuardDoesNotHoldBackTheTimeLimit) {
    const Watchdog watchdog(60s, "a run whose guard is stopped");
    // Long enough for the script to write its files and for the test to stop the guards before the
    // limit is reached.
    constexpr int timeLimit = 4;
    const auto startedAt = std::chrono::steady_clock::now();
    // The command says it has started once the processes that hide have.
    QFuture<PluginRunRecord> future =
        start(hidingProcesses + "while [ ! -s hidden.pid ] || [ ! -s bare.pid ]; do sleep 0.01; done\n"
                                "echo $$ > command.pid\nsleep 60\n",
              timeLimit);
    const QList<qint64> pids = pidsWritten({u"command.pid"_qs, u"hidden.pid"_qs, u"bare.pid"_qs});
    // A process cannot catch or ignore SIGSTOP. In a namespace this stops the init as well, so
    // nothing of the guard is left to answer.
    for (const qint64 guard : guardProcesses(pids[0]))
        ::kill(static_cast<pid_t>(guard), SIGSTOP);
    const PluginRunRecord record = future.result();
    // The limit, the second to the kill and the second to the guard's kill, and room for a busy machine.
    EXPECT_LT(secondsSince(startedAt), timeLimit + 2 + 4);
    EXPECT_EQ(record.status, PluginRunStatus::timedOut);
    EXPECT_EQ(
        record.standardError,
        u"The plugin run guard did not answer and was killed, so every process of the run was ended."_qs);
    for (const qint64 pid : pids)
        EXPECT_TRUE(eventually([&] { return processEnded(pid); })) << pid;
}

// Quitting does not wait on a stopped guard, whether its run is under way or finished and left a
// process running.
TEST_P(RunProcessesTest, AStoppedGuardDoesNotHoldBackARunnerGoingAway) {
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "a finished run" : "a run under way");
        const Watchdog watchdog(60s, "a runner going away with a stopped guard");
        // Future, ids and time are declared outside the block, because they are used after the
        // runner is gone.
        QFuture<PluginRunRecord> future;
        QList<qint64> pids;
        std::chrono::steady_clock::time_point leftAt;
        {
            LocalPluginRunner local(programsWithBuiltGuard(ownNamespace()));
            // The two rounds differ only in the last sleep: with it the command is still running
            // when the runner goes away, without it the command exits and leaves the others.
            folder.write(u"run.sh"_qs, "echo $$ > command.pid\n" + hidingProcesses +
                                           "sleep 60 &\necho $! > child.pid\n" +
                                           (finished ? "" : "sleep 60\n"));
            // The second round uses the same folder, so the ids of the first must go before its
            // script starts.
            for (const QString& name : {u"command.pid"_qs, u"hidden.pid"_qs, u"bare.pid"_qs, u"child.pid"_qs})
                QFile::remove(folder.path(name));
            future = local.run(plugin(), command(), context(), CancelToken());
            pids = pidsWritten({u"hidden.pid"_qs, u"bare.pid"_qs, u"child.pid"_qs});
            if (finished) {
                ASSERT_EQ(future.result().status, PluginRunStatus::succeeded);
            }
            // Climbs from the child and not from the command, which has exited in the finished
            // round. In the other round the command is the child's parent, so it is stopped along
            // with its guard.
            for (const qint64 guard : guardProcesses(pids[2]))
                ::kill(static_cast<pid_t>(guard), SIGSTOP);
            // Taken as the last step of the block, so the time measured is that of the runner's
            // destructor.
            leftAt = std::chrono::steady_clock::now();
        }
        EXPECT_LT(secondsSince(leftAt), 8);
        // Stops the test if the future is not finished, because result() would then block.
        ASSERT_TRUE(future.isFinished());
        if (!finished) {
            EXPECT_EQ(future.result().status, PluginRunStatus::cancelled);
        }
        for (const qint64 pid : pids)
            EXPECT_TRUE(eventually([&] { return processEnded(pid); })) << pid;
    }
}

// The application killed outright (the crash helper stands for it): nothing of its runs lives on,
// even with the run's guard stopped.
TEST_P(RunProcessesTest, NoRunOutlivesTheProgramThatStartedIt) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "its guard stopped" : "its guard running");
        // Both rounds share the package folder, and an id from the first would be mistaken for one
        // of the second.
        for (const QString& name : QDir(folder.path()).entryList({u"*.pid"_qs}))
            QFile::remove(folder.path(name));
        folder.write(u"run.sh"_qs, "echo $$ > command.pid\nsleep 60 &\necho $! > child.pid\n" +
                                       hidingProcesses + escapingSleeper);
        QProcess helper;
        helper.setProgram(QStringLiteral(TAVRINE_PLUGIN_RUN_CRASH_HELPER));
        helper.setArguments(ownNamespace() ? QStringList{folder.path()}
                                           : QStringList{folder.path(), u"--alone"_qs});
        // Passes the helper's error output through to that of the test, where it helps to explain
        // a failure.
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start();
        ASSERT_TRUE(helper.waitForStarted());
        // The runs descend from the helper here, so its id is given as the ancestor under which
        // the written ids are looked up.
        const QList<qint64> pids = pidsWritten(
            {u"command.pid"_qs, u"child.pid"_qs, u"escaped.pid"_qs, u"hidden.pid"_qs, u"bare.pid"_qs},
            helper.processId());
        ASSERT_FALSE(pids.contains(0));
        // Stops each process between the command and the helper, so no guard can notice that the
        // helper has died and act on it.
        if (stopped)
            for (qint64 pid = parentOf(pids[0]); pid > 1 && pid != helper.processId(); pid = parentOf(pid))
                ::kill(static_cast<pid_t>(pid), SIGSTOP);
        ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
        // Reaps the killed helper. The checks that follow are then about its runs alone.
        ASSERT_TRUE(helper.waitForFinished());
        for (const qint64 pid : pids)
            EXPECT_TRUE(eventually([&] { return processEnded(pid); })) << pid;
        for (const qint64 pid : pids)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

// A guard that stays after its command, while what the command left runs, may stay for hours. It
// holds none of the application's memory: memory the application had when the run started and
// writes afterwards is not copied into the guard. Nor does it hold the application's descriptors.
TEST_P(RunProcessesTest, TheGuardThatOutlivesItsCommandIsASmallProgramOfItsOwn) {
    // Opened before the run so that a guard which inherited descriptors would show 57 among its
    // own below.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    ASSERT_EQ(::dup2(leaked, 57), 57);
    constexpr std::size_t heapBytes = std::size_t(200) << 20;
    // Writing ones, not just reserving room, makes the 200 MiB real pages of this program before
    // the guard starts.
    std::vector<char> heap(heapBytes, 1);
    const PluginRunRecord record = start("echo $$ > command.pid\nsleep 60 &\necho $! > child.pid\n").result();
    ::close(57);
    ::close(leaked);
    ASSERT_EQ(record.status, PluginRunStatus::succeeded) << record.standardError.toStdString();
    const qint64 child = pidsWritten({u"child.pid"_qs}).value(0);
    ASSERT_GT(child, 0);
    // The command has exited: what it left is the guard's child now (its init's, in a namespace).
    QList<qint64> guards;
    // While the command has not quite gone, the chain above the child can be one process longer.
    // The test waits until only the guard, or the guard and its init, are left in it.
    ASSERT_TRUE(eventually([&] {
        guards = guardProcesses(child);
        return guards.size() == (ownNamespace() ? 2 : 1);
    }));

    // volatile keeps the compiler from dropping writes nobody reads. One write in each 4096 bytes
    // touches 51200 pages; a guard that shared them with this program would be left holding the
    // old ones as its own.
    volatile char* pages = heap.data();
    for (std::size_t offset = 0; offset < heapBytes; offset += 4096)
        pages[offset] = 2;
    for (const qint64 guard : guards) {
        // The link shows which program the process really runs: the guard's own, not a copy of
        // this test program.
        EXPECT_EQ(QFile::symLinkTarget(u"/proc/%1/exe"_qs.arg(guard)),
                  QFileInfo(builtRunGuard()).canonicalFilePath());
        const qint64 privateKilobytes = memoryKilobytes(guard, "Private_Dirty:");
        // A negative value would slip through the upper bound on the next line, so it is ruled out
        // first.
        EXPECT_GE(privateKilobytes, 0);
        // The bound of 4 MiB is far below the 200 MiB rewritten above, so even a small share of
        // that memory would be noticed.
        EXPECT_LT(privateKilobytes, 4 * 1024) << "the guard's own memory, in kB";
        EXPECT_FALSE(QFileInfo::exists(u"/proc/%1/fd/57"_qs.arg(guard)));
    }

    ::kill(static_cast<pid_t>(child), SIGKILL);
    // Once the last process the command left is gone, the guard has nothing to stay for and must
    // end by itself.
    for (const qint64 guard : guards)
        EXPECT_TRUE(eventually([&] { return processEnded(guard); }));
}

// In a namespace of its own, a run sees itself and its own processes only, as the user it runs as.
TEST_P(RunProcessesTest, ARunSeesItselfAsItIs) {
    // The output has three lines, taken apart below: the shell's id with its user and group, the
    // number of processes in /proc, and the shell's command line as /proc shows it.
    const PluginRunRecord record = start("echo $$ $(id -u) $(id -g)\nls /proc | grep -c '^[0-9]'\n"
                                         "tr '\\0' ' ' < /proc/$$/cmdline\n")
                                       .result();
    ASSERT_EQ(record.status, PluginRunStatus::succeeded) << record.standardError.toStdString();
    const QStringList lines = record.standardOutput.split(u'\n');
    ASSERT_EQ(lines.size(), 3) << record.standardOutput.toStdString();
    // The process id it sees is its own in /proc.
    EXPECT_TRUE(lines[2].contains(u"run.sh"_qs)) << lines[2].toStdString();
    const QStringList ids = lines[0].split(u' ');
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids[1].toUInt(), ::getuid());
    EXPECT_EQ(ids[2].toUInt(), ::getgid());
    if (ownNamespace()) {
        // The init, the command, ls and grep: none of this system's other processes.
        EXPECT_EQ(ids[0], u"2"_qs);
        // Four are expected; up to 6 are allowed for any short-lived helper of the shell.
        EXPECT_LE(lines[1].toInt(), 6);
    } else {
        // Without a namespace, /proc shows the processes of the whole system, more than the few of
        // this run.
        EXPECT_GT(lines[1].toInt(), 6);
    }
}

TEST_F(LocalPluginRunnerTest, ShellCommandsReadNoneOfTheUsersStartUpFiles) {
    // A zsh that finds a home with a .zshenv, as the user's own would.
    const QString home = temporary.path(u"home"_qs);
    // zsh reads .zshenv even when it runs a script, unless told not to, so this is the file most
    // likely to leak in.
    PackageFolder(home).write(u".zshenv"_qs, "export TAVRINE_FROM_ZSHENV=read\n");
    // A small wrapper takes the place of zsh. It sets HOME and ZDOTDIR to the prepared folder,
    // since the runner's environment has neither, and hands its arguments to the real zsh
    // unchanged, so the runner's own options decide what is read.
    PackageFolder(temporary.path())
        .write(u"zsh"_qs,
               "#!/bin/sh\nHOME='" + QFile::encodeName(home) + "' ZDOTDIR='" + QFile::encodeName(home) +
                   "' exec /bin/zsh \"$@\"\n",
               true);
    LocalPluginRunner::Programs programs = programsWithBuiltGuard();
    programs.shell = temporary.path(u"zsh"_qs);
    LocalPluginRunner withHome(programs);
    // The expansion prints "unset" only if the variable was never set, so an empty value would not
    // pass for it.
    folder.write(u"run.sh"_qs, "print -r -- ${TAVRINE_FROM_ZSHENV-unset}\n");
    const Watchdog watchdog(60s, "a shell run");
    const PluginRunRecord record = withHome.run(plugin(), command(), context(), CancelToken()).result();
    EXPECT_EQ(record.status, PluginRunStatus::succeeded) << record.standardError.toStdString();
    EXPECT_EQ(record.standardOutput, u"unset"_qs);
}

TEST_F(LocalPluginRunnerTest, AChildThatNeverReadsItsInputStillEnds) {
    PluginRunContext ctx = context();
    // A million bytes is much more than a pipe holds but still under the context limit, so the
    // runner cannot finish writing before the child acts.
    ctx.configuration.insert(u"pad"_qs, QString(1000000, u'x'));
    // The first script exits with the input unread, so writing breaks off. The second sleeps for a
    // while first, so the pipe stays full while the child is alive.
    for (const QByteArray& script : {QByteArray("exit 0\n"), QByteArray("sleep 0.3\necho done\n")}) {
        folder.write(u"run.sh"_qs, script);
        const PluginRunRecord record = run(plugin(), command(), ctx);
        EXPECT_EQ(record.status, PluginRunStatus::succeeded) << script.constData();
    }
}

TEST_F(LocalPluginRunnerTest, AChildThatClosesItsPipesAndKeepsRunningTimesOut) {
    const auto start = std::chrono::steady_clock::now();
    // Closes input, output and errors, so the runner sees the end of both streams while the
    // command still runs. That must not count as the end of the run.
    const PluginRunRecord record = runScript("echo before\nexec <&- >&- 2>&-\nsleep 30\n", 1);
    EXPECT_EQ(record.status, PluginRunStatus::timedOut);
    EXPECT_EQ(record.standardOutput, u"before"_qs);
    EXPECT_LT(secondsSince(start), 10);
}

TEST_F(LocalPluginRunnerTest, AFifoEntrypointEndsAtTheTimeLimit) {
    // Opening a FIFO for reading blocks until something opens it for writing, which nothing does
    // here. Only the time limit can end the run.
    folder.fifo(u"pipe.sh"_qs);
    PluginCommand c = command(PluginRuntime::shell, u"pipe.sh"_qs);
    c.timeoutSeconds = 1;
    const PluginRunRecord record = run(plugin(), c, context());
    EXPECT_EQ(record.status, PluginRunStatus::timedOut);
}

TEST_F(LocalPluginRunnerTest, CancellingBeforeTheStartStartsNothing) {
    folder.write(u"run.sh"_qs, "touch " + QFile::encodeName(marker()) + "\n");
    CancelToken token;
    token.cancel();
    const PluginRunRecord record = run(plugin(), command(), context(), token);
    // The status is cancelled and both texts are empty, unlike a refusal, which explains itself in
    // standardError.
    EXPECT_EQ(record.status, PluginRunStatus::cancelled);
    EXPECT_EQ(record.exitCode, std::nullopt);
    EXPECT_EQ(record.standardOutput, u""_qs);
    EXPECT_EQ(record.standardError, u""_qs);
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

TEST_F(LocalPluginRunnerTest, RunsProceedSideBySide) {
    // Each run checks in, then waits until all six have: one after the other, none would finish.
    const QByteArray arrivals = QFile::encodeName(temporary.path(u"arrivals"_qs));
    QDir().mkpath(temporary.path(u"arrivals"_qs));
    // Each run leaves a file named after its id and waits until there are 6. The loop could last
    // 600 times 0.05, or 30 seconds, which is beyond the limit of 20, so runs made to wait for one
    // another would time out.
    folder.write(u"run.sh"_qs, "touch " + arrivals +
                                   "/$TAVRINE_RUN_ID\nfor i in {1..600}; do\n  if (( $(ls " + arrivals +
                                   " | wc -l) >= 6 )); then echo $TAVRINE_RUN_ID; exit 0; fi\n"
                                   "  sleep 0.05\ndone\nexit 1\n");
    QList<PluginRunContext> contexts;
    QList<QFuture<PluginRunRecord>> futures;
    for (int i = 0; i < 6; ++i) {
        contexts.append(context());
        futures.append(runner.run(plugin(), command(), contexts.back(), CancelToken()));
    }
    const Watchdog watchdog(60s, "runs side by side");
    for (int i = 0; i < 6; ++i) {
        const PluginRunRecord record = futures[i].result();
        EXPECT_EQ(record.status, PluginRunStatus::succeeded);
        // Future and context share an index, so this also shows that no record went to the wrong
        // run.
        EXPECT_EQ(record.standardOutput, contexts[i].runID);
    }
}

TEST_F(LocalPluginRunnerTest, ARunnerThatGoesAwayCancelsItsRuns) {
    folder.write(u"run.sh"_qs, "sleep 60\n");
    const Watchdog watchdog(60s, "destroying a busy runner");
    QFuture<PluginRunRecord> future;
    {
        LocalPluginRunner local(programsWithBuiltGuard());
        future = local.run(plugin(), command(), context(), CancelToken());
        // Gives the script a moment to get going, so that the runner is destroyed in the middle of
        // the run.
        std::this_thread::sleep_for(200ms);
    }
    // Asserted directly after the block: the destructor has to wait until its runs have delivered
    // their records.
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result().status, PluginRunStatus::cancelled);
}

TEST_F(LocalPluginRunnerTest, AProgramThatCannotStartFailsTheRun) {
    // The script itself is in order, so the failure can only come from the missing shell.
    folder.write(u"run.sh"_qs, "echo hi\n");
    LocalPluginRunner::Programs programs = programsWithBuiltGuard();
    programs.shell = u"/nonexistent/zsh"_qs;
    LocalPluginRunner broken(programs);
    const PluginRunRecord record = broken.run(plugin(), command(), context(), CancelToken()).result();
    EXPECT_EQ(record.status, PluginRunStatus::failed);
    // Only the beginning is compared, as the reason that follows is left open here.
    EXPECT_TRUE(record.standardError.startsWith(u"Could not start /nonexistent/zsh"_qs))
        << record.standardError.toStdString();
    EXPECT_EQ(record.exitCode, std::nullopt);
}

TEST_F(LocalPluginRunnerTest, WithoutItsGuardProgramARunFailsNamingIt) {
    folder.write(u"run.sh"_qs, "touch " + QFile::encodeName(marker()) + "\n");
    // Written without the executable flag, so this file exists but cannot be started, which is the
    // second case.
    PackageFolder(temporary.path(u"bin"_qs)).write(u"tavrine-run-guard"_qs, "#!/bin/sh\n");
    struct Case {
        QString guard;
        QString reason;
    };
    const QList<Case> cases{
        {temporary.path(u"missing/tavrine-run-guard"_qs), u"No such file or directory"_qs},
        {temporary.path(u"bin/tavrine-run-guard"_qs), u"Permission denied"_qs}, // not executable
    };
    for (const Case& c : cases) {
        LocalPluginRunner::Programs programs = programsWithBuiltGuard();
        // Only the guard is replaced. The shell and the script would work, so the marker shows
        // whether a command is ever started without its guard.
        programs.guard = c.guard;
        LocalPluginRunner without(programs);
        const Watchdog watchdog(60s, "a run without its guard");
        const PluginRunRecord record = without.run(plugin(), command(), context(), CancelToken()).result();
        EXPECT_EQ(record.status, PluginRunStatus::failed) << c.guard.toStdString();
        EXPECT_EQ(record.standardError,
                  u"Could not start the plugin run guard "_qs + c.guard + u": "_qs + c.reason);
        EXPECT_EQ(record.exitCode, std::nullopt);
    }
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

} // namespace
