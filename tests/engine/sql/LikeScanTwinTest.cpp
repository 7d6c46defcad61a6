// A LIKE over an indexed text column reads the index range of its pattern's literal prefix (a like-scan), or the
// whole table where the pattern has none; either way it must find the rows SQLite finds over the same table:
// with NULLs, empty texts, upper-case letters, trailing and inner blanks, '%' and '_' stored in the texts and
// taken literally in the pattern (a bracket set here, ESCAPE in SQLite's dialect), an empty pattern or prefix,
// prefixes longer than the index's stored key prefix, and the rows counted, tested for, ordered and limited.
// Accented texts, which the two dialects compare differently, are checked against a table without the index.
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Texts that LIKE treats alike in both dialects: ASCII letters of both cases (both fold them), digits, '%' and '_'.
const char* const kPlainTexts[] = {"abc12", "ABC7", "abd",      "abb",      "abbz",    "ab",  "a",   "",    "ab%c",
                                   "ab_c",  "abxc", "a_b%",     "100%",     "100x",    "abaco", "z", "zz%", "abc",
                                   "Abcd",  "abcdefgh1", "abcdefgz", "abcdeff", "abcd   ", "ab c"};
// Accented texts, which the engine's collation compares by their base letters (SQLite's LIKE does not).
const char* const kAccentedTexts[] = {"ábaco", "abaco", "àbc", "abc", "ñandu", "nandu", "Ñu", "éa", "ea",
                                      "eá",    "Éz",    "ez",  "á",   "a",     "ábc%", "ab"};

// {p} stands for the pattern.
struct Shape {
    const char* ours;
    const char* theirs;  // null: the same text
    bool ordered;        // the rows compare in order
};
const Shape kShapes[] = {
    {"SELECT id, code FROM {t} WHERE code LIKE {p}", nullptr, false},
    {"SELECT id, code, note FROM {t} WHERE code LIKE {p} AND note <> 'n3'", nullptr, false},
    {"SELECT id FROM {t} WHERE code NOT LIKE {p}", nullptr, false},
    {"SELECT COUNT(*), COUNT(code), MIN(id), MAX(id) FROM {t} WHERE code LIKE {p}", nullptr, true},
    {"SELECT COUNT(*) FROM dummy WHERE EXISTS (SELECT 1 FROM {t} WHERE code LIKE {p})", nullptr, true},
    {"SELECT id, code FROM {t} WHERE code LIKE {p} ORDER BY id", nullptr, true},
    {"SELECT TOP 5 id FROM {t} WHERE code LIKE {p} ORDER BY id DESC",
     "SELECT id FROM {t} WHERE code LIKE {p} ORDER BY id DESC LIMIT 5", true},
    {"SELECT note, COUNT(*) FROM {t} WHERE code LIKE {p} GROUP BY note", nullptr, false},
    // Not DISTINCT code: the engine's collation takes 'Abcd' and 'abcd   ' for the same text, SQLite does not.
    {"SELECT DISTINCT note FROM {t} WHERE code LIKE {p} AND code NOT LIKE 'ab_'", nullptr, false},
};

std::string fill(std::string sql, const std::string& table, const std::string& pattern) {
    sql.replace(sql.find("{t}"), 3, table);
    sql.replace(sql.find("{p}"), 3, pattern);
    return sql;
}

class LikeScanTwinTest : public SqlTwinTest {
  protected:
    // Table name with an index on code (and, with twin, the same rows in name_plain without one), 400 rows of
    // the texts in a scattered order, some NULL: enough for the index to take several leaves.
    template <size_t N>
    void MakeTable(const std::string& name, const char* const (&texts)[N], bool twin) {
        std::vector<std::string> tables{name};
        if (twin)
            tables.push_back(name + "_plain");
        for (const std::string& table : tables)
            Both("CREATE TABLE " + table + " (id INTEGER NOT NULL PRIMARY KEY, code VARCHAR(24), note VARCHAR(10))");
        Both("CREATE INDEX " + name + "_code ON " + name + " (code)");
        Lcg g(4711);
        std::vector<std::string> inserts;
        for (int id = 1; id <= 400; ++id) {
            const int pick = g.Below(static_cast<int>(N) + 3);
            const std::string code = pick >= static_cast<int>(N) ? "NULL" : "'" + std::string(texts[pick]) + "'";
            for (const std::string& table : tables)
                inserts.push_back("INSERT INTO " + table + " VALUES (" + std::to_string(id) + ", " + code + ", 'n" +
                                  std::to_string(id % 7) + "')");
        }
        BothInOneRequest(inserts);
    }
};

TEST_F(LikeScanTwinTest, RowsOfEveryPatternShapeAgreeWithSqlite) {
    MakeTable("s", kPlainTexts, false);
    ASSERT_NE(kit_->plan("SELECT id, code FROM s WHERE code LIKE 'ab%'").find("like-scan"), std::string::npos);
    struct Pattern {
        const char* ours;
        const char* theirs;  // null: the same text
    };
    const Pattern patterns[] = {
        {"'ab%'", nullptr},
        {"'abc%'", nullptr},
        {"'AB%'", nullptr},
        {"'abcdefg%'", nullptr},  // longer than the stored key prefix
        {"'abcdef_%'", nullptr},
        {"'abcd %'", nullptr},
        {"'ab %'", nullptr},
        {"'a_c%'", nullptr},
        {"'_b%'", nullptr},
        {"'ab'", nullptr},
        {"'ab_'", nullptr},
        {"'%'", nullptr},
        {"''", nullptr},
        {"'%c'", nullptr},
        {"'z%'", nullptr},
        {"'ab[%]%'", "'ab\\%%' ESCAPE '\\'"},
        {"'ab[_]%'", "'ab\\_%' ESCAPE '\\'"},
        {"'100[%]'", "'100\\%' ESCAPE '\\'"},
        {"'zz[%]%'", "'zz\\%%' ESCAPE '\\'"},
        {"'a[_]b%'", "'a\\_b%' ESCAPE '\\'"},
    };
    for (const Pattern& p : patterns) {
        for (const Shape& shape : kShapes) {
            const std::string ours = fill(shape.ours, "s", p.ours);
            const std::string theirs =
                fill(shape.theirs != nullptr ? shape.theirs : shape.ours, "s", p.theirs != nullptr ? p.theirs : p.ours);
            const SqlKit::Rows mine = Query(ours);
            EXPECT_GE(kit_->lastCode(), 0) << ours << ": " << kit_->errorText();
            const SqlKit::Rows lite = LiteQuery(theirs);
            if (shape.ordered)
                EXPECT_EQ(mine, lite) << ours;
            else
                EXPECT_EQ(Sorted(mine), Sorted(lite)) << ours;
        }
    }
}

// Over accented texts the two dialects differ by design (the collation's base letters); the index range must
// still find what the same LIKE finds over a table without an index.
TEST_F(LikeScanTwinTest, AccentedTextsFindWhatTheTableWithoutAnIndexFinds) {
    MakeTable("x", kAccentedTexts, true);
    ASSERT_NE(kit_->plan("SELECT id, code FROM x WHERE code LIKE 'á%'").find("like-scan"), std::string::npos);
    for (const char* pattern : {"'a%'", "'á%'", "'ab%'", "'ább%'", "'àbc%'", "'ñ%'", "'n%'", "'Ñ%'", "'e%'", "'é%'",
                                "'éa%'", "'ez%'", "'É_'", "'ábc[%]'", "'%'", "''"}) {
        std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
        shapes.push_back({"SELECT DISTINCT code FROM {t} WHERE code LIKE {p}", nullptr, false});
        for (const Shape& shape : shapes) {
            const std::string indexed = fill(shape.ours, "x", pattern);
            const std::string plain = fill(shape.ours, "x_plain", pattern);
            const SqlKit::Rows mine = Query(indexed);
            EXPECT_GE(kit_->lastCode(), 0) << indexed << ": " << kit_->errorText();
            const SqlKit::Rows unindexed = Query(plain);
            if (shape.ordered)
                EXPECT_EQ(mine, unindexed) << indexed;
            else
                EXPECT_EQ(Sorted(mine), Sorted(unindexed)) << indexed;
        }
    }
}

}  // namespace

#endif
