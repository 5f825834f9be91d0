// gc_load DSN USER PASSWORD load SECONDS CLIENTS ROWS | scan
#include "fbclient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Set once in main before a thread starts and only read afterwards, so the writers share them
// without a lock.
std::string dsn, user, password;

// Errors that overlapping writers are expected to cause. The duplicate-key codes belong here
// because a DELETE that finds no row still commits: two writers that draw the same ID can both go
// on to insert it.
bool Conflict(const fb::Error& e) {
    return e.Has(isc_update_conflict) || e.Has(isc_deadlock) || e.Has(isc_lock_conflict) ||
           e.Has(isc_unique_key_violation) || e.Has(isc_no_dup);
}

// An update of a row that a concurrent delete removed, as the engine
// reports it when the deleted version was being collected.
bool Erased(const fb::Error& e) { return std::string(e.what()).find("erased record") != std::string::npos; }

// The time covers starting the transaction, preparing, executing, fetching and committing, not the
// count alone.
double ScanMs(fb::Connection& c) {
    const auto t0 = Clock::now();
    fb::Transaction t(c, true);
    fb::Statement s(c, t, "SELECT COUNT(*) FROM T");
    s.Execute(t);
    s.Fetch();
    s.Close();
    t.Commit();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The first line counts what a writer committed or lost; the second comes from the monitoring
// tables through AddStats.
struct Counts {
    long updates = 0, deletes = 0, inserts = 0, conflicts = 0, erased = 0;
    long backouts = 0, purges = 0, expunges = 0;
};

// What this attachment's own statements collected: its record statistics.
void AddStats(fb::Connection& c, Counts& n) {
    // The query sees only the connection it runs on, so call this on the connection that did the
    // work, before it closes. Values are added to n, and without a row n stays as it was.
    fb::Transaction t(c, true);
    fb::Statement s(c, t,
                    "SELECT R.MON$RECORD_BACKOUTS, R.MON$RECORD_PURGES, R.MON$RECORD_EXPUNGES "
                    "FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                    "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    s.Execute(t);
    if (s.Fetch()) {
        n.backouts += s.Out().GetInteger(0);
        n.purges += s.Out().GetInteger(1);
        n.expunges += s.Out().GetInteger(2);
    }
    s.Close();
    t.Commit();
}

long CountOf(fb::Connection& c, const char* sql) {
    fb::Transaction t(c, true);
    fb::Statement s(c, t, sql);
    s.Execute(t);
    s.Fetch();
    const long n = static_cast<long>(s.Out().GetInteger(0));
    s.Close();
    t.Commit();
    return n;
}

// Counts gather in a local and reach out only after a full run. Exceptions must end here, since
// one that left a thread function would terminate the process.
void Writer(int id, int rows, Clock::time_point end, Counts& out, std::atomic<bool>& failed) {
    try {
        fb::Connection c(dsn, user, password);
        // A fixed seed for each id gives every writer its own repeatable sequence: id 0 seeds with
        // 1, id 1 with 7920.
        std::mt19937 rng(static_cast<unsigned>(id) * 7919u + 1u);
        // rows must be at least 1 for the range to be valid. op draws 0 to 9 and only 0 deletes,
        // so about one round in ten.
        std::uniform_int_distribution<int> row(1, rows), value(0, 999999), op(0, 9);
        // This transaction serves only to prepare the three statements, which then run in later
        // transactions.
        fb::Transaction first(c, false);
        fb::Statement upd(c, first, "UPDATE T SET X = ? WHERE ID = ?");
        fb::Statement del(c, first, "DELETE FROM T WHERE ID = ?");
        fb::Statement ins(c, first, "INSERT INTO T (ID, X, PAD) VALUES (?, ?, ?)");
        first.Commit();
        const std::string pad(80, 'p');
        Counts n;
        while (Clock::now() < end) {
            const int r = row(rng);
            const bool remove = op(rng) == 0;
            try {
                fb::Transaction t(c, false);
                if (remove) {
                    del.In().SetInteger(0, r);
                    del.Execute(t);
                    t.Commit();
                    ++n.deletes;
                    // The delete is already committed, so other writers can find the row absent.
                    // If this insert fails, the delete stays counted and the row stays missing
                    // until a later round inserts it.
                    fb::Transaction t2(c, false);
                    ins.In().SetInteger(0, r);
                    ins.In().SetInteger(1, value(rng));
                    ins.In().SetVarying(2, pad);
                    ins.Execute(t2);
                    t2.Commit();
                    ++n.inserts;
                } else {
                    upd.In().SetInteger(0, value(rng));
                    upd.In().SetInteger(1, r);
                    upd.Execute(t);
                    t.Commit();
                    // Counts committed statements, even where the ID was absent and no row
                    // changed.
                    ++n.updates;
                }
            } catch (const fb::Error& e) {
                if (Erased(e)) {
                    ++n.erased;
                    continue;
                }
                // Anything unexpected leaves the loop for the outer handler, which ends this
                // writer and marks the whole run failed.
                if (!Conflict(e)) throw;
                ++n.conflicts;
            }
        }
        AddStats(c, n);
        out = n;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %d: %s\n", id, e.what());
        failed = true;
    }
}

int Load(int seconds, int clients, int rows) {
    {
        fb::Connection c(dsn, user, password);
        ScanMs(c);  // the pages into the cache before the clock starts
    }
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::atomic<bool> failed{false};
    std::vector<Counts> counts(static_cast<std::size_t>(clients));
    std::vector<double> scans;
    Counts scanner;
    long collectors = 0;
    std::vector<std::thread> threads;
    // counts has its full size before the first thread starts and is never resized, so the
    // references stay valid.
    for (int i = 0; i < clients; ++i)
        threads.emplace_back(Writer, i, rows, end, std::ref(counts[static_cast<std::size_t>(i)]),
                             std::ref(failed));
    try {
        fb::Connection c(dsn, user, password);
        // A pause begins only if it finishes before the end, though the scan after it may run
        // over. With 2 seconds and 10 ms scans, they start near 0.5, 1.01 and 1.52; 1.53 + 0.5
        // passes 2, so three run.
        while (Clock::now() + std::chrono::milliseconds(500) < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            scans.push_back(ScanMs(c));
        }
        AddStats(c, scanner);
        collectors = CountOf(c, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$USER = 'Garbage Collector'");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scanner: %s\n", e.what());
        failed = true;
    }
    // Reached even when the scanner failed, because destroying a joinable thread terminates the
    // process.
    for (auto& t : threads) t.join();
    // Includes the writers' connecting, preparing and final statistics, so it exceeds the
    // requested seconds and slightly lowers updates_per_s.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (failed) return 1;
    // The scanner's own collection is included in the totals; its update, delete and insert counts
    // are zero.
    Counts total = scanner;
    for (const auto& n : counts) {
        total.updates += n.updates;
        total.deletes += n.deletes;
        total.inserts += n.inserts;
        total.conflicts += n.conflicts;
        total.erased += n.erased;
        total.backouts += n.backouts;
        total.purges += n.purges;
        total.expunges += n.expunges;
    }
    std::sort(scans.begin(), scans.end());
    // With an even number this takes the upper middle value: of four scans, the third smallest.
    const double median = scans.empty() ? 0 : scans[scans.size() / 2];
    const double worst = scans.empty() ? 0 : scans.back();
    std::printf("updates=%ld deletes=%ld inserts=%ld conflicts=%ld erased=%ld elapsed=%.3f "
                "updates_per_s=%.1f scans=%zu scan_median_ms=%.2f scan_max_ms=%.2f "
                "backouts=%ld purges=%ld expunges=%ld scanner_collected=%ld gc_attachment=%ld\n",
                total.updates, total.deletes, total.inserts, total.conflicts, total.erased, elapsed,
                total.updates / elapsed, scans.size(), median, worst, total.backouts,
                total.purges, total.expunges, scanner.purges + scanner.expunges, collectors);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: gc_load DSN USER PASSWORD load SECONDS CLIENTS ROWS | scan\n");
        return 2;
    }
    dsn = argv[1];
    user = argv[2];
    password = argv[3];
    const std::string mode = argv[4];
    try {
        // A load with the wrong number of arguments falls through to the message at the end and
        // exit code 2.
        if (mode == "load" && argc == 8)
            return Load(std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]));
        if (mode == "scan") {
            fb::Connection c(dsn, user, password);
            const double ms = ScanMs(c);
            Counts n;
            // Same connection as the scan, so the figures show what that scan collected.
            AddStats(c, n);
            std::printf("final_scan_ms=%.2f final_scan_collected=%ld\n", ms, n.purges + n.expunges);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gc_load: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "gc_load: bad arguments\n");
    return 2;
}
