// Statement compilation against a real database: names resolved against tables, derived tables and
// aliases, data-changing statements' column lists, ORDER BY numbers, union branches, grouping and the
// updatability of a query, SELECT * and shared named parameters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sqlkit/SqlKit.h"
#include "support/TestPaths.h"

namespace {

// How one compile ended, copied out of the context while the request still runs, so a test can
// look at it afterwards. A code of 0 is a clean compile; the cases here expect a negative one for
// an error.
struct Outcome {
    int32_t code = 0;
    std::string parameters;
    int32_t position = 0;  // 1-based
};

// Fixture with a small schema, t(a, b, c) and u(a, d). Both tables have a column a, so a bare a
// over the two is ambiguous, while b, c and d each name one table. c and d are declared with a
// trailing true, which lets an INSERT leave them out; b is not, and the -195 case rests on that.
// Changing these tables changes the expected codes below.
class CompileTest : public ::testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test body, so no case compiles against a half-made
    // schema.
    void SetUp() override {
        ASSERT_TRUE(kit_.ok()) << kit_.errorText();
        ASSERT_EQ(kit_.run([] {
            kitCreateTable("t", {{"a", kCVInteger}, {"b", kCVInteger}, {"c", kCVVarchar, 20, true}}, {{{0}}});
            kitCreateTable("u", {{"a", kCVInteger}, {"d", kCVInteger, 0, true}}, {{{0}}});
        }),
                  0)
            << kit_.errorText();
    }

    // Compiles sql (nothing runs) and reports how that ended.
    Outcome compile(const std::string& sql, int option = kCVCompileNormal) {
        Outcome out;
        // The lambda fills out by reference, so the result is complete once run returns.
        kit_.run([&] {
            CVStatement statement;
            // Only a statement that compiled is dropped. After a failure the compile itself must
            // have released what it took, which CorpusStatementsCompileOrFailCleanly checks
            // through the count of active statements.
            if (cvStatementCompile(&statement, kit_.context(), sql.c_str(), option))
                cvStatementDrop(&statement);
            CVContext* ctx = kit_.context();
            out.code = ctx->sqlcode;
            char text[128];
            // The text is taken by the returned length n, not up to a terminator.
            size_t n = cvErrorParametersText(ctx, text, sizeof text);
            out.parameters.assign(text, n);
            out.position = ctx->ErrorPosition();
        });
        return out;
    }

    // Runs f on a compiled statement inside one request; the statement is dropped afterwards.
    template <typename F>
    void withStatement(const std::string& sql, F f) {
        // The ASSERT macros return from the enclosing function, here just the lambda: when the
        // compile fails, f is not called and nothing is dropped, but the test goes on after
        // withStatement with the failure recorded.
        kit_.run([&] {
            CVStatement statement;
            ASSERT_TRUE(cvStatementCompile(&statement, kit_.context(), sql.c_str(), kCVCompileNormal))
                << sql << ": " << kit_.context()->sqlcode;
            // An ASSERT that fails inside f leaves f alone, so the drop below still runs. Pointers
            // f takes from the statement must not be kept past this call.
            f(&statement);
            cvStatementDrop(&statement);
        });
    }

    // gtest builds a new fixture object for each test and each parameterized case, so SetUp
    // creates the tables anew each time.
    SqlKit kit_;
};

// One row of the tables below: a statement, the code its compile must end with and, where given,
// the error's parameter text. An empty string would be compared, unlike null.
struct Case {
    const char* sql;
    int32_t code;
    const char* parameters;  // null: not checked
};

// gtest finds this by argument lookup and prints the statement when it shows a case; otherwise it
// would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.sql;
}

// Joins the schema and compile() with a Case parameter. The three INSTANTIATE lines below feed the
// same test body from their own tables.
class CompileCaseTest : public CompileTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CompileCaseTest, EndsAsExpected) {
    const Case& c = GetParam();
    Outcome out = compile(c.sql);
    EXPECT_EQ(out.code, c.code) << c.sql << " parameters: " << out.parameters;
    // The test has to come first: comparing a std::string with a null pointer is undefined.
    if (c.parameters != nullptr) {
        EXPECT_EQ(out.parameters, c.parameters) << c.sql;
    }
}

// Name resolution. -143 is a column that can't be found, -144 an ambiguous name, -141 an unknown
// table. An alias hides the table's own name, so t.a fails over "t x"; a select alias may be used
// by later items and WHERE, but an item before its definition gives -831. For a derived table of
// three columns, two names end in -163, and four in -812 naming the surplus v.
const Case kNameCases[] = {
    {"SELECT a, b, c FROM t", 0, nullptr},
    {"SELECT a FROM t, u", -144, "a"},
    {"SELECT t.a, u.a, d FROM t, u", 0, nullptr},
    {"SELECT t.nosuch FROM t", -143, "t.nosuch"},
    {"SELECT x.a FROM t", -143, "x.a"},
    {"SELECT nosuch FROM t", -143, "nosuch"},
    {"SELECT x.a FROM t x WHERE x.b = 1", 0, nullptr},
    {"SELECT t.a FROM t x", -143, "t.a"},
    {"SELECT a FROM nosuch", -141, "nosuch"},
    {"SELECT a FROM dummy", -143, "a"},
    {"SELECT * FROM dummy", 0, nullptr},
    {"SELECT a AS x, x + 1 AS y FROM t", 0, nullptr},
    {"SELECT x + 1 AS y, a AS x FROM t", -831, "x"},
    {"SELECT a AS x FROM t WHERE x > 1", 0, nullptr},
    {"SELECT a FROM t JOIN u ON t.a = u.a", -144, "a"},
    {"SELECT t.a FROM t JOIN u ON t.a = u.a WHERE d IS NULL", 0, nullptr},
    {"SELECT t.a FROM t JOIN u ON a = 1", -144, "a"},
    {"SELECT a FROM t WHERE b", -156, nullptr},
    {"SELECT a FROM t WHERE EXISTS (SELECT d FROM u WHERE u.a = t.a)", 0, nullptr},
    {"SELECT a FROM t WHERE b IN (SELECT d FROM u WHERE u.a = t.b)", 0, nullptr},
    {"SELECT (SELECT d, a FROM u) FROM t", -151, nullptr},
    {"SELECT (SELECT max(d) FROM u WHERE u.a = t.a) FROM t", 0, nullptr},
    // Derived tables and their column lists.
    {"SELECT q.p FROM (SELECT a, b, c FROM t) AS q(p, r, s)", 0, nullptr},
    {"SELECT p FROM (SELECT a, b, c FROM t) AS q(p, r, s)", 0, nullptr},
    {"SELECT q.z FROM (SELECT a, b, c FROM t) AS q(p, r, s)", -143, "q.z"},
    {"SELECT * FROM (SELECT a, b, c FROM t) AS q(p, r)", -163, "3"},
    {"SELECT * FROM (SELECT a, b, c FROM t) AS q(p, r, s, v)", -812, "v"},
    {"SELECT * FROM (SELECT a, b, c FROM t) AS q(p, p, s)", -144, "p"},
};
// The cases are numbered by their place in the array, so one added in the middle shifts the names
// of the tests after it.
INSTANTIATE_TEST_SUITE_P(Names, CompileCaseTest, ::testing::ValuesIn(kNameCases));

// Column lists of data-changing statements. -207 is a count of values that differs from the count
// of columns. Leaving out b gives -195 with column and table as "b,t" for INSERT, yet LOAD TABLE
// with the same columns (a, c) compiles. Nothing runs, so the TRUNCATE empties no table and the
// file 'f' need not be made.
const Case kDataChangeCases[] = {
    {"INSERT INTO t (a, b, c) VALUES (1, 2, 'x')", 0, nullptr},
    {"INSERT INTO t (a, b, c) VALUES (1, 2)", -207, nullptr},
    {"INSERT INTO t (a, b) VALUES (1, 2, 3)", -207, nullptr},
    {"INSERT INTO t VALUES (1, 2)", -207, nullptr},
    {"INSERT INTO t VALUES (1, 2, NULL)", 0, nullptr},
    {"INSERT INTO t (a, c) VALUES (1, 'x')", -195, "b,t"},
    {"INSERT INTO t (a, nosuch) VALUES (1, 2)", -143, "nosuch"},
    {"INSERT INTO nosuch VALUES (1)", -141, "nosuch"},
    {"INSERT INTO u (a) SELECT b FROM t", 0, nullptr},
    {"INSERT INTO u (a, d) SELECT b FROM t", -207, nullptr},
    {"UPDATE t SET b = ?, c = 'y' WHERE a = 1", 0, nullptr},
    {"UPDATE t SET nosuch = 1", -143, "nosuch"},
    {"DELETE FROM t WHERE nosuch = 1", -143, "nosuch"},
    {"DELETE FROM t WHERE a = ?", 0, nullptr},
    {"TRUNCATE TABLE nosuch", -141, "nosuch"},
    {"TRUNCATE TABLE t", 0, nullptr},
    {"LOAD TABLE t (a, c) FROM 'f'", 0, nullptr},
    {"LOAD TABLE t (a, nosuch) FROM 'f'", -143, "nosuch"},
    {"LOAD TABLE nosuch (a) FROM 'f'", -141, "nosuch"},
};
INSTANTIATE_TEST_SUITE_P(DataChange, CompileCaseTest, ::testing::ValuesIn(kDataChangeCases));

// An ORDER BY number counts select items from 1, so with two items both 0 and 3 give -152. Union
// branches of two and three columns give -153. -149 is a column outside the grouping, also when it
// stands in ORDER BY; -150 is an aggregate nested in another or used in WHERE. FOR UPDATE over a
// grouped or DISTINCT query gives -813, while FOR READ ONLY lets the grouped one through.
const Case kQueryShapeCases[] = {
    {"SELECT a, b FROM t ORDER BY 2", 0, nullptr},
    {"SELECT a, b FROM t ORDER BY 3", -152, nullptr},
    {"SELECT a, b FROM t ORDER BY 0", -152, nullptr},
    {"SELECT a + b FROM t ORDER BY a + b", 0, nullptr},
    {"SELECT a FROM t UNION ALL SELECT d FROM u", 0, nullptr},
    {"SELECT a, b FROM t UNION ALL SELECT a, d, a FROM u", -153, nullptr},
    {"SELECT a, b FROM t UNION ALL SELECT a, d FROM u ORDER BY 2", 0, nullptr},
    // Grouping.
    {"SELECT a, count(*) FROM t GROUP BY a", 0, nullptr},
    {"SELECT a, b, count(*) FROM t GROUP BY a", -149, nullptr},
    {"SELECT a + 1 FROM t GROUP BY a + 1", 0, nullptr},
    {"SELECT sum(count(a)) FROM t", -150, nullptr},
    {"SELECT a FROM t WHERE count(a) > 1", -150, nullptr},
    {"SELECT count(*) FROM t ORDER BY a", -149, nullptr},
    {"SELECT a FROM t GROUP BY a HAVING count(*) > 1", 0, nullptr},
    // Updatability.
    {"SELECT a FROM t FOR UPDATE", 0, nullptr},
    {"SELECT a, count(*) FROM t GROUP BY a FOR UPDATE", -813, nullptr},
    {"SELECT DISTINCT a FROM t FOR UPDATE", -813, nullptr},
    {"SELECT a, count(*) FROM t GROUP BY a FOR READ ONLY", 0, nullptr},
};
INSTANTIATE_TEST_SUITE_P(QueryShape, CompileCaseTest, ::testing::ValuesIn(kQueryShapeCases));

// In both texts the name follows the ten characters "SELECT a, ", hence 11. For a qualified name
// the place is the start of the qualifier, not of nosuch at 13.
TEST_F(CompileTest, ErrorPositionIsTheOffendingName) {
    Outcome out = compile("SELECT a, t.nosuch FROM t");
    EXPECT_EQ(out.code, -143);
    EXPECT_EQ(out.position, 11);  // "t" of t.nosuch, 1-based
    out = compile("SELECT a, b, count(*) FROM t GROUP BY a");
    EXPECT_EQ(out.code, -149);
    EXPECT_EQ(out.position, 11);  // b
}

// The text has no FOR clause, so the different results come from the compile option alone, which
// refuses with the same -813 as a written FOR UPDATE.
TEST_F(CompileTest, PreparedForUpdateRefusesAGroupedQuery) {
    EXPECT_EQ(compile("SELECT a, count(*) FROM t GROUP BY a", kCVCompileForUpdate).code, -813);
    EXPECT_EQ(compile("SELECT a, count(*) FROM t GROUP BY a", kCVCompileNormal).code, 0);
}

// withStatement compiles with the normal option, so the clause in the text is what decides the
// flag.
TEST_F(CompileTest, QueryWithoutForClauseIsReadOnly) {
    withStatement("SELECT a FROM t", [](CVStatement* st) { EXPECT_TRUE(st->flags & kCVStmtFlagReadOnly); });
    withStatement("SELECT a FROM t FOR UPDATE", [](CVStatement* st) { EXPECT_FALSE(st->flags & kCVStmtFlagReadOnly); });
}

TEST_F(CompileTest, StarExpandsEveryTableInColumnOrder) {
    withStatement("SELECT * FROM t, u", [](CVStatement* st) {
        ASSERT_EQ(cvStatementSelectItemCount(st), 5);
        // Column numbers start again at 0 for each table: item 4 is u's column 0, after t's three.
        const uint16_t columns[] = {0, 1, 2, 0, 1};
        const char* tables[] = {"t", "t", "t", "u", "u"};
        for (uint16_t i = 0; i < 5; ++i) {
            CVExprNode* e = cvStatementSelectItem(st, static_cast<uint16_t>(i + 1));
            // The kind is asserted before the cast because static_cast checks nothing at run time.
            // Select items are numbered from 1, hence i + 1 in the call above.
            ASSERT_EQ(e->kind, kCVNodeColumnRef) << i;
            auto* ref = static_cast<CVColumnRef*>(e);
            EXPECT_EQ(ref->column, columns[i]) << i;
            auto* scan = static_cast<CVTableSourceBase*>(ref->source);
            EXPECT_EQ(scan->table->name, tables[i]) << i;
        }
        EXPECT_EQ(cvStatementSelectItem(st, 3)->type, kCVVarchar);
    });
    // dummy has no columns to name, so the star becomes one constant over a dummy source.
    withStatement("SELECT * FROM dummy", [](CVStatement* st) {
        ASSERT_EQ(cvStatementSelectItemCount(st), 1);
        EXPECT_EQ(cvStatementSelectItem(st, 1)->kind, kCVNodeConstant);
        EXPECT_EQ(static_cast<CVSelectSource*>(st->rootPlan)->input->kind, kCVRsDummy);
    });
    withStatement("SELECT * FROM t, dummy", [](CVStatement* st) {
        // Three columns of t and the one constant of dummy; the join keeps the tables in FROM
        // order.
        EXPECT_EQ(cvStatementSelectItemCount(st), 4);
        auto* join = static_cast<CVJoinSource*>(static_cast<CVSelectSource*>(st->rootPlan)->input);
        EXPECT_EQ(join->left->kind, kCVRsScan);
        EXPECT_EQ(join->right->kind, kCVRsDummy);
    });
}

TEST_F(CompileTest, AliasAndOrderByShareTheSelectExpression) {
    withStatement("SELECT a + b AS s, s * 2 FROM t ORDER BY a + b", [](CVStatement* st) {
        auto* root = static_cast<CVSelectSource*>(st->rootPlan);
        // The sort stores the select items in a temporary table; the second item reads the first through the
        // alias (an alias node over the same sum), and the ORDER BY, being the first item, keys the table by
        // that column without a column of its own.
        ASSERT_EQ(root->input->kind, kCVRsTemp);
        auto* temp = static_cast<CVTempTableSource*>(root->input);
        // columnValues is a linked list: first holds a cell's expression and Next() gives the
        // following cell, null at the end.
        CVExprNode* sum = temp->columnValues->first;
        auto* product = static_cast<CVOperator*>(temp->columnValues->Next()->first);
        // Underlying() sees through the alias node. Comparing pointers proves the sum is shared,
        // not merely built twice alike.
        EXPECT_EQ(product->first->Underlying(), sum);
        EXPECT_EQ(temp->columnValues->Next()->Next(), nullptr);
        // The order comes from the temporary table's index, so the select above it has no sort
        // left to do.
        EXPECT_EQ(root->orderBy, nullptr);
        ASSERT_NE(temp->table, nullptr);
        EXPECT_EQ(temp->table->indexes[0].keys, (std::vector<uint16_t>{0}));
    });
}

// Pairs an integer branch with a varchar one. The test holds that both branches and the select
// item agree on a type, without fixing which type that is.
TEST_F(CompileTest, UnionColumnsTakeTheCommonType) {
    withStatement("SELECT a FROM t UNION ALL SELECT c FROM t", [](CVStatement* st) {
        auto* root = static_cast<CVSelectSource*>(st->rootPlan);
        auto* u = static_cast<CVUnionAllSource*>(root->input);
        ASSERT_EQ(u->branchCount, 2);
        EXPECT_EQ(u->outputLists[0]->type, u->outputLists[1]->type);
        EXPECT_EQ(cvStatementSelectItemCount(st), 1);
        EXPECT_EQ(cvStatementSelectItem(st, 1)->type, u->outputLists[0]->type);
    });
}

// Markers are numbered by occurrence, so :p is both 1 and 2 and the ? is 3. The second :p leads
// through Underlying() to the first one's constant, while ? has its own value, typed varchar by
// its comparison with c. Looking up the name p gives its first marker.
TEST_F(CompileTest, NamedParameterUsedTwiceSharesOneValue) {
    withStatement("SELECT a FROM t WHERE a = :p OR b = :p OR c = ?", [](CVStatement* st) {
        CVHostVariable* first = cvStatementParameter(st, 1);
        CVHostVariable* second = cvStatementParameter(st, 2);
        CVHostVariable* third = cvStatementParameter(st, 3);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(third, nullptr);
        ASSERT_NE(first->bound, nullptr);
        EXPECT_EQ(first->bound->kind, kCVNodeConstant);
        EXPECT_EQ(second->bound->Underlying(), first->bound);
        EXPECT_NE(third->bound->Underlying(), first->bound);
        EXPECT_EQ(third->bound->type, kCVVarchar);
        EXPECT_EQ(cvStatementParameterIndex(st, "p", 1), 1);
    });
}

// Each column reference points at the very source node it reads. u.d must name the inner filter's
// input and t.b the outer filter's, although t.b is written inside the sub-query; b is column 1 of
// t.
TEST_F(CompileTest, CorrelatedReferenceNamesTheOuterTable) {
    withStatement("SELECT a FROM t WHERE EXISTS (SELECT d FROM u WHERE u.d = t.b)", [](CVStatement* st) {
        auto* root = static_cast<CVSelectSource*>(st->rootPlan);
        auto* where = static_cast<CVFilterSource*>(root->input);
        ASSERT_EQ(where->condition->kind, kCVNodeSubqueryPredicate);
        CVSelectSource* sub = static_cast<CVSubqueryPredicate*>(where->condition)->block;
        auto* inner = static_cast<CVFilterSource*>(sub->input);
        auto* equal = static_cast<CVOperator*>(inner->condition);
        ASSERT_EQ(equal->first->kind, kCVNodeColumnRef);
        ASSERT_EQ(equal->second->kind, kCVNodeColumnRef);
        EXPECT_EQ(static_cast<CVColumnRef*>(equal->first)->source, inner->input);
        EXPECT_EQ(static_cast<CVColumnRef*>(equal->second)->source, where->input);
        EXPECT_EQ(static_cast<CVColumnRef*>(equal->second)->column, 1);
    });
}

TEST_F(CompileTest, LoadTableRecordsItsColumnsAndTable) {
    withStatement("LOAD TABLE u (d, a) FROM 'f'", [](CVStatement* st) {
        EXPECT_EQ(st->operands.load.columnCount, 2);
        EXPECT_EQ(st->operands.load.tableId, st->targetScan->tableNumber);
        // Without this, two unset table numbers would also pass as equal.
        EXPECT_NE(st->operands.load.tableId, kCVNoTable);
    });
}

// The grammar's examples against a real schema: each compiles or fails with an error at a place inside its
// text, and a failed compile leaves nothing behind.
TEST_F(CompileTest, CorpusStatementsCompileOrFailCleanly) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testpaths::sqlCorpusDir)) {
        // Binary mode keeps the bytes as stored, so error positions and text.size() count the same
        // characters.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int option : {kCVCompileNormal, kCVCompileForUpdate}) {
            Outcome out = compile(text, option);
            if (out.code < 0 && out.position > 0) {
                // One past the end is allowed for an error found where the text stops: a text of
                // 10 characters may report 11.
                EXPECT_LE(out.position, static_cast<int32_t>(text.size()) + 1) << entry.path().filename();
            }
        }
        ++files;
    }
    // Guards against passing with few or no files read.
    EXPECT_GT(files, 50u);
    // compile() drops what succeeded, so a count above 0 means some compile, good or failed, left
    // a statement behind.
    kit_.run([] { EXPECT_EQ(cvCurrentDatabase()->activeStatements, 0); });
}

// The column list is out of table order, so a marker must be typed by the column at its place in
// the list: the first takes c's varchar and length 20, not a's integer.
TEST_F(CompileTest, InsertMarkersTakeTheirColumnsTypes) {
    withStatement("INSERT INTO t (c, a, b) VALUES (?, ?, ?)", [](CVStatement* st) {
        EXPECT_EQ(cvStatementParameter(st, 1)->type, kCVVarchar);
        EXPECT_EQ(cvStatementParameter(st, 1)->length, 20);
        EXPECT_EQ(cvStatementParameter(st, 2)->type, kCVInteger);
        EXPECT_NE(cvStatementParameter(st, 2)->targetColumn, nullptr);
    });
}

}  // namespace
