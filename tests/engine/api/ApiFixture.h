// A temporary folder, the engine initialised, and a database with a small table made through the core kit
// (the SQL statements that create tables and insert rows come with their own executors).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/api/CVApi.h"
#include "engine/core/db/CVConnection.h"
#include "engine/kit/DbKit.h"

class ApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        dir_ = std::filesystem::path(base != nullptr ? base : std::filesystem::temp_directory_path().string()) /
               ("api-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ASSERT_EQ(CVDatabaseManager::Init(), 1);
    }
    void TearDown() override {
        CVDatabaseManager::Fini();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string dbf(const std::string& name = "t.db") const { return "DBF=" + (dir_ / name).string(); }

    // Creates the database with table items(id integer primary key, name varchar(40) null, qty integer
    // null) holding the given rows, and returns a connection to it.
    CVConnection* createWithItems(const std::vector<KitRow>& rows, const std::string& name = "t.db") {
        CVError error;
        CVConnection* c = CVDatabaseManager::CreateDatabase(dbf(name).c_str(), nullptr, &error);
        EXPECT_NE(c, nullptr) << error.sqlcode;
        if (c == nullptr)
            return nullptr;
        cvOnConnection(c->GetEngineConnection(), [&] {
            kitCreateTable("items", {{"id", kCVInteger}, {"name", kCVVarchar, 40, true}, {"qty", kCVInteger, 0, true}},
                           {{{0}}});
            for (const KitRow& row : rows)
                kitInsert("items", row);
        });
        EXPECT_EQ(c->GetEngineConnection()->sqlcode, 0);
        EXPECT_TRUE(c->Commit());
        return c;
    }
    static std::string text(const CVError* e) {
        char buffer[256];
        cvErrorGetString(e, buffer, sizeof buffer);
        return buffer;
    }
    static int32_t code(CVConnection* c) { return c->GetEngineConnection()->sqlcode; }

    std::filesystem::path dir_;
};

// A text as an SQL string literal (quotes doubled).
inline std::string sqlQuoted(const std::string& s) {
    std::string out = "'";
    for (char ch : s) {
        out += ch;
        if (ch == '\'')
            out += '\'';
    }
    return out + "'";
}

// Binds the values to the statement's parameters 1, 2, ... as texts; false if one does not bind.
inline bool bindTexts(CVPreparedStatement* q, const std::vector<std::string>& values) {
    for (size_t i = 0; i < values.size(); ++i)
        if (!q->SetParameterString(static_cast<uint16_t>(i + 1), values[i].data(),
                                   static_cast<int32_t>(values[i].size())))
            return false;
    return true;
}

// The prepared statement's plan text.
inline std::string planOf(CVPreparedStatement* q) {
    char plan[1024] = {};
    q->GetPlanText(plan, sizeof plan);
    return plan;
}

// The first column's integers of a prepared query's rows, sorted, as "1 2 3 "; "error" where it gives no result set.
inline std::string sortedIds(CVPreparedStatement* q) {
    CVResultSet* rows = q->ExecuteQuery();
    if (rows == nullptr)
        return "error";
    std::vector<int> got;
    while (rows->Next())
        got.push_back(rows->GetInt(1));
    rows->Close();
    std::sort(got.begin(), got.end());
    std::string out;
    for (int id : got)
        out += std::to_string(id) + " ";
    return out;
}

inline std::vector<KitRow> threeItems() {
    return {KitRow{int64_t{1}, std::string("agua"), int64_t{10}},
            KitRow{int64_t{2}, std::string("cerveza"), int64_t{24}}, KitRow{int64_t{3}, KitValue{}, KitValue{}}};
}

// A new empty database and a connection to it, for tests that make their tables with SQL.
class SqlConnectionTest : public ApiTest {
  protected:
    void SetUp() override {
        ApiTest::SetUp();
        CVError error;
        c_ = CVDatabaseManager::CreateDatabase(dbf().c_str(), nullptr, &error);
        ASSERT_NE(c_, nullptr) << error.sqlcode;
    }
    void TearDown() override {
        if (c_ != nullptr)
            c_->Close(nullptr);
        ApiTest::TearDown();
    }
    void exec(const std::string& sql) { ASSERT_TRUE(c_->ExecuteStatement(sql.c_str())) << sql << ": " << code(c_); }

    CVConnection* c_ = nullptr;
};
