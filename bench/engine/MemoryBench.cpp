// Peak memory of one large transaction: a new table filled with --rows rows (about 220 bytes each) in a single
// transaction and committed, on the engine beside the system's SQLite, each side in a process of its own, so
// that each one's peak resident size (getrusage's ru_maxrss, what /usr/bin/time -v shows) is its own. Both
// sides keep their default caches unless --cache=BYTES sets both (the engine's cache_max_size, SQLite's
// cache_size); --indexes adds two secondary indexes, one of them on a random key.
//
//   taskset -c 2 build/release/bench/engine/engine_memory_bench [--rows=N (1000000)] [--indexes] [--cache=BYTES]
//       [--dir=DIR (the temporary folder)]
//
// Printed: per side the peak resident KiB, the seconds and the file's size; then the engine's peak over
// SQLite's. Ends 0 when both sides committed every row.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/api/CVApi.h"

namespace {

// Runs the same load twice, once per library, and compares what each run cost. The parent parses
// the options, then for each side forks a child that builds the schema, times the inserts and the
// commit, and sends one fixed-size Report back through a pipe. The sides run one after the other
// and share nothing but the settings and the row generator, so neither's memory counts in the
// other's peak. The parent prints a side's figures only when its report has no error and the full
// row count.
struct Settings {
    int64_t rows = 1000000;
    bool indexes = false;
    int64_t cacheBytes = 0;  // 0: each side's default
    std::string dir;
};

// What a side reports through its pipe.
struct Report {
    // The struct crosses the pipe as raw bytes, so its members must stay trivially copyable; that
    // is why the error is a char array and not a std::string.
    long peakKib = 0;
    double seconds = 0;
    int64_t fileBytes = 0;
    int64_t rows = 0;
    char error[200] = {};
};

const char* const kCreate =
    "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), n INTEGER, pad VARCHAR(200), amount NUMERIC(10,2))";
const char* const kIndexes[] = {"CREATE INDEX t_name ON t (name)", "CREATE INDEX t_n ON t (n, amount)"};
const char* const kInsert = "INSERT INTO t VALUES (?, ?, ?, ?, ?)";

// Row i's values, the same on both sides: a random-looking name, a small number, a long text, an amount.
struct RowValues {
    std::string name;
    int64_t n = 0;
    std::string pad;
    double amount = 0;
};
// Depends on i alone, so both sides get identical rows without sharing data. The product wraps
// modulo 2^64, which is well defined for unsigned. All three numbers come from the low decimal
// digits of x: if x ends in 12345678, the name is "name12345678", n is 678 and amount is 456.78.
void rowValues(int64_t i, RowValues* v) {
    uint64_t x = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    char name[24];
    std::snprintf(name, sizeof name, "name%08llu", static_cast<unsigned long long>(x % 100000000));
    v->name = name;
    v->n = static_cast<int64_t>(x % 1000);
    // 180 characters plus the digits of i: row 1000000 gets 187, within the column's 200.
    v->pad.assign(180, 'x');
    v->pad += std::to_string(i);
    v->amount = static_cast<double>(x % 100000) / 100.0;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ru_maxrss is a high-water mark in KiB on Linux, so reading it after the database is closed still
// gives the peak. It covers the calling process only, so the child has to call it.
long peakKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string text(const CVError* error) {
    char buffer[256];
    cvApiErrorText(error, buffer, sizeof buffer);
    return buffer;
}

// Cuts the text to 199 characters and a terminator. An empty error means no failure, and callers
// test its first byte for that.
void setError(Report* r, const std::string& what) {
    std::snprintf(r->error, sizeof r->error, "%s", what.c_str());
}

void engineSide(const Settings& s, const std::string& path, Report* r) {
    if (CVDatabaseManager::Init() != 1)
        return setError(r, "the engine did not start");
    std::string connection = "DBF=" + path;
    if (s.cacheBytes > 0)
        connection += ";cache_max_size=" + std::to_string(s.cacheBytes);
    CVError error;
    CVConnection* c = CVDatabaseManager::CreateDatabase(connection.c_str(), nullptr, &error);
    if (c == nullptr) {
        setError(r, "create: " + text(&error));
        CVDatabaseManager::Fini();
        return;
    }
    bool ok = c->ExecuteStatement(kCreate);
    for (const char* index : kIndexes)
        ok = ok && (!s.indexes || c->ExecuteStatement(index));
    // Commits the schema on its own, so that the later commit covers just the rows.
    ok = ok && c->Commit();
    // A failed schema step also leaves st null, so one branch reports both kinds of failure.
    CVPreparedStatement* st = ok ? c->PrepareStatement(kInsert) : nullptr;
    if (st == nullptr) {
        setError(r, "schema: " + text(c->GetLastError()));
        c->Close(nullptr);
        CVDatabaseManager::Fini();
        return;
    }
    const double start = now();
    RowValues v;
    for (int64_t i = 1; i <= s.rows; ++i) {
        rowValues(i, &v);
        if (!st->SetParameterIntegerOfType(1, i, kCVValueInt64) ||
            !st->SetParameterString(2, v.name.data(), static_cast<int32_t>(v.name.size())) ||
            !st->SetParameterIntegerOfType(3, v.n, kCVValueInt64) ||
            !st->SetParameterString(4, v.pad.data(), static_cast<int32_t>(v.pad.size())) ||
            !st->SetParameterDouble(5, v.amount) || !st->ExecuteStatement()) {
            setError(r, "insert: " + text(c->GetLastError()));
            break;
        }
        // Set after the row went in, so after a failure it holds the last good row: 41 if row 42
        // fails.
        r->rows = i;
    }
    if (r->error[0] == '\0' && !c->Commit())
        setError(r, "commit: " + text(c->GetLastError()));
    // The time includes generating the rows and the commit, but not the schema or the close; the
    // SQLite side is timed over the same span.
    r->seconds = now() - start;
    st->Close();
    c->Close(nullptr);
    CVDatabaseManager::Fini();
}

void sqliteSide(const Settings& s, const std::string& path, Report* r) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return setError(r, "open");
    const auto exec = [&](const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        // The message is copied into the report before it is freed. SQLite may leave it null, and
        // then the connection's own text is used.
        setError(r, sql + ": " + (message != nullptr ? message : sqlite3_errmsg(db)));
        sqlite3_free(message);
        return false;
    };
    // A negative cache_size is a size in KiB rather than a number of pages: 16777216 bytes become
    // -16384.
    bool ok = (s.cacheBytes <= 0 || exec("PRAGMA cache_size = -" + std::to_string(s.cacheBytes / 1024))) &&
              exec(kCreate);
    for (const char* index : kIndexes)
        ok = ok && (!s.indexes || exec(index));
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr) == SQLITE_OK;
    const double start = now();
    // Without an explicit transaction SQLite would commit each insert by itself.
    ok = ok && exec("BEGIN");
    RowValues v;
    for (int64_t i = 1; ok && i <= s.rows; ++i) {
        rowValues(i, &v);
        sqlite3_bind_int64(st, 1, i);
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so v must stay unchanged
        // until the step is done. The next rowValues call comes after the reset, and every
        // parameter is bound again before the next step.
        sqlite3_bind_text(st, 2, v.name.data(), static_cast<int>(v.name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 3, v.n);
        sqlite3_bind_text(st, 4, v.pad.data(), static_cast<int>(v.pad.size()), SQLITE_STATIC);
        sqlite3_bind_double(st, 5, v.amount);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        if (!ok)
            setError(r, std::string("insert: ") + sqlite3_errmsg(db));
        else
            r->rows = i;
    }
    if (ok)
        exec("COMMIT");
    r->seconds = now() - start;
    // The statement goes first, because sqlite3_close refuses a connection that still has one
    // open. Finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Runs a side in a child process and reads its report back.
Report runSide(const Settings& s, bool engine, const std::string& path) {
    // A leftover file at this path would already hold table t and make the CREATE TABLE fail.
    std::filesystem::remove(path);
    int pipeEnds[2];
    Report r;
    if (pipe(pipeEnds) != 0) {
        setError(&r, "pipe");
        return r;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        Report mine;
        if (engine)
            engineSide(s, path, &mine);
        else
            sqliteSide(s, path, &mine);
        // Taken after the side has closed its database, so the peak includes the commit and the
        // shutdown.
        mine.peakKib = peakKib();
        std::error_code ec;
        mine.fileBytes = static_cast<int64_t>(std::filesystem::file_size(path, ec));
        const bool written = write(pipeEnds[1], &mine, sizeof mine) == static_cast<ssize_t>(sizeof mine);
        // _exit skips the stdio flush, so heading lines still buffered from the parent are not
        // printed a second time by the child.
        _exit(written ? 0 : 1);
    }
    // The parent must drop its write end, or its read would never see the end of the pipe if the
    // child died without writing.
    close(pipeEnds[1]);
    const bool read = child > 0 && ::read(pipeEnds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    close(pipeEnds[0]);
    // After a failed fork child is -1, which waitpid would take as "any child".
    if (child > 0)
        waitpid(child, nullptr, 0);
    if (!read)
        setError(&r, "the side ended without its report");
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-journal");
    std::filesystem::remove(path + "~");
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--rows=", 0) == 0) {
            // Text without digits becomes 0, which the check after the loop rejects.
            s.rows = std::atoll(a.c_str() + 7);
        } else if (a == "--indexes") {
            s.indexes = true;
        } else if (a.rfind("--cache=", 0) == 0) {
            s.cacheBytes = std::atoll(a.c_str() + 8);
        } else if (a.rfind("--dir=", 0) == 0) {
            s.dir = a.substr(6);
        } else {
            std::fprintf(stderr, "usage: %s [--rows=N] [--indexes] [--cache=BYTES] [--dir=DIR]\n", argv[0]);
            return 2;
        }
    }
    if (s.rows < 1) {
        std::fprintf(stderr, "--rows must be at least 1\n");
        return 2;
    }
    const std::filesystem::path dir = s.dir.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(s.dir);
    // The process id keeps runs at the same time in one folder from using each other's files.
    const std::string stem = (dir / ("memory-bench-" + std::to_string(getpid()))).string();
    std::printf("one transaction of %lld rows%s, %s caches\n", static_cast<long long>(s.rows),
                s.indexes ? " with two indexes" : "",
                s.cacheBytes > 0 ? (std::to_string(s.cacheBytes) + "-byte").c_str() : "default");
    std::printf("%-8s %14s %10s %14s\n", "side", "peak_rss_kib", "seconds", "file_bytes");
    const Report engine = runSide(s, true, stem + ".cvl");
    const Report sqlite = runSide(s, false, stem + ".sqlite");
    bool ok = true;
    for (const auto& [name, r] : {std::pair<const char*, const Report&>{"engine", engine}, {"sqlite", sqlite}}) {
        // The row count is checked as well as the message, so a side that stopped short without a
        // text also counts as failed.
        if (r.error[0] != '\0' || r.rows != s.rows) {
            std::printf("%-8s failed after %lld rows: %s\n", name, static_cast<long long>(r.rows), r.error);
            ok = false;
            continue;
        }
        std::printf("%-8s %14ld %10.2f %14lld\n", name, r.peakKib, r.seconds, static_cast<long long>(r.fileBytes));
    }
    // Above 1 the engine needed more memory: 30000 KiB against 20000 prints 1.50.
    if (ok && sqlite.peakKib > 0)
        std::printf("peak engine / sqlite %.2f\n", static_cast<double>(engine.peakKib) / sqlite.peakKib);
    return ok ? 0 : 1;
}
