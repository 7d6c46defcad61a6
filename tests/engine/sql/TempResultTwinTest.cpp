// Sorting, grouping and DISTINCT through temporary result tables, compared with SQLite over the same rows:
// ties, NULL keys, descending and mixed orders, integer widths, and a sort large enough that its temporary
// table outgrows the page cache.
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <string>
#include <vector>

namespace {

class TempResultTwinTest : public SqlTwinTest {
  protected:
    // u: no secondary index, so every ORDER BY, GROUP BY and DISTINCT below needs a temporary table.
    void Fill(int rows, uint64_t seed) {
        Table("u",
              {{"id", kCVInteger}, {"a", kCVInteger, 0, true}, {"b", kCVBigint, 0, true}, {"s", kCVVarchar, 12, true}},
              {KitIndex{{0}, kCVIndexUniqueKey, 8, "upk"}});
        Lite("CREATE TABLE u (id INTEGER PRIMARY KEY, a INTEGER, b BIGINT, s VARCHAR(12))");
        static const char* const words[] = {"'ab'", "'b'", "'abc'", "'zz'", "'c'", "NULL"};
        Lcg g(seed);
        std::vector<std::string> inserts;
        for (int id = 1; id <= rows; ++id) {
            // Few distinct keys, so that ties and groups of many rows are the rule; about one key in seven NULL.
            const std::string a = g.Below(7) == 0 ? "NULL" : std::to_string(g.Below(12) - 3);
            const std::string b = g.Below(7) == 0 ? "NULL" : std::to_string(int64_t{g.Below(5)} * 5000000000ll - 7);
            inserts.push_back("INSERT INTO u VALUES (" + std::to_string(id) + ", " + a + ", " + b + ", " +
                              words[g.Below(6)] + ")");
        }
        BothInOneRequest(inserts);
    }
};

TEST_F(TempResultTwinTest, OrderByOverTiesAndNullsMatchesThePeer) {
    Fill(400, 7);
    // Each ORDER BY ends with the unique id, so the whole sequence is fixed on both sides.
    for (const char* sql : {
             "SELECT id, a FROM u ORDER BY a, id",
             "SELECT id, a FROM u ORDER BY a DESC, id",
             "SELECT id, a, b FROM u ORDER BY b DESC, a, id DESC",
             "SELECT a + 1, id FROM u ORDER BY a + 1, id",
             "SELECT id, b FROM u WHERE a > 2 ORDER BY b, id",
         })
        Same(sql, true);
}

TEST_F(TempResultTwinTest, GroupByWithoutIndexMatchesThePeer) {
    Fill(600, 11);
    for (const char* sql : {
             "SELECT a, COUNT(*), SUM(b), MIN(id), MAX(id) FROM u GROUP BY a",
             "SELECT b, COUNT(a), SUM(a) FROM u GROUP BY b",
             "SELECT a, b, COUNT(*) FROM u GROUP BY a, b",
             "SELECT s, COUNT(*), MAX(a) FROM u GROUP BY s",
             "SELECT a, COUNT(*) FROM u WHERE b IS NOT NULL GROUP BY a HAVING COUNT(*) > 10",
         })
        Same(sql);
    Same("SELECT a, COUNT(*), SUM(b) FROM u GROUP BY a ORDER BY a", true);
    Same("SELECT b, COUNT(*) FROM u GROUP BY b ORDER BY b DESC", true);
}

TEST_F(TempResultTwinTest, DistinctWithoutIndexMatchesThePeer) {
    Fill(500, 13);
    for (const char* sql : {
             "SELECT DISTINCT a FROM u",
             "SELECT DISTINCT a, b FROM u",
             "SELECT DISTINCT s FROM u",
             "SELECT COUNT(DISTINCT a) FROM u",
         })
        Same(sql);
    Same("SELECT DISTINCT a FROM u ORDER BY a", true);
    Same("SELECT DISTINCT b, a FROM u ORDER BY b DESC, a", true);
}

TEST_F(TempResultTwinTest, LargeSortAndGroupingMatchThePeer) {
    Fill(20000, 17);
    Same("SELECT id, a, b FROM u ORDER BY b DESC, a, id", true);
    Same("SELECT id, s FROM u ORDER BY s, id", true);
    Same("SELECT a, b, COUNT(*), MIN(id) FROM u GROUP BY a, b");
    Same("SELECT DISTINCT b FROM u ORDER BY b", true);
}

}  // namespace

#endif
