// An application-records test: a fresh store (through the store fixture) and helpers that read and write its
// tables directly on the store's own connection.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "messaging/pim/store/StoreFixture.h"
#include "messaging/pim/store/apps/WidgetRecords.h"
#include "platform/defaults/UserDefaults.h"

class AppsTest : public StoreTest {
  protected:
    // Runs SQL on the store's connection (opened when needed).
    void exec(const std::string& sql) {
        csLock lock(&DbCriticalSection(), "test");
        ASSERT_EQ(OpenDb(), 0);
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(MsgDb(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error ? error : "");
    }
    // The first column of the first row as an integer; -1 without a row.
    int64_t number(const std::string& sql) {
        csLock lock(&DbCriticalSection(), "test");
        EXPECT_EQ(OpenDb(), 0);
        return count(MsgDb(), sql.c_str());
    }
    // The first column of the first row as text; nullopt for NULL or no row.
    std::optional<std::string> text(const std::string& sql) {
        csLock lock(&DbCriticalSection(), "test");
        EXPECT_EQ(OpenDb(), 0);
        sqlite3_stmt* statement = nullptr;
        std::optional<std::string> value;
        if (sqlite3_prepare_v2(MsgDb(), sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }
    std::vector<uint8_t> blob(const std::string& sql) {
        csLock lock(&DbCriticalSection(), "test");
        EXPECT_EQ(OpenDb(), 0);
        sqlite3_stmt* statement = nullptr;
        std::vector<uint8_t> value;
        if (sqlite3_prepare_v2(MsgDb(), sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 0));
            value.assign(bytes, bytes + sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
        return value;
    }
    // A row of (moduleId, moduleVersion) with the status (NULL when null) and a few other columns.
    void addWidget(I32 moduleId, I32 moduleVersion, const char* status, bool userInvocable = true,
                   const std::string& extraColumns = "", const std::string& extraValues = "") {
        std::string sql = "INSERT INTO widgets (Version, ModuleId, ModuleVersion, ModuleName, Status, UserInvocable" +
                          extraColumns + ") VALUES (1, " + std::to_string(moduleId) + ", " +
                          std::to_string(moduleVersion) + ", 'app" + std::to_string(moduleId) + "', " +
                          (status ? "'" + std::string(status) + "'" : std::string("NULL")) + ", " +
                          (userInvocable ? "1" : "0") + extraValues + ")";
        exec(sql);
    }
    std::string where(I32 moduleId, I32 moduleVersion) {
        return " WHERE ModuleId = " + std::to_string(moduleId) +
               " AND ModuleVersion = " + std::to_string(moduleVersion);
    }
};

// A record read from the store, released with its texts.
struct ReadRecord {
    WidgetItem* item = nullptr;
    int rc = 0;
    ReadRecord(I32 moduleId, I32 moduleVersion) { rc = ReadWidgetRecordFromDB(moduleId, moduleVersion, &item); }
    ~ReadRecord() {
        if (item)
            FreeWidgetItemRecord(item, 1);
    }
    ReadRecord(const ReadRecord&) = delete;
    ReadRecord& operator=(const ReadRecord&) = delete;
};
