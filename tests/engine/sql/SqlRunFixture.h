// Tests that run SQL end to end through the statement layer's fixture: each test gets a fresh database with
// the DML executors installed, and is skipped while the compiler or the plan operators it needs are missing.
#pragma once

#if __has_include("engine/sqlkit/SqlKit.h")
#define KOLVAET_HAVE_SQLKIT 1

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/kit/DbKit.h"
#include "engine/sql/CVDml.h"
#include "engine/sqlkit/SqlKit.h"

class SqlRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cvInstallDmlExecutors();
        kit_ = std::make_unique<SqlKit>();
        ASSERT_TRUE(kit_->ok());
    }
    // Tables through the core kit (the DDL statements may not be there yet).
    void Table(const std::string& name, std::initializer_list<KitColumn> columns,
               std::initializer_list<KitIndex> indexes) {
        const int32_t code = kit_->run([&] { kitCreateTable(name, columns, indexes); });
        ASSERT_EQ(code, 0) << kit_->errorText();
    }
    // Skips the test when a statement needs what is not built yet (-134 not supported, -301 placeholder).
    bool Unsupported(int32_t code) const { return code == -134 || code == -301; }
    int32_t Exec(const std::string& sql) { return kit_->exec(sql); }
    SqlKit::Rows Query(const std::string& sql) { return kit_->query(sql); }
    static SqlKit::Rows Sorted(SqlKit::Rows rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::unique_ptr<SqlKit> kit_;
};

// A construct the engine refuses as not supported (-134, -301) fails the test here, with the engine's text.
#define ASSERT_SUPPORTED(code)                                                             \
    do {                                                                                   \
        const int32_t c_ = (code);                                                         \
        ASSERT_FALSE(Unsupported(c_)) << "not supported: " << c_ << " " << kit_->errorText(); \
    } while (0)

#endif
