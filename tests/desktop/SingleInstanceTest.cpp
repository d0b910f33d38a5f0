/*
 * Follows a start of the program from its command line to the instance that already runs.
 * LaunchOptions turns arguments into lists of InstanceRequest, which encodeRequest and
 * decodeRequest carry as lines of JSON. SingleInstance decides through claim() which start is
 * primary; that one calls listen(), and a later one hands its list over with send(). The socket
 * tests give each case its own runtime folder and send from a second thread, because the primary
 * receives while this thread runs its event loop.
 */
#include "desktop/SingleInstance.h"
#include "core/Error.h"
#include "desktop/InstanceRequest.h"
#include "desktop/LaunchOptions.h"

#include "support/TableRows.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace tavrine {
namespace {

using namespace std::chrono_literals;

TEST(InstanceRequestTest, RequestsTravelAsOneJsonLineEach) {
    const QList<InstanceRequest> requests{
        {InstanceRequest::Kind::show, {}},
        {InstanceRequest::Kind::toggle, {}},
        {InstanceRequest::Kind::chooseLibrary, u"/home/ana/notes\nwith \"quotes\""_qs}};
    for (const InstanceRequest& request : requests) {
        const QByteArray line = encodeRequest(request);
        EXPECT_TRUE(line.endsWith('\n'));
        // The path above contains a line break and quotes. They must be escaped inside the JSON,
        // because the only raw line break marks the end of the request.
        EXPECT_EQ(line.count('\n'), 1) << line.constData();
        EXPECT_EQ(decodeRequest(line), request);
    }
    // A request without a path leaves the key out instead of writing an empty one.
    EXPECT_EQ(encodeRequest({InstanceRequest::Kind::show, {}}), QByteArray(R"({"request":"show"})"
                                                                           "\n"));
}

TEST(InstanceRequestTest, AnythingElseIsRefused) {
    // Covers text that is not JSON, JSON that is not an object, an unknown request, and a library
    // request whose path is missing, empty or not a string. Each gives nullopt and not an
    // exception.
    for (const char* line :
         {"", "show", "{}", R"({"request":"quit"})", R"({"request":"library"})",
          R"({"request":"library","path":""})", R"({"request":"library","path":3})", "[1]"})
        EXPECT_EQ(decodeRequest(QByteArray(line)), std::nullopt) << line;
}

struct ToggleCase {
    bool shown;
    bool active;
    PanelToggle toggle;
};

void PrintTo(const ToggleCase& c, std::ostream* out) {
    testing::printFields(out, "shown", c.shown, "active", c.active, "toggle",
                         c.toggle == PanelToggle::show ? "show" : "hide");
}

class PanelToggleTest : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(PanelToggleTest, OnlyAShownPanelWithTheFocusHides) {
    EXPECT_EQ(panelToggle(GetParam().shown, GetParam().active), GetParam().toggle);
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelToggleTest,
                         ::testing::Values(ToggleCase{false, false, PanelToggle::show},
                                           // shown behind the window the user works in
                                           ToggleCase{true, false, PanelToggle::show},
                                           ToggleCase{true, true, PanelToggle::hide},
                                           // on its way out it counts as hidden, whatever the focus
                                           ToggleCase{false, true, PanelToggle::show}));

LaunchOptions toggling() {
    LaunchOptions options;
    options.toggle = true;
    return options;
}

LaunchOptions showing() {
    LaunchOptions options;
    options.show = true;
    return options;
}

LaunchOptions withLibrary(const QString& folder) {
    LaunchOptions options;
    options.library = folder;
    return options;
}

LaunchOptions measuring() {
    LaunchOptions options;
    options.measureStartup = true;
    return options;
}

LaunchOptions helping() {
    LaunchOptions options;
    options.showHelp = true;
    return options;
}

struct LaunchCase {
    const char* name;
    QStringList arguments;
    LaunchOptions expected;
};

void PrintTo(const LaunchCase& c, std::ostream* out) {
    *out << c.name;
}

class LaunchOptionsTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchOptionsTest, CommandLinesParse) {
    // The second argument is the folder that relative paths start from: with the root, tmp becomes
    // /tmp. The cases also expect a trailing slash and a step through /usr/.. to be resolved, so
    // equal folders compare equal.
    EXPECT_EQ(LaunchOptions::parse(GetParam().arguments, u"/"_qs), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, LaunchOptionsTest,
    ::testing::Values(
        LaunchCase{"Plain", {u"tavrine"_qs}, {}},
        LaunchCase{"Toggle", {u"tavrine"_qs, u"--toggle"_qs}, toggling()},
        LaunchCase{"Show", {u"tavrine"_qs, u"--show"_qs}, showing()},
        LaunchCase{"Library", {u"tavrine"_qs, u"--library"_qs, u"/tmp/"_qs}, withLibrary(u"/tmp"_qs)},
        LaunchCase{"LibraryEquals", {u"tavrine"_qs, u"--library=/usr/../tmp"_qs}, withLibrary(u"/tmp"_qs)},
        LaunchCase{"RelativeLibrary", {u"tavrine"_qs, u"--library"_qs, u"tmp"_qs}, withLibrary(u"/tmp"_qs)},
        LaunchCase{"Measure", {u"tavrine"_qs, u"--measure-startup"_qs}, measuring()},
        LaunchCase{"Help", {u"tavrine"_qs, u"-h"_qs}, helping()}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(LaunchOptionsTest, BadCommandLinesSayWhatIsWrong) {
    // Returns the error's text, or an empty string when parsing succeeds, so a bad command line
    // that is accepted shows up as a mismatch and not as an exception.
    const auto failure = [](const QStringList& arguments) {
        try {
            LaunchOptions::parse(arguments, u"/"_qs);
        } catch (const Error& error) {
            return error.description();
        }
        return QString();
    };
    EXPECT_EQ(failure({u"tavrine"_qs, u"--library"_qs}), u"tavrine: --library needs a folder."_qs);
    EXPECT_EQ(failure({u"tavrine"_qs, u"--library"_qs, u"/no/such/folder"_qs}),
              u"tavrine: /no/such/folder is not a folder."_qs);
    EXPECT_EQ(failure({u"tavrine"_qs, u"--library"_qs, u"/etc/hostname"_qs}),
              u"tavrine: /etc/hostname is not a folder."_qs);
    EXPECT_EQ(failure({u"tavrine"_qs, u"--frobnicate"_qs}),
              u"tavrine: unknown argument --frobnicate (see tavrine --help)."_qs);
}

TEST(LaunchOptionsTest, ASecondStartAsksForTheLibraryFirstThenThePanel) {
    EXPECT_EQ(LaunchOptions{}.requests(), (QList<InstanceRequest>{{InstanceRequest::Kind::show, {}}}));
    LaunchOptions both = toggling();
    both.library = u"/srv/lib"_qs;
    EXPECT_EQ(both.requests(), (QList<InstanceRequest>{{InstanceRequest::Kind::chooseLibrary, u"/srv/lib"_qs},
                                                       {InstanceRequest::Kind::toggle, {}}}));
}

TEST(LaunchOptionsTest, TheFirstStartShowsItsPanelOnlyWhenAskedFor) {
    using Kind = InstanceRequest::Kind;
    struct Case {
        const char* name;
        LaunchOptions options;
        // What the first start carries out itself; toRunning is what the same command line sends
        // when an instance already runs. They differ where neither --show nor --toggle is given: a
        // plain start does nothing of its own but asks a running instance to show, and --library
        // alone gains that same show.
        QList<InstanceRequest> own;
        QList<InstanceRequest> toRunning;
    };
    LaunchOptions showingLibrary = showing();
    showingLibrary.library = u"/srv/lib"_qs;
    for (const Case& tested : {
             Case{"plain: stays in the tray", {}, {}, {{Kind::show, {}}}},
             Case{"--show", showing(), {{Kind::show, {}}}, {{Kind::show, {}}}},
             Case{"--toggle", toggling(), {{Kind::toggle, {}}}, {{Kind::toggle, {}}}},
             Case{"--library only chooses",
                  withLibrary(u"/srv/lib"_qs),
                  {{Kind::chooseLibrary, u"/srv/lib"_qs}},
                  {{Kind::chooseLibrary, u"/srv/lib"_qs}, {Kind::show, {}}}},
             Case{"--show --library: the library first",
                  showingLibrary,
                  {{Kind::chooseLibrary, u"/srv/lib"_qs}, {Kind::show, {}}},
                  {{Kind::chooseLibrary, u"/srv/lib"_qs}, {Kind::show, {}}}},
         }) {
        EXPECT_EQ(tested.options.ownRequests(), tested.own) << tested.name;
        EXPECT_EQ(tested.options.requests(), tested.toRunning) << tested.name;
    }
}

// Sends from another thread while this one runs the primary's event loop.
std::future<QString> sendAsync(const QString& folder, QList<InstanceRequest> requests,
                               std::chrono::milliseconds timeout = 5s) {
    // Folder and requests are captured by value because the thread may still run after the
    // caller's arguments are gone. The SingleInstance is made inside the thread, so it belongs to
    // the thread that uses it. An Error comes back as its text, and success as an empty string.
    return std::async(std::launch::async, [folder, requests = std::move(requests), timeout] {
        SingleInstance second(folder);
        try {
            second.send(requests, timeout);
        } catch (const Error& error) {
            return error.description();
        }
        return QString();
    });
}

QString finish(std::future<QString>& sent) {
    // qWaitFor() keeps handling events between looks at the future. Calling get() at once would
    // block this thread, and the primary living on it could never read the request. If the 10 s
    // run out, the text returned makes the caller's comparison fail.
    const bool ready = QTest::qWaitFor([&] { return sent.wait_for(0s) == std::future_status::ready; }, 10000);
    return ready ? sent.get() : u"still waiting"_qs;
}

TEST(SingleInstanceTest, TheFirstStartListensAndALaterOneHandsItsRequestsOver) {
    QTemporaryDir runtime;
    SingleInstance first(runtime.path());
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    first.listen();
    QList<InstanceRequest> received;
    QObject::connect(&first, &SingleInstance::requested, [&](const InstanceRequest& r) { received << r; });

    // The claim is exclusive between two objects of one process too, which lets a single test play
    // both starts.
    SingleInstance second(runtime.path());
    EXPECT_EQ(second.claim(), SingleInstance::Role::secondary);

    const QList<InstanceRequest> requests{{InstanceRequest::Kind::chooseLibrary, u"/srv/lib"_qs},
                                          {InstanceRequest::Kind::toggle, {}}};
    std::future<QString> sent = sendAsync(runtime.path(), requests);
    EXPECT_EQ(finish(sent), QString());
    // Comparing whole lists also checks the order: the library has to arrive before the toggle.
    EXPECT_EQ(received, requests);
}

TEST(SingleInstanceTest, ASecondStartWaitsForAnInstanceThatIsStillStarting) {
    QTemporaryDir runtime;
    SingleInstance first(runtime.path());
    // The lock is held but the socket does not exist yet.
    QLockFile lock(runtime.path() + u"/tavrine.lock"_qs);
    ASSERT_TRUE(lock.tryLock(0));
    std::future<QString> sent = sendAsync(runtime.path(), {{InstanceRequest::Kind::show, {}}});
    // Gives the sender time to try while there is no socket. It must keep trying within its 5 s
    // instead of failing at the first attempt.
    QTest::qWait(200);
    // Released before the claim, because first could not become primary while another lock object
    // holds the file.
    lock.unlock();
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    first.listen();
    int received = 0;
    QObject::connect(&first, &SingleInstance::requested, [&] { ++received; });
    EXPECT_EQ(finish(sent), QString());
    EXPECT_EQ(received, 1);
}

TEST(SingleInstanceTest, NoAnswerWithinTheTimeoutIsAnError) {
    QTemporaryDir runtime;
    // No instance ever claims this folder, so the sender can only run into its 300 ms limit.
    std::future<QString> sent = sendAsync(runtime.path(), {{InstanceRequest::Kind::show, {}}}, 300ms);
    EXPECT_TRUE(finish(sent).startsWith(u"The running tavrine does not answer on "_qs));
}

TEST(SingleInstanceTest, AnInstanceThatDiedLeavesNothingThatStopsTheNextStart) {
    QTemporaryDir runtime;
    // A lock file and a socket file left by a process that is gone.
    QProcess gone;
    // Runs a command that ends at once to get the id of a process that no longer exists. Where
    // processId() gives 0 after the end, 999999 is used below.
    gone.start(u"true"_qs, {});
    ASSERT_TRUE(gone.waitForFinished());
    const qint64 deadPid = gone.processId();
    QFile lockFile(runtime.path() + u"/tavrine.lock"_qs);
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    // Written in the form QLockFile uses: process id, application name, host name. The host has to
    // be this machine's, as a process id says nothing about a process on another one.
    lockFile.write(QByteArray::number(deadPid == 0 ? 999999 : deadPid) + "\ntavrine\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
    lockFile.close();
    QFile socketFile(runtime.path() + u"/tavrine.socket"_qs);
    // An ordinary file is enough to stand in the way: binding a local socket to a path that exists
    // fails, so next has to clear it before it can listen.
    ASSERT_TRUE(socketFile.open(QIODevice::WriteOnly));
    socketFile.close();

    SingleInstance next(runtime.path());
    ASSERT_EQ(next.claim(), SingleInstance::Role::primary);
    next.listen();
    int received = 0;
    QObject::connect(&next, &SingleInstance::requested, [&] { ++received; });
    std::future<QString> sent = sendAsync(runtime.path(), {{InstanceRequest::Kind::show, {}}});
    EXPECT_EQ(finish(sent), QString());
    EXPECT_EQ(received, 1);
}

TEST(SingleInstanceTest, AnUnusableRuntimeFolderIsAnError) {
    // Folders cannot be created under /proc, even by root, so the claim fails whichever user runs
    // the test.
    SingleInstance nowhere(u"/proc/no-such-place"_qs);
    EXPECT_THROW(nowhere.claim(), IoError);
}

} // namespace
} // namespace tavrine
