// Equality joins whose inner side no index serves: the planner has the join read the inner side once into a
// keyed copy and look each outer row up there. Every answer is SQLite's on the same rows; the plans say
// which joins take the copy.
#include "SqlTwinFixture.h"

#include <algorithm>
#include <iterator>

#include "engine/sql/CVKeyedJoin.h"

#ifdef KOLVAET_HAVE_SQLKIT

namespace {

struct KeyedCase {
    const char* sql;
    bool keyed;                  // the plan reads the inner side through a keyed copy
    const char* lite = nullptr;  // SQLite's text where its dialect differs (derived-table column names)
};

// o: 150 outer rows, i: 200 inner rows; the join columns are not indexed, repeat, mix integer widths, hold
// NULLs on both sides and the extreme values of their types.
class KeyedJoinTest : public SqlTwinTest {
  protected:
    void Same(const KeyedCase& c) {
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

constexpr KeyedCase kKeyedCases[] = {
    {"SELECT o.id, i.id FROM o, i WHERE o.x = i.y", true},
    {"SELECT count(*) FROM o JOIN i ON i.y = o.x", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.x = i.y AND o.s = i.w", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.x = i.y AND i.z > 30", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.x = i.y AND o.g < i.z", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.s = i.y", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.g = i.z", true},
    // Keys computed by operators that could fail for some value (none of these rows makes them fail); a
    // failure would have the join fall back to the nested loop (ComputedKeysFailAsTheNestedLoopFails).
    // Before: join[scan(o),filter[scan(i)]]
    {"SELECT o.id, i.id FROM o, i WHERE o.x + 1 = i.y - 1", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.x / 2 = i.y", true},
    // Integer arithmetic that no value of its operands takes past its type's range computes without failing.
    {"SELECT o.id, i.id FROM o, i WHERE o.x + 0 = i.y", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.g + 0 = i.z - 0", true},
    {"SELECT o.id, i.id FROM o, i WHERE o.s * 3 = i.w * 2", true},
    {"SELECT o.id, i.id FROM o LEFT JOIN i ON i.y + 0 = o.s * 2", true},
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
    for (const KeyedCase& c : kKeyedCases) {
        const bool keyed = kit_->plan(c.sql, 4000).find("keyed[") != std::string::npos;
        EXPECT_EQ(keyed, c.keyed) << c.sql << ": " << kit_->plan(c.sql, 4000);
        Same(c);
    }
}

// Keys whose evaluation fails for some row (an integer overflow, a division by zero, a text that is no number):
// the join still takes the copy, and where a key fails it falls back to the nested loop, which computes the key
// only where it would. Its answer is the nested loop's: the same rows, or the same error (-158 out of range,
// -628 division by zero, -157 not convertible); without an error, SQLite's rows too.
TEST_F(KeyedJoinTest, ComputedKeysFailAsTheNestedLoopFails) {
    Both("CREATE TABLE e (id INTEGER NOT NULL PRIMARY KEY, y INTEGER)");
    Both("CREATE TABLE n (id INTEGER NOT NULL PRIMARY KEY, y INTEGER)");
    Both("INSERT INTO n VALUES (1, NULL)");
    Both("INSERT INTO n VALUES (2, NULL)");
    Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, c VARCHAR(12))");
    Both("INSERT INTO t VALUES (1, '7')");
    Both("INSERT INTO t VALUES (2, ' 12')");
    Both("INSERT INTO t VALUES (3, NULL)");
    Both("INSERT INTO t VALUES (4, '30')");
    struct Failing {
        const char* sql;
        int32_t code;  // the nested loop's: 0, or the error every plan reports
    };
    const Failing cases[] = {
        // o.x - 1 overflows for o's row 151 (x = -2147483648), i.y + 1 for i's row 201 (y = 2147483647).
        {"SELECT o.id, i.id FROM o, i WHERE o.x - 1 = i.y", -158},
        {"SELECT o.id, i.id FROM o, i WHERE o.x = i.y + 1", -158},
        {"SELECT o.id, i.id FROM o LEFT JOIN i ON o.x = i.y + 1", -158},
        {"SELECT o.id, i.id FROM o, i WHERE o.x / o.s = i.y", -628},
        {"SELECT o.id, t.id FROM o, t WHERE o.x = CAST(t.c AS INTEGER)", 0},
        {"SELECT o.id, t.id FROM o, t WHERE o.x = CAST(t.c || 'z' AS INTEGER)", -157},
        // The rows that would fail are filtered out before the join: nothing fails.
        {"SELECT o.id, i.id FROM o, i WHERE o.id < 151 AND o.x - 1 = i.y", 0},
        {"SELECT o.id, i.id FROM o, i WHERE i.id < 201 AND o.x = i.y + 1", 0},
        {"SELECT o.id, i.id FROM o, i WHERE o.s <> 0 AND o.x / o.s = i.y", 0},
        // The outer row that would fail is passed over by the test before the key (o.id < 151 is false for 151).
        {"SELECT o.id, i.id FROM o LEFT JOIN i ON o.id < 151 AND o.x - 1 = i.y", 0},
        // No outer row passes the test before the key: the failing inner row 201 is never computed.
        {"SELECT o.id, i.id FROM o LEFT JOIN i ON o.id < 0 AND o.x = i.y + 1", 0},
        // No inner row: the nested loop never computes the outer key.
        {"SELECT o.id, e.id FROM o, e WHERE o.x / o.s = e.y", 0},
        {"SELECT o.id, e.id FROM o LEFT JOIN e ON o.x - 1 = e.y", 0},
        // Inner rows whose keys are all NULL: the outer key is still computed where the nested loop computes it.
        {"SELECT o.id, n.id FROM o LEFT JOIN n ON o.x - 1 = n.y", -158},
        {"SELECT o.id, n.id FROM o LEFT JOIN n ON n.y = o.x / o.s", -628},
        // Text keys computed by concatenation.
        {"SELECT o.id, t.id FROM o, t WHERE CAST(o.x AS VARCHAR(12)) || '' = t.c || ''", 0},
    };
    for (const Failing& c : cases) {
        // Before: join[scan(o),filter[scan(i)]] (the nested loop, for every inner table here)
        const std::string plan = kit_->plan(c.sql, 4000);
        EXPECT_NE(plan.find("keyed[filter[scan("), std::string::npos) << c.sql << ": " << plan;
        const SqlKit::Rows keyed = Query(c.sql);
        const int32_t keyedCode = kit_->lastCode();
        const std::string keyedText = kit_->errorText();
        const uint32_t saved = cvSetKeyedJoinRowLimit(0);
        const SqlKit::Rows looped = Query(c.sql);
        const int32_t loopedCode = kit_->lastCode();
        cvSetKeyedJoinRowLimit(saved);
        EXPECT_EQ(loopedCode, c.code) << c.sql;
        EXPECT_EQ(keyedCode, loopedCode) << c.sql << ": " << keyedText;
        if (c.code == 0) {
            EXPECT_EQ(Sorted(keyed), Sorted(looped)) << c.sql;
            // SQLite converts text and divides integers by rules of its own.
            const std::string sql = c.sql;
            if (sql.find("CAST") == std::string::npos && sql.find('/') == std::string::npos) {
                EXPECT_EQ(Sorted(keyed), Sorted(LiteQuery(c.sql))) << c.sql;
            }
        }
    }
}

// A copy that would hold more rows than its limit is given up and the join reads its inner side row by row
// (a limit of 3 inner rows here; 2^21 by default), with the same answers.
TEST_F(KeyedJoinTest, AnInnerSidePastTheRowLimitIsReadRowByRow) {
    struct LimitGuard {
        uint32_t saved = cvSetKeyedJoinRowLimit(3);
        ~LimitGuard() { cvSetKeyedJoinRowLimit(saved); }
    } guard;
    for (const KeyedCase& c : kKeyedCases)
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

// A join whose lookups through the inner table's index would read most of its rows (every point of sale's
// monthly rows, of which the month then keeps a few: 2,400 rows of 40 points of sale) reads the inner table
// once into a keyed copy of the rows its own conditions pass. The text key's first bytes are the same for every
// point of sale, so that no statistics tell its rows per key; the integer key's are known. Keys and figures
// hold NULLs; a month that no row has gives no row; a condition that might fail keeps the inner filter whole.
// Before: join[scan(h),filter[index-scan(m,m_kcm)]] for each of the keyed ones.
TEST_F(KeyedJoinTest, LookupsThatWouldReadMostOfTheInnerTableTakeAKeyedCopy) {
    Both("CREATE TABLE h (id INTEGER NOT NULL PRIMARY KEY, k VARCHAR(20), city VARCHAR(20), n INTEGER)");
    Both("CREATE INDEX h_k ON h (k)");
    Both("CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, k VARCHAR(20), cat VARCHAR(10), mes VARCHAR(6), "
         "v INTEGER, n INTEGER)");
    Both("CREATE INDEX m_kcm ON m (k, cat, mes)");
    Both("CREATE INDEX m_nm ON m (n, mes)");
    const char* const cities[] = {"Sevilla", "M\xC3\xA1laga", "C\xC3\xB3rdoba", "Le\xC3\xB3n"};
    Lcg gen(2027);
    int id = 0;
    for (int p = 1; p <= 40; ++p) {
        const std::string key = p % 17 == 0 ? "NULL" : "'pdv" + std::to_string(1000000 + p) + "'";
        Both("INSERT INTO h VALUES (" + std::to_string(p) + ", " + key + ", '" + cities[gen.Below(4)] + "', " +
             std::to_string(p) + ")");
        for (int c = 1; c <= 3; ++c)
            for (int month = 1; month <= 5; ++month) {
                const std::string value = gen.Below(8) == 0 ? "NULL" : std::to_string(gen.Below(10));
                const std::string rowKey = gen.Below(40) == 0 ? "NULL" : "'pdv" + std::to_string(1000000 + p) + "'";
                Both("INSERT INTO m VALUES (" + std::to_string(++id) + ", " + rowKey + ", 'c" + std::to_string(c) +
                     "', '20240" + std::to_string(month) + "', " + value + ", " + std::to_string(p) + ")");
            }
    }
    // Four times as many (a table of a few pages is looked up through its index whatever the share).
    Both("INSERT INTO m SELECT id + 600, k, cat || 'b', mes, v + 1, n FROM m");
    Both("INSERT INTO m SELECT id + 1200, k, cat || 'c', mes, v, n FROM m");
    const KeyedCase cases[] = {
        {"SELECT h.city, sum(m.v), count(*) FROM h JOIN m ON m.k = h.k WHERE m.mes = '202403' GROUP BY h.city", true},
        {"SELECT h.id, m.id FROM h, m WHERE m.k = h.k AND m.mes = '209901'", true},
        {"SELECT h.id, m.id, m.v FROM h JOIN m ON m.k = h.k WHERE m.mes = '202402' AND m.v + 1 > 3", true},
        {"SELECT h.id, m.id FROM h JOIN m ON m.k = h.k WHERE m.v IS NULL AND m.cat <> 'c2'", true},
        {"SELECT h.city, count(*), sum(m.v) FROM h JOIN m ON m.n = h.n WHERE m.cat = 'c1' GROUP BY h.city", true},
        // The index bounds the month as well, or a few outer rows look their keys up: the lookups read few rows.
        // Lookups of a unique key read one row each, however many there are.
        {"SELECT a.id, b.v FROM m a JOIN m b ON b.id = a.id WHERE a.cat <> 'c2'", false},
        {"SELECT h.city, count(*), sum(m.v) FROM h JOIN m ON m.n = h.n WHERE m.mes >= '202404' GROUP BY h.city", false},
        {"SELECT h.id, m.id FROM h JOIN m ON m.k = h.k WHERE h.id = 3 AND m.mes = '202401'", false},
        {"SELECT h.id, m.id FROM h JOIN m ON m.k = h.k WHERE h.id < 4 AND m.mes = '202401'", false},
    };
    for (const KeyedCase& c : cases) {
        const std::string plan = kit_->plan(c.sql, 4000);
        EXPECT_EQ(plan.find("keyed[") != std::string::npos, c.keyed) << c.sql << ": " << plan;
        Same(c);
    }
    // The outer join and a copy past its row limit keep the index lookups, with the same rows.
    Same("SELECT h.id, m.cat FROM h LEFT JOIN m ON m.k = h.k AND m.mes = '202405'");
    const uint32_t saved = cvSetKeyedJoinRowLimit(3);
    Same(cases[0]);
    EXPECT_EQ(kit_->plan(cases[0].sql, 4000).find("keyed["), std::string::npos);
    // A table of more rows than a copy keeps, whose month passes fewer (480 of 2,400): the copy holds only
    // those, so it is still taken. Before: the whole table's rows were held against the limit.
    cvSetKeyedJoinRowLimit(2000);
    for (const KeyedCase& c : {cases[0], cases[1]}) {
        EXPECT_NE(kit_->plan(c.sql, 4000).find("keyed["), std::string::npos) << c.sql << ": " << kit_->plan(c.sql, 4000);
        Same(c);
    }
    cvSetKeyedJoinRowLimit(saved);
}

// Keys of other types than integers: the copy hashes them as the value layer compares them, so every value the
// nested loop finds equal (another case in a case-blind database, trailing blanks, characters of one weight,
// 1.5 and 1.50, 0 and -0, one instant in two time zones, binary values that differ in trailing zero bytes)
// lands in one run. The answer of each query is the nested loop's own (a row limit of 0 gives the copy up),
// under each collation, character set and case rule.
TEST(KeyedJoinKeyTypes, EveryHashedTypeFindsWhatTheNestedLoopFinds) {
    const char* const creations[] = {"", "collation=UTF8BIN", "case=respect", "collation=1252LATIN1;utf8_encoding=0"};
    const char* const texts[] = {"'abc'", "'ABC'", "'abc  '", "'Abc '", "'\xC3\xA9'", "'\xC3\x89'", "'e'", "''",
                                 "' '",   "NULL",  "'x y'",   "'x  y'", ("'stra\xC3\x9F" "e'"), "'STRASSE'"};
    const char* const numbers[] = {"1.5", "1.50", "0", "-0.0", "2.25", "NULL", "-1.5", "100", "100.0000"};
    const char* const doubles[] = {"0e0", "-0e0", "1.5", "1e300", "NULL", "-2.5"};
    const char* const floats[] = {"0e0", "-0e0", "1.5", "1e30", "NULL", "-2.5"};
    const char* const instants[] = {"'2026-01-01 10:00:00'", "'2026-01-01 10:00:00.000001'", "NULL",
                                    "'1999-12-31 23:59:59'"};
    const char* const binaries[] = {"CAST('ab' AS BINARY(4))", "CAST('ab' AS BINARY(2))", "NULL",
                                    "CAST('ba' AS BINARY(2))"};
    struct Query {
        const char* sql;
        bool keyed;
    };
    const Query queries[] = {
        {"SELECT o.id, i.id FROM o, i WHERE o.t = i.t", true},
        {"SELECT o.id, i.id FROM o LEFT JOIN i ON o.t = i.t", true},
        {"SELECT o.id, i.id FROM o, i WHERE o.t = i.t AND o.n = i.n", true},
        {"SELECT o.id, i.id FROM o, i WHERE o.n = i.n", true},
        {"SELECT o.id, i.id FROM o, i WHERE o.d = i.d", true},
        {"SELECT o.id, i.id FROM o, i WHERE o.f = i.f", true},
        {"SELECT o.id, i.id FROM o, i WHERE o.dt = i.dt", true},
        {"SELECT o.id, i.id FROM o, i WHERE o.ts = i.ts", true},
        {"SELECT o.id, i.id FROM o, i WHERE o.b = i.b", true},
        {"SELECT o.id, count(*) FROM o LEFT JOIN i ON o.t = i.t AND o.ts = i.ts GROUP BY o.id", true},
        // Different declared types on the two sides: whatever the planner picks, the rows are the loop's.
        {"SELECT o.id, i.id FROM o, i WHERE o.n2 = i.n", false},
        {"SELECT o.id, i.id FROM o, i WHERE o.t = i.t2", false},
        {"SELECT o.id, i.id FROM o, i WHERE o.d = i.n", false},
    };
    for (const char* creation : creations) {
        SCOPED_TRACE(creation);
        cvInstallDmlExecutors();
        // No flush to storage: the test runs hundreds of one-row requests and reads nothing after a crash.
        SqlKit kit("", SqlKitOpen{";db_flags=c", creation, false});
        ASSERT_TRUE(kit.ok());
        for (const char* table : {"o", "i"})
            ASSERT_EQ(kit.exec(std::string("CREATE TABLE ") + table +
                               " (id INTEGER NOT NULL PRIMARY KEY, t VARCHAR(20), t2 VARCHAR(8), n NUMERIC(12,4), "
                               "n2 NUMERIC(9,2), d DOUBLE, f REAL, dt DATE, ts TIMESTAMP, b BINARY(4))"),
                      0)
                << kit.errorText();
        Lcg gen(7);
        auto pick = [&](const auto& values) { return std::string(values[gen.Below(std::size(values))]); };
        for (const char* table : {"o", "i"}) {
            for (int k = 1; k <= 60; ++k) {
                const std::string instant = pick(instants);
                const std::string row = std::to_string(k) + ", " + pick(texts) + ", " + pick(texts) + ", " +
                                        pick(numbers) + ", " + pick(numbers) + ", " + pick(doubles) + ", " +
                                        pick(floats) + ", " + (instant == "NULL" ? instant : "CAST(" + instant + " AS DATE)") +
                                        ", " + pick(instants) + ", " + pick(binaries);
                ASSERT_EQ(kit.exec(std::string("INSERT INTO ") + table + " VALUES (" + row + ")"), 0)
                    << row << ": " << kit.errorText();
            }
        }
        for (const Query& q : queries) {
            const std::string plan = kit.plan(q.sql, 4000);
            if (q.keyed) {
                EXPECT_NE(plan.find("keyed["), std::string::npos) << q.sql << ": " << plan;
            }
            SqlKit::Rows keyed = kit.query(q.sql);
            EXPECT_GE(kit.lastCode(), 0) << q.sql << ": " << kit.errorText();
            SqlKit::Rows looped;
            {
                const uint32_t saved = cvSetKeyedJoinRowLimit(0);
                looped = kit.query(q.sql);
                cvSetKeyedJoinRowLimit(saved);
            }
            std::sort(keyed.begin(), keyed.end());
            std::sort(looped.begin(), looped.end());
            EXPECT_FALSE(looped.empty()) << q.sql;
            EXPECT_EQ(keyed, looped) << q.sql;
        }
    }
}
}  // namespace

#endif
