// Data-definition statements through the compiled-statement entries: the exclusivity they need, and schema
// scripts whose statements are compiled, executed and dropped one by one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/kit/DbKit.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

// Fixture on SqlKit, whose statements go through the compile, execute and drop entries. No script
// runner is installed here, unlike in the execution tests with their own DdlStatement.
class DdlStatementTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(kit_.ok()) << kit_.errorText(); }
    bool exists(const std::string& table) {
        bool found = false;
        kit_.run([&] { found = kitTable(table) != nullptr; });
        return found;
    }
    std::string script(const std::string& name, const std::string& text) {
        std::string file = (std::filesystem::path(kit_.folder()) / name).string();
        // As a temporary, the stream is closed before the function returns, so the script is
        // complete when the engine reads it.
        std::ofstream(file) << text;
        return "ALTER DATABASE SCHEMA FROM FILE '" + file + "'";
    }
    SqlKit kit_;
};

TEST_F(DdlStatementTest, DataDefinitionWaitsUntilItIsTheOnlyCompiledStatement) {
    ASSERT_EQ(kit_.exec("CREATE TABLE t (a INT PRIMARY KEY)"), 0) << kit_.errorText();
    kit_.run([&] {
        // query stays compiled while ddl is executed. Compiling the definition beside it is
        // allowed, and only the execution is refused, with -953.
        CVStatement query, ddl;
        ASSERT_TRUE(cvStatementCompileDefault(&query, kit_.context(), "SELECT a FROM t"));
        ASSERT_TRUE(cvStatementCompileDefault(&ddl, kit_.context(), "CREATE TABLE u (a INT PRIMARY KEY)"));
        EXPECT_FALSE(cvStatementExecute(&ddl));
        EXPECT_EQ(kit_.context()->sqlcode, -953);
        // Both are dropped inside the request, before the objects go out of scope. The CREATE that
        // follows is then the only compiled statement and succeeds.
        cvStatementDrop(&query);
        cvStatementDrop(&ddl);
    });
    EXPECT_FALSE(exists("u"));
    EXPECT_EQ(kit_.exec("CREATE TABLE u (a INT PRIMARY KEY)"), 0) << kit_.errorText();
    EXPECT_TRUE(exists("u"));
}

TEST_F(DdlStatementTest, CompileErrorsCarryTheNamePosition) {
    EXPECT_EQ(kit_.exec("CREATE TABLE t (a INT)"), -118);
    // "CREATE TABLE " is 13 characters long, so the table name stands at position 14, counted from
    // 1.
    EXPECT_EQ(kit_.errorPosition(), 14);
    ASSERT_EQ(kit_.exec("CREATE TABLE t (a INT PRIMARY KEY)"), 0);
    EXPECT_EQ(kit_.exec("CREATE TABLE IF NOT EXISTS t (b INT PRIMARY KEY)"), 0) << kit_.errorText();
    EXPECT_EQ(kit_.exec("DROP TABLE t"), 0) << kit_.errorText();
    EXPECT_EQ(kit_.exec("DROP TABLE t"), -141);
    EXPECT_EQ(kit_.exec("DROP TABLE IF EXISTS t"), 0) << kit_.errorText();
}

TEST_F(DdlStatementTest, AScriptRunsAsOneChange) {
    ASSERT_EQ(kit_.exec("CREATE TABLE keep (a INT PRIMARY KEY)"), 0);
    // The first two statements of the script succeed, and the third names a table that exists
    // neither in the database nor in the script.
    EXPECT_EQ(kit_.exec(script("bad.sql",
                               "CREATE TABLE keep (a INT PRIMARY KEY)\ngo\n"
                               "CREATE TABLE s1 (a INT PRIMARY KEY)\ngo\n"
                               "CREATE INDEX ON nope (a)\ngo\n")),
              -141);
    EXPECT_TRUE(exists("keep"));
    EXPECT_FALSE(exists("s1")) << "the statements before the failing one are rolled back";

    // The expected 111 is positive, unlike the errors in this test, yet it undoes the script just
    // as they do. s1 had been created before the SELECT was reached.
    EXPECT_EQ(kit_.exec(script("query.sql",
                               "CREATE TABLE keep (a INT PRIMARY KEY)\ngo\n"
                               "CREATE TABLE s1 (a INT PRIMARY KEY)\ngo\nSELECT 1\ngo\n")),
              111);
    EXPECT_FALSE(exists("s1")) << "a query stops the script, and nothing of it stays";

    EXPECT_EQ(kit_.exec(script("good.sql",
                               "CREATE TABLE keep (a INT PRIMARY KEY)\ngo\n"
                               "CREATE TABLE s1 (a INT PRIMARY KEY)\ngo\n")),
              0)
        << kit_.errorText();
    EXPECT_TRUE(exists("s1"));
    EXPECT_TRUE(exists("keep"));
}

// Runs in sequence on one user: a second CREATE gives -1198 and an ALTER of an unknown user -140.
// The password may be a quoted string or a bare word.
TEST_F(DdlStatementTest, UserStatementsGoToTheUserStore) {
    EXPECT_EQ(kit_.exec("CREATE USER u2 IDENTIFIED BY 'pw'"), 0) << kit_.errorText();
    EXPECT_EQ(kit_.exec("CREATE USER u2 IDENTIFIED BY 'pw'"), -1198);
    EXPECT_EQ(kit_.exec("ALTER USER u2 IDENTIFIED BY other"), 0) << kit_.errorText();
    EXPECT_EQ(kit_.exec("ALTER USER nobody IDENTIFIED BY x"), -140);
    EXPECT_EQ(kit_.exec("DROP USER u2"), 0) << kit_.errorText();
}

TEST_F(DdlStatementTest, ASchemaPathWithANulByteIsRefusedUnopened) {
    // The doubled backslash leaves the four characters \x00 in the SQL text, and the SQL string
    // turns them into one zero byte. The name in the error therefore ends after "a".
    EXPECT_EQ(kit_.exec("ALTER DATABASE SCHEMA FROM FILE 'a\\x00b'"), -602);
    EXPECT_EQ(kit_.errorText(), "-602 (ERROR) %1:a %2:16");
}

// A script's index on a table the same script creates is part of the load.
TEST_F(DdlStatementTest, AnIndexAddedByAScriptStays) {
    EXPECT_EQ(kit_.exec(script("index.sql",
                               "CREATE TABLE s1 (a INT PRIMARY KEY, b INT)\ngo\n"
                               "CREATE INDEX ON s1 (b)\ngo\n")),
              0)
        << kit_.errorText();
    ASSERT_TRUE(exists("s1"));
    kit_.run([&] {
        EXPECT_EQ(kitTable("s1")->ColumnCount(), 2);
        // The primary key and the index from the script's second statement make two.
        EXPECT_EQ(kitTable("s1")->IndexCount(), 2);
    });
    ASSERT_EQ(kit_.exec("INSERT INTO s1 VALUES (1, 7)"), 0) << kit_.errorText();
    // The row is inserted after the load and looked up through b, the column that the script's
    // index covers.
    EXPECT_EQ(kit_.query("SELECT a FROM s1 WHERE b = 7"), SqlKit::Rows{{"1"}});
}

}  // namespace
