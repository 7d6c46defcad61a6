// The compile step of the data-definition statements against tables made directly in the catalog.
#include "engine/sql/DdlKit.h"

#include "engine/core/values/CVValueTypes.h"

namespace {

// Fixture with three tables committed to the catalog before each test. The tests here compile and
// never execute, so a CREATE or DROP that compiles leaves p, c and d as they were.
class DdlCompileTest : public DdlKitTest {
  protected:
    void SetUp() override {
        DdlKitTest::SetUp();
        on(ctx_, [] {
            // p (id PK, name varchar(20) unique "pu", big bigint); c (id PK, pid int, note long varchar).
            kitCreateTable("p", {{"id", kCVInteger}, {"name", kCVVarchar, 20}, {"big", kCVBigint, 0, true}},
                           {KitIndex{{0}, kCVIndexUniqueKey, 8, "primary"}, KitIndex{{1}, kCVIndexUniqueKey, 8, "pu"}});
            // Key columns are given by ordinal: {1} is pid. note is the long column that the index
            // and UNIQUE cases need for their -650 and -134.
            kitCreateTable("c", {{"id", kCVInteger}, {"pid", kCVInteger, 0, true}, {"note", kCVLongVarchar, 0, true}},
                           {KitIndex{{0}, kCVIndexUniqueKey, 8, "primary"}, KitIndex{{1}, 0, 8, "ix"}});
            // d repeats the index name ix from c. That makes the unqualified DROP INDEX ix match
            // two tables and fail with -678, while a name found in no table gives -183.
            kitCreateTable("d", {{"id", kCVInteger}},
                           {KitIndex{{0}, kCVIndexUniqueKey, 8, "primary"}, KitIndex{{0}, 0, 8, "ix"}});
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
};

TEST_F(DdlCompileTest, ChecksReportTheirCodeAndName) {
    struct Case {
        const char* sql;
        int32_t code;
        // The name the error reports, compared only for a failing row. An empty string means that
        // the parameter is not checked, not that it has to be empty.
        const char* parameter;
    } cases[] = {
        {"CREATE TABLE t (a INT)", -118, "t"},
        {"CREATE TABLE p (a INT PRIMARY KEY)", -110, "p"},
        {"CREATE TABLE t (a INT PRIMARY KEY, a INT)", -110, "a"},
        {"CREATE TABLE t (a INT PRIMARY KEY, b DOUBLE DEFAULT AUTOINCREMENT)", -131, "b"},
        {"CREATE TABLE t (a INT PRIMARY KEY, b VARCHAR(10) DEFAULT NEWID())", -131, "b"},
        {"CREATE TABLE t (a INT PRIMARY KEY, b LONG VARCHAR UNIQUE)", -650, "LONG"},
        {"CREATE TABLE t (a ST_GEOMETRY PRIMARY KEY)", -1453, "a"},
        {"CREATE TABLE t (a INT PRIMARY KEY, PRIMARY KEY (b))", -126, ""},
        {"CREATE TABLE t (a INT PRIMARY KEY, UNIQUE (zz))", -143, "zz"},
        {"CREATE TABLE t (a INT PRIMARY KEY, FOREIGN KEY (a) REFERENCES nope (id))", -141, "nope"},
        {"CREATE TABLE t (a BIGINT PRIMARY KEY, FOREIGN KEY (a) REFERENCES p (id))", -113, "p"},
        {"CREATE TABLE t (a INT PRIMARY KEY, FOREIGN KEY (a) REFERENCES p (big))", -113, "p"},
        {"CREATE INDEX ON nope (a)", -141, "nope"},
        {"CREATE INDEX ix ON c (pid)", -111, "ix"},
        {"CREATE INDEX ON c (note)", -650, "LONG"},
        {"ALTER TABLE c ADD FOREIGN KEY ix (pid) REFERENCES p (id)", -251, "ix"},
        {"ALTER TABLE c ADD UNIQUE (pid)", -195, "pid"},
        {"ALTER TABLE c ADD id INT", -110, "id"},
        {"ALTER TABLE c ALTER id NULL", -127, "id"},
        {"ALTER TABLE c ALTER pid BIGINT", -127, "pid"},
        {"ALTER TABLE c ALTER zz INT", -143, "zz"},
        {"ALTER TABLE c ALTER note LONG VARCHAR UNIQUE", -134, ""},
        {"ALTER TABLE c DROP pid", -127, "pid"},
        {"ALTER TABLE c DROP zz", -143, "zz"},
        {"ALTER TABLE c DROP CONSTRAINT nope", -929, "nope"},
        {"ALTER TABLE c DROP CONSTRAINT \"primary\"", -937, "primary"},
        {"ALTER TABLE c RENAME CONSTRAINT \"primary\" TO k", -937, "primary"},
        {"ALTER TABLE p RENAME CONSTRAINT pu TO \"primary\"", -110, "primary"},
        {"ALTER TABLE c RENAME p", -110, "p"},
        {"ALTER TABLE c RENAME pid TO id", -110, "id"},
        {"ALTER TABLE nope RENAME x", -141, "nope"},
        {"DROP TABLE nope", -141, "nope"},
        {"DROP INDEX nope", -183, "nope"},
        {"DROP INDEX ix", -678, "ix"},
        {"DROP INDEX p.pu", -937, "pu"},
        {"DROP INDEX c.\"primary\"", -937, "primary"},
        {"DROP PUBLICATION qk_default_pub", -121, "qk_default_pub"},
        {"DROP PUBLICATION nope", -280, "nope"},
        {"ALTER PUBLICATION nope RENAME x", -280, "nope"},
        {"CREATE PUBLICATION pub (TABLE p, TABLE c, TABLE p)", -822, "p"},
        {"CREATE PUBLICATION pub (TABLE nope)", -141, "nope"},
        {"CREATE PUBLICATION pub (TABLE p WHERE id = 1 -- )", -131, ""},
        {"CREATE PUBLICATION pub (TABLE p WHERE name = 'a' OR name = 'b /* x */')", 0, ""},
        {"CREATE PUBLICATION pub (TABLE p WHERE nosuch = 1)", -143, "nosuch"},
        {"ALTER PUBLICATION qk_default_pub ADD TABLE c", -121, "qk_default_pub"},
        {"DROP SYNCHRONIZATION PROFILE nope", -1217, "nope"},
        {"ALTER SYNCHRONIZATION PROFILE nope MERGE 'a=1'", -1217, "nope"},
        {"SYNCHRONIZE PROFILE nope", -1092, ""},
        {"LOAD TABLE p (id, zz) FROM 'f'", -131, "zz"},
        {"TRUNCATE TABLE nope", -141, "nope"},
    };
    // The rows share one database, and their order does not matter because compiling changes
    // nothing. That is why several rows can all create t or pub without running into each other.
    for (const auto& c : cases) {
        compileKind(c.sql);
        EXPECT_EQ(ctx_->sqlcode, c.code) << c.sql << ": " << errorText(ctx_);
        if (c.code < 0 && c.parameter[0] != '\0') {
            EXPECT_EQ(parameter(), c.parameter) << c.sql;
        }
    }
}

TEST_F(DdlCompileTest, TheErrorPositionIsTheNameConcerned) {
    const std::string sql = "ALTER TABLE c DROP CONSTRAINT nope";
    compileKind(sql);
    EXPECT_EQ(ctx_->sqlcode, -929);
    // find counts from 0 and error positions from 1: "nope" starts at offset 30, so the expected
    // position is 31.
    EXPECT_EQ(ctx_->ErrorPosition(), static_cast<int32_t>(sql.find("nope")) + 1);
}

TEST_F(DdlCompileTest, IfExistsTurnsAFailedExistenceCheckIntoNothingToDo) {
    for (const char* sql :
         {"CREATE TABLE IF NOT EXISTS p (a INT PRIMARY KEY)", "CREATE INDEX IF NOT EXISTS ix ON c (pid)",
          "DROP TABLE IF EXISTS nope", "DROP INDEX IF EXISTS nope", "DROP PUBLICATION IF EXISTS nope",
          "DROP SYNCHRONIZATION PROFILE IF EXISTS nope", "CREATE PUBLICATION IF NOT EXISTS qk_default_pub (TABLE p)"}) {
        // The check that would have failed turns the statement into kCVStmtNothing, and no error
        // is posted. A kind of -1 would mean that the compile itself failed.
        EXPECT_EQ(compileKind(sql), kCVStmtNothing) << sql << ": " << errorText(ctx_);
    }
    // With no t in the catalog, the clause has no effect and the statement keeps its own kind.
    EXPECT_EQ(compileKind("CREATE TABLE IF NOT EXISTS t (a INT PRIMARY KEY)"), kCVStmtCreateTable);
    // No profile sp exists yet, so OR REPLACE compiles down to the plain create kind.
    EXPECT_EQ(compileKind("CREATE OR REPLACE SYNCHRONIZATION PROFILE sp 'a=1'"), kCVStmtCreateSyncProfile);
}

// The match ignores case and looks just at the end of the name, with no separator needed:
// "xdownload_only" counts. 0xFF says that no suffix matched, as for "sync" or the incomplete
// "nosyn".
TEST_F(DdlCompileTest, SynchronisationKindsComeFromTheNameSuffix) {
    EXPECT_EQ(cvSyncKindFromName("t_nosync"), kCVTableNoSync);
    EXPECT_EQ(cvSyncKindFromName("T_ALLSYNC"), kCVTableAllSync);
    EXPECT_EQ(cvSyncKindFromName("xdownload_only"), kCVTableDownloadOnly);
    EXPECT_EQ(cvSyncKindFromName("sync"), 0xFF);
    EXPECT_EQ(cvSyncKindFromName("nosyn"), 0xFF);
}

TEST_F(DdlCompileTest, ArticleConditionsOfTwoThousandFortyEightBytesAreRefused) {
    std::string cond = "id = 1";
    // The six bytes of "id = 1" are padded with 2042 spaces to 2048, and "+0" brings the condition
    // to 2050 bytes. The closing "+0" matters because the parser leaves trailing spaces out of a
    // condition's length, so padding at the end would not count.
    cond += std::string(2048 - cond.size(), ' ') + "+0";
    compileKind("CREATE PUBLICATION pub (TABLE p WHERE " + cond + ")");
    EXPECT_EQ(ctx_->sqlcode, -973);
}

}  // namespace
