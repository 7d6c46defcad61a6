// Of two indexes that bind the same number of leading key columns by equality, the scan reads the one whose
// keys hold clearly fewer rows each (the index statistics), whichever was created first; where neither is
// clearly fewer, or the statistics cannot tell, the earlier index. Each query also gives SQLite's rows on the
// same table, whichever index it reads.
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <regex>
#include <string>
#include <vector>

namespace {

class IndexTieTest : public SqlTwinTest {
  protected:
    void SetUp() override {
        SqlTwinTest::SetUp();
        // Over 600 rows: kind 3 values, batch 4, code 300 (and some NULLs), label 2 and note 600 (texts wider
        // than their indexes' prefixes); (p, q) 6 pairs, (p, r) 300.
        Both("CREATE TABLE w (id INTEGER PRIMARY KEY, kind SMALLINT, batch SMALLINT, code SMALLINT, p SMALLINT, "
             "q SMALLINT, r SMALLINT, label VARCHAR(30), note VARCHAR(30))");
        const std::string single = "CREATE INDEX w_kind ON w (kind); CREATE INDEX w_batch ON w (batch); "
                                   "CREATE INDEX w_code ON w (code); CREATE INDEX w_label ON w (label); "
                                   "CREATE INDEX w_note ON w (note)";
        for (const char* sql : {"CREATE INDEX w_kind ON w (kind)", "CREATE INDEX w_batch ON w (batch)",
                                "CREATE INDEX w_code ON w (code)", "CREATE INDEX w_label ON w (label)",
                                "CREATE INDEX w_note ON w (note)",
                                // Prefixes that hold both key columns, so that their statistics tell.
                                "CREATE INDEX w_pq ON w (p, q) WITH MAX HASH SIZE 8",
                                "CREATE INDEX w_pr ON w (p, r) WITH MAX HASH SIZE 8"}) {
            ASSERT_EQ(Exec(sql), 0) << sql << ": " << kit_->errorText();
        }
        Lite(single + "; CREATE INDEX w_pq ON w (p, q); CREATE INDEX w_pr ON w (p, r)");
        std::vector<std::string> inserts;
        for (int id = 1; id <= 600; ++id) {
            const std::string code = id % 97 == 0 ? "NULL" : std::to_string((id * 7) % 300);
            inserts.push_back("INSERT INTO w VALUES (" + std::to_string(id) + ", " + std::to_string(id % 3) + ", " +
                              std::to_string(id % 4) + ", " + code + ", " + std::to_string(id % 2) + ", " +
                              std::to_string(id % 3) + ", " + std::to_string(id % 300) +
                              ", 'a label shared by many rows " + std::to_string(id % 2) +
                              "', 'a note for row number " + std::to_string(id) + "')");
        }
        BothInOneRequest(inserts);
    }

    std::string Plan(const std::string& sql) {
        std::string plan;
        kit_->query(sql, &plan);
        return std::regex_replace(plan, std::regex(":[0-9]+"), "");
    }
};

TEST_F(IndexTieTest, TheIndexWithFewerRowsPerKeyWinsATieOfEqualities) {
    const struct {
        const char* sql;
        const char* plan;  // without the counts of rows
    } cases[] = {
        // code was created after kind, but each of its keys holds 2 rows, kind's 200.
        {"SELECT id FROM w WHERE kind = 1 AND code = 28", "filter[index-scan(w,w_code)]"},
        {"SELECT id FROM w WHERE code = 28 AND kind = 1", "filter[index-scan(w,w_code)]"},
        {"SELECT id FROM w WHERE kind = 0 AND code = ?", "filter[index-scan(w,w_code)]"},
        // Two leading columns each: (p, r) holds 2 rows a key, (p, q) 100.
        {"SELECT id FROM w WHERE p = 0 AND q = 2 AND r = 8", "filter[index-scan(w,w_pr)]"},
        // kind and batch: 200 and 150 rows a key, no clear difference: the earlier index.
        {"SELECT id FROM w WHERE kind = 2 AND batch = 1", "filter[index-scan(w,w_kind)]"},
        {"SELECT id FROM w WHERE batch = 1 AND kind = 2", "filter[index-scan(w,w_kind)]"},
        // A range on code scores as the equality on kind does, but only equalities are weighed.
        {"SELECT id FROM w WHERE kind = 1 AND code > 290", "filter[index-scan(w,w_kind)]"},
        // Nor is an IN list weighed: the earlier index.
        {"SELECT id FROM w WHERE batch = 3 AND code IN (7, 14)", "filter[index-scan(w,w_batch)]"},
        // The texts are wider than their prefixes: no statistics, the earlier index (label's keys hold 300
        // rows, note's 1).
        {"SELECT id FROM w WHERE label = 'a label shared by many rows 1' AND note = 'a note for row number 5'",
         "filter[index-scan(w,w_label)]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::string sql = c.sql;
        if (sql.find('?') == std::string::npos)
            Same(sql);
        EXPECT_EQ(Plan(sql), c.plan);
    }
}

// After most rows are deleted the statistics are taken again: the rows left decide.
TEST_F(IndexTieTest, StatisticsFollowTheRowsAfterAChange) {
    EXPECT_EQ(Plan("SELECT id FROM w WHERE kind = 1 AND code = 28"), "filter[index-scan(w,w_code)]");
    // Left: the 200 rows of kind 1, all of code 5: code's key holds as many rows as kind's.
    Both("DELETE FROM w WHERE kind <> 1");
    Both("UPDATE w SET code = 5");
    for (const char* sql :
         {"SELECT id FROM w WHERE kind = 1 AND code = 5", "SELECT id FROM w WHERE kind = 1 AND code = 28"}) {
        SCOPED_TRACE(sql);
        Same(sql);
        EXPECT_EQ(Plan(sql), "filter[index-scan(w,w_kind)]");
    }
}

}  // namespace

#endif
