// A text parameter compared with an indexed VARCHAR column is typed one character longer than the column, so
// that a value that does not fit still compares as written. Its comparisons must still seek the index, and
// find exactly the rows a plain scan of an unindexed copy finds: NULLs, trailing blanks, case and accent
// variants, the longest value of the column and values past it (cut at the column's size, or cut short
// before a character that no longer fits).
#include <algorithm>
#include <string>
#include <vector>

#include "ApiFixture.h"

namespace {

// Keys of a VARCHAR(4) column: "\xC3\xA9" is a two-byte character, so "ab\xC3\xA9" is the longest value of
// its kind and "abc\xC3\xA9" does not fit.
const std::vector<std::string> kKeys = {
    "abcd", "abc", "abc ", "ABCD", "Abcd", "ab\xC3\xA9", "abe", "abE", "ab", "", "zzzz", "a", "abd", "b",
};

// Values the parameters take: the keys themselves, trailing blanks, one character past the column, a value
// cut short before a two-byte character, and values between and around the keys.
const std::vector<std::string> kValues = {
    "abcd",  "abcd ",       "abcd  ",      "abcde",       "abc",     "abc ",     "ABCD",  "ab\xC3\xA9",
    "abe",   "ab\xC3\xA9 ", "ab\xC3\xA9x", "abc\xC3\xA9", "",        "a",        "zzzzz", "abcc",
    "abca!", "b",           "ab",          "abE",         "abd\x01", "\xC3\xA9",
};

// The ids a prepared query returns with its parameters bound to the values, sorted, as "1 2 3".
std::string ids(CVPreparedStatement* q, const std::vector<std::string>& values) {
    if (!bindTexts(q, values))
        return "bind failed";
    return sortedIds(q);
}

class BoundTextKeyTest : public ApiTest {
  protected:
    void SetUp() override {
        ApiTest::SetUp();
        CVError error;
        c_ = CVDatabaseManager::CreateDatabase(dbf("keys.db").c_str(), nullptr, &error);
        ASSERT_NE(c_, nullptr) << error.sqlcode;
        for (const char* table : {"pdv", "pdv_copy"}) {
            ASSERT_TRUE(c_->ExecuteStatement(
                (std::string("CREATE TABLE ") + table + " (id INTEGER NOT NULL PRIMARY KEY, k VARCHAR(4))").c_str()));
        }
        ASSERT_TRUE(c_->ExecuteStatement("CREATE INDEX pdv_k ON pdv (k)"));
        ASSERT_TRUE(c_->ExecuteStatement("CREATE TABLE one (id INTEGER NOT NULL PRIMARY KEY, k VARCHAR(4) NOT NULL)"));
        ASSERT_TRUE(c_->ExecuteStatement("CREATE UNIQUE INDEX one_k ON one (k)"));
        int id = 0;
        for (int copy = 0; copy < 2; ++copy) {
            for (const std::string& key : kKeys) {
                ++id;
                for (const char* table : {"pdv", "pdv_copy"})
                    ASSERT_TRUE(c_->ExecuteStatement(("INSERT INTO " + std::string(table) + " VALUES (" +
                                                      std::to_string(id) + ", " + sqlQuoted(key) + ")")
                                                         .c_str()))
                        << key << ": " << code(c_);
            }
            for (const char* table : {"pdv", "pdv_copy"})
                ASSERT_TRUE(c_->ExecuteStatement(
                    ("INSERT INTO " + std::string(table) + " VALUES (" + std::to_string(++id) + ", NULL)").c_str()));
        }
        // The unique keys: those the collation tells apart from every other.
        int unique = 0;
        for (const char* key : {"abcd", "abc", "ab\xC3\xA9", "zzzz", "a", "abd"})
            ASSERT_TRUE(c_->ExecuteStatement(
                ("INSERT INTO one VALUES (" + std::to_string(++unique) + ", " + sqlQuoted(key) + ")").c_str()));
        ASSERT_TRUE(c_->Commit());
    }
    void TearDown() override {
        if (c_ != nullptr)
            c_->Close(nullptr);
        ApiTest::TearDown();
    }
    CVPreparedStatement* prepare(const std::string& sql) {
        CVPreparedStatement* q = c_->PrepareStatement(sql.c_str());
        EXPECT_NE(q, nullptr) << sql << ": " << code(c_);
        return q;
    }
    // Over the indexed table and its copy, for every value (every pair of values with two markers): the same
    // ids. Returns the plan over the indexed table.
    std::string expectSameAsCopy(const std::string& where, int markers) {
        const std::string suffix = " WHERE " + where;
        CVPreparedStatement* indexed = prepare("SELECT id FROM pdv" + suffix);
        CVPreparedStatement* plain = prepare("SELECT id FROM pdv_copy" + suffix);
        if (indexed == nullptr || plain == nullptr)
            return "";
        const std::string plan = planOf(indexed);
        for (const std::string& a : kValues) {
            if (markers == 1) {
                EXPECT_EQ(ids(indexed, {a}), ids(plain, {a})) << where << " with '" << a << "'";
                continue;
            }
            for (const std::string& b : kValues)
                EXPECT_EQ(ids(indexed, {a, b}), ids(plain, {a, b})) << where << " with '" << a << "', '" << b << "'";
        }
        indexed->Close();
        plain->Close();
        return plan;
    }

    CVConnection* c_ = nullptr;
};

}  // namespace

// Before, every one of these read the whole table through a filter ("filter[scan(pdv)]"); now each seeks
// the index by the bound value (the comparison stays above it) and still finds just the rows it accepts.
TEST_F(BoundTextKeyTest, ComparisonsWithATextParameterSeekTheIndex) {
    constexpr const char* kIndexScan = "filter[index-scan(pdv,pdv_k)]";
    constexpr const char* kOrOfSeeks = "filter[scan(pdv by index-scan(pdv,pdv_k) | index-scan(pdv,pdv_k))]";
    struct Case {
        const char* where;
        int markers;
        const char* plan;  // two different parameters OR-ed give no one range, for texts as for integers
    };
    const Case cases[] = {
        {"k = ?", 1, kIndexScan},
        {"? = k", 1, kIndexScan},
        {"k < ?", 1, kIndexScan},
        {"k <= ?", 1, kIndexScan},
        {"k > ?", 1, kIndexScan},
        {"k >= ?", 1, kIndexScan},
        {"k > ? AND k < ?", 2, kIndexScan},
        {"k >= ? AND k <= ?", 2, kIndexScan},
        {"k BETWEEN ? AND ?", 2, kIndexScan},
        // An OR whose every branch the index bounds: the rows of each branch's seek, each read once.
        {"k NOT BETWEEN ? AND ?", 2, kOrOfSeeks},
        {"k = ? OR k = ?", 2, kOrOfSeeks},
        {"k LIKE ?", 1, "filter[like-scan(pdv,pdv_k)]"},
    };
    for (const Case& c : cases) {
        const std::string plan = expectSameAsCopy(c.where, c.markers);
        EXPECT_EQ(plan, c.plan) << c.where;
    }
}

// A text column compared with a text parameter or literal is compared in place, without the expression walk:
// the rows must be those of the walked form (the column under a concatenation with the empty text, which reads
// NULL as the empty text: its rows are left out there), for every comparison, value, case and accent variant,
// and trailing blanks on either side.
TEST_F(BoundTextKeyTest, TextColumnComparisonsAgreeWithTheWalkedForm) {
    for (const char* op : {"=", "<>", "<", "<=", ">", ">="}) {
        const std::string o = std::string(" ") + op + " ";
        CVPreparedStatement* direct = prepare("SELECT id FROM pdv_copy WHERE k" + o + "?");
        CVPreparedStatement* walked = prepare("SELECT id FROM pdv_copy WHERE k IS NOT NULL AND k || ''" + o + "?");
        CVPreparedStatement* both = prepare("SELECT id FROM pdv_copy WHERE k" + o + "? AND k" + o + "?");
        ASSERT_NE(direct, nullptr);
        ASSERT_NE(walked, nullptr);
        ASSERT_NE(both, nullptr);
        for (const std::string& v : kValues) {
            const std::string expected = ids(walked, {v});
            EXPECT_EQ(ids(direct, {v}), expected) << op << " '" << v << "'";
            EXPECT_EQ(ids(both, {v, v}), expected) << op << " twice '" << v << "'";
            CVPreparedStatement* literal = prepare("SELECT id FROM pdv_copy WHERE k" + o + sqlQuoted(v));
            ASSERT_NE(literal, nullptr);
            EXPECT_EQ(ids(literal, {}), expected) << op << " literal '" << v << "'";
            literal->Close();
        }
        direct->Close();
        walked->Close();
        both->Close();
    }
}

// A filter whose first term compares the text column with a parameter, and whose later term reads a column
// stored after it, tests that term inside the walk of the table's rows, its operands looked at once per walk:
// for every comparison, and every value bound in turn to the one statement, the rows are those of the walked
// form, with NULLs in the column and in the later one.
TEST_F(BoundTextKeyTest, ALeadTextComparisonInTheWalkAgreesWithTheWalkedForm) {
    ASSERT_TRUE(
        c_->ExecuteStatement("CREATE TABLE walk (id INTEGER NOT NULL PRIMARY KEY, k VARCHAR(4), m VARCHAR(8))"));
    int id = 0;
    for (int copy = 0; copy < 40; ++copy) {
        for (const std::string& key : kKeys) {
            ++id;
            const std::string k = id % 17 == 0 ? "NULL" : sqlQuoted(key);
            const std::string m = id % 5 == 0 ? "NULL" : "'m" + std::to_string(id % 4) + "'";
            ASSERT_TRUE(c_->ExecuteStatement(
                ("INSERT INTO walk VALUES (" + std::to_string(id) + ", " + k + ", " + m + ")").c_str()))
                << code(c_);
        }
    }
    ASSERT_TRUE(c_->Commit());
    for (const char* op : {"=", "<>", "<", "<=", ">", ">="}) {
        const std::string o = std::string(" ") + op + " ";
        CVPreparedStatement* direct = prepare("SELECT id FROM walk WHERE k" + o + "? AND m <> 'm1'");
        CVPreparedStatement* walked =
            prepare("SELECT id FROM walk WHERE k IS NOT NULL AND k || ''" + o + "? AND m <> 'm1'");
        ASSERT_NE(direct, nullptr);
        ASSERT_NE(walked, nullptr);
        for (const std::string& v : kValues)
            EXPECT_EQ(ids(direct, {v}), ids(walked, {v})) << op << " '" << v << "'";
        direct->Close();
        walked->Close();
    }
}

// A text parameter in an IN list is typed as it is in k = ?, one character longer than the column: a value
// too long for the column is not cut to match the shorter key. Each IN list finds what its equalities OR-ed
// find, through the index and in the unindexed copy, for every value (every pair with two markers), with
// several markers and with literals among them.
TEST_F(BoundTextKeyTest, AnInListOfParametersFindsWhatItsEqualitiesFind) {
    struct Case {
        const char* in;
        const char* equalities;
        int markers;
    };
    const Case cases[] = {
        {"k IN (?)", "k = ?", 1},
        {"k IN (?, ?)", "k = ? OR k = ?", 2},
        {"k IN (?, 'abc')", "k = ? OR k = 'abc'", 1},
        {"k IN ('zzzz', ?, 'b')", "k = 'zzzz' OR k = ? OR k = 'b'", 1},
        {"k IN (?, 'ab', ?)", "k = ? OR k = 'ab' OR k = ?", 2},
        {"k IN (?, ?, ?, ?)", "k = ? OR k = ? OR k = ? OR k = ?", 2},  // each marker bound twice: repeats
        {"k IN (?, ?) AND id > 3", "(k = ? OR k = ?) AND id > 3", 2},
        {"k NOT IN (?, 'abc')", "NOT (k = ? OR k = 'abc')", 1},
    };
    for (const char* table : {"pdv", "pdv_copy"}) {
        for (const Case& c : cases) {
            const std::string from = std::string("SELECT id FROM ") + table + " WHERE ";
            CVPreparedStatement* in = prepare(from + c.in);
            CVPreparedStatement* equalities = prepare(from + c.equalities);
            ASSERT_NE(in, nullptr);
            ASSERT_NE(equalities, nullptr);
            const bool four = std::string(c.in).find("?, ?, ?, ?") != std::string::npos;
            for (const std::string& a : kValues) {
                if (c.markers == 1) {
                    EXPECT_EQ(ids(in, {a}), ids(equalities, {a})) << table << ": " << c.in << " with '" << a << "'";
                    continue;
                }
                for (const std::string& b : kValues) {
                    const std::vector<std::string> values =
                        four ? std::vector<std::string>{a, b, a, b} : std::vector<std::string>{a, b};
                    EXPECT_EQ(ids(in, values), ids(equalities, values))
                        << table << ": " << c.in << " with '" << a << "', '" << b << "'";
                }
            }
            in->Close();
            equalities->Close();
        }
        // Two markers seek the index by each value in turn (before, the list read the whole table); a NULL
        // finds nothing, beside the other value or alone.
        CVPreparedStatement* two = prepare(std::string("SELECT id FROM ") + table + " WHERE k IN (?, ?)");
        CVPreparedStatement* abc = prepare(std::string("SELECT id FROM ") + table + " WHERE k = 'abc'");
        ASSERT_NE(two, nullptr);
        ASSERT_NE(abc, nullptr);
        EXPECT_EQ(planOf(two), std::string("filter[") +
                                   (table == std::string("pdv") ? "index-scan(pdv,pdv_k)" : "scan(pdv_copy)") + "]");
        for (int null = 0; null <= 2; ++null) {
            for (uint16_t m = 1; m <= 2; ++m)
                ASSERT_TRUE(m == null || null == 0 ? two->SetParameterNull(m) : two->SetParameterString(m, "abc", 3));
            const std::string found = sortedIds(two);
            ASSERT_NE(found, "error");
            EXPECT_EQ(found, null == 0 ? "" : ids(abc, {})) << table << ": NULL marker " << null;
        }
        two->Close();
        abc->Close();
        // One character past the longest key finds nothing, as k = ? does; one marker seeks the index.
        CVPreparedStatement* one = prepare(std::string("SELECT id FROM ") + table + " WHERE k IN (?)");
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(planOf(one), std::string("filter[") +
                                   (table == std::string("pdv") ? "index-scan(pdv,pdv_k)" : "scan(pdv_copy)") + "]");
        EXPECT_EQ(ids(one, {"abcde"}), "") << table;
        EXPECT_NE(ids(one, {"abcd"}), "") << table;
        one->Close();
    }
}

// A NULL bound to the marker: no comparison with it holds, so no row is found, whether the marker bounds the
// index walk or not.
TEST_F(BoundTextKeyTest, ANullParameterFindsNoRow) {
    struct Case {
        const char* where;
        int null;  // the marker bound to NULL; the other one (if any) is bound to 'abc'
    };
    const Case cases[] = {
        {"k = ?", 1},
        {"k < ?", 1},
        {"k <= ?", 1},
        {"k > ?", 1},
        {"k >= ?", 1},
        {"k LIKE ?", 1},
        {"k BETWEEN ? AND ?", 1},
        {"k BETWEEN ? AND ?", 2},
        {"k = ? AND k = ?", 2},
    };
    for (const Case& c : cases) {
        for (const char* table : {"pdv", "pdv_copy"}) {
            CVPreparedStatement* q = prepare(std::string("SELECT id FROM ") + table + " WHERE " + c.where);
            ASSERT_NE(q, nullptr);
            const uint16_t markers = std::string(c.where).find("AND") != std::string::npos ? 2 : 1;
            for (uint16_t m = 1; m <= markers; ++m)
                ASSERT_TRUE(m == c.null ? q->SetParameterNull(m) : q->SetParameterString(m, "abc", 3));
            CVResultSet* rows = q->ExecuteQuery();
            ASSERT_NE(rows, nullptr) << c.where;
            EXPECT_FALSE(rows->Next()) << table << ": " << c.where << " with marker " << c.null << " NULL";
            rows->Close();
            q->Close();
        }
    }
}

// The finder by key of the point of sale, with the sub-query that leaves out the rows waiting to be sent:
// the key still seeks the index, and the sub-query does not stop it.
TEST_F(BoundTextKeyTest, AFinderByKeyWithItsPendingFilterSeeksTheIndex) {
    ASSERT_TRUE(c_->ExecuteStatement("CREATE TABLE pend (id INTEGER NOT NULL PRIMARY KEY, k VARCHAR(4))"));
    ASSERT_TRUE(c_->ExecuteStatement("INSERT INTO pend VALUES (1, 'abc')"));
    ASSERT_TRUE(c_->Commit());
    const std::string where = "k = ? AND NOT EXISTS (SELECT 1 FROM pend WHERE pend.k = x.k)";
    CVPreparedStatement* indexed = prepare("SELECT id FROM pdv x WHERE " + where);
    CVPreparedStatement* plain = prepare("SELECT id FROM pdv_copy x WHERE " + where);
    ASSERT_NE(indexed, nullptr);
    ASSERT_NE(plain, nullptr);
    const std::string plan = planOf(indexed);
    EXPECT_NE(plan.find("index-scan(pdv,pdv_k)"), std::string::npos) << plan;  // was scan(pdv)
    EXPECT_EQ(plan.find("scan(pdv)"), std::string::npos) << plan;
    for (const std::string& v : kValues)
        EXPECT_EQ(ids(indexed, {v}), ids(plain, {v})) << "'" << v << "'";
    EXPECT_EQ(ids(indexed, {"abc"}), "");
    EXPECT_NE(ids(indexed, {"abcd "}), "");
    indexed->Close();
    plain->Close();
}

// A key equality joined to other conditions: where the seek's walk holds the equality only the other part is
// tested above it, and where the value does not fit the key the whole condition is; either way the rows are
// those a plain scan of the copy finds, whichever side of the conjunction the equality stands on.
TEST_F(BoundTextKeyTest, KeyEqualitiesJoinedToOtherConditionsFindWhatAScanFinds) {
    const struct {
        const char* where;
        int markers;
    } cases[] = {
        {"k = ? AND id > 3", 1},
        {"id > 3 AND k = ?", 1},
        {"k = ? AND id <> 17 AND id > 3", 1},
        {"(id < 20 OR id > 25) AND k = ?", 1},
        {"k = ? AND k = ?", 2},
        {"k = ? AND k <> ?", 2},
        {"k = ? AND (id > 3 OR k = 'abc')", 1},
    };
    for (const auto& c : cases)
        expectSameAsCopy(c.where, c.markers);
}

// LIKE patterns bound as parameters: a prefix bounds the walk, a leading wildcard does not (each row's key is then
// tested where it lies in the row's record, before the row is read), and the same statement bound anew tests the
// new pattern.
TEST_F(BoundTextKeyTest, LikePatternParametersFindWhatAScanFinds) {
    CVPreparedStatement* indexed = prepare("SELECT id FROM pdv WHERE k LIKE ?");
    CVPreparedStatement* plain = prepare("SELECT id FROM pdv_copy WHERE k LIKE ?");
    // The general evaluation of the whole row.
    CVPreparedStatement* general = prepare("SELECT id FROM pdv_copy WHERE CASE WHEN k LIKE ? THEN 1 ELSE 0 END = 1");
    ASSERT_NE(indexed, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(general, nullptr);
    for (const char* pattern : {"ab%", "abc%", "abc_", "ABC%", "ab\xC3\xA9%", "%cd", "_bc%", "abcde%", "abcd", "%", "",
                                "%b%", "%BC%", "%\xC3\xA9%", "%c_", "%d", "%bcd%", "%z%", "%abc %", "%b%c%"}) {
        EXPECT_EQ(ids(indexed, {pattern}), ids(plain, {pattern})) << pattern;
        EXPECT_EQ(ids(plain, {pattern}), ids(general, {pattern})) << pattern;
    }
    EXPECT_NE(ids(plain, {"%BC%"}), "");
    indexed->Close();
    plain->Close();
    general->Close();
}

// Several LIKEs with patterns bound as parameters, tested in turn on every row (a name and a street searched
// together): each row answers as the patterns do one at a time, whichever pattern was compiled last.
TEST_F(BoundTextKeyTest, LikeParametersTestedInTurnAnswerAsEachAlone) {
    CVPreparedStatement* one = prepare("SELECT id FROM pdv_copy WHERE k LIKE ?");
    CVPreparedStatement* two = prepare("SELECT id FROM pdv_copy WHERE k LIKE ? AND k LIKE ?");
    CVPreparedStatement* three = prepare("SELECT id FROM pdv_copy WHERE k LIKE ? AND k LIKE ? AND k LIKE ?");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);
    // The ids both lists hold, as ids() writes them.
    const auto common = [](const std::string& a, const std::string& b) {
        std::string out;
        size_t at = 0;
        while (at < a.size()) {
            const size_t end = a.find(' ', at);
            const std::string id = a.substr(at, end - at + 1);
            if ((" " + b).find(" " + id) != std::string::npos)
                out += id;
            at = end + 1;
        }
        return out;
    };
    const std::vector<std::vector<std::string>> cases = {
        {"ab%", "%d"},         {"%\xC3\xA9", "ab%"},      {"%", "abc%"},       {"ABC%", "%cd"},
        {"%b%", "_b%", "%C%"}, {"%\xC3\xA9%", "%", "a%"}, {"ab%", "%e", "%E"}, {"a%", "a%", "%"},
    };
    for (const std::vector<std::string>& patterns : cases) {
        std::string expected = ids(one, {patterns[0]});
        for (size_t i = 1; i < patterns.size(); ++i)
            expected = common(expected, ids(one, {patterns[i]}));
        EXPECT_EQ(ids(patterns.size() == 2 ? two : three, patterns), expected) << patterns[0] << " " << patterns[1];
    }
    one->Close();
    two->Close();
    three->Close();
}

// A walk down the index (ORDER BY k DESC) starts from the upper bound: a bound cut to the column's size must
// not skip the keys equal to its cut form ('abcd' < 'abcde').
TEST_F(BoundTextKeyTest, DescendingWalksStartAtTheCutBoundInclusively) {
    for (const char* where : {"k < ?", "k <= ?", "k = ?"}) {
        CVPreparedStatement* indexed = prepare(std::string("SELECT id FROM pdv WHERE ") + where + " ORDER BY k DESC");
        CVPreparedStatement* plain = prepare(std::string("SELECT id FROM pdv_copy WHERE ") + where);
        ASSERT_NE(indexed, nullptr);
        ASSERT_NE(plain, nullptr);
        for (const std::string& v : kValues)
            EXPECT_EQ(ids(indexed, {v}), ids(plain, {v})) << where << " with '" << v << "'";
        indexed->Close();
        plain->Close();
    }
    // The cut bound is inclusive however the comparison reads: 'abcd' is below 'abcde'.
    CVPreparedStatement* below = prepare("SELECT id FROM pdv WHERE k < ? ORDER BY k DESC");
    ASSERT_NE(below, nullptr);
    const std::string found = ids(below, {"abcde"});
    EXPECT_NE(found.find("1 "), std::string::npos) << found;  // id 1 holds 'abcd'
    below->Close();
}

// The unique index: a key bound one character past the column finds its row only where the comparison says
// the values are equal (trailing blanks), never the row of its cut form.
TEST_F(BoundTextKeyTest, AUniqueKeyFindsOnlyTheEqualRow) {
    CVPreparedStatement* q = prepare("SELECT id FROM one WHERE k = ?");
    ASSERT_NE(q, nullptr);
    // Not a one-row lookup: the seek by a cut key may meet a row whose key is only the cut form.
    EXPECT_EQ(planOf(q), "filter[index-scan(one,one_k)]");  // was filter[scan(one)]
    struct Case {
        const char* value;
        const char* ids;
    };
    const Case cases[] = {
        {"abcd", "1 "},      {"abcd ", "1 "},     {"abcd    ", "1 "},   {"abcde", ""},
        {"abc", "2 "},       {"abc ", "2 "},      {"ab\xC3\xA9", "3 "}, {"ab\xC3\xA9 ", "3 "},
        {"ab\xC3\xA9x", ""}, {"abc\xC3\xA9", ""}, {"zzzzz", ""},        {"zzzz", "4 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(q, {c.value}), c.ids) << "'" << c.value << "'";
    q->Close();
}

// Two text key columns, as the monthly rows are keyed (point of sale, month): the first bound cut to its
// column's size must not let the second column's exclusive bound skip or keep rows it should not, and a
// keyed update by parameters changes exactly the rows an update of the unindexed copy changes.
TEST_F(BoundTextKeyTest, TwoPartTextKeysSeekBothColumns) {
    for (const char* table : {"mes", "mes_copy"})
        ASSERT_TRUE(c_->ExecuteStatement((std::string("CREATE TABLE ") + table +
                                          " (id INTEGER NOT NULL PRIMARY KEY, pdv VARCHAR(4), m VARCHAR(6), n INTEGER)")
                                             .c_str()));
    ASSERT_TRUE(c_->ExecuteStatement("CREATE INDEX mes_pm ON mes (pdv, m)"));
    const char* months[] = {"202601", "202602", "202612", "2026", "", "20260"};
    const char* pdvs[] = {"abcd", "abc", "ABCD", "ab\xC3\xA9", "zzzz"};
    int id = 0;
    for (const char* p : pdvs)
        for (const char* m : months) {
            ++id;
            for (const char* table : {"mes", "mes_copy"})
                ASSERT_TRUE(
                    c_->ExecuteStatement(("INSERT INTO " + std::string(table) + " VALUES (" + std::to_string(id) +
                                          ", " + sqlQuoted(p) + ", " + sqlQuoted(m) + ", 0)")
                                             .c_str()));
        }
    ASSERT_TRUE(c_->Commit());
    const std::vector<std::string> pdvValues = {"abcd", "abcd ", "abcde", "abc", "ab\xC3\xA9x", "abc\xC3\xA9", "a"};
    const std::vector<std::string> monthValues = {"202601", "202601 ", "2026011", "202600", "2026", "", "2026123"};
    struct Case {
        const char* where;
        const char* plan;
    };
    const Case cases[] = {
        {"pdv = ? AND m = ?", "filter[index-scan(mes,mes_pm)]"},
        {"pdv = ? AND m > ?", "filter[index-scan(mes,mes_pm)]"},
        {"pdv = ? AND m >= ?", "filter[index-scan(mes,mes_pm)]"},
        {"pdv = ? AND m < ?", "filter[index-scan(mes,mes_pm)]"},
    };
    for (const Case& c : cases) {
        CVPreparedStatement* indexed = prepare(std::string("SELECT id FROM mes WHERE ") + c.where);
        CVPreparedStatement* descending =
            prepare(std::string("SELECT id FROM mes WHERE ") + c.where + " ORDER BY pdv DESC, m DESC");
        CVPreparedStatement* plain = prepare(std::string("SELECT id FROM mes_copy WHERE ") + c.where);
        ASSERT_NE(indexed, nullptr);
        ASSERT_NE(descending, nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(planOf(indexed), c.plan) << c.where;
        for (const std::string& p : pdvValues)
            for (const std::string& m : monthValues) {
                const std::string expected = ids(plain, {p, m});
                EXPECT_EQ(ids(indexed, {p, m}), expected) << c.where << " with '" << p << "', '" << m << "'";
                EXPECT_EQ(ids(descending, {p, m}), expected) << c.where << " with '" << p << "', '" << m << "'";
            }
        indexed->Close();
        descending->Close();
        plain->Close();
    }

    CVPreparedStatement* update = prepare("UPDATE mes SET n = n + 1 WHERE pdv = ? AND m = ?");
    CVPreparedStatement* updateCopy = prepare("UPDATE mes_copy SET n = n + 1 WHERE pdv = ? AND m = ?");
    ASSERT_NE(update, nullptr);
    ASSERT_NE(updateCopy, nullptr);
    EXPECT_EQ(planOf(update), "filter[index-scan(mes,mes_pm)]");  // was filter[scan(mes)]
    for (const std::string& p : pdvValues)
        for (const std::string& m : monthValues)
            for (CVPreparedStatement* u : {update, updateCopy}) {
                ASSERT_TRUE(u->SetParameterString(1, p.data(), static_cast<int32_t>(p.size())));
                ASSERT_TRUE(u->SetParameterString(2, m.data(), static_cast<int32_t>(m.size())));
                // 100: no row has that key.
                ASSERT_TRUE(u->ExecuteStatement() || code(c_) == 100) << p << ", " << m << ": " << code(c_);
            }
    update->Close();
    updateCopy->Close();
    ASSERT_TRUE(c_->Commit());
    CVPreparedStatement* changed = prepare("SELECT id FROM mes WHERE n > 0 AND id > ?");
    CVPreparedStatement* changedCopy = prepare("SELECT id FROM mes_copy WHERE n > 0 AND id > ?");
    ASSERT_NE(changed, nullptr);
    ASSERT_NE(changedCopy, nullptr);
    const std::string all = ids(changedCopy, {"0"});
    EXPECT_FALSE(all.empty());
    EXPECT_EQ(ids(changed, {"0"}), all);
    changed->Close();
    changedCopy->Close();
}

// A LIKE with a bound pattern walks the column's index for the keys of its literal prefix; a pattern that
// starts with a wildcard or a set has none, and a query that relies on no order then reads the rows in their
// stored order. Either way the rows are those of the unindexed copy: wildcards and sets anywhere, case and
// accent variants, the empty pattern, and with an ORDER BY on the column (the index's order kept) in that order.
TEST_F(BoundTextKeyTest, LikeWithABoundPatternFindsWhatTheCopyFinds) {
    const std::vector<std::string> patterns = {
        "%",      "%%",   "_",   "__%", "%b%", "%B%",  "%c", "%\xC3\xA9", "_b%", "_bc_", "[a]%",
        "[ab]b%", "%[d]", "ab%", "AB%", "a%d", "a_c%", "",   "abcd",      "%e",  "z%",   "%abcde%",
    };
    CVPreparedStatement* indexed = prepare("SELECT id FROM pdv WHERE k LIKE ?");
    CVPreparedStatement* plain = prepare("SELECT id FROM pdv_copy WHERE k LIKE ?");
    CVPreparedStatement* ordered = prepare("SELECT k, id FROM pdv WHERE k LIKE ? ORDER BY k");
    CVPreparedStatement* orderedCopy = prepare("SELECT k, id FROM pdv_copy WHERE k LIKE ? ORDER BY k");
    ASSERT_NE(indexed, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(ordered, nullptr);
    ASSERT_NE(orderedCopy, nullptr);
    EXPECT_EQ(planOf(indexed), "filter[like-scan(pdv,pdv_k)]");
    // The keys in the order each query gives them (ids of equal keys in any order).
    const auto keys = [](CVPreparedStatement* q, const std::string& pattern) {
        std::vector<std::string> got;
        if (!bindTexts(q, {pattern}))
            return got;
        CVResultSet* rows = q->ExecuteQuery();
        if (rows == nullptr)
            return got;
        char text[64];
        while (rows->Next()) {
            rows->GetString(1, text, sizeof text);
            got.push_back(text);
        }
        rows->Close();
        return got;
    };
    for (const std::string& p : patterns) {
        EXPECT_EQ(ids(indexed, {p}), ids(plain, {p})) << "'" << p << "'";
        const std::vector<std::string> walked = keys(ordered, p);
        EXPECT_EQ(walked, keys(orderedCopy, p)) << "ordered '" << p << "'";
    }
    indexed->Close();
    plain->Close();
    ordered->Close();
    orderedCopy->Close();
}
