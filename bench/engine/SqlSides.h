// What the SQL benchmarks share: a deterministic generator, calendar dates, statement parameters, a
// temporary folder, and one database of each side (the engine through CVApi, SQLite through its C interface)
// with the same settings: pages of 4 KiB, a cache of 16 MiB, every commit flushed, one connection each.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "SqlitePeer.h"
#include "engine/api/CVApi.h"

namespace benchsql {

constexpr int kPageSize = 4096;
constexpr int64_t kCacheBytes = 16ll << 20;

// A small deterministic generator (the standard distributions differ between libraries).
class Lcg {
  public:
    explicit Lcg(uint64_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state_ >> 33);
    }
    int64_t Below(int64_t n) { return static_cast<int64_t>(Next() % static_cast<uint32_t>(n)); }

  private:
    uint64_t state_;
};

// A calendar date; days counted from 2024-01-01.
struct Date {
    int year, month, day;
};

inline Date dateOf(int64_t days) {
    // Days from 1970-01-01 to civil date (Howard Hinnant's algorithm).
    int64_t z = days + 19723 + 719468;  // 19723: 2024-01-01 from 1970-01-01
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

inline std::string dateText(const Date& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

// A statement parameter: an integer, a double, a text (the empty text stands for NULL), or a date
// (CVDateParts for the engine, ISO text for SQLite, whose dates are texts).
using Value = std::variant<int64_t, double, std::string, Date>;
using Values = std::vector<Value>;

// A folder of its own under the temporary folder, removed with everything in it.
class TempDir {
  public:
    explicit TempDir(const char* prefix = "engine_sql_bench") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
        if (mkdtemp(pattern.data())) {
            path_ = pattern;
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
    std::string file(const char* name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The rows of a query folded so that the same rows in any order give the same result, and the two sides'
// numbers agree although one sums in binary floating point and the other in decimal: the text columns and the
// nulls of each row hashed (the hashes added), and each number column summed over the rows (compared within a
// relative 1e-6: Agrees; the engine keeps a quotient to the scale its decimal rules give).
class RowChecksum {
  public:
    void Number(double v) {
        if (sums_.size() <= column_) {
            sums_.resize(column_ + 1);
        }
        sums_[column_++] += v;
        row_ += "n|";
    }
    void Text(const char* v, size_t n) {
        row_.append(v, n);
        row_ += '|';
        ++column_;
    }
    void Null() {
        row_ += "\x01|";
        ++column_;
    }
    void EndRow() {
        uint64_t h = 1469598103934665603ull;
        for (const char c : row_) {
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        hash_ += h;
        row_.clear();
        column_ = 0;
    }
    uint64_t hash() const { return hash_; }
    const std::vector<double>& sums() const { return sums_; }
    void Set(uint64_t hash, std::vector<double> sums) {
        hash_ = hash;
        sums_ = std::move(sums);
    }
    bool Agrees(const RowChecksum& other) const {
        if (hash_ != other.hash_ || sums_.size() != other.sums_.size()) {
            return false;
        }
        for (size_t i = 0; i < sums_.size(); ++i) {
            const double a = sums_[i];
            const double b = other.sums_[i];
            if (std::fabs(a - b) > 1e-6 * std::max(std::fabs(a), std::fabs(b)) + 1e-6) {
                return false;
            }
        }
        return true;
    }

  private:
    std::string row_;
    std::vector<double> sums_;
    size_t column_ = 0;
    uint64_t hash_ = 0;
};

// One engine database through the programming interface. Every operation returns false with error() set.
class EngineSide {
  public:
    ~EngineSide() {
        for (auto& entry : statements_) {
            entry.second->Close();
        }
        if (connection_) {
            connection_->Close(nullptr);
        }
    }

    // With a key, the database is encrypted under it.
    bool Create(const std::string& path, const std::string& key = std::string()) {
        path_ = path;
        const std::string cache = std::to_string(kCacheBytes);
        const std::string connection = "DBF=" + path + ";cache_size=" + cache + ";cache_min_size=" + cache +
                                       ";cache_max_size=" + cache + (key.empty() ? "" : ";DBKEY=" + key);
        const std::string creation = "page_size=" + std::to_string(kPageSize);
        CVError error;
        connection_ = CVDatabaseManager::CreateDatabase(connection.c_str(), creation.c_str(), &error);
        if (!connection_) {
            error_ = "engine create failed: " + text(&error);
            return false;
        }
        return true;
    }

    // Opens a database that exists with the connection's own parameters, the cache as Create sets it.
    bool Open(const std::string& connection) {
        std::string parameters;
        for (size_t at = 0; at < connection.size();) {
            const size_t end = std::min(connection.find(';', at), connection.size());
            const std::string item = connection.substr(at, end - at);
            if (strncasecmp(item.c_str(), "cache_", 6) != 0) {
                parameters += (parameters.empty() ? "" : ";") + item;
            }
            at = end + 1;
        }
        const std::string cache = std::to_string(kCacheBytes);
        parameters += ";cache_size=" + cache + ";cache_min_size=" + cache + ";cache_max_size=" + cache;
        CVError error;
        connection_ = CVDatabaseManager::OpenConnection(parameters.c_str(), &error);
        if (!connection_) {
            error_ = "engine open failed: " + text(&error);
            return false;
        }
        return true;
    }
    CVConnection* connection() const { return connection_; }

    bool Exec(const std::string& sql) { return connection_->ExecuteStatement(sql.c_str()) || fail(sql); }
    bool Commit() { return connection_->Commit() || fail("COMMIT"); }

    // Runs a statement that returns no rows; *affected the rows it changed.
    bool Run(const std::string& sql, const Values& values, int64_t* affected = nullptr) {
        CVPreparedStatement* st = prepared(sql, values);
        if (!st) {
            return fail(sql);
        }
        if (!st->ExecuteStatement()) {
            // A searched UPDATE or DELETE that meets no row ends with warning 100.
            if (connection_->GetLastError()->sqlcode != 100) {
                return fail(sql);
            }
            if (affected) {
                *affected = 0;
            }
            return true;
        }
        if (affected) {
            *affected = st->GetAffectedRowCount();
        }
        return true;
    }

    // Runs a query and steps through its rows, reading whether the first column is null; *rows the count.
    bool Query(const std::string& sql, const Values& values, int64_t* rows) {
        CVPreparedStatement* st = prepared(sql, values);
        CVResultSet* rs = st ? st->ExecuteQuery() : nullptr;
        if (!rs) {
            return fail(sql);
        }
        int64_t count = 0;
        int64_t nulls = 0;
        while (rs->Next()) {
            nulls += rs->IsNull(1);
            ++count;
        }
        // Next ends with warning 100 after the last row; anything below zero is a failure.
        const bool ok = connection_->GetEngineConnection()->sqlcode >= 0;
        rs->Close();
        benchmark::DoNotOptimize(nulls);
        *rows = count;
        return ok || fail(sql);
    }

    // Closes every prepared statement (a schema change runs only while none of the database is prepared).
    void CloseStatements() {
        for (auto& entry : statements_) {
            entry.second->Close();
        }
        statements_.clear();
    }

    // Every commit checkpoints the engine's file already; an explicit checkpoint also gives back the free pages
    // at the file's end (the copies the last commits needed), as SQLite's side truncates its log.
    bool Checkpoint() { return connection_->Checkpoint() || fail("CHECKPOINT"); }
    // The checkpoints the file has recorded (each commit that changed rows makes one).
    uint32_t CheckpointCount() { return connection_->GetDatabasePropertyInt("CheckpointCount"); }

    // Runs a query and folds its rows into *sum; kinds has a letter per column: 'n' read as a number, 't' as
    // a text. *rows the count.
    bool Checksum(const std::string& sql, const Values& values, const char* kinds, int64_t* rows, RowChecksum* sum) {
        CVPreparedStatement* st = prepared(sql, values);
        CVResultSet* rs = st ? st->ExecuteQuery() : nullptr;
        if (!rs) {
            return fail(sql);
        }
        const size_t columns = std::strlen(kinds);
        int64_t count = 0;
        char text[4096];
        while (rs->Next()) {
            for (size_t c = 0; c < columns; ++c) {
                const auto column = static_cast<uint16_t>(c + 1);
                if (rs->IsNull(column)) {
                    sum->Null();
                } else if (kinds[c] == 'n') {
                    sum->Number(rs->GetDouble(column));
                } else {
                    rs->GetString(column, text, sizeof text);
                    sum->Text(text, std::strlen(text));
                }
            }
            sum->EndRow();
            ++count;
        }
        const bool ok = connection_->GetEngineConnection()->sqlcode >= 0;
        rs->Close();
        *rows = count;
        return ok || fail(sql);
    }

    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

    // The plan text of a statement prepared before (after its last execution, with its row counts).
    std::string PlanText(const std::string& sql) {
        const auto found = statements_.find(sql);
        if (found == statements_.end()) {
            return std::string();
        }
        std::string text(32767, '\0');
        text.resize(found->second->GetPlanText(text.data(), static_cast<uint32_t>(text.size())));
        return text;
    }

  private:
    CVPreparedStatement* prepared(const std::string& sql, const Values& values) {
        CVPreparedStatement*& st = statements_[sql];
        if (!st) {
            st = connection_->PrepareStatement(sql.c_str());
            if (!st) {
                statements_.erase(sql);
                return nullptr;
            }
        }
        for (size_t i = 0; i < values.size(); ++i) {
            const auto n = static_cast<uint16_t>(i + 1);
            bool ok = true;
            if (const auto* v = std::get_if<int64_t>(&values[i])) {
                ok = st->SetParameterIntegerOfType(n, *v, kCVValueInt64);
            } else if (const auto* d = std::get_if<double>(&values[i])) {
                ok = st->SetParameterDouble(n, *d);
            } else if (const auto* s = std::get_if<std::string>(&values[i])) {
                ok = s->empty() ? st->SetParameterNull(n)
                                : st->SetParameterString(n, s->data(), static_cast<int32_t>(s->size()));
            } else {
                const Date& date = std::get<Date>(values[i]);
                CVDateParts parts;
                parts.year = static_cast<uint16_t>(date.year);
                parts.month = static_cast<uint8_t>(date.month - 1);  // 0..11
                parts.day = static_cast<uint8_t>(date.day);
                ok = st->SetParameterDateTime(n, &parts);
            }
            if (!ok) {
                return nullptr;
            }
        }
        return st;
    }
    bool fail(const std::string& what) {
        error_ = "engine \"" + what + "\" failed: " + text(connection_->GetLastError());
        return false;
    }
    static std::string text(const CVError* error) {
        char buffer[256];
        cvApiErrorText(error, buffer, sizeof buffer);
        return buffer;
    }

    CVConnection* connection_ = nullptr;
    std::map<std::string, CVPreparedStatement*> statements_;
    std::string error_;
    std::string path_;
};

// The same for SQLite; statements are prepared once and reused.
class SqliteSide {
  public:
    ~SqliteSide() {
        for (auto& entry : statements_) {
            sqlite3_finalize(entry.second);
        }
        sqlite3_close(db_);
    }

    // With a key, SQLCipher encrypts the database under it, in pages of the same size.
    bool Create(const std::string& path, const std::string& key = std::string()) {
        path_ = path;
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            return fail("open");
        }
        if (!key.empty()) {
            // The system's SQLite takes PRAGMA key without a word and writes the pages in the clear.
            if (!kPeerEncrypts) {
                error_ = "the system's SQLite does not encrypt: the encrypted cases run in the _sqlcipher program";
                return false;
            }
            if (!Exec("PRAGMA key = '" + key + "'") || !Exec("PRAGMA cipher_page_size = " + std::to_string(kPageSize)))
                return false;
        }
        return Exec("PRAGMA page_size = " + std::to_string(kPageSize)) &&
               Exec("PRAGMA cache_size = -" + std::to_string(kCacheBytes / 1024)) &&
               Exec("PRAGMA locking_mode = EXCLUSIVE") && Exec("PRAGMA journal_mode = WAL") &&
               Exec("PRAGMA synchronous = FULL") && Exec("BEGIN");
    }

    // Every change runs inside a transaction begun here and by each Commit, as the engine's does.
    bool Exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            error_ = "sqlite \"" + sql + "\" failed: " + (message ? message : sqlite3_errmsg(db_));
            sqlite3_free(message);
            return false;
        }
        return true;
    }
    bool Commit() { return Exec("COMMIT") && Exec("BEGIN"); }

    bool Run(const std::string& sql, const Values& values, int64_t* affected = nullptr) {
        sqlite3_stmt* st = prepared(sql, values);
        if (!st) {
            return false;
        }
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) {
            return fail(sql);
        }
        if (affected) {
            *affected = sqlite3_changes(db_);
        }
        return true;
    }

    bool Query(const std::string& sql, const Values& values, int64_t* rows) {
        sqlite3_stmt* st = prepared(sql, values);
        if (!st) {
            return false;
        }
        int64_t count = 0;
        int64_t nulls = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            nulls += sqlite3_column_type(st, 0) == SQLITE_NULL;
            ++count;
        }
        sqlite3_reset(st);
        benchmark::DoNotOptimize(nulls);
        *rows = count;
        return rc == SQLITE_DONE || fail(sql);
    }

    bool Checksum(const std::string& sql, const Values& values, const char* kinds, int64_t* rows, RowChecksum* sum) {
        sqlite3_stmt* st = prepared(sql, values);
        if (!st) {
            return false;
        }
        const size_t columns = std::strlen(kinds);
        int64_t count = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (size_t c = 0; c < columns; ++c) {
                const int column = static_cast<int>(c);
                if (sqlite3_column_type(st, column) == SQLITE_NULL) {
                    sum->Null();
                } else if (kinds[c] == 'n') {
                    sum->Number(sqlite3_column_double(st, column));
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
                    sum->Text(text, static_cast<size_t>(sqlite3_column_bytes(st, column)));
                }
            }
            sum->EndRow();
            ++count;
        }
        sqlite3_reset(st);
        *rows = count;
        return rc == SQLITE_DONE || fail(sql);
    }

    void CloseStatements() {
        for (auto& entry : statements_) {
            sqlite3_finalize(entry.second);
        }
        statements_.clear();
    }

    // Folds the write-ahead log into the database file and empties it, so that the file holds everything.
    bool Checkpoint() { return Exec("COMMIT") && Exec("PRAGMA wal_checkpoint(TRUNCATE)") && Exec("BEGIN"); }

    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    sqlite3* handle() const { return db_; }

  private:
    sqlite3_stmt* prepared(const std::string& sql, const Values& values) {
        sqlite3_stmt*& st = statements_[sql];
        if (!st && sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            statements_.erase(sql);
            fail(sql);
            return nullptr;
        }
        for (size_t i = 0; i < values.size(); ++i) {
            const int n = static_cast<int>(i + 1);
            if (const auto* v = std::get_if<int64_t>(&values[i])) {
                sqlite3_bind_int64(st, n, *v);
            } else if (const auto* d = std::get_if<double>(&values[i])) {
                sqlite3_bind_double(st, n, *d);
            } else if (const auto* s = std::get_if<std::string>(&values[i])) {
                if (s->empty()) {
                    sqlite3_bind_null(st, n);
                } else {
                    sqlite3_bind_text(st, n, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
                }
            } else {
                const std::string text = dateText(std::get<Date>(values[i]));
                sqlite3_bind_text(st, n, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
        }
        return st;
    }
    bool fail(const std::string& what) {
        error_ = "sqlite \"" + what + "\" failed: " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    }

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
    std::string error_;
    std::string path_;
};

// The two databases of a comparison made in the folder, the engine's file and SQLite's, each filled by
// fill(side) (a callable that takes either side and says whether it succeeded): "" or why one was not made.
template <typename Fill>
std::string makeBothSides(const TempDir& dir, EngineSide& engine, const char* engineFile, SqliteSide& sqlite,
                          const char* sqliteFile, Fill&& fill) {
    if (!dir.ok())
        return "no temporary folder";
    if (!engine.Create(dir.file(engineFile)) || !fill(engine))
        return engine.error();
    if (!sqlite.Create(dir.file(sqliteFile)) || !fill(sqlite))
        return sqlite.error();
    return {};
}

// Fills one side with a table: its CREATE, its indexes, then each row through the INSERT, committed at once.
template <typename Side>
bool loadTable(Side& side, const char* create, std::span<const char* const> indexes, const std::string& insert,
               const std::vector<Values>& rows) {
    if (!side.Exec(create))
        return false;
    for (const char* sql : indexes)
        if (!side.Exec(sql))
            return false;
    for (const Values& row : rows)
        if (!side.Run(insert, row))
            return false;
    return side.Commit();
}

// The ids 1 to rows in an order shuffled by the seed (the rows are inserted so, as a table fed over time is).
inline std::vector<int64_t> shuffledIds(int64_t rows, uint64_t seed) {
    std::vector<int64_t> ids;
    ids.reserve(static_cast<size_t>(rows));
    for (int64_t id = 1; id <= rows; ++id)
        ids.push_back(id);
    Lcg shuffle(seed);
    for (size_t i = ids.size(); i > 1; --i)
        std::swap(ids[i - 1], ids[static_cast<size_t>(shuffle.Below(static_cast<int64_t>(i)))]);
    return ids;
}

// Bytes of a database's files: the file itself and those beside it whose names continue its name (SQLite's
// "-wal" and "-shm", the engine's own).
inline uint64_t filesOf(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string name = file.filename().string();
    uint64_t bytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        const std::string other = entry.path().filename().string();
        if (other.compare(0, name.size(), name) == 0 && entry.is_regular_file(error)) {
            bytes += static_cast<uint64_t>(entry.file_size(error));
        }
    }
    return bytes;
}

}  // namespace benchsql
