// The statement layer in miniature: a registered context with one database in a folder, and SQL run on it
// the way the programming interface runs it. Each call is one request (engine entered and left), starting
// with the error position cleared and ending with the end of the statement and, when nothing failed, a
// commit. Used by tests, the SQL shell and the corpus runner; one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/CVError.h"
#include "engine/core/db/CVConnection.h"
#include "engine/sql/CVStatementApi.h"

// How the kit reaches its database: extra connection parameters (";DBKEY=..."), creation parameters
// ("checksum_level=2"), and whether "kit.db" already exists and is opened rather than created.
struct SqlKitOpen {
    std::string connection;
    std::string creation;
    bool existing = false;
};

class SqlKit {
  public:
    using Rows = std::vector<std::vector<std::string>>;

    // Creates "kit.db" in folder (created when missing). An empty folder: a new temporary folder (under
    // KOLVAET_TEST_TMP when set), removed again by the destructor. ok() tells whether the database is open.
    explicit SqlKit(const std::string& folder = "") : SqlKit(folder, SqlKitOpen{}) {}
    SqlKit(const std::string& folder, const SqlKitOpen& open);
    ~SqlKit();
    SqlKit(const SqlKit&) = delete;
    SqlKit& operator=(const SqlKit&) = delete;

    bool ok() const { return open_; }
    CVContext* context() { return &ctx_; }
    const std::string& folder() const { return folder_; }

    // Compiles and executes one statement; the SQLCODE afterwards (a SELECT gives the warning 111).
    int32_t exec(const std::string& sql);
    // Runs a query and returns its rows, each column's value as text ("NULL" for NULL); lastCode() tells
    // how it ended (0, or 100 after the last row is not reported: the code of the request). With
    // executedPlan, the plan text after the last row, with the rows each operator returned.
    Rows query(const std::string& sql, std::string* executedPlan = nullptr);
    int32_t lastCode() const { return lastCode_; }
    // Runs a query and reads its rows forward to the end, then backward to the start (backward holds them in the
    // forward order); with fromEnd, once more backward from after the last row. The SQLCODE of the request.
    int32_t walk(const std::string& sql, Rows* forward, Rows* backward, Rows* fromEnd = nullptr);
    // The row an open cursor of st stands on, each select item's value as text, as query() gives it.
    static std::vector<std::string> rowText(CVStatement* st);
    // The plan text of the compiled statement (at most capacity - 1 characters), or "error <code>" when it
    // does not compile.
    std::string plan(const std::string& sql, uint16_t capacity = 400);
    // The text form of the last error: "<code> (<name>) %1:<parameter> ...".
    std::string errorText() const;
    // 1-based byte offset of the last compile error in the statement text (0 when none).
    int32_t errorPosition() const { return lastPosition_; }

    // Runs f as one request on the kit's connection, with the statement end and commit of exec; the SQLCODE.
    template <typename F>
    int32_t run(F f) {
        begin();
        f();
        return finish();
    }

  private:
    void begin();
    int32_t finish();

    CVContext ctx_{};
    std::string folder_;
    bool ownsFolder_ = false;
    bool open_ = false;
    int32_t lastCode_ = 0;
    int32_t lastPosition_ = 0;
    CVError lastError_{};
};
