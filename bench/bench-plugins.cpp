// Measures the plugin layer against the programs it stands beside:
//   - validating and hashing a package (as many small files as the validator allows files and
//     folders; one large file, 100 MB) against sha256sum over the same files, in the same run;
//   - running a trivial shell command through LocalPluginRunner against starting zsh -c true
//     directly;
//   - the runner's peak memory while a command writes 1 GiB to standard output and to standard error;
//   - the memory of a run's guard that stays after its command, beside a process of 400 MiB.
// Usage: bench-plugins [--runs K] [--spawns N] [--large-megabytes M] [--flood-mib F] [--starter-mib S]
//   (defaults 5, 100, 100, 1024 and 400)
// Times are the best of K (or the mean of N spawns); the last line is the larger hash ratio.

#include "core/plugins/LocalPluginRunner.h"
#include "core/plugins/PluginPackageValidator.h"
#include "core/plugins/PluginSystemError.h"
#include "core/text/Uuid.h"
#include "support/BuiltRunGuard.h"
#include "support/MeasuredChild.h"
#include "support/ProcFacts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace tavrine;

namespace {

using bench::secondsSince;
using Clock = std::chrono::steady_clock;

int runs = 5;
int spawns = 100;
long long largeMegabytes = 100;
long long floodMebibytes = 1024;
long long starterMebibytes = 400;

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "bench-plugins: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    file.close();
    if (executable)
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

// The package of small files is as large as the validator allows: its files and folders (the manifest,
// run.sh, lib/ and lib/<k>/ for k below smallFolders) fill the item limit.
constexpr int smallFolders = 100;
constexpr qint64 smallFiles = PluginPackageValidator::maximumPackageItems - 2 - 1 - smallFolders;

const QByteArray manifest = R"({"id": "bench.plugin", "name": "Bench", "version": "1",
  "commands": [{"id": "run", "title": "Run", "entrypoint": "run.sh", "timeoutSeconds": 300}]})";

// A package folder: the manifest, run.sh and the files made by `fill`. Returns the paths of all
// its regular files, relative to the folder.
std::vector<std::string> makePackage(const QString& root,
                                     const std::function<void(std::vector<std::string>&)>& fill) {
    std::vector<std::string> files{"tavrine-plugin.json", "run.sh"};
    writeFile(root + u"/tavrine-plugin.json"_qs, manifest);
    writeFile(root + u"/run.sh"_qs, "true\n", true);
    fill(files);
    return files;
}

qint64 totalBytes(const QString& root, const std::vector<std::string>& files) {
    qint64 total = 0;
    for (const std::string& file : files)
        total += QFileInfo(root + u'/' + QString::fromStdString(file)).size();
    return total;
}

// Starts `argv` in `folder` with standard output to /dev/null and waits for it.
void spawnAndWait(const std::vector<std::string>& arguments, const QString& folder) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    const QByteArray where = QFile::encodeName(folder);
    if (!folder.isEmpty())
        ::posix_spawn_file_actions_addchdir_np(&actions, where.constData());
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "bench-plugins: cannot start %s\n", argv[0]);
        std::exit(1);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench-plugins: %s failed\n", argv[0]);
        std::exit(1);
    }
}

double best(const std::function<void()>& work) {
    work(); // warms the page cache and the code
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        fastest = std::min(fastest, secondsSince(start));
    }
    return fastest;
}

// Validation and hashing of the package against sha256sum over its files; returns the ratio.
double compareHashing(const char* what, const QString& root, const std::vector<std::string>& files) {
    const PluginPackageValidator validator;
    const double ours = best([&] {
        try {
            validator.loadAndValidate(root);
        } catch (const PluginSystemError& error) {
            // A package over the size limit is refused once its sizes are summed; hashing still
            // reads it whole.
            if (error.kind() != PluginSystemError::Kind::packageTooLarge)
                throw;
        }
        if (validator.contentHash(root).size() != 64)
            std::exit(1);
    });
    std::vector<std::string> arguments{"/usr/bin/sha256sum"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const double theirs = best([&] { spawnAndWait(arguments, root); });
    const double megabytes = double(totalBytes(root, files)) / 1e6;
    // QCryptographicHash alone over the files' bytes, already in memory: the floor of our time.
    std::vector<QByteArray> contents;
    for (const std::string& file : files) {
        QFile in(root + u'/' + QString::fromStdString(file));
        if (!in.open(QIODevice::ReadOnly))
            std::exit(1);
        contents.push_back(in.readAll());
    }
    const double digestOnly = best([&] {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QByteArray& bytes : contents)
            hash.addData(bytes);
        if (hash.result().size() != 32)
            std::exit(1);
    });
    std::printf("  QCryptographicHash alone over the same bytes in memory: %.3f s, %.0f MB/s\n", digestOnly,
                megabytes / digestOnly);
    std::printf("validate+hash %s (%.1f MB): %.3f s, %.0f MB/s; sha256sum: %.3f s, %.0f MB/s; ratio %.2f\n",
                what, megabytes, ours, megabytes / ours, theirs, megabytes / theirs, ours / theirs);
    std::fflush(stdout);
    return ours / theirs;
}

InstalledPlugin benchPlugin(const QString& root) {
    InstalledPlugin plugin;
    plugin.manifest.id = u"bench.plugin"_qs;
    plugin.manifest.name = u"Bench"_qs;
    plugin.manifest.version = u"1"_qs;
    plugin.packagePath = root;
    plugin.contentHash = QString(64, u'0');
    plugin.isEnabled = plugin.isTrusted = true;
    plugin.approvedContentHash = plugin.contentHash;
    return plugin;
}

PluginCommand benchCommand(const QString& entrypoint) {
    PluginCommand command;
    command.id = u"run"_qs;
    command.title = u"Run"_qs;
    command.entrypoint = entrypoint;
    command.timeoutSeconds = 300;
    return command;
}

PluginRunContext benchContext() {
    PluginRunContext context;
    context.runID = newUuidText();
    context.pluginID = u"bench.plugin"_qs;
    context.commandID = u"run"_qs;
    context.timestamp = time::now();
    return context;
}

PluginRunRecord runOnce(LocalPluginRunner& runner, const QString& root, const QString& entrypoint) {
    return runner.run(benchPlugin(root), benchCommand(entrypoint), benchContext(), CancelToken()).result();
}

double compareRunning(const QString& root) {
    LocalPluginRunner runner(testing::programsWithBuiltGuard());
    const auto mean = [](const std::function<void()>& work) {
        work();
        const auto start = Clock::now();
        for (int i = 0; i < spawns; ++i)
            work();
        return secondsSince(start) / spawns;
    };
    const double throughRunner = mean([&] {
        if (runOnce(runner, root, u"run.sh"_qs).status != PluginRunStatus::succeeded)
            std::exit(1);
    });
    const double direct = mean([&] { spawnAndWait({"/bin/zsh", "-c", "true"}, QString()); });
    std::printf("trivial shell command: through the runner %.2f ms, zsh -c true started directly %.2f ms\n",
                throughRunner * 1e3, direct * 1e3);
    std::printf("run-vs-spawn: %.2f\n", throughRunner / direct);
    std::fflush(stdout);
    return throughRunner / direct;
}

struct FloodReport {
    double seconds;
    long kilobytesBefore;
    long peakKilobytes;
    int keptBytes;
    bool truncated;
    bool succeeded;
};

void measureFlood(const QString& root) {
    const std::string flooded = std::to_string(floodMebibytes * 1024 * 1024);
    writeFile(root + u"/flood.sh"_qs,
              QByteArray::fromStdString("head -c " + flooded + " /dev/zero\nhead -c " + flooded +
                                        " /dev/zero >&2\n"));
    const FloodReport report = bench::inChild<FloodReport>("bench-plugins", [&] {
        LocalPluginRunner runner(testing::programsWithBuiltGuard());
        runOnce(runner, root, u"run.sh"_qs);
        FloodReport r{};
        r.kilobytesBefore = bench::statusKilobytes("VmHWM:");
        const auto start = Clock::now();
        const PluginRunRecord record = runOnce(runner, root, u"flood.sh"_qs);
        r.seconds = secondsSince(start);
        r.peakKilobytes = bench::statusKilobytes("VmHWM:");
        r.keptBytes = int(record.standardOutput.size());
        r.truncated = record.outputWasTruncated;
        r.succeeded = record.status == PluginRunStatus::succeeded;
        return r;
    });
    std::printf("%lld MiB to standard output and to standard error: %.2f s (%.0f MB/s), %s; kept %d bytes%s; "
                "peak memory %.1f MB, %.1f MB before the run (caps: 2 x %lld bytes)\n",
                floodMebibytes, report.seconds, 2 * double(floodMebibytes) * 1.048576 / report.seconds,
                report.succeeded ? "succeeded" : "FAILED", report.keptBytes,
                report.truncated ? ", truncated" : "", double(report.peakKilobytes) / 1024,
                double(report.kilobytesBefore) / 1024,
                static_cast<long long>(LocalPluginRunner::maximumOutputBytes));
    std::fflush(stdout);
}

struct GuardMemory {
    long starterKilobytes;
    long rssKilobytes;
    long pssKilobytes;
    long privateKilobytes;
};

// A command that leaves a child running keeps its guard. The process that started the run holds
// starterMebibytes, and writes all of it after the start, as an application's heap changes.
void measureStayingGuard(const QString& root) {
    writeFile(root + u"/stay.sh"_qs, "sleep 60 &\necho $!\n");
    const GuardMemory memory = bench::inChild<GuardMemory>("bench-plugins", [&] {
        const std::size_t heapBytes = std::size_t(starterMebibytes) << 20;
        std::vector<char> heap(heapBytes, 1);
        LocalPluginRunner runner(testing::programsWithBuiltGuard());
        const PluginRunRecord record = runOnce(runner, root, u"stay.sh"_qs);
        // The run names the child by its id in the run's namespace.
        const pid_t child = pid_t(testing::seenFromHere(record.standardOutput.toInt()));
        if (record.status != PluginRunStatus::succeeded || child <= 0)
            std::exit(1);
        volatile char* pages = heap.data();
        for (std::size_t offset = 0; offset < heapBytes; offset += 4096)
            pages[offset] = 2;
        // The command has been reaped: what it left is the child of the run's init, which the guard
        // started (or of the guard alone).
        GuardMemory m{bench::statusKilobytes("VmRSS:"), 0, 0, 0};
        for (qint64 guard = testing::parentOf(child); guard > 1 && guard != ::getpid();
             guard = testing::parentOf(guard)) {
            m.rssKilobytes += long(testing::memoryKilobytes(guard, "Rss:"));
            m.pssKilobytes += long(testing::memoryKilobytes(guard, "Pss:"));
            m.privateKilobytes += long(testing::memoryKilobytes(guard, "Private_Dirty:"));
        }
        ::kill(child, SIGKILL);
        return m;
    });
    std::printf("the guard of a run whose child stays, its starter at %.0f MB: RSS %.2f MB, PSS %.2f MB, "
                "private %.2f MB\n",
                double(memory.starterKilobytes) / 1024, double(memory.rssKilobytes) / 1024,
                double(memory.pssKilobytes) / 1024, double(memory.privateKilobytes) / 1024);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--spawns") == 0)
            spawns = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--large-megabytes") == 0)
            largeMegabytes = std::max(1LL, std::atoll(argv[i + 1]));
        else if (std::strcmp(argv[i], "--flood-mib") == 0)
            floodMebibytes = std::max(1LL, std::atoll(argv[i + 1]));
        else if (std::strcmp(argv[i], "--starter-mib") == 0)
            starterMebibytes = std::max(1LL, std::atoll(argv[i + 1]));
    }
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return 1;

    const QString runRoot = temporary.path() + u"/run"_qs;
    makePackage(runRoot, [](std::vector<std::string>&) {});
    compareRunning(runRoot);
    measureFlood(runRoot);
    measureStayingGuard(runRoot);

    std::mt19937 random(42);
    const QString smallRoot = temporary.path() + u"/small"_qs;
    const auto smallPaths = makePackage(smallRoot, [&](std::vector<std::string>& files) {
        std::uniform_int_distribution<int> size(200, 4000);
        for (qint64 i = 0; i < smallFiles; ++i) {
            const std::string name =
                "lib/" + std::to_string(i % smallFolders) + "/file-" + std::to_string(i) + ".txt";
            QByteArray bytes(size(random), Qt::Uninitialized);
            for (char& c : bytes)
                c = char('a' + random() % 26);
            writeFile(smallRoot + u'/' + QString::fromStdString(name), bytes);
            files.push_back(name);
        }
    });
    const std::string smallWhat = std::to_string(smallFiles) + " small files";
    const double small = compareHashing(smallWhat.c_str(), smallRoot, smallPaths);

    const QString largeRoot = temporary.path() + u"/large"_qs;
    const auto largeFiles = makePackage(largeRoot, [&](std::vector<std::string>& files) {
        QByteArray bytes(largeMegabytes * 1000 * 1000, Qt::Uninitialized);
        std::generate(reinterpret_cast<quint32*>(bytes.data()),
                      reinterpret_cast<quint32*>(bytes.data()) + bytes.size() / 4, std::ref(random));
        writeFile(largeRoot + u"/data.bin"_qs, bytes);
        files.push_back("data.bin");
    });
    const std::string largeWhat = "one " + std::to_string(largeMegabytes) + " MB file";
    const double large = compareHashing(largeWhat.c_str(), largeRoot, largeFiles);

    std::printf("hash-vs-sha256sum: %.2f\n", std::max(small, large));
    return 0;
}
