// A whole synchronisation over loopback HTTP, downloading or uploading 10,000 and 100,000 rows, with and without
// zlib compression, beside SQLite applying the same rows in one transaction.
//
// Engine side: a fresh database per iteration with one table (id INTEGER primary key, name VARCHAR(40), amount
// INTEGER) and the tests' loopback synchronisation server on 127.0.0.1 over HTTP. "download": the server sends
// every row and the client stores and commits them; "upload": every row was inserted beforehand (outside the timed
// part) and the client sends them and settles them on the acknowledgement. The timed part is one cvSynchronize,
// server work included (the server decodes and encodes with its own, unoptimised code and runs in this process),
// so the figures are an upper bound of the client's own cost.
//
// SQLite side (SQLCipher's library without a key): the same rows inserted into a fresh file in one transaction with
// a prepared statement, journal_mode=WAL and synchronous=FULL (the engine flushes at its commit).
//
// Counters: rows_per_s; bytes_per_row: HTTP body bytes (both directions) per row, what goes over the wire.
//
// Built by the default build, run by hand (a release build for figures that mean anything); never part of a test.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "SqlitePeer.h"
#include "engine/core/db/CVConnection.h"
#include "engine/kit/DbKit.h"
#include "engine/sync/CVSyncClient.h"
#include "support/syncserver/SyncTestServer.h"

namespace {

using testsupport::SyncDownloadOp;
using testsupport::SyncPlan;
using testsupport::SyncTestServer;

// A folder of this run, removed at exit.
std::filesystem::path benchDir() {
    struct Dir {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("kolvaet-syncbench-" + std::to_string(getpid()));
        Dir() { std::filesystem::create_directories(path); }
        ~Dir() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Dir dir;
    return dir.path;
}

std::string nameOf(int64_t id) {
    return "customer number " + std::to_string(id);
}
int64_t amountOf(int64_t id) {
    return id * 37 % 100000;
}

std::unique_ptr<SyncTestServer> newServer() {
    return std::make_unique<SyncTestServer>(
        SyncTestServer::Transport::http,
        std::vector<testsupport::SyncTableSchema>{{"t1", {{"id", 2, false}, {"name", 9, true}, {"amount", 2, true}}, {0}}});
}

// One fresh engine database with the table; the context is shut down with it.
class EngineDb {
  public:
    EngineDb() {
        cvRegisterContext(&ctx_);
        // The client's entries live in the engine globals, which go with the last registered context: the
        // previous iteration's database took them with it, so every new one installs them again.
        cvInstallSyncClient();
        const auto file = benchDir() / "sync.db";
        std::filesystem::remove(file);
        bool created = false;
        cvCreateDatabase(&ctx_, ("DBF=" + file.string()).c_str(), nullptr, &created);
        ok_ = created;
        cvOnConnection(&ctx_, [] {
            kitCreateTable("t1", {{"id", kCVInteger}, {"name", kCVVarchar, 40, true}, {"amount", kCVInteger, 0, true}},
                           {KitIndex{{0}}});
            cvCommit();
        });
        ok_ = ok_ && ctx_.sqlcode == 0;
    }
    ~EngineDb() { cvShutdownEngine(&ctx_); }
    bool ok() const { return ok_; }
    CVContext& ctx() { return ctx_; }

    bool insertRows(int64_t rows) {
        cvOnConnection(&ctx_, [&] {
            for (int64_t i = 1; i <= rows; ++i)
                kitInsert("t1", {i, nameOf(i), amountOf(i)});
            cvCommit();
        });
        return ctx_.sqlcode == 0;
    }
    bool sync(uint16_t port, bool zlib, CVSyncOutcome* outcome) {
        CVSyncInfo info;
        cvSyncInfoInit(&info);
        info.userName = "bench";
        info.password = CVSecretText("bench-password");
        info.version = "v1";
        info.stream = "http";
        info.streamParms =
            CVSecretText("host=127.0.0.1;port=" + std::to_string(port) + (zlib ? ";compression=zlib" : ""));
        cvSynchronize(&ctx_, &info, nullptr, nullptr, outcome);
        return ctx_.sqlcode == 0;
    }

  private:
    CVContext ctx_;
    bool ok_ = false;
};

void report(benchmark::State& state, int64_t rows, uint64_t wireBytes) {
    const double total = static_cast<double>(rows) * static_cast<double>(state.iterations());
    state.counters["rows_per_s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
    state.counters["bytes_per_row"] = benchmark::Counter(static_cast<double>(wireBytes) / total);
}

void BM_SyncDownload(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const bool zlib = state.range(1) != 0;
    auto server = newServer();
    SyncPlan plan;
    plan.compression = zlib;
    auto& ops = plan.download[""]["t1"];
    for (int64_t i = 1; i <= rows; ++i)
        ops.push_back({SyncDownloadOp::upsert, {i, nameOf(i), amountOf(i)}, 0, {}});
    server->setPlan(plan);
    uint64_t wire = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<EngineDb>();
        if (!db->ok()) {
            state.SkipWithError("cannot create the database");
            break;
        }
        const uint64_t before = server->wireBytesIn() + server->wireBytesOut();
        CVSyncOutcome outcome;
        state.ResumeTiming();
        const bool ok = db->sync(server->port(), zlib, &outcome);
        state.PauseTiming();
        wire += server->wireBytesIn() + server->wireBytesOut() - before;
        if (!ok || outcome.status.receivedInserts != static_cast<uint32_t>(rows)) {
            state.SkipWithError(("the download failed: " + std::to_string(db->ctx().sqlcode)).c_str());
            break;
        }
        db.reset();
        state.ResumeTiming();
    }
    report(state, rows, wire);
}

void BM_SyncUpload(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const bool zlib = state.range(1) != 0;
    auto server = newServer();
    SyncPlan plan;
    plan.compression = zlib;
    server->setPlan(plan);
    uint64_t wire = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<EngineDb>();
        if (!db->ok() || !db->insertRows(rows)) {
            state.SkipWithError("cannot create the database");
            break;
        }
        const uint64_t before = server->wireBytesIn() + server->wireBytesOut();
        CVSyncOutcome outcome;
        state.ResumeTiming();
        const bool ok = db->sync(server->port(), zlib, &outcome);
        state.PauseTiming();
        wire += server->wireBytesIn() + server->wireBytesOut() - before;
        if (!ok || outcome.status.sentInserts != static_cast<uint32_t>(rows) ||
            server->lastUpload().size() != static_cast<size_t>(rows)) {
            state.SkipWithError(("the upload failed: " + std::to_string(db->ctx().sqlcode)).c_str());
            break;
        }
        db.reset();
        state.ResumeTiming();
    }
    report(state, rows, wire);
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void BM_SqliteApply(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const auto file = benchDir() / "peer.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(file);
        std::filesystem::remove(file.string() + "-wal");
        std::filesystem::remove(file.string() + "-shm");
        sqlite3* db = nullptr;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK || !exec(db, "PRAGMA journal_mode=WAL") ||
            !exec(db, "PRAGMA synchronous=FULL") ||
            !exec(db, "CREATE TABLE t1 (id INTEGER PRIMARY KEY, name VARCHAR(40), amount INTEGER)")) {
            state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_close(db);
            break;
        }
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t1 VALUES (?, ?, ?)", -1, &insert, nullptr);
        state.ResumeTiming();
        bool ok = insert != nullptr && exec(db, "BEGIN");
        for (int64_t i = 1; ok && i <= rows; ++i) {
            const std::string name = nameOf(i);
            sqlite3_bind_int64(insert, 1, i);
            sqlite3_bind_text(insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 3, amountOf(i));
            ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
        }
        ok = ok && exec(db, "COMMIT");
        state.PauseTiming();
        if (!ok)
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.ResumeTiming();
        if (!ok)
            break;
    }
    report(state, rows, 0);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int64_t rows : {10000, 100000})
        for (int64_t zlib : {0, 1})
            b->Args({rows, zlib});
    b->ArgNames({"rows", "zlib"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_SyncDownload)->Apply(sizes);
BENCHMARK(BM_SyncUpload)->Apply(sizes);
BENCHMARK(BM_SqliteApply)->Arg(10000)->Arg(100000)->ArgName("rows")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The SQLite side in the results' context.
[[maybe_unused]] const bool kPeerNamed = benchsql::namePeerInContext();
