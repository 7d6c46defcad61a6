// Long varchar and long binary columns through SQL: values of every size stored, read back, replaced and
// deleted, with the records of replaced and deleted values given back.
#include "engine/sql/SqlRunFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <string>

#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/storage/CVStore.h"

namespace {

class LongColumnTest : public SqlRunTest {
  protected:
    void SetUp() override {
        SqlRunTest::SetUp();
        ASSERT_EQ(Exec("CREATE TABLE d (id INT PRIMARY KEY, body LONG VARCHAR NULL, data LONG BINARY NULL)"), 0)
            << kit_->errorText();
    }
    // Records in use in the database file, and long values still waiting for a row.
    uint64_t Records() {
        uint64_t n = 0;
        kit_->run([&] { n = cvStoreProperty(cvCurrentDatabase()->store.get(), CVStoreProperty::kRecordCount); });
        return n;
    }
    size_t Temporary() {
        size_t n = 0;
        kit_->run([&] { n = cvTempPageMapCount(cvCurrentDatabase()); });
        return n;
    }
    // One value as text.
    std::string One(const std::string& sql) {
        SqlKit::Rows rows = Query(sql);
        EXPECT_EQ(rows.size(), 1u) << sql << " " << kit_->errorText();
        return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : "?";
    }
    // Checks the row's text as the query gives it (the kit shows the first 511 bytes) and as LIKE sees it.
    void ExpectBody(int id, const std::string& expected) {
        const std::string where = " FROM d WHERE id = " + std::to_string(id);
        EXPECT_EQ(One("SELECT body" + where), expected.substr(0, 511)) << id;
        EXPECT_EQ(One("SELECT COUNT(*)" + where + " AND body LIKE " + Literal(expected.substr(0, 100) + "%")), "1")
            << id;
    }
    // A text of n characters that is not a repetition of a single one.
    static std::string Text(size_t n, char seed) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += static_cast<char>('a' + (seed + i * 7 + i / 26) % 26);
        return s;
    }
    static std::string Literal(const std::string& text) { return "'" + text + "'"; }
};

TEST_F(LongColumnTest, TextsOfEverySizeReadBackAndReplaceWithoutLeavingRecords) {
    const size_t sizes[] = {0, 1, 4095, 4096, 3 * 4096 + 17, 20000};
    int id = 0;
    for (size_t n : sizes) {
        ++id;
        const std::string text = Text(n, static_cast<char>(id));
        ASSERT_EQ(Exec("INSERT INTO d (id, body) VALUES (" + std::to_string(id) + ", " + Literal(text) + ")"), 0)
            << n << " " << kit_->errorText();
        ExpectBody(id, text);
    }
    EXPECT_EQ(Temporary(), 0u);
    EXPECT_EQ(One("SELECT id FROM d WHERE body LIKE 'd%'"), "3");

    // Longer, shorter, empty and back: each old value gives its records back.
    const uint64_t before = Records();
    const std::string longer = Text(5 * 4096 + 3, 'x');
    for (const std::string& text : {longer, Text(10, 'y'), std::string(), Text(4096 * 2, 'z'), Text(20000, 'f')}) {
        ASSERT_EQ(Exec("UPDATE d SET body = " + Literal(text) + " WHERE id = 6"), 0) << kit_->errorText();
        ExpectBody(6, text);
    }
    EXPECT_EQ(Records(), before);
    ASSERT_EQ(Exec("UPDATE d SET id = 60 WHERE id = 6"), 0) << kit_->errorText();  // the value moves with its row
    ExpectBody(60, Text(20000, 'f'));
    EXPECT_EQ(Records(), before);

    ASSERT_EQ(Exec("DELETE FROM d WHERE id >= 5"), 0) << kit_->errorText();
    EXPECT_EQ(One("SELECT COUNT(*) FROM d"), "4");
    EXPECT_LT(Records(), before);
    ASSERT_EQ(Exec("DELETE FROM d"), 0) << kit_->errorText();
    const uint64_t empty = Records();
    ASSERT_EQ(Exec("INSERT INTO d (id, body) VALUES (1, " + Literal(Text(9000, 'q')) + ")"), 0);
    ASSERT_EQ(Exec("DELETE FROM d"), 0);
    EXPECT_EQ(Records(), empty);
    EXPECT_EQ(Temporary(), 0u);
}

TEST_F(LongColumnTest, NullAndBinaryValuesAndRefusedRows) {
    ASSERT_EQ(Exec("INSERT INTO d (id) VALUES (1)"), 0) << kit_->errorText();
    ASSERT_EQ(Exec("INSERT INTO d (id, body, data) VALUES (2, NULL, CAST('abc' AS BINARY(3)))"), 0)
        << kit_->errorText();
    EXPECT_EQ(Query("SELECT body, data FROM d ORDER BY id"), (SqlKit::Rows{{"NULL", "NULL"}, {"NULL", "abc"}}));
    ASSERT_EQ(Exec("UPDATE d SET body = 'set' WHERE id = 1"), 0) << kit_->errorText();
    ASSERT_EQ(Exec("UPDATE d SET body = NULL WHERE id = 1"), 0) << kit_->errorText();
    EXPECT_EQ(One("SELECT COUNT(*) FROM d WHERE body IS NULL"), "2");

    // A value whose row is refused (a duplicate key) is given back with the row.
    const uint64_t before = Records();
    EXPECT_NE(Exec("INSERT INTO d (id, body) VALUES (2, " + Literal(Text(9000, 'r')) + ")"), 0);
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(Temporary(), 0u);
}

// A sort carries long values by their references: the rows come back whole, and nothing is left behind once
// the query is done. A long value itself has no order: sorting or removing duplicates by one is refused.
TEST_F(LongColumnTest, SortedRowsCarryTheirLongValues) {
    const std::string big = Text(9000, 'k');
    ASSERT_EQ(Exec("INSERT INTO d (id, body, data) VALUES (1, " + Literal(big) + ", CAST('xy' AS BINARY(2)))"), 0)
        << kit_->errorText();
    ASSERT_EQ(Exec("INSERT INTO d (id, body) VALUES (2, 'short')"), 0);
    ASSERT_EQ(Exec("INSERT INTO d (id) VALUES (3)"), 0);
    const uint64_t before = Records();
    EXPECT_EQ(Query("SELECT id, body, data FROM d ORDER BY 0 - id"),
              (SqlKit::Rows{{"3", "NULL", "NULL"}, {"2", "short", "NULL"}, {"1", big.substr(0, 511), "xy"}}))
        << kit_->errorText();
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(Temporary(), 0u);
    for (const char* refused : {"SELECT DISTINCT body FROM d", "SELECT id FROM d ORDER BY body",
                                "SELECT id FROM d WHERE body = 'short'"}) {
        Query(refused);
        EXPECT_LT(kit_->lastCode(), 0) << refused;
    }
}

// An index over a column stored after the long ones lays every row out again (the indexed column moves before
// them): the long values stay with their rows, after the index and after a unique index the rows refuse.
TEST_F(LongColumnTest, LongValuesStayWithRowsLaidOutForANewIndex) {
    ASSERT_EQ(Exec("ALTER TABLE d ADD tag VARCHAR(12) NULL"), 0) << kit_->errorText();
    const std::string big = Text(9000, 'm');
    ASSERT_EQ(Exec("INSERT INTO d (id, body, data, tag) VALUES (1, " + Literal(big) +
                   ", CAST('xy' AS BINARY(2)), 'same')"),
              0)
        << kit_->errorText();
    ASSERT_EQ(Exec("INSERT INTO d (id, body, tag) VALUES (2, 'short', 'same')"), 0) << kit_->errorText();
    ASSERT_EQ(Exec("INSERT INTO d (id, data) VALUES (3, CAST('z' AS BINARY(1)))"), 0) << kit_->errorText();
    const SqlKit::Rows rows{{"1", big.substr(0, 511), "xy", "same"}, {"2", "short", "NULL", "same"},
                            {"3", "NULL", "z", "NULL"}};
    const uint64_t records = Records();
    EXPECT_NE(Exec("CREATE UNIQUE INDEX d_tag_u ON d (tag)"), 0) << "two rows have the same tag";
    EXPECT_EQ(Query("SELECT id, body, data, tag FROM d ORDER BY id"), rows) << kit_->errorText();
    ASSERT_EQ(Exec("CREATE INDEX d_tag ON d (tag)"), 0) << kit_->errorText();
    EXPECT_EQ(Query("SELECT id, body, data, tag FROM d ORDER BY id"), rows) << kit_->errorText();
    ExpectBody(1, big);
    EXPECT_EQ(Records(), records + 1) << "the new index's header record, no record left behind";
    ASSERT_EQ(Exec("DELETE FROM d"), 0) << kit_->errorText();
    EXPECT_EQ(One("SELECT COUNT(*) FROM d"), "0");
}

}  // namespace

#endif
