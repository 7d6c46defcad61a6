// The system tables named in queries: selected, filtered, joined with each other and with user tables, and
// refused as the target of a change.
#include "SqlRunFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include "engine/core/db/CVDbHooks.h"
#include "engine/core/schema/CVSchemaHooks.h"

namespace {

// Starts each test from the same small catalog: table t with three columns and a secondary index,
// table u with one column, and a single row in t. The counts expected below are worked out from
// these statements, so a change to them changes those numbers too.
class SystemTableQueryTest : public SqlRunTest {
  protected:
    void SetUp() override {
        // The copy must be taken before the install call, or TearDown would put back the replaced
        // hooks. A failed ASSERT further down skips the test body but not TearDown, so the slots
        // are restored then as well.
        saved_ = cvDbHooks();  // process-wide slots: other fixtures run without the schema hooks
        cvInstallSchemaHooks();
        SqlRunTest::SetUp();
        for (const char* sql : {"CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, s VARCHAR(20))",
                                "CREATE INDEX t_as ON t (a, s DESC)",
                                "CREATE TABLE u (k INTEGER NOT NULL PRIMARY KEY)",
                                "INSERT INTO t VALUES (1, 10, 'x')"})
            ASSERT_EQ(Exec(sql), 0) << sql << ": " << kit_->errorText();
    }
    void TearDown() override {
        // The base fixture is taken down while the schema hooks are still in place, mirroring
        // SetUp.
        SqlRunTest::TearDown();
        cvDbHooks() = saved_;
    }
    CVDbHooks saved_{};
};

TEST_F(SystemTableQueryTest, SelectFilterAndCount) {
    // The primary key counts as an index: t has that one and t_as, so 2 indexes with 1 + 2 = 3 key
    // columns. There is no ORDER BY, so this also relies on t being returned before u.
    EXPECT_EQ(Query("SELECT table_name, table_type, column_count, index_count, ixcol_count FROM systable"),
              (SqlKit::Rows{{"t", "user", "3", "2", "3"}, {"u", "user", "1", "1", "1"}}))
        << kit_->errorText();
    EXPECT_EQ(Query("SELECT object_id FROM SysTable WHERE table_name = 'u'").size(), 1u) << kit_->errorText();
    // 3 columns of t plus 1 of u; the system tables' own columns are not counted.
    EXPECT_EQ(Query("SELECT count(*) FROM syscolumn"), (SqlKit::Rows{{"4"}})) << kit_->errorText();
    const SqlKit::Rows all = Query("SELECT * FROM systable");
    ASSERT_EQ(all.size(), 2u) << kit_->errorText();
    EXPECT_EQ(all[0].size(), 9u);
    EXPECT_EQ(Query("SELECT table_name FROM systable ORDER BY table_name DESC"), (SqlKit::Rows{{"u"}, {"t"}}));
}

TEST_F(SystemTableQueryTest, JoinsOfTheCatalog) {
    // The key columns of every index, by name, as a schema reader asks for them.
    const SqlKit::Rows keys = Query(
        "SELECT t.table_name, x.index_name, c.column_name, k.\"order\" FROM systable t, sysindex x, sysixcol k, "
        "syscolumn c WHERE x.table_id = t.object_id AND k.table_id = t.object_id AND k.index_id = x.object_id "
        "AND c.table_id = t.object_id AND c.object_id = k.column_id ORDER BY t.table_name, x.index_name, "
        "k.sequence");
    ASSERT_GE(kit_->lastCode(), 0) << kit_->errorText();
    // One row per key column: 1 for t's primary key, 2 for t_as, 1 for u's primary key. Rows 1 and
    // 2 are t_as because t's primary key index sorts before it by name.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[1], (std::vector<std::string>{"t", "t_as", "a", "A"}));
    EXPECT_EQ(keys[2], (std::vector<std::string>{"t", "t_as", "s", "D"}));
    // A system table beside a user table.
    EXPECT_EQ(Query("SELECT t.id, s.table_name FROM t, systable s WHERE s.column_count = 3"),
              (SqlKit::Rows{{"1", "t"}}));
    // Only u has a column k, so the subquery yields a single table_id.
    EXPECT_EQ(Query("SELECT table_name FROM systable WHERE object_id IN (SELECT table_id FROM syscolumn "
                    "WHERE column_name = 'k')"),
              (SqlKit::Rows{{"u"}}));
}

TEST_F(SystemTableQueryTest, TheRowsFollowTheSchema) {
    ASSERT_EQ(Query("SELECT count(*) FROM systable"), (SqlKit::Rows{{"2"}}));
    ASSERT_EQ(Exec("CREATE TABLE v (id INTEGER NOT NULL PRIMARY KEY)"), 0) << kit_->errorText();
    EXPECT_EQ(Query("SELECT count(*) FROM systable"), (SqlKit::Rows{{"3"}}));
    ASSERT_EQ(Exec("DROP TABLE v"), 0) << kit_->errorText();
    EXPECT_EQ(Query("SELECT count(*) FROM systable"), (SqlKit::Rows{{"2"}}));
}

TEST_F(SystemTableQueryTest, ChangesAreRefused) {
    EXPECT_EQ(Exec("DELETE FROM systable"), -121) << kit_->errorText();
    EXPECT_EQ(Exec("UPDATE syscolumn SET column_name = 'z'"), -121) << kit_->errorText();
    EXPECT_EQ(Exec("INSERT INTO systable (table_name) VALUES ('x')"), -121) << kit_->errorText();
    // Still 2: the refused DELETE removed no row and the refused INSERT added none.
    EXPECT_EQ(Query("SELECT count(*) FROM systable"), (SqlKit::Rows{{"2"}}));
    // A name that only begins like one is an ordinary (here unknown) table.
    EXPECT_EQ(Exec("SELECT * FROM systab"), -141);
}

}  // namespace

#endif
