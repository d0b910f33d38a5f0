// Measures the automation job ledger, each job as the plugin manager moves it: enqueued under its
// dedupe key, started, run by a scripted runner (no process), finished; every change its own write
// transaction on the ledger's file.
//   - jobs per second through the ledger, draining a backlog of 10 and of 10,000 queued jobs;
//   - enqueue-to-start latency of a new job with 10 and with 10,000 jobs queued ahead of it (the time
//     from enqueueOnce to markRunning returning, as a launch does them), median and 99th percentile;
//   - how much the ledger's file grows per 10,000 finished jobs;
//   - the floor, in the same run: the same SQLite writes done bare (an INSERT and the two UPDATEs a job
//     needs, each in its own transaction, on a connection of the same layer, journal mode and schema),
//     taken in turn with jobs through the ledger, in blocks of 20, over at most 2,000 jobs.
// Usage: bench-ledger [--jobs N] [--samples S] [--folder PATH]   (defaults 10000, 200, the temporary folder)
// The last line is ledger-vs-floor: time per job through the ledger / time per job bare.

#include "core/plugins/PluginJobStore.h"
#include "core/store/SqliteDatabase.h"
#include "support/ScriptedPluginRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace tavrine;

namespace {

using Clock = std::chrono::steady_clock;

int jobCount = 10000;
int samples = 200;
QString folder = QDir::tempPath();

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

// A queued job of one scheduled automation; `n` makes its id and its occurrence.
PluginJobRecord jobNumber(qint64 n) {
    PluginJobRecord job;
    job.id = u"job-"_qs + QString::number(n);
    job.automationID = u"bench.plugin:nightly"_qs;
    job.pluginID = u"bench.plugin"_qs;
    job.commandID = u"run"_qs;
    job.trigger = PluginTriggerEvent::scheduled;
    job.triggerID = u"nightly"_qs;
    job.eventID = u"event-"_qs + QString::number(n);
    job.runID = u"run-"_qs + QString::number(n);
    job.scheduledFor = 1714550400.0 + static_cast<double>(n) * 60;
    job.dedupeKey = u"bench.plugin:nightly:scheduled:"_qs + QString::number(qint64(job.scheduledFor) * 1000);
    job.createdAt = time::now();
    job.updatedAt = job.createdAt;
    return job;
}

struct Ledger {
    QTemporaryDir home{folder + u"/bench-ledger-XXXXXX"_qs};
    QString path = home.filePath(PluginJobStore::fileName);
    std::unique_ptr<PluginJobStore> store = std::make_unique<PluginJobStore>(path);

    // Closes the ledger (the last connection moves the journal into the file and deletes it) and
    // gives the file's size.
    qint64 closedBytes() {
        store.reset();
        return QFileInfo(path).size() + QFileInfo(path + u"-wal"_qs).size();
    }
};

struct Runner {
    ScriptedPluginRunner scripted;
    InstalledPlugin plugin;
    PluginCommand command;

    Runner() {
        plugin.manifest.id = u"bench.plugin"_qs;
        plugin.manifest.name = u"Bench"_qs;
        command.id = u"run"_qs;
        command.title = u"Run"_qs;
    }
    PluginRunRecord run(const PluginJobRecord& job) {
        PluginRunContext context;
        context.runID = *job.runID;
        context.pluginID = job.pluginID;
        context.commandID = job.commandID;
        context.automationID = job.automationID;
        context.trigger = job.trigger;
        return scripted.run(plugin, command, context, CancelToken()).result();
    }
};

// Starts, runs and finishes a queued job.
void carryOut(PluginJobStore& store, Runner& runner, const PluginJobRecord& job) {
    const PluginJobRecord running = store.markRunning(job.id, job.runID, time::now());
    const PluginRunRecord record = runner.run(running);
    store.finish(job.id,
                 record.status == PluginRunStatus::succeeded ? PluginJobStatus::succeeded
                                                             : PluginJobStatus::failed,
                 record.id, std::nullopt, record.finishedAt);
}

struct Round {
    double enqueuePerJob = 0; // seconds
    double drainPerJob = 0;
    double latencyP50 = 0;
    double latencyP99 = 0;
    qint64 growthBytes = 0; // of the file, per finished job
};

Round measureLedger(int backlog) {
    const qint64 emptyBytes = Ledger().closedBytes();
    Ledger ledger;
    Runner runner;
    PluginJobStore& store = *ledger.store;
    qint64 next = 0;

    const Clock::time_point filling = Clock::now();
    std::vector<PluginJobRecord> queued;
    queued.reserve(static_cast<size_t>(backlog));
    for (int i = 0; i < backlog; ++i)
        queued.push_back(store.enqueueOnce(jobNumber(next++)));
    Round round;
    round.enqueuePerJob = secondsSince(filling) / backlog;

    std::vector<double> latencies;
    for (int i = 0; i < samples; ++i) {
        const PluginJobRecord job = jobNumber(next++);
        const Clock::time_point start = Clock::now();
        store.enqueueOnce(job);
        store.markRunning(job.id, job.runID, time::now());
        latencies.push_back(secondsSince(start));
        const PluginRunRecord record = runner.run(job);
        store.finish(job.id, PluginJobStatus::succeeded, record.id, std::nullopt, record.finishedAt);
    }
    round.latencyP50 = percentile(latencies, 0.5);
    round.latencyP99 = percentile(latencies, 0.99);

    const Clock::time_point draining = Clock::now();
    for (const PluginJobRecord& job : queued)
        carryOut(store, runner, job);
    round.drainPerJob = secondsSince(draining) / backlog;
    round.growthBytes = (ledger.closedBytes() - emptyBytes) / (backlog + samples);
    return round;
}

// The same writes with nothing around them: an INSERT, then the UPDATEs to running and to finished,
// each in its own write transaction, on the same layer, schema and journal mode.
struct BareWrites {
    QTemporaryDir home{folder + u"/bench-ledger-floor-XXXXXX"_qs};
    SqliteDatabase database{home.filePath(u"floor.sqlite"_qs)};

    BareWrites() {
        database.write([](SqliteTransaction& transaction) {
            transaction.execute(PluginJobStore::createTableSql().toStdString());
            for (const QString& index : PluginJobStore::createIndexSql())
                transaction.execute(index.toStdString());
        });
    }
    void job(const PluginJobRecord& job) {
        database.write([&](SqliteTransaction& transaction) {
            transaction.execute(
                "INSERT INTO plugin_jobs (id, automation_id, plugin_id, command_id, trigger_event, "
                "trigger_id,\n"
                "    event_id, run_id, status, scheduled_for, attempt, dedupe_key, created_at, updated_at)\n"
                "VALUES (?, ?, ?, ?, 'scheduled', ?, ?, ?, 'queued', ?, 0, ?, ?, ?)",
                {job.id, job.automationID, job.pluginID, job.commandID, job.triggerID, job.eventID, job.runID,
                 job.scheduledFor, job.dedupeKey, job.createdAt, job.updatedAt});
        });
        const double started = time::now();
        database.write([&](SqliteTransaction& transaction) {
            transaction.execute(
                "UPDATE plugin_jobs SET status = 'running', attempt = attempt + 1, started_at = ?,\n"
                "    updated_at = ? WHERE id = ?",
                {started, started, job.id});
        });
        const double finished = time::now();
        database.write([&](SqliteTransaction& transaction) {
            transaction.execute(
                "UPDATE plugin_jobs SET status = 'succeeded', finished_at = ?, updated_at = ?\n"
                "WHERE id = ?",
                {finished, finished, job.id});
        });
    }
};

// Time per job through the ledger and bare, side by side: blocks of jobs taken in turn, so that both
// see the same disk (its syncs dominate, and other programs change their cost from second to second).
std::pair<double, double> measureAgainstFloor(int jobs) {
    Ledger ledger;
    Runner runner;
    BareWrites bare;
    constexpr int block = 20;
    double ledgerSeconds = 0;
    double bareSeconds = 0;
    for (int first = 0; first < jobs; first += block) {
        const int last = std::min(jobs, first + block);
        Clock::time_point start = Clock::now();
        for (int n = first; n < last; ++n) {
            const PluginJobRecord job = ledger.store->enqueueOnce(jobNumber(n));
            carryOut(*ledger.store, runner, job);
        }
        ledgerSeconds += secondsSince(start);
        start = Clock::now();
        for (int n = first; n < last; ++n)
            bare.job(jobNumber(n));
        bareSeconds += secondsSince(start);
    }
    return {ledgerSeconds / jobs, bareSeconds / jobs};
}

void parseArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const auto value = [&] {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "bench-ledger: %s needs a value\n", argv[i]);
                std::exit(2);
            }
            return argv[++i];
        };
        if (std::strcmp(argv[i], "--jobs") == 0)
            jobCount = std::max(10, std::atoi(value()));
        else if (std::strcmp(argv[i], "--samples") == 0)
            samples = std::max(2, std::atoi(value()));
        else if (std::strcmp(argv[i], "--folder") == 0)
            folder = QString::fromLocal8Bit(value());
        else {
            std::fprintf(stderr, "usage: bench-ledger [--jobs N] [--samples S] [--folder PATH]\n");
            std::exit(2);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    parseArguments(argc, argv);
    std::printf("bench-ledger: the job ledger on %s (WAL journal, every change a transaction of its own)\n",
                qPrintable(QDir::toNativeSeparators(folder)));
    std::printf("%8s  %12s  %12s  %16s  %16s\n", "queued", "enqueue/s", "jobs/s", "start p50 (ms)",
                "start p99 (ms)");
    Round large;
    for (const int backlog : {10, jobCount}) {
        const Round round = measureLedger(backlog);
        std::printf("%8d  %12.0f  %12.0f  %16.2f  %16.2f\n", backlog, 1 / round.enqueuePerJob,
                    1 / round.drainPerJob, round.latencyP50 * 1000, round.latencyP99 * 1000);
        std::fflush(stdout);
        if (backlog == jobCount)
            large = round;
    }
    std::printf("ledger file growth per 10,000 finished jobs: %.2f MB (%lld bytes per job)\n",
                static_cast<double>(large.growthBytes) * 10000 / (1024 * 1024),
                static_cast<long long>(large.growthBytes));
    const int compared = std::min(jobCount, 2000);
    const auto [ledgerPerJob, floorPerJob] = measureAgainstFloor(compared);
    std::printf(
        "per job, %d jobs in turn with the bare writes: ledger %.3f ms (enqueue, start, run, finish), "
        "bare %.3f ms (insert, 2 updates)\n",
        compared, ledgerPerJob * 1000, floorPerJob * 1000);
    std::printf("ledger-vs-floor: %.2f\n", ledgerPerJob / floorPerJob);
    return 0;
}
