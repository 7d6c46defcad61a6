// Tests that run the same SQL on our engine and on SQLite (the SQLCipher library, used without a key) and
// compare what the two answer. Tables are made on both with Both(); a query's rows are compared as a multiset
// or, when its ORDER BY orders every selected value, as a sequence.
#pragma once

#include "SqlRunFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <sqlite3.h>

#include <cstdint>
#include <string>

// A small deterministic generator (the standard distributions differ between libraries).
class Lcg {
  public:
    explicit Lcg(uint64_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state_ >> 33);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

  private:
    uint64_t state_;
};

class SqlTwinTest : public SqlRunTest {
  protected:
    void SetUp() override {
        SqlRunTest::SetUp();
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // Our engine's one-row table "dummy" (no column of its own that a query names).
        Lite("CREATE TABLE dummy (dummy_col INTEGER); INSERT INTO dummy VALUES (0)");
    }
    void TearDown() override {
        sqlite3_close(db_);
        db_ = nullptr;
        SqlRunTest::TearDown();
    }
    // Runs sql on SQLite; a failure fails the test.
    void Lite(const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (message != nullptr ? message : "");
        sqlite3_free(message);
    }
    // Runs sql on both engines; our SQLCODE must be 0.
    void Both(const std::string& sql) {
        EXPECT_EQ(Exec(sql), 0) << sql << ": " << kit_->errorText();
        Lite(sql);
    }
    // Runs every statement on both engines, ours in one request (one commit); our SQLCODE must stay >= 0.
    void BothInOneRequest(const std::vector<std::string>& statements) {
        std::string failed;
        const int32_t code = kit_->run([&] {
            for (const std::string& sql : statements) {
                CVStatement statement;
                if (!cvStatementCompile(&statement, kit_->context(), sql.c_str(), kCVCompileNormal)) {
                    failed = sql;
                    return;
                }
                const bool ok = cvStatementExecute(&statement);
                cvStatementDrop(&statement);
                if (!ok) {
                    failed = sql;
                    return;
                }
            }
        });
        EXPECT_GE(code, 0) << failed << ": " << kit_->errorText();
        Lite("BEGIN");
        for (const std::string& sql : statements)
            Lite(sql);
        Lite("COMMIT");
    }
    // SQLite's rows, each value as text ("NULL" for NULL); reals that hold an integer lose their ".0".
    SqlKit::Rows LiteQuery(const std::string& sql) {
        SqlKit::Rows rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(db_);
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                row.push_back(text == nullptr ? "NULL" : reinterpret_cast<const char*>(text));
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }
    // Our rows and SQLite's for sql agree (as multisets unless ordered); our SQLCODE is not an error.
    void Same(const std::string& sql, bool ordered = false) {
        const SqlKit::Rows ours = Query(sql);
        EXPECT_GE(kit_->lastCode(), 0) << sql << ": " << kit_->errorText();
        const SqlKit::Rows theirs = LiteQuery(sql);
        if (ordered)
            EXPECT_EQ(ours, theirs) << sql;
        else
            EXPECT_EQ(Sorted(ours), Sorted(theirs)) << sql;
    }

    sqlite3* db_ = nullptr;
};

#endif
