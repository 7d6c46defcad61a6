// An index range whose stop test compares only the first key column (NOT NULL, of a number or time type) with
// plain values ends its walk by the index entries' key prefixes: an entry whose prefix differs from the end
// value's lies on the side its bytes say, and only one of equal prefix is tested. Held here for every
// comparison, bounds equal to keys that many rows share over several leaves, bounds between keys, negative
// values, descending indexes and walks, a range on the first of two key columns (whose entries' prefixes go
// on past it), two upper bounds of which a derived table's value or the constant is the tighter, and a table
// changed between executions. Every answer is SQLite's.
#include <string>

#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

namespace {

class IndexRangeEndTest : public SqlTwinTest {
  protected:
    void SetUp() override {
        SqlTwinTest::SetUp();
        Both("CREATE TABLE r (id INTEGER NOT NULL PRIMARY KEY, i INTEGER NOT NULL, g BIGINT NOT NULL, "
             "s SMALLINT NOT NULL, d DATE NOT NULL, n NUMERIC(10,2) NOT NULL, ts TIMESTAMP NOT NULL, v INTEGER)");
        for (const char* index : {"CREATE INDEX r_i ON r (i)", "CREATE INDEX r_g ON r (g DESC)",
                                  "CREATE INDEX r_si ON r (s, i)", "CREATE INDEX r_d ON r (d)",
                                  "CREATE INDEX r_n ON r (n)", "CREATE INDEX r_ts ON r (ts)"})
            Both(index);
        Lcg gen(2027);
        std::vector<std::string> rows;
        for (int id = 1; id <= 1500; ++id) {
            const int i = id % 97 - 20;
            const long long g = (static_cast<long long>(id % 13) - 6) * 5000000000LL;
            const int day = 1 + id % 28;
            const std::string date = std::string("2024-02-") + (day < 10 ? "0" : "") + std::to_string(day);
            const std::string n = std::to_string(id % 40 - 10) + (id % 4 == 0 ? ".25" : ".75");
            const std::string ts = date + " " + (id % 2 == 0 ? "08" : "17") + ":30:00";
            rows.push_back("INSERT INTO r VALUES (" + std::to_string(id) + ", " + std::to_string(i) + ", " +
                           std::to_string(g) + ", " + std::to_string(id % 5) + ", '" + date + "', " + n + ", '" + ts +
                           "', " + (gen.Below(5) == 0 ? std::string("NULL") : std::to_string(gen.Below(50))) + ")");
        }
        BothInOneRequest(rows);
    }
    void Same(const std::string& sql) {
        const SqlKit::Rows ours = Query(sql);
        ASSERT_GE(kit_->lastCode(), 0) << sql << ": " << kit_->errorText();
        EXPECT_EQ(ours, LiteQuery(sql)) << sql;
    }
};

TEST_F(IndexRangeEndTest, AWalkEndsAtItsBoundAsTheComparisonsSay) {
    const char* const conditions[] = {
        "i < 7",
        "i <= 7",
        "i > 70",
        "i >= 70",
        "i > -3 AND i < 4",
        "i >= -20 AND i <= -20",
        "i < -20",
        "i > 76",
        "i BETWEEN 3 AND 2",
        "g < 0",
        "g <= 5000000000",
        "g > -5000000000",
        "g >= 30000000000",
        "s < 2",
        "s <= 3 AND s > 0",
        "s >= 4",
        "d < '2024-02-10'",
        "d <= '2024-02-10'",
        "d > '2024-02-20' AND d <= '2024-02-22'",
        "n < 10.75",
        "n <= 10.75",
        "n > 27.25",
        "n >= -10.25 AND n < -9",
        "ts < '2024-02-05 08:30:00'",
        "ts <= '2024-02-05 08:30:00'",
        "ts > '2024-02-27 12:00:00'",
    };
    for (const char* condition : conditions) {
        const std::string where = std::string("SELECT id FROM r WHERE ") + condition;
        Same(where + " ORDER BY id");
        // Walks in both directions of each index, the column's order and against it (rows of one value in
        // either order).
        const std::string column(condition, std::string(condition).find_first_of(" "));
        for (const char* order : {"", " DESC"}) {
            const std::string sql = where + " ORDER BY " + column + order;
            const SqlKit::Rows ours = Query(sql);
            ASSERT_GE(kit_->lastCode(), 0) << sql << ": " << kit_->errorText();
            EXPECT_EQ(Sorted(ours), Sorted(LiteQuery(sql))) << sql;
        }
        Same(std::string("SELECT count(*) FROM r WHERE ") + condition);
    }
}

TEST_F(IndexRangeEndTest, TheTighterOfTwoEndsEndsEachWalk) {
    struct Case {
        const char* derived;  // the derived table's value
        const char* where;
    };
    const Case cases[] = {
        {"s * 9", "r.i < d.k AND r.i <= 20"},
        {"s * 9", "r.i <= d.k AND r.i < 27"},
        {"s * 9 - 30", "r.i > d.k AND r.i >= -12"},
        {"s * 9 - 30", "r.i >= d.k AND r.i > -12 AND r.i < 5"},
    };
    for (const Case& c : cases) {
        for (const char* select : {"d.k, r.id", "d.k, count(*)"}) {
            const std::string group = std::string(select).find("count") != std::string::npos ? " GROUP BY d.k" : "";
            const std::string sql = std::string("SELECT ") + select + " FROM (SELECT DISTINCT " + c.derived +
                                    " FROM r) AS d(k), r WHERE " + c.where + group;
            const std::string lite = std::string("SELECT ") + select + " FROM (SELECT DISTINCT " + c.derived +
                                     " AS k FROM r) AS d, r WHERE " + c.where + group;
            const SqlKit::Rows ours = Query(sql);
            ASSERT_GE(kit_->lastCode(), 0) << sql << ": " << kit_->errorText();
            EXPECT_FALSE(ours.empty()) << sql;
            EXPECT_EQ(Sorted(ours), Sorted(LiteQuery(lite))) << sql;
        }
    }
}

TEST_F(IndexRangeEndTest, RowsChangedBetweenExecutionsAreSeen) {
    const std::string sql = "SELECT id FROM r WHERE i < 3 ORDER BY i, id";
    Same(sql);
    Both("UPDATE r SET i = 2 WHERE id % 10 = 1");
    Same(sql);
    Both("DELETE FROM r WHERE i = 2 AND id % 3 = 0");
    Same(sql);
    Both("INSERT INTO r VALUES (5000, 3, 0, 0, '2024-02-01', 0, '2024-02-01 00:00:00', NULL)");
    Same(sql);
}

}  // namespace

#endif
