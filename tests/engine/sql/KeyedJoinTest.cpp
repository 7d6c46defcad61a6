// Equality joins whose inner side no index serves: the planner has the join read the inner side once into a
// keyed copy and look each outer row up there. Every answer is SQLite's on the same rows; the plans say
// which joins take the copy.
#include "SqlTwinFixture.h"

#include "engine/sql/CVKeyedJoin.h"

#ifdef KOLVAET_HAVE_SQLKIT

namespace {

struct Case {
    const char* sql;
    bool keyed;                  // the plan reads the inner side through a keyed copy
    const char* lite = nullptr;  // SQLite's text where its dialect differs (derived-table column names)
};

// o: 150 outer rows, i: 200 inner rows; the join columns are not indexed, repeat, mix integer widths, hold
// NULLs on both sides and the extreme values of their types.
class KeyedJoinTest : public SqlTwinTest {
  protected:
    void Same(const Case& c) {
        if (c.lite == nullptr) {
            SqlTwinTest::Same(c.sql);
            return;
        }
        const SqlKit::Rows ours = Query(c.sql);
        EXPECT_GE(kit_->lastCode(), 0) << c.sql << ": " << kit_->errorText();
        EXPECT_EQ(Sorted(ours), Sorted(LiteQuery(c.lite))) << c.sql;
    }
    using SqlTwinTest::Same;
    void SetUp() override {
        SqlTwinTest::SetUp();
        Both("CREATE TABLE o (id INTEGER NOT NULL PRIMARY KEY, x INTEGER, s SMALLINT, g BIGINT)");
        Both("CREATE TABLE i (id INTEGER NOT NULL PRIMARY KEY, y INTEGER, z INTEGER, w SMALLINT)");
        Lcg gen(74);
        auto value = [&](int below) {
            return gen.Below(9) == 0 ? std::string("NULL") : std::to_string(gen.Below(below));
        };
        for (int k = 1; k <= 150; ++k)
            Both("INSERT INTO o VALUES (" + std::to_string(k) + ", " + value(40) + ", " + value(6) + ", " + value(40) +
                 ")");
        for (int k = 1; k <= 200; ++k)
            Both("INSERT INTO i VALUES (" + std::to_string(k) + ", " + value(40) + ", " + value(60) + ", " + value(6) +
                 ")");
        Both("INSERT INTO o VALUES (151, -2147483648, -32768, 2147483647)");
        Both("INSERT INTO i VALUES (201, 2147483647, -2147483648, -32768)");
    }
};

constexpr Case kCases[] = {
    {"SELECT o.id, i.id FROM o, i WHERE o.x = i.y", true},
    {"SELECT count(*) FROM o JOIN i ON i.y = o.x", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.x = i.y AND o.s = i.w", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.x = i.y AND i.z > 30", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.x = i.y AND o.g < i.z", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.s = i.y", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.g = i.z", true},
    // Keys that are computed could fail for a row the nested loop never computes them for: no copy.
    {"SELECT o.id, i.id FROM o, i WHERE o.x + 1 = i.y - 1", false},
    {"SELECT o.id, i.id FROM o LEFT JOIN i ON o.x = i.y", true},
    {"SELECT o.id, i.id FROM o LEFT JOIN i ON o.x = i.y AND i.w > 2", true},
    {"SELECT o.id, i.id FROM o LEFT JOIN i ON o.x = i.y AND o.s = i.w", true},
    {"SELECT o.id FROM o LEFT JOIN i ON o.x = i.y WHERE i.id IS NULL", true},
    {"SELECT o.id, i.id, i.z FROM o LEFT JOIN i ON o.x = i.y ORDER BY o.id, i.id", true},
    {"SELECT o.id, d.k FROM o, (SELECT id, y FROM i WHERE z < 45) AS d(k, v) WHERE d.v = o.x", true,
     "SELECT o.id, d.k FROM o, (SELECT id AS k, y AS v FROM i WHERE z < 45) AS d WHERE d.v = o.x"},
    {"SELECT o.id, d.k, d.t FROM o LEFT JOIN (SELECT id, y, z + 1 FROM i WHERE w <> 1) AS d(k, v, t) ON d.v = o.g",
     true,
     "SELECT o.id, d.k, d.t FROM o LEFT JOIN (SELECT id AS k, y AS v, z + 1 AS t FROM i WHERE w <> 1) AS d "
     "ON d.v = o.g"},
    {"SELECT o.id, i.id, j.id FROM o, i, i AS j WHERE o.x = i.y AND j.z = i.z", true},
    {"SELECT o.id, (SELECT count(*) FROM i, i AS j WHERE i.y = j.z AND i.w = o.s) FROM o", true},
    {"SELECT o.id FROM o WHERE o.g IN (SELECT i.z FROM i, o AS p WHERE p.x = i.y)", true},
    {"SELECT o.x, count(*), sum(i.z) FROM o, i WHERE o.x = i.y GROUP BY o.x", true},
    // One outer row: reading the inner side once is what the nested loop does already.
    {"SELECT o.id, i.id FROM o, i WHERE o.id = 7 AND o.x = i.y", false},
};

TEST_F(KeyedJoinTest, AnUnindexedEqualityJoinLooksItsOuterRowsUp) {
    for (const Case& c : kCases) {
        const bool keyed = kit_->plan(c.sql, 4000).find("keyed[") != std::string::npos;
        EXPECT_EQ(keyed, c.keyed) << c.sql << ": " << kit_->plan(c.sql, 4000);
        Same(c);
    }
}

// A copy that would hold more rows than its limit is given up and the join reads its inner side row by row
// (a limit of 3 inner rows here; 2^21 by default), with the same answers.
TEST_F(KeyedJoinTest, AnInnerSidePastTheRowLimitIsReadRowByRow) {
    struct LimitGuard {
        uint32_t saved = cvSetKeyedJoinRowLimit(3);
        ~LimitGuard() { cvSetKeyedJoinRowLimit(saved); }
    } guard;
    for (const Case& c : kCases)
        Same(c);
    // An inner side within the limit still takes the copy.
    Both("CREATE TABLE few (id INTEGER NOT NULL PRIMARY KEY, y INTEGER)");
    Both("INSERT INTO few VALUES (1, 5)");
    Both("INSERT INTO few VALUES (2, NULL)");
    Both("INSERT INTO few VALUES (3, 7)");
    Same("SELECT o.id, few.id FROM o LEFT JOIN few ON few.y = o.x");
}

// Statements that change one table while joining others without an index; the table written is never the
// keyed one, and the changed rows are SQLite's.
TEST_F(KeyedJoinTest, DataChangesJoinThroughAKeyedCopy) {
    Both("CREATE TABLE r (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b INTEGER)");
    Both("INSERT INTO r SELECT o.id * 1000 + i.id, o.x, i.z FROM o, i WHERE o.x = i.y");
    Same("SELECT id, a, b FROM r");
    Both("UPDATE o SET g = (SELECT count(*) FROM i, i AS j WHERE i.y = j.z AND i.w = o.s)");
    Same("SELECT id, g FROM o");
    Both("DELETE FROM r WHERE id IN (SELECT r2.id FROM r AS r2, i WHERE r2.b = i.y AND i.w = 3)");
    Same("SELECT id, a, b FROM r");
}

}  // namespace

#endif
