// The engine's B-tree beside SQLite's in one run: 100,000 inserts of 64-bit keys (random and ascending, the
// same sequence for both) and 100,000 random lookups of present keys, with the same page size and the same
// cache in bytes.
//
// Engine side: a table (k BIGINT, v BIGINT) with its primary key on k, built from the row layer directly: an
// insert stores the row image, adds its row directory entry and its key entry (cvIndexInsert, with the
// uniqueness check); a lookup seeks the key (CVIndexScan::SeekKey) and fetches the whole row. All of it runs
// as engine-internal work under the engine mutex, which the benchmark holds throughout.
//
// SQLite side (SQLCipher's library without a key, so plain SQLite pages):
//   "sqlite_index": a rowid table (k, v) with a unique index on k. This is the fair twin of the engine's
//     layout: rows live apart from the key's B-tree (engine: records found through the row directory;
//     SQLite: the rowid table), the key's B-tree maps key to row id, and a lookup is an index seek plus a row
//     fetch in both.
//   "sqlite_without_rowid": a WITHOUT ROWID table keyed on k, where the row sits in the key's B-tree. Shown
//     for reference only: one B-tree per insert and lookup instead of two structures.
//
// Durability settings, chosen to match the engine. Per insert the engine only changes pages in its cache:
// nothing is written, logged or flushed until the checkpoint, which writes the changed pages to places the
// last durable state does not use, flushes, then writes the header. The SQLite twin of that is WAL
// (journal_mode=WAL: changed pages go to the log, not over the durable ones) inside one transaction for
// the whole insert run, with synchronous=FULL because the engine store here flushes at its checkpoint
// (flushToStorage on, its default). The timed insert run ends with the commit on both sides (engine:
// cvStoreCommit; SQLite: COMMIT, which also runs its automatic WAL checkpoint into the database file).
// locking_mode=EXCLUSIVE because the engine store is used by one request at a time under the engine mutex
// and takes no lock per statement.
//
// Cache: the engine's budget (page cache and row cache together; cache size, minimum and maximum all set
// to the same bytes) against SQLite's page cache (PRAGMA cache_size = -KiB). Two sizes: one that holds the
// whole database of either side and one that does not.
//
// Any error aborts the benchmark case with the engine's error text or SQLite's message.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "SqlitePeer.h"
#include "engine/core/CVCurrent.h"
#include "engine/core/CVError.h"
#include "engine/core/storage/CVStore.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/core/values/CVValueTypes.h"

namespace {

constexpr size_t kRows = 100000;
constexpr uint16_t kPageSize = 4096;
constexpr int64_t kLargeCacheKiB = 16384;  // holds every page of either side
constexpr int64_t kSmallCacheKiB = 1024;   // a fraction of them

// The value stored beside each key, checked by every lookup.
int64_t valueFor(int64_t key) {
    return static_cast<int64_t>(static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull + 1);
}

// The same keys for every case: distinct random 64-bit integers (negative ones included) in insertion
// order, the same keys ascending, and the order of the lookups.
struct Keys {
    std::vector<int64_t> random;
    std::vector<int64_t> ascending;
    std::vector<int64_t> lookups;
};

const Keys& keys() {
    static const Keys k = [] {
        Keys out;
        std::mt19937_64 gen(0x5EED0F0B7EEull);
        std::unordered_set<int64_t> seen;
        while (out.random.size() < kRows) {
            const auto key = static_cast<int64_t>(gen());
            if (seen.insert(key).second) {
                out.random.push_back(key);
            }
        }
        out.ascending = out.random;
        std::sort(out.ascending.begin(), out.ascending.end());
        out.lookups = out.random;
        std::shuffle(out.lookups.begin(), out.lookups.end(), gen);
        return out;
    }();
    return k;
}

// A folder of its own under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
  public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/engine_btree_bench.XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) {
            path_ = buffer.data();
        }
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Removes the files of one case so that the next starts from nothing.
    // Bytes of all files in the folder.
    uint64_t bytes() const {
        uint64_t total = 0;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
            if (entry.is_regular_file(ignored)) {
                total += entry.file_size(ignored);
            }
        }
        return total;
    }
    void clear() const {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }

  private:
    std::string path_;
};

// One registered engine context holding the engine mutex for the life of a benchmark case, as
// engine-internal work (no connection, no transaction slot: every row is visible).
class EngineRequest {
  public:
    EngineRequest() {
        ctx_.Init();
        ctx_.SetConnectionSlot(kCVNoConnectionSlot);
        registered_ = cvEngineInitMutex(&ctx_) == 1;
        if (registered_) {
            cvEngineMutexUnlock();
            cvEngineEnter(&ctx_);
        }
    }
    ~EngineRequest() {
        if (registered_) {
            cvCurrent().database = nullptr;
            cvUnregisterContext();
        }
    }
    EngineRequest(const EngineRequest&) = delete;
    EngineRequest& operator=(const EngineRequest&) = delete;

    bool ok() const { return registered_; }

    // "<what>: <error text>" from the request's error block.
    std::string failure(const std::string& what) const {
        CVError block;
        block.CopyFromContext(&ctx_);
        char text[256];
        cvErrorGetString(&block, text, sizeof text);
        return "engine " + what + " failed: " + (block.sqlcode == 0 ? std::string("(no error posted)") : text);
    }

  private:
    CVContext ctx_;
    bool registered_ = false;
};

// A fresh engine database with the table (k BIGINT, v BIGINT) and its primary key on k.
class EngineTable {
  public:
    EngineTable() = default;
    ~EngineTable() { Close(); }
    EngineTable(const EngineTable&) = delete;
    EngineTable& operator=(const EngineTable&) = delete;

    // Creates the database at path; false with the error in the request.
    bool Create(const std::string& path, int64_t cacheKiB) {
        cvCurrent().database = &db_;
        CVStoreParams p;
        p.path = path;
        p.create = true;
        p.pageSize = kPageSize;
        p.database = &db_;
        p.flushToStorage = true;
        const uint64_t bytes = static_cast<uint64_t>(cacheKiB) * 1024;
        p.cacheSize = bytes;
        p.cacheMinSize = bytes;
        p.cacheMaxSize = bytes;
        uint8_t state = 0;
        store_ = cvStoreOpen(p, &state);
        if (!store_ || !cvStoreFinishCreation(store_.get())) {
            return false;
        }
        rows_.Attach(store_.get(), &db_);

        table_ = std::make_unique<CVTableDescriptor>();
        table_->name = "t";
        const char* names[] = {"k", "v"};
        for (uint16_t i = 0; i < 2; ++i) {
            CVColumnDescriptor c;
            c.id = static_cast<uint16_t>(i + 1);
            c.name = names[i];
            c.type = kCVBigint;
            table_->columns.push_back(c);
        }
        CVIndexDescriptor pk;
        pk.number = 0;
        pk.keys = {0};
        pk.flags = kCVIndexUniqueKey;
        pk.hashSize = 8;  // the whole normalised 64-bit key: no row fetch to decide equal prefixes
        pk.name = "pk";
        table_->indexes.push_back(pk);
        cvRowDirInitHeader(table_->DirHeader());
        if (!cvTableFinishDescriptor(table_.get())) {
            return false;
        }
        rows_.AddTable(table_.get());
        if (!cvIndexCreateHeader(table_.get(), 0)) {
            return false;
        }
        row_ = std::make_unique<CVRowBuffer>(table_.get());
        out_ = std::make_unique<CVRowBuffer>(table_.get());
        return row_->Block() && out_->Block();
    }

    // Stores the row, its row directory entry and its primary key entry.
    bool Insert(int64_t key, int64_t value) {
        put(*row_, 0, key);
        put(*row_, 1, value);
        const uint32_t record = row_->StoreImage();
        if (!record) {
            return false;
        }
        const uint32_t id = cvRowDirInsert(table_.get(), record, 15, 0);
        return id != 0 && cvIndexInsert(table_.get(), 0, id, *row_);
    }

    // Saves the root reference and makes everything durable.
    bool Commit() { return cvIndexSaveRoot(table_.get(), 0) && cvStoreCommit(store_.get()); }

    void StartLookups() { scan_.Init(table_.get(), 0); }

    // Pages read from the file since the last call.
    uint64_t PageReads() { return cvStoreProperty(store_.get(), CVStoreProperty::kPageReads); }

    // The value of a present key; *found false when the key is missing (no error posted then).
    bool Lookup(int64_t key, int64_t* value, bool* found) {
        put(*row_, 0, key);
        *found = false;
        if (!scan_.SeekKey(0, nullptr, 1, *row_, false)) {
            return false;
        }
        if (!scan_.Step(CVIndexScan::kForward, out_.get(), kCVAllColumns)) {
            return cvCurrent().errorPosted == 0;
        }
        *found = get(*out_, 0) == key;
        *value = get(*out_, 1);
        return true;
    }

    void Close() {
        scan_.Close();
        row_.reset();
        out_.reset();
        if (store_) {
            rows_.tables.clear();
            rows_.rowCache.reset();
            cvStoreClose(std::move(store_), false);
        }
        table_.reset();
        if (cvCurrent().database == &db_) {
            cvCurrent().database = nullptr;
        }
    }

  private:
    static void put(CVRowBuffer& row, uint16_t column, int64_t value) {
        std::memcpy(row.ColumnData(column), &value, sizeof value);
        row.SetNull(column, false);
    }
    static int64_t get(const CVRowBuffer& row, uint16_t column) {
        int64_t v;
        std::memcpy(&v, row.ColumnData(column), sizeof v);
        return v;
    }

    CVDbState db_;
    std::unique_ptr<CVStore> store_;
    CVRowStore rows_;
    std::unique_ptr<CVTableDescriptor> table_;
    std::unique_ptr<CVRowBuffer> row_;
    std::unique_ptr<CVRowBuffer> out_;
    CVIndexScan scan_;
};

enum class SqliteLayout { kIndex, kWithoutRowid };

// A fresh SQLite database with the table, its statements prepared once and reused.
class SqliteTable {
  public:
    SqliteTable() = default;
    ~SqliteTable() { Close(); }
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;

    bool Create(const std::string& path, SqliteLayout layout, int64_t cacheKiB) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            return fail("open");
        }
        const std::string pragmas = "PRAGMA page_size = " + std::to_string(kPageSize) + "; PRAGMA cache_size = -" +
                                    std::to_string(cacheKiB) +
                                    "; PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL;"
                                    " PRAGMA synchronous = FULL;";
        if (!exec(pragmas) || !exec(layout == SqliteLayout::kIndex
                                        ? "CREATE TABLE t(k INTEGER NOT NULL, v INTEGER NOT NULL);"
                                          " CREATE UNIQUE INDEX t_k ON t(k);"
                                        : "CREATE TABLE t(k INTEGER PRIMARY KEY, v INTEGER NOT NULL) WITHOUT ROWID;")) {
            return false;
        }
        if (!checkPageSize()) {
            return false;
        }
        return prepare("INSERT INTO t(k, v) VALUES (?1, ?2)", &insert_) &&
               prepare("SELECT v FROM t WHERE k = ?1", &select_) && prepare("BEGIN", &begin_) &&
               prepare("COMMIT", &commit_);
    }

    bool Begin() { return once(begin_, "BEGIN"); }
    bool Commit() { return once(commit_, "COMMIT"); }

    bool Insert(int64_t key, int64_t value) {
        sqlite3_bind_int64(insert_, 1, key);
        sqlite3_bind_int64(insert_, 2, value);
        const int rc = sqlite3_step(insert_);
        sqlite3_reset(insert_);
        return rc == SQLITE_DONE || fail("insert");
    }

    bool Lookup(int64_t key, int64_t* value, bool* found) {
        sqlite3_bind_int64(select_, 1, key);
        const int rc = sqlite3_step(select_);
        *found = rc == SQLITE_ROW;
        if (*found) {
            *value = sqlite3_column_int64(select_, 0);
        }
        sqlite3_reset(select_);
        return rc == SQLITE_ROW || rc == SQLITE_DONE || fail("lookup");
    }

    const std::string& error() const { return error_; }

    // Pages read from the file (cache misses) since the last call.
    uint64_t PageReads() {
        int current = 0;
        int highest = 0;
        sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
        return static_cast<uint64_t>(current);
    }

    void Close() {
        for (sqlite3_stmt** s : {&insert_, &select_, &begin_, &commit_}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db_) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }

  private:
    bool fail(const std::string& what) {
        error_ = "sqlite " + what + " failed: " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    }
    bool exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            error_ = "sqlite \"" + sql + "\" failed: " + (message ? message : sqlite3_errmsg(db_));
            sqlite3_free(message);
            return false;
        }
        return true;
    }
    bool prepare(const char* sql, sqlite3_stmt** statement) {
        return sqlite3_prepare_v2(db_, sql, -1, statement, nullptr) == SQLITE_OK ||
               fail(std::string("prepare of \"") + sql + "\"");
    }
    bool once(sqlite3_stmt* statement, const char* what) {
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        return rc == SQLITE_DONE || fail(what);
    }
    // page_size is silently ignored when it comes too late: make sure it took.
    bool checkPageSize() {
        sqlite3_stmt* s = nullptr;
        if (!prepare("PRAGMA page_size", &s)) {
            return false;
        }
        const int64_t size = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_finalize(s);
        if (size != kPageSize) {
            error_ = "sqlite page size is " + std::to_string(size) + ", not " + std::to_string(kPageSize);
            return false;
        }
        return true;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    std::string error_;
};

// Arguments of every case: key order (inserts only) and cache size.
const std::vector<int64_t>& insertKeys(int64_t ascending) {
    return ascending ? keys().ascending : keys().random;
}

void engineInsert(benchmark::State& state) {
    const auto& order = insertKeys(state.range(0));
    const int64_t cacheKiB = state.range(1);
    TempDir dir;
    EngineRequest request;
    if (!dir.ok() || !request.ok()) {
        state.SkipWithError(!dir.ok() ? "mkdtemp failed" : "engine mutex could not be registered");
        return;
    }
    uint64_t fileBytes = 0;  // of the database once closed (SQLite's log is then folded in and gone)
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<EngineTable>();
        if (!table->Create(dir.file("bench.db"), cacheKiB)) {
            state.SkipWithError(request.failure("create").c_str());
            break;
        }
        state.ResumeTiming();
        bool ok = true;
        for (int64_t key : order) {
            if (!table->Insert(key, valueFor(key))) {
                ok = false;
                break;
            }
        }
        if (!ok || !table->Commit()) {
            state.SkipWithError(request.failure(ok ? "commit" : "insert").c_str());
            break;
        }
        state.PauseTiming();
        table.reset();
        fileBytes = dir.bytes();
        dir.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * order.size()));
    state.counters["file_kib"] = static_cast<double>(fileBytes / 1024);
}

void sqliteInsert(benchmark::State& state, SqliteLayout layout) {
    const auto& order = insertKeys(state.range(0));
    const int64_t cacheKiB = state.range(1);
    TempDir dir;
    if (!dir.ok()) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    uint64_t fileBytes = 0;  // of the database once closed (SQLite's log is then folded in and gone)
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<SqliteTable>();
        if (!table->Create(dir.file("bench.sqlite"), layout, cacheKiB)) {
            state.SkipWithError(table->error().c_str());
            break;
        }
        state.ResumeTiming();
        bool ok = table->Begin();
        for (size_t i = 0; ok && i < order.size(); ++i) {
            ok = table->Insert(order[i], valueFor(order[i]));
        }
        if (!ok || !table->Commit()) {
            state.SkipWithError(table->error().c_str());
            break;
        }
        state.PauseTiming();
        table.reset();
        fileBytes = dir.bytes();
        dir.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * order.size()));
    state.counters["file_kib"] = static_cast<double>(fileBytes / 1024);
}

// Runs the lookups of every key in the shuffled order; false with a message when one fails or is wrong.
template <typename Table>
bool lookupAll(Table& table, std::string* message) {
    int64_t sum = 0;
    for (int64_t key : keys().lookups) {
        int64_t value = 0;
        bool found = false;
        if (!table.Lookup(key, &value, &found)) {
            return false;
        }
        if (!found || value != valueFor(key)) {
            *message = "lookup of key " + std::to_string(key) + (found ? " gave a wrong value" : " found nothing");
            return false;
        }
        sum += value;
    }
    benchmark::DoNotOptimize(sum);
    return true;
}

void engineLookup(benchmark::State& state) {
    const int64_t cacheKiB = state.range(0);
    TempDir dir;
    EngineRequest request;
    if (!dir.ok() || !request.ok()) {
        state.SkipWithError(!dir.ok() ? "mkdtemp failed" : "engine mutex could not be registered");
        return;
    }
    EngineTable table;
    bool ok = table.Create(dir.file("bench.db"), cacheKiB);
    for (size_t i = 0; ok && i < kRows; ++i) {
        ok = table.Insert(keys().random[i], valueFor(keys().random[i]));
    }
    if (!ok || !table.Commit()) {
        state.SkipWithError(request.failure("filling the table").c_str());
        return;
    }
    table.StartLookups();
    table.PageReads();
    for (auto _ : state) {
        std::string message;
        if (!lookupAll(table, &message)) {
            state.SkipWithError(message.empty() ? request.failure("lookup").c_str() : message.c_str());
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
    state.counters["page_reads_per_lookup"] =
        static_cast<double>(table.PageReads()) / static_cast<double>(std::max<int64_t>(1, state.iterations() * kRows));
}

void sqliteLookup(benchmark::State& state, SqliteLayout layout) {
    const int64_t cacheKiB = state.range(0);
    TempDir dir;
    if (!dir.ok()) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    SqliteTable table;
    bool ok = table.Create(dir.file("bench.sqlite"), layout, cacheKiB) && table.Begin();
    for (size_t i = 0; ok && i < kRows; ++i) {
        ok = table.Insert(keys().random[i], valueFor(keys().random[i]));
    }
    if (!ok || !table.Commit()) {
        state.SkipWithError(table.error().c_str());
        return;
    }
    table.PageReads();
    for (auto _ : state) {
        std::string message;
        if (!lookupAll(table, &message)) {
            state.SkipWithError(message.empty() ? table.error().c_str() : message.c_str());
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
    state.counters["page_reads_per_lookup"] =
        static_cast<double>(table.PageReads()) / static_cast<double>(std::max<int64_t>(1, state.iterations() * kRows));
}

void insertArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"ascending", "cache_kib"})
        ->ArgsProduct({{0, 1}, {kLargeCacheKiB, kSmallCacheKiB}})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void lookupArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"cache_kib"})
        ->Args({kLargeCacheKiB})
        ->Args({kSmallCacheKiB})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

BENCHMARK(engineInsert)->Name("insert/engine_btree")->Apply(insertArgs);
BENCHMARK_CAPTURE(sqliteInsert, index, SqliteLayout::kIndex)->Name("insert/sqlite_index")->Apply(insertArgs);
BENCHMARK_CAPTURE(sqliteInsert, without_rowid, SqliteLayout::kWithoutRowid)
    ->Name("insert/sqlite_without_rowid")
    ->Apply(insertArgs);
BENCHMARK(engineLookup)->Name("lookup/engine_btree")->Apply(lookupArgs);
BENCHMARK_CAPTURE(sqliteLookup, index, SqliteLayout::kIndex)->Name("lookup/sqlite_index")->Apply(lookupArgs);
BENCHMARK_CAPTURE(sqliteLookup, without_rowid, SqliteLayout::kWithoutRowid)
    ->Name("lookup/sqlite_without_rowid")
    ->Apply(lookupArgs);

}  // namespace

// The SQLite side in the results' context.
[[maybe_unused]] const bool kPeerNamed = benchsql::namePeerInContext();
