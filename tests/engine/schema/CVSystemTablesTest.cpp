/*
 * Reads the system tables through CVSystemTableCursor and compares their rows as text. SetUp
 * creates T and U, whose columns, indexes and key columns give the row counts the tests expect,
 * and Rows walks one system table in either direction, turning each row into one line. The tests
 * then cut a line at its "|" separators to leave out leading values they do not check. Some tests
 * change descriptors, store a sync result or add tables first, so the expected rows depend on that
 * order.
 */
#include "engine/core/schema/CVSystemTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/sync/CVSyncState.h"
#include "engine/kit/DbKit.h"

namespace {

class SystemTablesTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "sys.db");
        on(ctx_, [&] {
            // T has three columns, three indexes and 1 + 1 + 2 = 4 key columns; U adds one of
            // each. The expected row counts below are sums of these.
            kitCreateTable("T", {{"id", kCVInteger}, {"name", kCVVarchar, 20, true}, {"n", kCVInteger}},
                           {KitIndex{{0}, kCVIndexUniqueKey, 8, "pk"}, KitIndex{{1}, kCVIndexUnique, 8, "u_name"},
                            KitIndex{{2, 1 | kCVKeyDescending}, 0, 8, "ix"}});
            kitCreateTable("U", {{"id", kCVInteger}}, {KitIndex{{0}}}, kCVTableAllSync);
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }

    // Every row of a system table as text, "|" between the produced columns.
    std::vector<std::string> Rows(uint8_t kind, int direction = 1, uint16_t columns = 0xFFFF) {
        std::vector<std::string> out;
        on(ctx_, [&] {
            CVSystemTableCursor cursor(cvCurrentDatabase(), kind);
            // The rewind direction has to match the fetch direction: -1 starts after the last row,
            // so that the first backward fetch gives the last row.
            cursor.Rewind(direction);
            while (cursor.Fetch(direction, columns)) {
                std::string line;
                for (const CVSystemValue& v : cursor.Row()) {
                    if (!line.empty())
                        line += "|";
                    // Numbers and strings are written by value, a time as the fixed word "time"
                    // because it differs from run to run, and an empty value as "NULL".
                    if (auto* i = std::get_if<int64_t>(&v))
                        line += std::to_string(*i);
                    else if (auto* s = std::get_if<std::string>(&v))
                        line += *s;
                    else if (std::holds_alternative<CVSystemTime>(v))
                        line += "time";
                    else
                        line += "NULL";
                }
                out.push_back(line);
            }
            EXPECT_FALSE(cursor.Fetch(direction, columns)) << "the end keeps its position";
        });
        return out;
    }
};

TEST_F(SystemTablesTest, SystableOneRowPerUserTableBothWays) {
    auto rows = Rows(kCVScanSysTable);
    ASSERT_EQ(rows.size(), 2u);
    // Cutting at the first "|" drops the leading value. The 3|3|4 agrees with T's columns, indexes
    // and key columns.
    EXPECT_EQ(rows[0].substr(rows[0].find('|')), "|T|user|normal_sync|3|3|4|0|0");
    EXPECT_EQ(rows[1].substr(rows[1].find('|')), "|U|user|all_sync|1|1|1|0|0");
    auto backward = Rows(kCVScanSysTable, -1);
    ASSERT_EQ(backward.size(), 2u);
    EXPECT_EQ(backward[0], rows[1]) << "backward from after the last row gives the last table first";
    // With a column count of 2 the row keeps its full width, but the values after the second stay
    // NULL.
    auto two = Rows(kCVScanSysTable, 1, 2);
    EXPECT_EQ(two[0].substr(two[0].find('|')), "|T|NULL|NULL|NULL|NULL|NULL|NULL|NULL");
}

TEST_F(SystemTablesTest, TheFirstIndexIsPrimaryWhateverItsFlags) {
    auto rows = Rows(kCVScanSysIndex, 1, 5);
    ASSERT_EQ(rows.size(), 4u);
    // Finds the third "|" and returns the fourth and fifth values: "w|x|y|primary|1|NULL" gives
    // "primary|1".
    auto typeAndCount = [](const std::string& r) {
        size_t a = r.find('|', r.find('|', r.find('|') + 1) + 1);
        return r.substr(a + 1, r.find('|', r.find('|', a + 1) + 1) - a - 1);
    };
    EXPECT_EQ(typeAndCount(rows[0]), "primary|1");
    EXPECT_EQ(typeAndCount(rows[1]), "unique|1");
    EXPECT_EQ(typeAndCount(rows[2]), "index|2");
    // U's index was created with default flags and T's first one with kCVIndexUniqueKey, yet both
    // are listed as primary.
    EXPECT_EQ(typeAndCount(rows[3]), "primary|1");
    auto ixcols = Rows(kCVScanSysIxCol);
    ASSERT_EQ(ixcols.size(), 5u);
    // This is the first key of "ix": position 0, and column id 3 for column index 2, as ids count
    // from 1. The next row is column index 1, descending, hence "1|2|D".
    EXPECT_EQ(ixcols[2].substr(ixcols[2].size() - 5), "0|3|A") << "column ids, key positions from 0";
    EXPECT_EQ(ixcols[3].substr(ixcols[3].size() - 5), "1|2|D");
}

TEST_F(SystemTablesTest, ColumnDefaultsAsText) {
    on(ctx_, [] {
        // The defaults are set straight on the descriptor in memory, and the scan below reads them
        // from there.
        CVTableDescriptor* t = kitTable("T");
        t->columns[1].defaultKind = kCVDefaultConstant;
        t->columns[1].defaultText = std::string(130, 'x');
        t->columns[2].defaultKind = kCVDefaultGlobalAutoincrement;
        t->gaPartition = 1000;
    });
    auto rows = Rows(kCVScanSysColumn);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].substr(rows[0].size() - 7), "|N|NULL");
    // The 130 characters are cut to 126, which with the two quotes makes a text of 128.
    EXPECT_EQ(rows[1].substr(rows[1].find("|Y|")), "|Y|'" + std::string(126, 'x') + "'");
    EXPECT_EQ(rows[2].substr(rows[2].rfind('|')), "|global autoincrement 1000");
}

TEST_F(SystemTablesTest, SyncResultIsEmptyBeforeAnySynchronisation) {
    // Must run before cvSyncResultStore, since the store is what makes the single row appear.
    EXPECT_TRUE(Rows(kCVScanSysSyncResult).empty());
    on(ctx_, [] {
        CVSyncResult r;
        r.error.Format(-1305, "d", 3);
        r.sentInserts = 2;
        std::string info = "who";
        cvSyncResultStore(r, &info);
    });
    auto rows = Rows(kCVScanSysSyncResult);
    ASSERT_EQ(rows.size(), 1u);
    // The first 50 characters hold the code, the formatted error with its argument 3, and the
    // value after it; the rest is searched because it contains a time.
    EXPECT_EQ(rows[0].substr(0, 50), "-1305|-1305 (TESSARO_COMMUNICATIONS_ERROR) %1:3|0|");
    EXPECT_NE(rows[0].find("|who|0|time|0|2|"), std::string::npos) << rows[0];
}

TEST_F(SystemTablesTest, PublicationsAndArticles) {
    // The test creates no publication itself; one is listed all the same, without articles.
    auto pubs = Rows(kCVScanSysPublication);
    ASSERT_EQ(pubs.size(), 1u);
    EXPECT_NE(pubs[0].find("qk_default_pub|time|"), std::string::npos) << pubs[0];
    EXPECT_TRUE(Rows(kCVScanSysArticle).empty());
}

// A table without indexes between two with indexes: the index and key-column scans step over it both ways, and
// every scan read backward is the forward scan reversed. A table created between two steps is met by the next.
TEST_F(SystemTablesTest, ScansStepOverEmptyEntriesBothWaysAndSeeTablesAddedBetweenSteps) {
    on(ctx_, [&] { kitCreateTable("V", {{"a", kCVInteger}, {"b", kCVInteger}}, {}); });
    on(ctx_, [&] { kitCreateTable("W", {{"id", kCVInteger}}, {KitIndex{{0}}}); });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    const struct {
        uint8_t kind;
        // Tables T, U, V, W give 4 rows; columns 3 + 1 + 2 + 1 = 7; indexes 3 + 1 + 0 + 1 = 5; key
        // columns 4 + 1 + 0 + 1 = 6.
        size_t rows;
    } cases[] = {{kCVScanSysTable, 4}, {kCVScanSysColumn, 7}, {kCVScanSysIndex, 5}, {kCVScanSysIxCol, 6}};
    for (const auto& c : cases) {
        const auto forward = Rows(c.kind);
        EXPECT_EQ(forward.size(), c.rows) << int{c.kind};
        EXPECT_EQ(Rows(c.kind, -1), std::vector<std::string>(forward.rbegin(), forward.rend())) << int{c.kind};
    }
    std::vector<std::string> names;
    on(ctx_, [&] {
        CVSystemTableCursor cursor(cvCurrentDatabase(), kCVScanSysTable);
        cursor.Rewind(1);
        while (cursor.Fetch(1, 2)) {
            names.push_back(std::get<std::string>(cursor.Row()[1]));
            // X is created once, while the cursor stands on T, so the open scan has to find it
            // after W.
            if (names.size() == 1)
                kitCreateTable("X", {{"id", kCVInteger}}, {KitIndex{{0}}});
        }
    });
    EXPECT_EQ(names, (std::vector<std::string>{"T", "U", "V", "W", "X"}));
}

}  // namespace
