#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/api/ApiFixture.h"
#include "engine/api/CVApiImpl.h"
#include "engine/sql/CVKeyedJoin.h"

namespace {

TEST_F(ApiTest, ColumnNamesSurviveOrderingAndGrouping) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    for (const char* sql : {"SELECT name, qty FROM items ORDER BY qty DESC", "SELECT DISTINCT name, qty FROM items",
                            "SELECT name, sum(qty) AS qty FROM items GROUP BY name"}) {
        CVPreparedStatement* st = c->PrepareStatement(sql);
        ASSERT_NE(st, nullptr) << sql;
        CVResultSetSchema* schema = st->GetResultSetSchema();
        EXPECT_STREQ(schema->GetColumnName(1), "name") << sql;
        EXPECT_STREQ(schema->GetColumnName(2), "qty") << sql;
        st->Close();
    }
    c->Close(nullptr);
}

// A LIKE prefix range read backward (from after the last row, or turned round after a forward read) ends at
// its start bound as one read forward ends at its end bound, through an ascending and a descending index.
TEST_F(ApiTest, LikePrefixRangesEndAtTheirBoundsInBothDirections) {
    CVConnection* c = createWithItems({});
    ASSERT_NE(c, nullptr);
    const char* const values[] = {"wd", "we", "we ", "wE", "wea", "wf", "wf ", "wfa", "x", "wexxxxxxxxxxxxxxxxxxxxxx"};
    for (int i = 1; i <= 300; ++i) {
        const std::string value = i % 13 == 0 ? "NULL" : std::string("'") + values[i % std::size(values)] + "'";
        ASSERT_TRUE(
            c->ExecuteStatement(("INSERT INTO items VALUES (" + std::to_string(i) + ", " + value + ", 0)").c_str()))
            << text(c->GetLastError());
    }
    ASSERT_TRUE(c->Commit());
    enum Walk { kForward, kBackward, kTurned };
    const auto read = [&](const char* sql, Walk walk) {
        std::vector<std::string> rows;
        CVPreparedStatement* st = c->PrepareStatement(sql);
        EXPECT_NE(st, nullptr) << sql;
        if (st == nullptr)
            return rows;
        CVResultSet* rs = st->ExecuteQuery();
        EXPECT_NE(rs, nullptr) << sql;
        if (rs != nullptr) {
            if (walk == kBackward) {
                EXPECT_TRUE(rs->AfterLast());
            }
            if (walk == kTurned) {
                while (rs->Next()) {
                }
            }
            char name[48];
            while (walk == kForward ? rs->Next() : rs->Previous()) {
                EXPECT_TRUE(rs->GetString(2, name, sizeof name));
                rows.push_back(std::to_string(rs->GetInt(1)) + ":" + name);
            }
            EXPECT_EQ(code(c), 100);
            rs->Close();
        }
        st->Close();
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const char* const queries[] = {"SELECT id, name FROM items WHERE name LIKE 'we%' ORDER BY name",
                                   "SELECT id, name FROM items WHERE name LIKE 'we%' ORDER BY name DESC",
                                   "SELECT id, name FROM items WHERE name LIKE 'wf%' ORDER BY name",
                                   "SELECT id, name FROM items WHERE name LIKE 'w%' ORDER BY name DESC"};
    std::vector<std::vector<std::string>> expected;
    for (const char* sql : queries) {
        expected.push_back(read(sql, kForward));
        EXPECT_FALSE(expected.back().empty()) << sql;
    }
    for (const char* index :
         {"CREATE INDEX items_name ON items (name)", "CREATE INDEX items_name ON items (name DESC)"}) {
        ASSERT_TRUE(c->ExecuteStatement(index)) << text(c->GetLastError());
        for (size_t i = 0; i < std::size(queries); ++i) {
            EXPECT_EQ(read(queries[i], kForward), expected[i]) << index << ": " << queries[i];
            EXPECT_EQ(read(queries[i], kBackward), expected[i]) << index << ": " << queries[i] << " backward";
            EXPECT_EQ(read(queries[i], kTurned), expected[i]) << index << ": " << queries[i] << " turned round";
        }
        ASSERT_TRUE(c->ExecuteStatement("DROP INDEX items.items_name")) << text(c->GetLastError());
    }
    c->Close(nullptr);
}

// A join that looks its inner rows up in a keyed copy reads the same rows backward (from after the last row,
// or turned round after a forward read) as forward, and the same as the nested loop without the copy.
TEST_F(ApiTest, AKeyedJoinReadsTheSameRowsInBothDirections) {
    CVConnection* c = createWithItems({});
    ASSERT_NE(c, nullptr);
    for (int i = 1; i <= 60; ++i) {
        const std::string qty = i % 11 == 0 ? "NULL" : std::to_string(i % 7);
        ASSERT_TRUE(c->ExecuteStatement(
            ("INSERT INTO items VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "', " + qty + ")")
                .c_str()))
            << text(c->GetLastError());
    }
    ASSERT_TRUE(c->Commit());
    enum Walk { kForward, kBackward, kTurned };
    const auto read = [&](const char* sql, Walk walk) {
        std::vector<std::string> got;
        CVPreparedStatement* st = c->PrepareStatement(sql);
        EXPECT_NE(st, nullptr) << sql;
        if (st == nullptr)
            return got;
        CVResultSet* rs = st->ExecuteQuery();
        EXPECT_NE(rs, nullptr) << sql;
        if (rs != nullptr) {
            if (walk == kBackward) {
                EXPECT_TRUE(rs->AfterLast());
            }
            if (walk == kTurned) {
                while (rs->Next()) {
                }
            }
            while (walk == kForward ? rs->Next() : rs->Previous())
                got.push_back(std::to_string(rs->GetInt(1)) + ":" +
                              (rs->IsNull(2) ? "-" : std::to_string(rs->GetInt(2))));
            EXPECT_EQ(code(c), 100);
            rs->Close();
        }
        st->Close();
        std::sort(got.begin(), got.end());
        return got;
    };
    const char* const queries[] = {
        "SELECT a.id, b.id FROM items a, items AS b WHERE a.qty = b.qty AND a.id < 30",
        "SELECT a.id, b.id FROM items a LEFT JOIN items AS b ON b.qty = a.id",
    };
    for (const char* sql : queries) {
        CVPreparedStatement* plan = c->PrepareStatement((std::string("SELECT explanation('") + sql + "')").c_str());
        ASSERT_NE(plan, nullptr) << sql;
        CVResultSet* planRows = plan->ExecuteQuery();
        ASSERT_NE(planRows, nullptr) << sql;
        char text[512] = {};
        EXPECT_TRUE(planRows->Next() && planRows->GetString(1, text, sizeof text)) << sql;
        EXPECT_NE(std::strstr(text, "keyed["), nullptr) << sql << ": " << text;
        planRows->Close();
        plan->Close();
        const uint32_t saved = cvSetKeyedJoinRowLimit(0);  // every copy given up: the nested loop
        const std::vector<std::string> nested = read(sql, kForward);
        cvSetKeyedJoinRowLimit(saved);
        EXPECT_FALSE(nested.empty()) << sql;
        EXPECT_EQ(read(sql, kForward), nested) << sql;
        EXPECT_EQ(read(sql, kBackward), nested) << sql << " backward";
        EXPECT_EQ(read(sql, kTurned), nested) << sql << " turned round";
    }
    c->Close(nullptr);
}

TEST_F(ApiTest, ResultSetMovesAndValues) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVPreparedStatement* st = c->PrepareStatement("SELECT id, name, qty FROM items");
    ASSERT_NE(st, nullptr);
    EXPECT_TRUE(st->ProducesResultSet());
    CVResultSetSchema* schema = st->GetResultSetSchema();
    ASSERT_EQ(schema->GetColumnCount(), 3);
    EXPECT_STREQ(schema->GetColumnName(2), "name");
    EXPECT_EQ(schema->GetColumnType(2), kCVValueText);
    EXPECT_EQ(schema->GetColumnSqlTypeCode(2), 16);
    EXPECT_EQ(schema->GetColumnSqlTypeCode(1), 1);
    EXPECT_EQ(schema->GetColumnIndex("QTY"), 3);
    EXPECT_EQ(schema->GetColumnName(4), nullptr);
    EXPECT_EQ(code(c), -143);

    CVResultSet* rs = st->ExecuteQuery();
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(st->ExecuteQuery(), nullptr);
    EXPECT_EQ(code(c), kCVErrResultSetOpen);
    EXPECT_EQ(rs->GetState(), 2);
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetState(), 1);
    EXPECT_EQ(rs->GetInt(1), 1);
    char buffer[32];
    EXPECT_TRUE(rs->GetString(2, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "agua");
    EXPECT_TRUE(rs->GetString(2, buffer, 3));
    EXPECT_STREQ(buffer, "ag");
    EXPECT_TRUE(rs->GetString(2, buffer, 1));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(rs->GetStringLength(2), 4u);
    EXPECT_DOUBLE_EQ(rs->GetDouble(3), 10.0);
    EXPECT_EQ(rs->GetIntegerOfType(3, kCVValueInt64), 10);
    EXPECT_EQ(rs->GetIntegerOfType(3, 11), 0);
    EXPECT_EQ(code(c), kCVErrUnsupportedType);
    ASSERT_TRUE(rs->Last());
    EXPECT_EQ(rs->GetInt(1), 3);
    EXPECT_TRUE(rs->IsNull(2));
    EXPECT_TRUE(rs->GetString(2, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(rs->GetInt(3), 0);
    EXPECT_EQ(rs->GetStringLength(2), 0u);
    EXPECT_TRUE(rs->IsNull(9));
    EXPECT_EQ(code(c), -143);
    ASSERT_TRUE(rs->Previous());
    EXPECT_EQ(rs->GetInt(1), 2);
    ASSERT_TRUE(rs->First());
    EXPECT_EQ(rs->GetInt(1), 1);
    EXPECT_FALSE(rs->IsNull(1));
    EXPECT_FALSE(rs->IsNull(2));
    EXPECT_TRUE(rs->Relative(2));
    EXPECT_EQ(rs->GetInt(1), 3);
    EXPECT_FALSE(rs->Next());
    EXPECT_EQ(code(c), 100);
    EXPECT_EQ(rs->GetState(), 3);
    EXPECT_TRUE(rs->BeforeFirst());
    EXPECT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 1);
    // Row counts leave the cursor where it was: on its row, before the first or after the last.
    EXPECT_EQ(rs->GetRowCount(0), 3u);
    EXPECT_EQ(rs->GetInt(1), 1);
    ASSERT_TRUE(rs->BeforeFirst());
    EXPECT_EQ(rs->GetRowCount(2), 2u);
    EXPECT_EQ(rs->GetState(), 2);
    ASSERT_TRUE(rs->AfterLast());
    EXPECT_EQ(rs->GetRowCount(0), 3u);
    EXPECT_EQ(rs->GetState(), 3);
    ASSERT_TRUE(rs->First());  // absolute moves from beyond either end
    EXPECT_EQ(rs->GetInt(1), 1);
    ASSERT_TRUE(rs->BeforeFirst());
    ASSERT_TRUE(rs->Last());
    EXPECT_EQ(rs->GetInt(1), 3);
    rs->Close();
    rs = st->ExecuteQuery();  // after the close a new result set opens
    ASSERT_NE(rs, nullptr);
    rs->Close();
    st->Close();
    EXPECT_EQ(c->CountOpenChildren(), 0);
    c->Close(nullptr);
}

TEST_F(ApiTest, EmptyResultAndParameters) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVPreparedStatement* st = c->PrepareStatement("SELECT name FROM items WHERE id = ?");
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->GetParameterCount(), 1);
    EXPECT_EQ(st->GetParameterIndex("nope"), 0);
    EXPECT_EQ(st->GetParameterType(1), kCVValueInt32);
    EXPECT_FALSE(st->SetParameterInt(2, 1));
    EXPECT_EQ(code(c), -689);
    struct Case {
        int kind;  // 0 int, 1 int64, 2 text, 3 null
        const char* expected;
    } cases[] = {{0, "cerveza"}, {1, "agua"}, {2, "cerveza"}, {3, nullptr}};
    for (const Case& k : cases) {
        bool set = k.kind == 0   ? st->SetParameterInt(1, 2)
                   : k.kind == 1 ? st->SetParameterIntegerOfType(1, 1, kCVValueInt64)
                   : k.kind == 2 ? st->SetParameterString(1, "2", -1)
                                 : st->SetParameterNull(1);
        ASSERT_TRUE(set) << k.kind << " " << code(c);
        CVResultSet* rs = st->ExecuteQuery();
        ASSERT_NE(rs, nullptr) << code(c);
        if (k.expected == nullptr) {
            EXPECT_FALSE(rs->Next());  // id = NULL matches nothing
            EXPECT_EQ(rs->GetState(), 3);
        } else {
            ASSERT_TRUE(rs->Next()) << k.kind;
            char buffer[16];
            rs->GetString(1, buffer, sizeof buffer);
            EXPECT_STREQ(buffer, k.expected) << k.kind;
        }
        rs->Close();
    }
    st->Close();
    c->Close(nullptr);
}

// A prepared INSERT whose column list is in another order than the table's, with a column left to its
// default: parameters bound in any order, some kept from the execution before, reach their own columns; a
// parameter that does not convert fails that execution alone.
TEST_F(ApiTest, InsertParametersBoundInAnyOrderReachTheirOwnColumns) {
    CVConnection* c = createWithItems({});
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(
        c->ExecuteStatement("CREATE TABLE p (id INTEGER PRIMARY KEY, d DATE NOT NULL, n NUMERIC(12,2) NOT NULL, "
                            "t VARCHAR(10) NOT NULL, s VARCHAR(5) DEFAULT 'x', q INTEGER NULL)"))
        << code(c);
    CVPreparedStatement* ins = c->PrepareStatement("INSERT INTO p (q, t, id, n, d) VALUES (?, ?, ?, ?, ?)");
    ASSERT_NE(ins, nullptr) << code(c);
    auto bind = [&](uint16_t n, const char* value) {
        return value == nullptr ? ins->SetParameterNull(n) : ins->SetParameterString(n, value, -1);
    };
    struct Row {
        std::vector<uint16_t> order;  // the parameters bound, in this order
        const char* values[5];        // q, t, id, n, d (unbound ones keep the value before)
        int32_t code;                 // of the last bind; when it fails nothing is executed
    } rows[] = {
        {{5, 1, 3, 2, 4}, {"7", "uno", "1", "1.5", "1995-09-01"}, 0},
        {{1, 2, 3, 4, 5}, {nullptr, "dos", "2", "-0.25", "2024-02-29"}, 0},
        {{3, 2}, {nullptr, "tres", "3", nullptr, nullptr}, 0},
        {{3, 4}, {nullptr, nullptr, "4", "12a", nullptr}, -157},
        {{5}, {nullptr, nullptr, nullptr, nullptr, "2023-02-29"}, -157},
        {{4, 5}, {nullptr, nullptr, nullptr, "9.99", "1998-12-31"}, 0},
    };
    for (const Row& row : rows) {
        for (size_t i = 0; i < row.order.size(); ++i) {
            const uint16_t n = row.order[i];
            const bool last = i + 1 == row.order.size();
            EXPECT_EQ(bind(n, row.values[n - 1]), !last || row.code == 0) << n << " " << code(c);
        }
        EXPECT_EQ(code(c), row.code) << row.order.back();
        if (row.code == 0) {
            EXPECT_TRUE(ins->ExecuteStatement()) << code(c);
        }
    }
    ins->Close();
    CVPreparedStatement* all = c->PrepareStatement(
        "SELECT id, CAST(d AS VARCHAR(10)), CAST(n AS VARCHAR(20)), t, s, CAST(q AS VARCHAR(10)) FROM p ORDER BY id");
    ASSERT_NE(all, nullptr) << code(c);
    CVResultSet* rs = all->ExecuteQuery();
    ASSERT_NE(rs, nullptr) << code(c);
    const std::vector<std::string> expected = {"1|1995-09-01|1.50|uno|x|7", "2|2024-02-29|-.25|dos|x|NULL",
                                               "3|2024-02-29|-.25|tres|x|NULL", "4|1998-12-31|9.99|tres|x|NULL"};
    std::vector<std::string> got;
    while (rs->Next()) {
        std::string line;
        for (uint16_t col = 1; col <= 6; ++col) {
            char buffer[32];
            if (rs->IsNull(col)) {
                std::strcpy(buffer, "NULL");
            } else {
                rs->GetString(col, buffer, sizeof buffer);
            }
            line += (col > 1 ? "|" : "") + std::string(buffer);
        }
        got.push_back(line);
    }
    EXPECT_EQ(got, expected);
    rs->Close();
    all->Close();
    c->Close(nullptr);
}

// A row's columns read in any order (in order, backward, one again, one past the last between two) each give
// their own value, row after row and in the next execution.
TEST_F(ApiTest, ColumnsReadInAnyOrderGiveTheirOwnValues) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVPreparedStatement* st =
        c->PrepareStatement("SELECT id, qty, id * 100, CAST(qty + 1 AS VARCHAR(8)), name FROM items ORDER BY id");
    ASSERT_NE(st, nullptr) << code(c);
    const std::vector<std::vector<std::string>> rows = {
        {"1", "10", "100", "11", "agua"}, {"2", "24", "200", "25", "cerveza"}, {"3", "NULL", "300", "NULL", "NULL"}};
    const std::vector<std::vector<uint16_t>> orders = {
        {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {3, 3, 1, 5, 2, 4}, {2, 6, 2, 5, 1}};
    for (int execution = 0; execution < 2; ++execution) {
        for (const std::vector<uint16_t>& order : orders) {
            CVResultSet* rs = st->ExecuteQuery();
            ASSERT_NE(rs, nullptr) << code(c);
            for (const std::vector<std::string>& row : rows) {
                ASSERT_TRUE(rs->Next());
                for (const uint16_t column : order) {
                    char buffer[32] = "";
                    if (column > row.size()) {
                        EXPECT_TRUE(rs->IsNull(column));
                        EXPECT_EQ(code(c), -143);  // no such column
                        continue;
                    }
                    if (!rs->IsNull(column)) {
                        rs->GetString(column, buffer, sizeof buffer);
                    } else {
                        std::strcpy(buffer, "NULL");
                    }
                    EXPECT_EQ(buffer, row[column - 1]) << "column " << column << " of row " << row[0];
                }
            }
            EXPECT_FALSE(rs->Next());
            rs->Close();
        }
    }
    st->Close();
    c->Close(nullptr);
}

// Result sets read in turn each find their own statement, also after another statement has gone and a new
// one has come; the getters report the same errors and warnings on every row, at the end and after it.
TEST_F(ApiTest, ResultSetsReadInTurnKeepToTheirOwnStatements) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVPreparedStatement* up = c->PrepareStatement("SELECT id, name FROM items ORDER BY id");
    CVPreparedStatement* down = c->PrepareStatement("SELECT id, qty FROM items ORDER BY id DESC");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    CVResultSet* a = up->ExecuteQuery();
    CVResultSet* b = down->ExecuteQuery();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(a->Next()) << i;
        ASSERT_TRUE(b->Next()) << i;
        EXPECT_EQ(b->GetInt(1), 4 - i);
        EXPECT_EQ(a->GetInt(1), i);
        EXPECT_EQ(a->IsNull(2), i == 3);
        EXPECT_EQ(b->IsNull(2), i == 1);
        EXPECT_TRUE(a->IsNull(3));  // no such column
        EXPECT_EQ(code(c), -143);
        EXPECT_TRUE(b->IsNull(0));
        EXPECT_EQ(code(c), -143);
        EXPECT_EQ(a->GetInt(7), 0);
        EXPECT_EQ(code(c), -143);
        EXPECT_FALSE(a->IsNull(1));
        EXPECT_EQ(code(c), 0);  // a good call clears the error of the one before
    }
    const int32_t nameAsNumber = a->GetInt(2);  // null on the last row: 0, no error
    EXPECT_EQ(nameAsNumber, 0);
    EXPECT_EQ(code(c), 0);
    ASSERT_TRUE(a->First());
    EXPECT_EQ(a->GetInt(2), 0);  // "agua" is no number
    EXPECT_LT(code(c), 0);
    const int32_t conversion = code(c);
    EXPECT_EQ(a->GetInt(2), 0);
    EXPECT_EQ(code(c), conversion);
    EXPECT_EQ(a->GetInt(1), 1);
    EXPECT_EQ(code(c), 0);
    ASSERT_TRUE(a->Last());
    EXPECT_FALSE(a->Next());
    EXPECT_EQ(code(c), 100);
    EXPECT_FALSE(a->Next());
    EXPECT_EQ(code(c), 100);
    // After the end every getter answers alike, as often as it is asked.
    const bool nullAfterEnd = a->IsNull(1);
    const int32_t afterEnd = code(c);
    EXPECT_EQ(a->IsNull(1), nullAfterEnd);
    EXPECT_EQ(code(c), afterEnd);
    const int32_t valueAfterEnd = a->GetInt(1);
    const int32_t getterAfterEnd = code(c);
    EXPECT_EQ(a->GetInt(1), valueAfterEnd);
    EXPECT_EQ(code(c), getterAfterEnd);
    EXPECT_EQ(a->GetInt(9), 0);
    EXPECT_EQ(code(c), -143);

    // The first statement goes; the second reads on, beside a statement prepared after.
    a->Close();
    up->Close();
    CVPreparedStatement* third = c->PrepareStatement("SELECT name FROM items WHERE id = 2");
    ASSERT_NE(third, nullptr);
    CVResultSet* t = third->ExecuteQuery();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(b->Next());  // its three rows were read in the turns above
    EXPECT_EQ(code(c), 100);
    ASSERT_TRUE(b->First());
    EXPECT_EQ(b->GetInt(1), 3);
    ASSERT_TRUE(b->Next());
    EXPECT_EQ(b->GetInt(1), 2);
    ASSERT_TRUE(t->Next());
    char name[16];
    EXPECT_TRUE(t->GetString(1, name, sizeof name));
    EXPECT_STREQ(name, "cerveza");
    EXPECT_EQ(b->GetInt(2), 24);
    EXPECT_TRUE(b->Next());
    EXPECT_FALSE(b->Next());
    EXPECT_EQ(code(c), 100);
    EXPECT_FALSE(t->Next());
    EXPECT_EQ(code(c), 100);
    t->Close();
    third->Close();
    b->Close();
    down->Close();
    EXPECT_EQ(c->CountOpenChildren(), 0);
    c->Close(nullptr);
}

// A sorted query's temporary table is emptied and filled again at every execution: executed again and again
// with other parameters (results of several pages, of a few rows, of none, a result set closed after two rows,
// a parameter that cannot be compared), every execution returns exactly its own rows in order.
TEST_F(ApiTest, SortedQueryReexecutedWithOtherParametersReturnsOnlyItsOwnRows) {
    constexpr int64_t kRows = 1500;
    constexpr int64_t kQuantities = 101;
    std::vector<KitRow> rows;
    for (int64_t id = 1; id <= kRows; ++id)
        rows.push_back(KitRow{id, std::string("n") + std::to_string(id), (id * 37) % kQuantities});
    CVConnection* c = createWithItems(rows);
    ASSERT_NE(c, nullptr);
    CVPreparedStatement* st = c->PrepareStatement("SELECT id, qty FROM items WHERE qty >= ? ORDER BY qty DESC, id");
    ASSERT_NE(st, nullptr) << code(c);
    auto expected = [&](int64_t least) {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (int64_t id = 1; id <= kRows; ++id)
            if ((id * 37) % kQuantities >= least)
                out.push_back({(id * 37) % kQuantities, id});
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        return out;
    };
    struct Case {
        int64_t least;
        size_t readAtMost;  // the result set is closed after this many rows
    };
    const Case cases[] = {{0, SIZE_MAX}, {99, SIZE_MAX}, {kQuantities, SIZE_MAX}, {10, 2}, {100, SIZE_MAX},
                          {-1, SIZE_MAX}, {50, SIZE_MAX}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.least);
        ASSERT_TRUE(st->SetParameterInt(1, static_cast<int32_t>(k.least))) << code(c);
        CVResultSet* rs = st->ExecuteQuery();
        ASSERT_NE(rs, nullptr) << code(c);
        auto want = expected(k.least);
        std::vector<std::pair<int64_t, int64_t>> got;
        while (got.size() < k.readAtMost && rs->Next())
            got.push_back({rs->GetInt(2), rs->GetInt(1)});
        if (k.readAtMost == SIZE_MAX) {
            EXPECT_EQ(code(c), 100);
            EXPECT_EQ(got, want);
        } else {
            want.resize(k.readAtMost);
            EXPECT_EQ(got, want);
        }
        rs->Close();
        // A parameter that cannot be compared fails its own execution only.
        if (st->SetParameterString(1, "not a number", -1)) {
            if (CVResultSet* bad = st->ExecuteQuery(); bad != nullptr) {
                while (bad->Next()) {
                }
                bad->Close();
            }
        }
    }
    st->Close();
    c->Close(nullptr);
}

// Select lists and sort columns that read two tables' rows in turn, with expressions and NULL columns between
// them, and a parameter compared in the rows' test while it is bound to NULL, to a value, and to NULL again:
// each row's values are its own, in the order asked for.
TEST_F(ApiTest, ColumnsOfTwoTablesInTurnAndParametersReboundGiveEachRowItsOwnValues) {
    constexpr int64_t kRows = 300;
    constexpr int64_t kQuantities = 7;
    // A quantity of 0 is stored as NULL; names are NULL on every fifth row.
    auto qty = [](int64_t id) { return (id * 5) % kQuantities; };
    auto hasName = [](int64_t id) { return id % 5 != 0; };
    std::vector<KitRow> rows;
    for (int64_t id = 1; id <= kRows; ++id)
        rows.push_back(KitRow{id, hasName(id) ? KitValue{"n" + std::to_string(id)} : KitValue{},
                              qty(id) == 0 ? KitValue{} : KitValue{qty(id)}});
    CVConnection* c = createWithItems(rows);
    ASSERT_NE(c, nullptr);
    // Joined row: a.id, b.name, a.qty + 1, b.id, a.name, b.qty; read as text ("" for NULL) to compare whole rows.
    using Row = std::vector<std::string>;
    auto expected = [&](bool sorted, int64_t least) {
        std::vector<std::pair<std::pair<int64_t, int64_t>, Row>> out;
        for (int64_t a = 1; a + 1 <= kRows; ++a) {
            const int64_t b = a + 1;
            if (least >= 0 && !(qty(b) != 0 && qty(b) >= least))
                continue;
            auto name = [&](int64_t id) { return hasName(id) ? "n" + std::to_string(id) : std::string(); };
            auto number = [&](int64_t id, int64_t plus) {
                return qty(id) == 0 ? std::string() : std::to_string(qty(id) + plus);
            };
            // ORDER BY b.qty DESC, a.id: NULL sorts as the smallest value.
            out.push_back({{qty(b) == 0 ? -1 : qty(b), a},
                           Row{std::to_string(a), name(b), number(a, 1), std::to_string(b), name(a), number(b, 0)}});
        }
        if (sorted)
            std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
                return x.first.first != y.first.first ? x.first.first > y.first.first : x.first.second < y.first.second;
            });
        std::vector<Row> values;
        for (auto& r : out)
            values.push_back(r.second);
        return values;
    };
    auto read = [&](CVResultSet* rs) {
        std::vector<Row> got;
        while (rs->Next()) {
            Row row;
            for (uint16_t column = 1; column <= 6; ++column) {
                char buffer[64] = {};
                if (!rs->IsNull(column)) {
                    EXPECT_TRUE(rs->GetString(column, buffer, sizeof buffer)) << code(c);
                }
                row.push_back(buffer);
            }
            got.push_back(row);
        }
        EXPECT_EQ(code(c), 100);
        return got;
    };
    const std::string columns =
        "SELECT a.id, b.name, a.qty + 1, b.id, a.name, b.qty FROM items a JOIN items b ON b.id = a.id + 1";
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted);
        const std::string order = sorted ? " ORDER BY b.qty DESC, a.id" : " ORDER BY a.id";
        CVPreparedStatement* all = c->PrepareStatement((columns + order).c_str());
        ASSERT_NE(all, nullptr) << code(c);
        CVResultSet* rs = all->ExecuteQuery();
        ASSERT_NE(rs, nullptr) << code(c);
        EXPECT_EQ(read(rs), expected(sorted, -1));
        rs->Close();
        all->Close();
        CVPreparedStatement* some = c->PrepareStatement((columns + " WHERE b.qty >= ?" + order).c_str());
        ASSERT_NE(some, nullptr) << code(c);
        for (int64_t least : {int64_t{-2}, int64_t{4}, int64_t{-2}, int64_t{0}, int64_t{7}}) {
            SCOPED_TRACE(least);
            // -2 stands for NULL: a comparison with NULL is never true.
            ASSERT_TRUE(least == -2 ? some->SetParameterNull(1)
                                    : some->SetParameterInt(1, static_cast<int32_t>(least)));
            rs = some->ExecuteQuery();
            ASSERT_NE(rs, nullptr) << code(c);
            EXPECT_EQ(read(rs), least == -2 ? std::vector<Row>{} : expected(sorted, least));
            rs->Close();
        }
        some->Close();
    }
    c->Close(nullptr);
}

// A statement executed again hands out a result set that starts afresh: before its first row, with no column
// name learnt from the previous execution, reading only its own rows; one left open when its statement closes
// stays usable.
TEST_F(ApiTest, ResultSetOfTheNextExecutionStartsAfresh) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVPreparedStatement* st = c->PrepareStatement("SELECT id, qty FROM items WHERE id >= ? ORDER BY id");
    ASSERT_NE(st, nullptr) << code(c);
    for (int32_t least : {1, 2, 3, 4, 1}) {
        SCOPED_TRACE(least);
        ASSERT_TRUE(st->SetParameterInt(1, least));
        CVResultSet* rs = st->ExecuteQuery();
        ASSERT_NE(rs, nullptr) << code(c);
        auto* impl = static_cast<ResultSetImpl*>(rs);
        EXPECT_EQ(impl->engineLookups, 0);
        EXPECT_EQ(rs->GetState(), 2);
        std::vector<int32_t> ids;
        while (rs->Next())
            ids.push_back(rs->GetIntByName("ID"));
        std::vector<int32_t> want;
        for (int32_t id = least; id <= 3; ++id)
            want.push_back(id);
        EXPECT_EQ(ids, want);
        EXPECT_EQ(impl->engineLookups, ids.empty() ? 0 : 1);
        rs->Close();
    }
    ASSERT_TRUE(st->SetParameterInt(1, 2));
    CVResultSet* rs = st->ExecuteQuery();
    ASSERT_NE(rs, nullptr) << code(c);
    st->Close();
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 2);
    rs->Close();
    c->Close(nullptr);
}

TEST_F(ApiTest, ResultSetOutlivesItsStatement) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVPreparedStatement* st = c->PrepareStatement("SELECT id, name FROM items");
    ASSERT_NE(st, nullptr);
    CVResultSet* rs = st->ExecuteQuery();
    ASSERT_NE(rs, nullptr);
    st->Close();
    EXPECT_EQ(c->CountOpenChildren(), 1);
    // The description the statement made is the result set's too, and stays with it.
    EXPECT_EQ(rs->GetResultSetSchema()->GetColumnCount(), 2);
    EXPECT_STREQ(rs->GetResultSetSchema()->GetColumnName(2), "name");
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 1);
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 2);
    rs->Close();  // drops the statement now; ASan checks for the leak
    EXPECT_EQ(c->CountOpenChildren(), 0);
    c->Close(nullptr);
}

// Binding a value and reading a column are requests of their own inside the caller's transaction: neither
// a bind that fails nor a read touches the changes made before it.
TEST_F(ApiTest, BindsAndReadsLeaveTheTransactionsChanges) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->ExecuteStatement("INSERT INTO items (id, name, qty) VALUES (4, 'dulce', 5)"));
    ASSERT_TRUE(c->ExecuteStatement("UPDATE items SET qty = 11 WHERE id = 1"));
    CVPreparedStatement* st = c->PrepareStatement("SELECT id, name FROM items WHERE qty = ? ORDER BY id");
    ASSERT_NE(st, nullptr);
    EXPECT_FALSE(st->SetParameterString(1, "many", -1));
    EXPECT_LT(code(c), 0);
    EXPECT_FALSE(st->SetParameterIntegerOfType(1, int64_t{1} << 40, kCVValueInt64));
    for (int32_t qty : {5, 11}) {
        ASSERT_TRUE(st->SetParameterInt(1, qty));
        CVResultSet* rs = st->ExecuteQuery();
        ASSERT_NE(rs, nullptr);
        ASSERT_TRUE(rs->Next());
        EXPECT_EQ(rs->GetInt(1), qty == 5 ? 4 : 1);
        EXPECT_FALSE(rs->IsNull(2));
        EXPECT_FALSE(rs->Next());
        rs->Close();
    }
    st->Close();
    ASSERT_TRUE(c->Commit());
    int32_t count = 0;
    ASSERT_TRUE(
        c->QueryFirstValue(&count, sizeof count, kCVValueInt32, "SELECT COUNT(*) FROM items WHERE id = 4 OR qty = 11"));
    EXPECT_EQ(count, 2);
    c->Close(nullptr);
}

TEST_F(ApiTest, ReadTextPartContinuesAndNameCacheIgnoresCase) {
    CVConnection* c = createWithItems({KitRow{int64_t{1}, std::string("abcdefghij"), int64_t{7}}});
    ASSERT_NE(c, nullptr);
    CVPreparedStatement* st = c->PrepareStatement("SELECT id, name, qty FROM items");
    ASSERT_NE(st, nullptr);
    CVResultSet* rs = st->ExecuteQuery();
    ASSERT_NE(rs, nullptr);
    ASSERT_TRUE(rs->Next());
    char part[5];
    EXPECT_EQ(rs->ReadTextPart(2, part, sizeof part, 0), 4u);
    EXPECT_STREQ(part, "abcd");
    EXPECT_EQ(rs->ReadTextPart(2, part, sizeof part, 0xFFFFFFFFu), 4u);
    EXPECT_STREQ(part, "efgh");
    EXPECT_EQ(rs->ReadTextPart(2, part, sizeof part, 0xFFFFFFFFu), 2u);
    EXPECT_STREQ(part, "ij");
    EXPECT_EQ(rs->ReadTextPart(2, part, sizeof part, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(rs->ReadTextPart(2, part, 0, 0), 0u);
    EXPECT_EQ(rs->ReadTextPart(2, part, sizeof part, 8), 2u);

    EXPECT_EQ(rs->GetIntByName("qty"), 7);
    EXPECT_EQ(rs->GetIntByName("QTY"), 7);  // answered from the cache
    char buffer[16];
    EXPECT_TRUE(rs->GetStringByName("Name", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abcdefghij");
    EXPECT_EQ(rs->GetIntByName("nope"), 0);
    const CVError* e = c->GetLastError();
    EXPECT_EQ(e->sqlcode, -143);
    char parameter[8];
    cvErrorGetParameter(e, 1, parameter, sizeof parameter);
    EXPECT_STREQ(parameter, "0");
    rs->Close();
    st->Close();
    c->Close(nullptr);
}

// A column read as text gives the text its value converts to (the same as the column cast to a varchar), its
// length, and as many of its bytes as a smaller buffer holds; a NUMERIC read as a double gives the number its
// text spells. Kinds: texts with characters of several bytes and trailing blanks, numerics with few and with
// many digits, doubles, dates, timestamps, integers and NULLs.
TEST_F(ApiTest, ColumnsReadAsTextAndDoubleGiveTheirConvertedValue) {
    CVError error;
    CVConnection* c = CVDatabaseManager::CreateDatabase(dbf().c_str(), nullptr, &error);
    ASSERT_NE(c, nullptr) << error.sqlcode;
    ASSERT_TRUE(
        c->ExecuteStatement("CREATE TABLE kinds (id INT PRIMARY KEY, t VARCHAR(12) NULL, n NUMERIC(28,8) NULL, "
                            "f DOUBLE NULL, d DATE NULL, ts TIMESTAMP NULL, i BIGINT NULL)"))
        << text(c->GetLastError());
    const char* const rows[] = {
        "1, 'Peñalver', 1234.5, 0.25, '2024-10-31', '2024-10-31 08:15:00', -42",
        "2, 'abc  ', -0.00000001, -1e300, '1999-01-01', '2000-02-29 23:59:59.5', 9223372036854775807",
        "3, 'ñññññññññññ', 12345678901234567890.12345678, 3.141592653589793, NULL, NULL, 0",
        "4, '', 99999999999999.99999999, NULL, '2024-02-29', '2024-02-29 00:00:00', NULL",
        "5, NULL, NULL, 1.5, NULL, NULL, 1",
    };
    for (const char* row : rows) {
        ASSERT_TRUE(c->ExecuteStatement((std::string("INSERT INTO kinds VALUES (") + row + ")").c_str()))
            << row << ": " << text(c->GetLastError());
    }
    ASSERT_TRUE(c->Commit());
    const char* const columns[] = {"t", "n", "f", "d", "ts", "i"};
    std::string select = "SELECT ";
    for (const char* column : columns) {
        select += std::string(column) + ", CAST(" + column + " AS VARCHAR(200)), ";
    }
    select += "id FROM kinds ORDER BY id";
    CVPreparedStatement* st = c->PrepareStatement(select.c_str());
    ASSERT_NE(st, nullptr) << text(c->GetLastError());
    CVResultSet* rs = st->ExecuteQuery();
    ASSERT_NE(rs, nullptr) << text(c->GetLastError());
    int rowCount = 0;
    while (rs->Next()) {
        ++rowCount;
        for (size_t k = 0; k < std::size(columns); ++k) {
            const auto column = static_cast<uint16_t>(2 * k + 1);
            const std::string where = std::string(columns[k]) + " of row " + std::to_string(rowCount);
            char cast[256];
            ASSERT_TRUE(rs->GetString(column + 1, cast, sizeof cast)) << where;
            const bool null = rs->IsNull(column);
            EXPECT_EQ(null, rs->IsNull(column + 1)) << where;
            char whole[256];
            ASSERT_TRUE(rs->GetString(column, whole, sizeof whole)) << where;
            EXPECT_STREQ(whole, null ? "" : cast) << where;
            const size_t length = std::strlen(whole);
            EXPECT_EQ(rs->GetStringLength(column), length) << where;
            // Cut to the buffer: exactly its room, one byte short of the text, and nothing but the NUL.
            for (const size_t size : {length + 1, length, size_t{1}}) {
                if (size == 0)
                    continue;
                char cut[256];
                std::memset(cut, 'x', sizeof cut);
                ASSERT_TRUE(rs->GetString(column, cut, static_cast<uint32_t>(size))) << where;
                EXPECT_EQ(std::string(cut), std::string(whole, std::min(length, size - 1))) << where << " in " << size;
            }
            if (!null && (k == 1 || k == 2)) {
                EXPECT_DOUBLE_EQ(rs->GetDouble(column), std::strtod(whole, nullptr)) << where;
            }
        }
    }
    EXPECT_EQ(rowCount, 5);
    EXPECT_EQ(code(c), 100);
    rs->Close();
    st->Close();
    c->Close(nullptr);
}

// A prepared LIKE re-executed while its table changes gives each execution the rows of that moment, whether its
// pattern is a constant or a parameter bound again to the same text or another; the rows' one column read alone
// (a null test, or the id) gives each row its own value.
TEST_F(ApiTest, PreparedLikeReexecutedGivesTheRowsOfEachExecution) {
    CVError error;
    CVConnection* c = CVDatabaseManager::CreateDatabase(dbf("like.db").c_str(), nullptr, &error);
    ASSERT_NE(c, nullptr) << error.sqlcode;
    ASSERT_TRUE(c->ExecuteStatement("CREATE TABLE codes (id INTEGER NOT NULL PRIMARY KEY, codigo VARCHAR(40))"));
    ASSERT_TRUE(c->ExecuteStatement("CREATE INDEX codes_codigo ON codes (codigo)"));
    for (const char* row : {"1, 'abc'", "2, 'abcz'", "3, 'abb'", "4, 'abd'", "5, 'xabc'", "6, NULL",
                            "7, 'abcdefghijklmnopqrstuvwxyz0123456789'"})
        ASSERT_TRUE(c->ExecuteStatement((std::string("INSERT INTO codes VALUES (") + row + ")").c_str()));
    ASSERT_TRUE(c->Commit());
    CVPreparedStatement* constant = c->PrepareStatement("SELECT id, codigo FROM codes WHERE codigo LIKE 'abc%'");
    CVPreparedStatement* bound = c->PrepareStatement("SELECT id, codigo FROM codes WHERE codigo LIKE ?");
    ASSERT_NE(constant, nullptr) << code(c);
    ASSERT_NE(bound, nullptr) << code(c);
    EXPECT_EQ(planOf(constant), "filter[like-scan(codes,codes_codigo)]");
    // The ids of one execution, each row read once: by its id, or by a null test of the text (then the text).
    const auto run = [&](CVPreparedStatement* q, bool byNullTest) {
        CVResultSet* rs = q->ExecuteQuery();
        if (rs == nullptr)
            return std::string("error");
        std::vector<std::string> got;
        char text[64];
        while (rs->Next()) {
            if (!byNullTest) {
                got.push_back(std::to_string(rs->GetInt(1)));
            } else if (rs->IsNull(2)) {
                got.emplace_back("null");
            } else {
                rs->GetString(2, text, sizeof text);
                got.emplace_back(text);
            }
        }
        // After the last row moving on finds none again.
        EXPECT_EQ(code(c), 100);
        EXPECT_FALSE(rs->Next());
        EXPECT_EQ(code(c), 100);
        rs->Close();
        std::sort(got.begin(), got.end());
        std::string out;
        for (const std::string& g : got)
            out += g + " ";
        return out;
    };
    const auto pattern = [&](const char* p) {
        return p == nullptr ? bound->SetParameterNull(1) : bound->SetParameterString(1, p, -1);
    };
    const std::string long37 = "abcdefghijklmnopqrstuvwxyz0123456789";
    EXPECT_EQ(run(constant, false), "1 2 7 ");
    EXPECT_EQ(run(constant, true), "abc " + long37 + " abcz ");
    ASSERT_TRUE(pattern("abc%"));
    EXPECT_EQ(run(bound, false), "1 2 7 ");
    // Keys come into the range, leave it, and change within it between executions.
    ASSERT_TRUE(c->ExecuteStatement("INSERT INTO codes VALUES (8, 'abc0')"));
    ASSERT_TRUE(c->ExecuteStatement("UPDATE codes SET codigo = 'abd' WHERE id = 2"));
    ASSERT_TRUE(c->ExecuteStatement("UPDATE codes SET codigo = 'abcabc' WHERE id = 3"));
    ASSERT_TRUE(c->ExecuteStatement("DELETE FROM codes WHERE id = 7"));
    EXPECT_EQ(run(constant, false), "1 3 8 ");
    EXPECT_EQ(run(constant, true), "abc abc0 abcabc ");
    EXPECT_EQ(run(bound, false), "1 3 8 ");
    ASSERT_TRUE(c->Commit());
    // The pattern bound again: the same text, others, and back.
    const std::vector<std::pair<const char*, std::string>> patterns = {
        {"abc%", "1 3 8 "}, {"ab%", "1 2 3 4 8 "}, {"abc%", "1 3 8 "}, {"abd", "2 4 "},    {"abc_", "8 "},
        {"%abc", "1 3 5 "}, {nullptr, ""},         {"abc%", "1 3 8 "}, {"x%", "5 "},       {"abcabc%", "3 "},
    };
    for (const auto& [p, want] : patterns) {
        SCOPED_TRACE(p == nullptr ? "NULL" : p);
        ASSERT_TRUE(pattern(p));
        EXPECT_EQ(run(bound, false), want);
    }
    ASSERT_TRUE(c->ExecuteStatement("DELETE FROM codes WHERE codigo LIKE 'abc%'"));
    EXPECT_EQ(run(constant, false), "");
    ASSERT_TRUE(c->ExecuteStatement("INSERT INTO codes VALUES (9, 'abc')"));
    EXPECT_EQ(run(constant, true), "abc ");
    constant->Close();
    bound->Close();
    c->Close(nullptr);
}

// Rows read by null tests, alone or with reads of values, give each row its own answer: whatever the reads of
// the row before were, on a select list of a table's columns read in place and on one that is computed, walked
// forward and back, executed again, and with another statement run between a row's move and its reads.
TEST_F(ApiTest, NullTestsOfEachRowGiveItsOwnAnswerWhateverTheReadsBefore) {
    CVConnection* c = createWithItems({});
    ASSERT_NE(c, nullptr);
    // name NULL where the id is a multiple of 3, qty NULL where it is one of 5, else qty is the id.
    constexpr int kRows = 40;
    for (int i = 1; i <= kRows; ++i) {
        const std::string name = i % 3 == 0 ? "NULL" : "'n" + std::to_string(i) + "'";
        const std::string qty = i % 5 == 0 ? "NULL" : std::to_string(i);
        ASSERT_TRUE(c->ExecuteStatement(
            ("INSERT INTO items VALUES (" + std::to_string(i) + ", " + name + ", " + qty + ")").c_str()))
            << text(c->GetLastError());
    }
    ASSERT_TRUE(c->Commit());
    // The reads of a row: how each row's answer is gathered. A row's answer: its id, then "-" or the name, then
    // "-" or the qty.
    enum Reads { kNameTest, kBothTests, kTestThenValues, kValueThenTest, kTestsAroundAnotherStatement };
    const auto expected = [](int id, Reads reads) {
        std::string out = std::to_string(id) + ":";
        out += id % 3 == 0 ? "-" : (reads == kTestThenValues || reads == kValueThenTest ? "n" + std::to_string(id) : "+");
        if (reads != kNameTest && reads != kValueThenTest)
            out += id % 5 == 0 ? "-" : (reads == kTestThenValues ? std::to_string(id) : "+");
        return out + " ";
    };
    const auto answer = [&](CVResultSet* rs, int id, Reads reads) {
        std::string out = std::to_string(id) + ":";
        char buffer[64];
        switch (reads) {
            case kNameTest:
                out += rs->IsNull(2) ? "-" : "+";
                break;
            case kBothTests:
                out += rs->IsNull(2) ? "-" : "+";
                out += rs->IsNull(3) ? "-" : "+";
                break;
            case kTestThenValues:
                if (rs->IsNull(2)) {
                    out += "-";
                } else {
                    EXPECT_TRUE(rs->GetString(2, buffer, sizeof buffer));
                    out += buffer;
                }
                out += rs->IsNull(3) ? "-" : std::to_string(rs->GetInt(3));
                break;
            case kValueThenTest:
                EXPECT_TRUE(rs->GetString(2, buffer, sizeof buffer));
                out += rs->IsNull(2) ? (buffer[0] == '\0' ? "-" : "?") : buffer;
                break;
            case kTestsAroundAnotherStatement:
                EXPECT_TRUE(c->ExecuteStatement("UPDATE items SET qty = qty WHERE id = 1"));
                out += rs->IsNull(2) ? "-" : "+";
                EXPECT_TRUE(c->ExecuteStatement("UPDATE items SET qty = qty WHERE id = 2"));
                out += rs->IsNull(3) ? "-" : "+";
                break;
        }
        return out + " ";
    };
    for (const char* sql : {"SELECT id, name, qty FROM items ORDER BY id",
                            "SELECT id, name, qty FROM items WHERE id > 0 ORDER BY id",
                            "SELECT id + 0, name, qty FROM items ORDER BY id"}) {
        SCOPED_TRACE(sql);
        CVPreparedStatement* st = c->PrepareStatement(sql);
        ASSERT_NE(st, nullptr) << text(c->GetLastError());
        // Each way of reading on every row, on every fourth row between null tests alone, and in turn.
        for (int pattern = 0; pattern < 3; ++pattern) {
            for (int first = kNameTest; first <= kTestsAroundAnotherStatement; ++first) {
                SCOPED_TRACE(std::to_string(pattern) + "/" + std::to_string(first));
                const auto readsOf = [&](int row) {
                    if (pattern == 0)
                        return static_cast<Reads>(first);
                    if (pattern == 1)
                        return row % 4 == 0 ? static_cast<Reads>(first) : kNameTest;
                    return static_cast<Reads>((first + row) % (kTestsAroundAnotherStatement + 1));
                };
                for (int execution = 0; execution < 2; ++execution) {
                    CVResultSet* rs = st->ExecuteQuery();
                    ASSERT_NE(rs, nullptr) << text(c->GetLastError());
                    std::string got;
                    std::string want;
                    int row = 0;
                    while (rs->Next()) {
                        ++row;
                        got += answer(rs, row, readsOf(row));  // the rows come in the order of their ids
                        want += expected(row, readsOf(row));
                    }
                    EXPECT_EQ(row, kRows);
                    // Back from after the last row, the name tested alone.
                    std::string back;
                    std::string wantBack;
                    while (rs->Previous()) {
                        back += answer(rs, row, kNameTest);
                        wantBack += expected(row, kNameTest);
                        --row;
                    }
                    EXPECT_EQ(row, 0);
                    rs->Close();
                    EXPECT_EQ(got, want);
                    EXPECT_EQ(back, wantBack);
                }
            }
        }
        st->Close();
    }
    c->Close(nullptr);
}

}  // namespace
