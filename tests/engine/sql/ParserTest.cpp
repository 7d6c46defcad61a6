/*
 * Feeds SQL text to the parser and compares the outcome with fixed expectations: a printed form of
 * the plan and expression tree, the statement's kind and flags, or the code, position and
 * parameter of an error. A ParsedStatement parses the text handed to its constructor and exposes
 * the result, so a test builds one and reads its fields. In the table tests of valid text, ok is
 * asserted before the tree is compared, so a failed parse reports its code instead of a confusing
 * text difference. Precedence, rewriting and literal typing are visible in the printed nesting,
 * and a change in the printer therefore breaks these tests as much as a change in the grammar. The
 * decimal test at the end is built only when the value library is present.
 */
#include <cstring>
#include <string>

#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/SqlParseFixture.h"

namespace {

// The tree is compared as exact text, blanks included. A missing child prints as "-", a query
// without FROM reads from "dummy", and numeric constants carry a type suffix, as in 1:s or
// 70000:i.
struct TreeCase {
    const char* text;
    const char* tree;
};

// Pins precedence and rewriting. In a*b&c the & binds tighter, giving (* a (& b c)); subtraction
// groups to the left, while an AND chain groups to the right. BETWEEN has no node of its own: it
// becomes >= and <= under "and", and NOT BETWEEN becomes < or >. "x > ALL" turns into the negation
// of "x <= ANY", and IN over a sub-query into "= ANY".
TEST(ParserTest, ExpressionTrees) {
    // In a CASE with an operand only the first branch prints the comparison with x; the later one
    // prints as "when" plus its value. A searched CASE nests the next branch as the else part of
    // the one before. Date part words such as MM arrive as small integer constants, not as column
    // names.
    const TreeCase cases[] = {
        {"SELECT a*b&c FROM t", "{select [(* a (& b c))] from scan(t)}"},
        {"SELECT 1 WHERE a AND b AND c", "{select [1:s] from filter((and a (and b c)), dummy)}"},
        {"SELECT a - b - c, - - 5, + x, NOT a = b",
         "{select [(- (- a b) c), (neg (neg 5:s)), x, (not (= a b))] from dummy}"},
        {"SELECT a OR b AND c", "{select [(or a (and b c))] from dummy}"},
        {"SELECT x BETWEEN 1 AND 2 AND y = 3", "{select [(and (and (>= x 1:s) (<= x 2:s)) (= y 3:s))] from dummy}"},
        {"SELECT x NOT BETWEEN 1 AND 5", "{select [(or (< x 1:s) (> x 5:s))] from dummy}"},
        {"SELECT a || b + c * d, ~x, a !< b, a !> b, a != b",
         "{select [(|| a (+ b (* c d))), (~ x), (>= a b), (<= a b), (<> a b)] from dummy}"},
        {"SELECT a IS NOT NULL, a NOT LIKE 'x%', a IN (1, 2), a NOT IN (3), a = b IS NOT TRUE",
         "{select [(not (is-null a)), (not (like a 'x%')), (in a [1:s, 2:s]), (not (in a [3:s])), (not (is-true (= a "
         "b)))] from dummy}"},
        {"SELECT 1 WHERE x > ALL (SELECT c FROM t)",
         "{select [1:s] from filter((not (any (<= x col0) {sub [c] from scan(t)})), dummy)}"},
        {"SELECT 1 WHERE x <> ANY (SELECT c FROM t) OR x IN (SELECT c FROM t)",
         "{select [1:s] from filter((or (any (<> x col0) {sub [c] from scan(t)}) (any (= x col0) {sub [c] from "
         "scan(t)})), dummy)}"},
        {"SELECT 1 WHERE x NOT IN (SELECT c FROM t) AND EXISTS (SELECT * FROM u)",
         "{select [1:s] from filter((and (not (any (= x col0) {sub [c] from scan(t)})) (exists {sub * from scan(u)})), "
         "dummy)}"},
        {"SELECT (SELECT MAX(c) FROM t), (a)", "{select [(scalar {sub [(call MAX [c])] from scan(t)}), a] from dummy}"},
        {"SELECT count(*), count(DISTINCT a), t.a, s.t.b, CURRENT DATE, CURRENT TIMESTAMP, CURRENT UTC TIMESTAMP, "
         "SQLCODE",
         "{select [(call count *), (call-distinct count [a]), (. t a), (. t b), (call today), (call now), (call "
         "now_utc), (call fn131)] from dummy}"},
        {"SELECT left(a, 2), char(65), date(x), f()",
         "{select [(call left [a, 2:s]), (call char [65:s]), (call date [x]), (call f)] from dummy}"},
        {"SELECT DATEADD(MM, 1, d), datepart(calweekofyear, d)",
         "{select [(call DATEADD [2:s, 1:s, d]), (call datepart [13:s, d])] from dummy}"},
        {"SELECT CASE x WHEN 1 THEN 'a' WHEN 2 THEN 'b' END",
         "{select [(case (= x 1:s) 'a' (case when 2:s 'b' -))] from dummy}"},
        {"SELECT CASE WHEN a THEN 1 WHEN b THEN 2 ELSE 3 END CASE",
         "{select [(case a 1:s (case b 2:s 3:s))] from dummy}"},
        {"SELECT IF a THEN 1 ELSE 2 ENDIF, IF b THEN 3 END IF", "{select [(if a 1:s 2:s), (if b 3:s -)] from dummy}"},
        {"SELECT CAST(a AS VARCHAR(10)), CONVERT(INT, b), 1e5, 'it''s', 'A\\x41', NULL",
         "{select [(cast a), (call convert [b]), 100000:d, 'it's', 'AA', null] from dummy}"},
        {"SELECT :a:ind, ?, :b", "{select [:a, ?, :b] from dummy}"},
        {"SELECT \"select\" FROM \"from\"", "{select [select] from scan(from)}"},
    };
    for (const auto& c : cases) {
        ParsedStatement p(c.text);
        // A failed ASSERT leaves the whole test, so the remaining texts are not tried; a tree
        // mismatch below only records a failure and goes on.
        ASSERT_TRUE(p.ok) << c.text << " code " << p.code() << " at " << p.position();
        EXPECT_EQ(p.tree(), c.tree) << c.text;
    }
}

// The type follows from the value. 7000 is :s, 70000 needs :i, and 2147483648, one above the
// 32-bit maximum, becomes a numeric. Digits that carry no value are dropped: 1.50 has precision 2
// and scale 1, and 007.0 is n(1,0). Up to eight hex digits give a signed 32-bit integer, so
// 0xFFFFFFFF is -1; longer ones give a binary value, padded with a trailing zero when the digit
// count is odd. A minus sign stays an operator around the constant.
TEST(ParserTest, LiteralConstants) {
    const TreeCase cases[] = {
        {"SELECT 2147483647, 7000, 70000, -1", "{select [2147483647:i, 7000:s, 70000:i, (neg 1:s)] from dummy}"},
        {"SELECT 0xFFFFFFFF, 0x80000000, 0x123, 0x123456789, 0x1234567890A",
         "{select [-1:s, -2147483648:i, 291:s, x'1234567890', x'1234567890A0'] from dummy}"},
        {"SELECT 2147483648, 1.50, 007.0, 0.0, .5",
         "{select [num:n(10,0), num:n(2,1), num:n(1,0), num:n(1,0), num:n(1,1)] from dummy}"},
    };
    for (const auto& c : cases) {
        ParsedStatement p(c.text);
        ASSERT_TRUE(p.ok) << c.text << " code " << p.code();
        EXPECT_EQ(p.tree(), c.tree) << c.text;
    }
}

// Joins fold to the left, with the comma treated like JOIN, while a parenthesised table list stays
// a group of its own. In "a UNION ALL b UNION c" the first two fall into one union with c, because
// the later UNION removes duplicates from everything before it; a following UNION ALL then wraps
// that union. A parenthesised union is not flattened into its parent. In ORDER BY the ascending
// direction is the one printed, also when the text gives none.
TEST(ParserTest, QueryTrees) {
    const TreeCase cases[] = {
        {"SELECT 1", "{select [1:s] from dummy}"},
        {"SELECT 1 FROM a, b JOIN c ON a.x = c.x LEFT OUTER JOIN d ON d.y = 1 CROSS JOIN e INNER JOIN f LEFT JOIN g",
         "{select [1:s] from lojoin(join(join(lojoin(join(join(scan(a), scan(b)), scan(c) on (= (. a x) (. c x))), "
         "scan(d) on (= (. d y) 1:s)), scan(e)), scan(f)), scan(g))}"},
        {"SELECT * FROM (SELECT a FROM t) AS d (x), own.u v, (w AS z, y)",
         "{select * from join(join({sub [a] named d[x] from scan(t)}, scan(u v)), join(scan(w z), scan(y)))}"},
        {"SELECT DISTINCT TOP 5 START AT 2 a AS x, b y FROM t GROUP BY a, b HAVING count(*) > 1 ORDER BY a DESC, 2 "
         "ASC, c",
         "{select distinct top 5@2 [a, b] as [x, y] from scan(t) group [a, b] having (> (call count *) 1:s) order [a, "
         "2:s asc, c asc]}"},
        {"SELECT FIRST a FROM t", "{select top 1@1 [a] from scan(t)}"},
        {"SELECT a FROM t UNION ALL SELECT b FROM t UNION SELECT c FROM t UNION ALL SELECT d FROM t",
         "{select from union-all(union({sub [a] from scan(t)}, {sub [b] from scan(t)}, {sub [c] from scan(t)}), {sub "
         "[d] from scan(t)})}"},
        {"SELECT a UNION ALL SELECT b UNION ALL (SELECT c UNION SELECT d)",
         "{select from union-all({sub [a] from dummy}, {sub [b] from dummy}, {sub from union({sub [c] from dummy}, "
         "{sub [d] from dummy})})}"},
        {"SELECT 1 UNION SELECT 2 ORDER BY 1",
         "{select from union({sub [1:s] from dummy}, {sub [2:s] from dummy}) order [1:s asc]}"},
        {"(SELECT a FROM t) ORDER BY a", "{select [a] from scan(t) order [a asc]}"},
        {"SELECT a FROM t FOR UPDATE", "{select [a] from scan(t)}"},
        {"SELECT a FROM t FOR READ ONLY OPTION (FORCE ORDER)", "{select [a] from scan(t)}"},
    };
    for (const auto& c : cases) {
        ParsedStatement p(c.text);
        ASSERT_TRUE(p.ok) << c.text << " code " << p.code() << " at " << p.position();
        EXPECT_EQ(p.tree(), c.tree) << c.text;
        // FOR UPDATE, READ ONLY and OPTION leave no trace in the tree and do not change the kind
        // either.
        EXPECT_EQ(p.statement.kind, kCVStmtQuery);
    }
}

// Covers flags that the printed tree does not show. The casts are unchecked, so the kind
// comparisons after them tell whether the plan has the expected shape.
TEST(ParserTest, RootAndUnionFlags) {
    ParsedStatement single("SELECT a FROM t");
    auto* root = static_cast<CVSelectSource*>(single.statement.rootPlan);
    EXPECT_EQ(root->kind, kCVRsSelect);
    EXPECT_TRUE(root->selectFlags & kCVSelectNamesResult);

    // A union is wrapped in a select of its own. That wrapper does not name the result columns;
    // the first branch does, as SQL takes a union's column names from its first query.
    ParsedStatement u("SELECT a FROM t UNION SELECT b FROM u");
    auto* wrapper = static_cast<CVSelectSource*>(u.statement.rootPlan);
    EXPECT_EQ(wrapper->kind, kCVRsSelect);
    EXPECT_FALSE(wrapper->selectFlags & kCVSelectNamesResult);
    auto* unionOp = static_cast<CVUnionAllSource*>(wrapper->input);
    // This one is an ASSERT because the branches are read through the cast pointer next.
    ASSERT_EQ(unionOp->kind, kCVRsUnionAll);
    auto* first = static_cast<CVSelectSource*>(unionOp->branches[0]);
    auto* second = static_cast<CVSelectSource*>(unionOp->branches[1]);
    // The mask keeps the comparison to three bits, so other flags may be set without failing the
    // test.
    EXPECT_EQ(first->selectFlags & (kCVSelectNamesResult | kCVSelectDerived | kCVSelectUnion),
              kCVSelectNamesResult | kCVSelectDerived | kCVSelectUnion);
    EXPECT_FALSE(second->selectFlags & kCVSelectNamesResult);

    ParsedStatement forUpdate("SELECT a FROM t FOR UPDATE OPTION (FORCE ORDER)");
    // Compared for equality, not by mask: the OPTION clause must add no bit of its own.
    EXPECT_EQ(forUpdate.context.planFlags, kCVPlanForUpdate);
    ParsedStatement having("SELECT a FROM t GROUP BY a HAVING a > 1");
    EXPECT_TRUE(having.statement.flags & kCVStmtFlagHaving);
}

// DML reuses the select plan. The VALUES list or the right-hand sides of SET become the select
// items, and WHERE becomes a filter over the target's scan. "INSERT t" has neither values nor a
// query, so it has no plan and prints "-", yet it still counts as an insert of values.
TEST(ParserTest, DmlStatements) {
    struct Case {
        const char* text;
        uint8_t kind;
        const char* tree;
    } cases[] = {
        {"INSERT INTO t (a, b) VALUES (1, 'x')", kCVStmtInsertValues, "{select [1:s, 'x'] from -}"},
        {"INSERT t", kCVStmtInsertValues, "-"},
        {"INSERT t SELECT * FROM u UNION ALL SELECT * FROM v ORDER BY 1", kCVStmtInsertSelect,
         "{select from union-all({sub * from scan(u)}, {sub * from scan(v)}) order [1:s asc]}"},
        {"UPDATE t AS c SET a = 1, b = a + 1 WHERE c.x = 2", kCVStmtUpdate,
         "{select [1:s, (+ a 1:s)] from filter((= (. c x) 2:s), scan(t c))}"},
        {"DELETE t", kCVStmtDelete, "{select from scan(t)}"},
        {"DELETE FROM t x WHERE a IS NOT NULL", kCVStmtDelete, "{select from filter((not (is-null a)), scan(t x))}"},
    };
    for (const auto& c : cases) {
        ParsedStatement p(c.text);
        ASSERT_TRUE(p.ok) << c.text << " code " << p.code() << " at " << p.position();
        EXPECT_EQ(p.statement.kind, c.kind) << c.text;
        EXPECT_EQ(p.tree(), c.tree) << c.text;
        // The target is kept apart from the plan, so it must be there even for "INSERT t".
        EXPECT_NE(p.statement.targetScan, nullptr) << c.text;
    }
    // Without a column list the parser sets a flag and still records where the list would stand:
    // 14 characters come before VALUES.
    ParsedStatement noColumns("INSERT INTO t VALUES (1)");
    EXPECT_TRUE(noColumns.statement.flags & kCVStmtFlagNoInsertColumns);
    EXPECT_EQ(noColumns.statement.insertColumnsPosition, 14);
    ParsedStatement update("UPDATE t SET a = 1, b = 2");
    // The assigned columns are a list separate from the values, which sit in the plan's select
    // items.
    EXPECT_EQ(cvPrintExpr(&update.statement, update.statement.updateColumns), "[a, b]");
    EXPECT_EQ(update.statement.targetScan->columnsToRead, 32767);
    // The ? and the :k are chained through nextHostVariable; the three checks prove a chain of
    // exactly two, whatever their order.
    ParsedStatement host("UPDATE t SET a = ? WHERE b = :k");
    ASSERT_NE(host.statement.hostVariables, nullptr);
    EXPECT_NE(host.statement.hostVariables->nextHostVariable, nullptr);
    EXPECT_EQ(host.statement.hostVariables->nextHostVariable->nextHostVariable, nullptr);
}

// The parameter is the token the error names. It is empty when the input ended too early, and for
// the errors that name no token.
struct ErrorCase {
    const char* text;
    int32_t code;
    int32_t position;  // 1-based
    const char* parameter;
};

// A position points at the first character of the offending token: in "a=b=c" the second = is
// character 26, since comparisons do not chain. At the end of the input it is one past the last
// character, so 14 for the 13 characters of "SELECT a FROM". An unterminated string is reported at
// its opening quote, and a bad sub-query operand at its parenthesis. Duplicate column aliases are
// found without regard to case, as x and X show.
TEST(ParserTest, ErrorsCarryCodePositionAndToken) {
    const ErrorCase cases[] = {
        {"SELECT 1 FROM t WHERE a=b=c", -131, 26, "="},
        {"SELECT TRUE", -131, 8, "TRUE"},
        {"SELECT NOT NOT a", -131, 12, "NOT"},
        {"COMMIT;", -131, 7, ";"},
        {"COMMIT TRANSACTION", -131, 8, "TRANSACTION"},
        {"SELECT", -131, 7, ""},
        {"SELECT a FROM", -131, 14, ""},
        {"SELECT 'abc", -131, 8, "'abc"},
        {"SELECT f(a", -131, 11, ""},
        {"SELECT a FROM t JOIN u", -131, 23, ""},
        {"SELECT 1 WHERE x > ALL (SELECT * FROM t)", -151, 24, ""},
        {"SELECT 1 WHERE x IN (SELECT * FROM t)", -151, 21, ""},
        {"SELECT 1 UNION SELECT 2 ORDER BY a", -152, 34, ""},
        {"SELECT a AS x, b AS X FROM t", -830, 21, "X"},
        {"SELECT DATEADD(mcs, 1, d)", -735, 16, ""},
        {"SELECT DATEADD(microsecond, 1, d)", -735, 16, ""},
        {"SELECT DATEADD(century, 1, d)", -735, 16, ""},
        {"SELECT DATEADD('mm', 1, d)", -735, 16, ""},
        {"SELECT DATEPART()", -735, 8, ""},
        {"SELECT a UNION SELECT b FOR UPDATE", -131, 25, "FOR"},
        {"SELECT a FROM (SELECT b FROM t) d", -131, 34, ""},
        {"SELECT TOP 5 DISTINCT a", -131, 14, "DISTINCT"},
        {"SYNCHRONIZE PROFIL p", -131, 13, "PROFIL"},
        {"SELECT t.* FROM t", -131, 10, "*"},
    };
    for (const auto& c : cases) {
        ParsedStatement p(c.text);
        EXPECT_FALSE(p.ok) << c.text;
        EXPECT_EQ(p.code(), c.code) << c.text;
        EXPECT_EQ(p.position(), c.position) << c.text;
        EXPECT_EQ(p.parameter(), c.parameter) << c.text;
        // A failed parse must also mark the statement itself, not only return an error.
        EXPECT_EQ(p.statement.state, kCVStmtFailed) << c.text;
    }
}

// The limit lies between 1000 and 1100 open parentheses; the test does not pin the exact depth.
TEST(ParserTest, ParseStackLimit) {
    // A depth of 2 gives "SELECT ((1))".
    auto nested = [](int depth) { return "SELECT " + std::string(depth, '(') + "1" + std::string(depth, ')'); };
    ParsedStatement deep(nested(1000));
    EXPECT_TRUE(deep.ok) << deep.code();
    ParsedStatement tooDeep(nested(1100));
    EXPECT_FALSE(tooDeep.ok);
    EXPECT_EQ(tooDeep.code(), -685);
    EXPECT_EQ(tooDeep.parameter(), "parse stack");
    // Signs and nested sub-queries count as well.
    std::string minus;
    // The blank after the sign matters: two adjacent hyphens start a comment in SQL.
    for (int i = 0; i < 2000; ++i)
        minus += "- ";
    ParsedStatement signs("SELECT " + minus + "1");
    EXPECT_EQ(signs.code(), -685);
    std::string subqueries = "SELECT 1";
    // Wraps the whole previous text once more per round, so the depth grows by one sub-query each
    // time.
    for (int i = 0; i < 1100; ++i)
        subqueries = "SELECT (" + subqueries + ")";
    ParsedStatement sub(subqueries);
    EXPECT_EQ(sub.code(), -685);
    // A long flat AND chain and a long list are no nesting.
    std::string chain = "SELECT 1 WHERE a = 1";
    // 3000 terms are far above the nesting limit, so this passes only if a further AND does not
    // hold parse stack. The resulting tree is still deep, because AND groups to the right.
    for (int i = 0; i < 3000; ++i)
        chain += " AND a = 1";
    EXPECT_TRUE(ParsedStatement(chain).ok);
}

// WORK is optional after COMMIT, and SET OPTION accepts a missing value after the equals sign.
TEST(ParserTest, ControlStatements) {
    struct Case {
        const char* text;
        uint8_t kind;
    } cases[] = {
        {"COMMIT", kCVStmtCommit},
        {"COMMIT WORK", kCVStmtCommit},
        {"ROLLBACK WORK", kCVStmtRollback},
        {"CHECKPOINT", kCVStmtCheckpoint},
        {"START SYNCHRONIZATION DELETE", kCVStmtStartSyncDelete},
        {"STOP SYNCHRONIZATION DELETE", kCVStmtStopSyncDelete},
        {"SET OPTION timestamp_format = 'x'", kCVStmtSetOption},
        {"SET OPTION a = 5", kCVStmtSetOption},
        {"SET OPTION a =", kCVStmtSetOption},
        {"TRUNCATE TABLE o.t", kCVStmtTruncate},
        {"SYNCHRONIZE PROFILE p", kCVStmtSynchronize},
        {"SYNCHRONIZE PROFILE p MERGE 'a=b'", kCVStmtSynchronize},
        {"SYNCHRONIZE USING 'a=b'", kCVStmtSynchronize},
        {"CREATE USER u IDENTIFIED BY 'secret'", kCVStmtCreateUser},
        {"ALTER USER u IDENTIFIED BY pw", kCVStmtAlterUser},
        {"DROP USER u", kCVStmtDropUser},
    };
    for (const auto& c : cases) {
        ParsedStatement p(c.text);
        ASSERT_TRUE(p.ok) << c.text << " code " << p.code() << " at " << p.position();
        EXPECT_EQ(p.statement.kind, c.kind) << c.text;
    }
    // An option value is kept as text, so the number 5 comes back as the string '5'.
    ParsedStatement set("SET OPTION a = 5");
    EXPECT_EQ(cvPrintExpr(&set.statement, set.statement.operands.optionValue), "'5'");
    ParsedStatement user("CREATE USER u IDENTIFIED BY 'it''s'");
    auto* password = user.statement.operands.password;
    // The string is built from pointer and length, without relying on a terminator; the doubled
    // quote has already become one.
    EXPECT_EQ(std::string(password->text, password->textLength), "it's");
}

}  // namespace

#if KOLVAET_SQL_HAVE_VALUES
#include "engine/core/values/CVNumericMath.h"

namespace {

// Checks the stored bytes, where the tree tests see only precision and scale. Leading and trailing
// zeros must be gone: 000123.4500 reads back as 123.45.
TEST(ParserTest, DecimalLiteralsHoldNumericValues) {
    ParsedStatement p("SELECT 12.50, 2147483648, 0.0, 000123.4500");
    ASSERT_TRUE(p.ok);
    const char* expected[] = {"12.5", "2147483648", "0", "123.45"};
    int i = 0;
    for (CVListItem* item = static_cast<CVSelectSource*>(p.statement.rootPlan)->items; item != nullptr;
         item = item->Next(), ++i) {
        auto* c = static_cast<CVConstant*>(item->first);
        ASSERT_EQ(c->type, kCVNumeric);
        CVNumeric value;
        // The first byte of the stored value is a count, and the value occupies that many bytes
        // plus two. Only those are copied, since the constant need not be as large as a full
        // CVNumeric.
        std::memcpy(&value, c->value, size_t{c->value[0]} + 2);
        char text[64];
        // For a numeric constant length is not a plain byte count: its upper byte is what the text
        // conversion needs here.
        size_t n = cvNumericToText(value, text, sizeof text, c->length >> 8);
        EXPECT_EQ(std::string(text, n), expected[i]);
    }
}

}  // namespace
#endif
