// Condition placement and index choice, run end to end through the SQL kit: each case asserts the plan
// (operators, chosen index, key bounds and the conditions left in filters and joins) and compares the rows
// with those of the same query over unindexed copies of the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "PlanFixture.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVPlanText.h"
#include "engine/sql/CVPlanner.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

using Rows = SqlKit::Rows;

const char* opText(uint8_t op) {
    switch (op) {
        case kCVOpGreater:
            return ">";
        case kCVOpLess:
            return "<";
        case kCVOpGreaterEqual:
            return ">=";
        case kCVOpLessEqual:
            return "<=";
        case kCVOpEqual:
            return "=";
        case kCVOpNotEqual:
            return "<>";
        case kCVOpLike:
            return " LIKE ";
        case kCVOpAnd:
            return " AND ";
        case kCVOpOr:
            return " OR ";
        default:
            return nullptr;
    }
}

CVTableDescriptor* tableOf(const CVRowSource* r) {
    auto* t = static_cast<const CVTableSourceBase*>(r);
    if (t->table != nullptr)
        return t->table;
    return cvLookupTable(cvCurrentDatabase(), t->tableNumber);
}

std::string plan(CVStatement* st, CVRowSource* r);

// Conditions in a compact form: columns as table.column, integer and text constants, comparisons, AND, OR,
// NOT, IS NULL, LIKE; anything else as "?".
std::string expr(CVStatement* st, CVExprNode* n) {
    if (n == nullptr)
        return "-";
    switch (n->kind) {
        case kCVNodeColumnRef: {
            auto* ref = static_cast<CVColumnRef*>(n);
            const uint8_t k = cvRowSourceKind(ref->source->kind);
            if (k == kCVRsScan || k == kCVRsIndexScan || k == kCVRsLikeScan) {
                CVTableDescriptor* t = tableOf(ref->source);
                if (t != nullptr && ref->column < t->ColumnCount())
                    return t->name + "." + t->columns[ref->column].name;
            }
            return "col";
        }
        case kCVNodeConstant: {
            if (n->flags & kCVNodeNull)
                return "NULL";
            auto* c = static_cast<CVConstant*>(n);
            if (n->type == kCVInteger) {
                int32_t v;
                std::memcpy(&v, c->value, 4);
                return std::to_string(v);
            }
            if (n->type == kCVVarchar) {
                uint16_t length;
                std::memcpy(&length, c->value, 2);
                return "'" + std::string(reinterpret_cast<char*>(c->value) + 2, length) + "'";
            }
            return "const";
        }
        case kCVNodeUnary: {
            auto* u = static_cast<CVUnaryOp*>(n);
            if (n->op == kCVOpNot)
                return "NOT " + expr(st, u->first);
            if (n->op == kCVOpIsNull)
                return expr(st, u->first) + " IS NULL";
            if (n->op == kCVOpCast)
                return "CAST(" + expr(st, u->first) + ")";
            return "?";
        }
        case kCVNodeOperator: {
            auto* o = static_cast<CVOperator*>(n);
            if (n->op == 45)
                return expr(st, o->second);
            const char* text = opText(n->op);
            if (text == nullptr)
                return "?";
            std::string s = expr(st, o->first) + text + expr(st, o->second);
            return n->op == kCVOpOr ? "(" + s + ")" : s;
        }
        case kCVNodeAlias:
            return expr(st, static_cast<CVAlias*>(n)->target);
        case kCVNodeSubqueryColumn: {
            // A scalar sub-query shows its own plan.
            auto* c = static_cast<CVSubqueryColumn*>(n);
            if (c->scalar && c->block != nullptr)
                return "(" + plan(st, c->block) + ")";
            return "?";
        }
        default:
            return "?";
    }
}

// The plan with what the placement decided: index scans with their match prefix, access flags and bound
// lists, filters and joins with their conditions.
std::string plan(CVStatement* st, CVRowSource* r) {
    if (r == nullptr)
        return "?";
    const uint8_t k = cvRowSourceKind(r->kind);
    switch (k) {
        case kCVRsSelect:
        case kCVRsSubquery:
        case kCVRsRowLimit:
        case kCVRsGroupSingle:
        case kCVRsGroupBy: {
            const char* name = k == kCVRsRowLimit      ? "rowlimit"
                               : k == kCVRsGroupBy     ? "group-by"
                               : k == kCVRsGroupSingle ? "group-single"
                               : k == kCVRsSubquery    ? "sub-query"
                                                       : "";
            std::string inner = plan(st, static_cast<CVSingleInputSource*>(r)->input);
            return *name == '\0' ? inner : std::string(name) + "[" + inner + "]";
        }
        case kCVRsTemp:
            return "temp[" + plan(st, static_cast<CVTempTableSource*>(r)->input) + "]";
        case kCVRsFilter: {
            auto* f = static_cast<CVFilterSource*>(r);
            return "filter{" + expr(st, f->condition) + "}[" + plan(st, f->input) + "]";
        }
        case kCVRsJoin:
        case kCVRsOuterJoin: {
            auto* j = static_cast<CVJoinSource*>(r);
            std::string on = j->noPredicate ? "" : "{" + expr(st, j->condition) + "}";
            return std::string(k == kCVRsJoin ? "join" : "lojoin") + on + "[" + plan(st, j->left) + "," +
                   plan(st, j->right) + "]";
        }
        case kCVRsScan: {
            // The rows an OR's branches find, each by its index.
            auto* leaf = static_cast<CVTableSourceBase*>(r);
            std::string by;
            for (uint16_t i = 0; i < leaf->orBranchCount; ++i)
                by += (i == 0 ? " by " : " | ") + plan(st, leaf->orBranches[i]);
            return "scan(" + tableOf(r)->name + by + ")";
        }
        case kCVRsIndexScan:
        case kCVRsLikeScan: {
            auto* s = static_cast<CVIndexScanSource*>(r);
            CVTableDescriptor* t = tableOf(r);
            std::string out = k == kCVRsLikeScan                           ? "like-scan("
                              : (s->accessFlags & kCVAccessSingleRow) != 0 ? "lookup("
                                                                           : "index-scan(";
            out += t->name + "," + t->indexes[s->indexNumber].name + ")";
            if (k == kCVRsLikeScan)
                return out + "{" + expr(st, static_cast<CVLikeScanSource*>(r)->pattern) + "}";
            if (s->accessFlags & kCVAccessSingleRow)
                return out + "{" + expr(st, s->lowerBound) + "}";
            out += "{prefix " + std::to_string(s->matchPrefix);
            if (s->accessFlags & kCVAccessForwardExclusive)
                out += ", low excl";
            if (s->accessFlags & kCVAccessBackwardExclusive)
                out += ", high excl";
            if (s->descending)
                out += ", desc";
            // The values of an IN list that drive the scan, each put in turn into the bounds' value node.
            for (CVListItem* item = s->inList; item != nullptr; item = item->Next())
                out += (item == s->inList ? ", in " : "|") + expr(st, item->first);
            return out + "; low " + expr(st, s->lowerBound) + "; high " + expr(st, s->upperBound) + "}";
        }
        default:
            return cvPlanFormat(k);
    }
}

class PlannerTest : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(kit_.ok()) << kit_.errorText();
        // Both copies have a primary key on rid, which no query mentions.
        for (const char* suffix : {"", "n"}) {
            const std::string s = suffix;
            Exec("CREATE TABLE t" + s +
                 " (rid INTEGER PRIMARY KEY, id INTEGER, a INTEGER, b INTEGER, x INTEGER, y INTEGER, u INTEGER, "
                 "name VARCHAR(20), price NUMERIC(6,1), d DATE)");
            Exec("CREATE TABLE s" + s + " (rid INTEGER PRIMARY KEY, k INTEGER, v INTEGER, z INTEGER)");
            const char* rows[] = {
                "1, 1, 3, 1, 7, 10, 'abc', 5.7, '1995-08-31'",   "2, 1, 6, 2, 8, 20, 'abd', 5.0, '1995-09-01'",
                "3, 1, 9, NULL, 9, 30, 'ab', 6.2, '1995-09-01'", "4, 2, 6, 3, 1, 40, 'b', 4.9, '1995-09-02'",
                "5, NULL, 7, 1, 2, 50, NULL, NULL, NULL",        "6, 1, NULL, 5, 2, 60, 'xab', 5.2, '1996-01-01'",
                "7, 2, 2, 4, NULL, 70, 'ab%', 7.0, '1994-12-31'", "8, 3, 8, 2, 3, 80, 'AB', 5.5, '1995-09-30'",
                "9, 1, 5, NULL, 4, NULL, 'abc', 5.0, '1995-10-01'",
            };
            int rid = 0;
            for (const char* row : rows)
                Exec("INSERT INTO t" + s + " VALUES (" + std::to_string(++rid) + ", " + row + ")");
            for (const char* row : {"1, 10, NULL", "2, 20, 5", "3, 30, NULL", "9, 90, 1", "NULL, 20, 7", "4, NULL, 3"})
                Exec("INSERT INTO s" + s + " VALUES (" + std::to_string(++rid) + ", " + row + ")");
        }
        Exec("CREATE INDEX t_ab ON t (a, b)");
        Exec("CREATE INDEX t_x ON t (x)");
        Exec("CREATE INDEX t_y ON t (y)");
        Exec("CREATE UNIQUE INDEX t_u ON t (u)");
        Exec("CREATE INDEX t_name ON t (name)");
        Exec("CREATE INDEX t_price ON t (price)");
        Exec("CREATE INDEX t_d ON t (d)");
        Exec("CREATE UNIQUE INDEX s_k ON s (k)");
        Exec("CREATE INDEX s_v ON s (v DESC)");
    }

    void Exec(const std::string& sql) { ASSERT_GE(kit_.exec(sql), 0) << sql << ": " << kit_.errorText(); }

    std::string Plan(const std::string& sql) {
        std::string text;
        kit_.run([&] {
            CVStatement st;
            if (!cvStatementCompile(&st, kit_.context(), sql.c_str(), kCVCompileNormal))
                return;
            text = plan(&st, st.rootPlan);
            cvStatementDrop(&st);
        });
        return text;
    }

    Rows Query(const std::string& sql, bool ordered = false) {
        Rows rows = kit_.query(sql);
        EXPECT_EQ(kit_.lastCode(), 0) << sql << ": " << kit_.errorText();
        if (!ordered)
            std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The plan of the query, after checking that it returns the rows of the same query over the copies.
    std::string Check(const std::string& sql) {
        const std::string unindexed = std::regex_replace(sql, std::regex("\\b([ts])\\b"), "$1n");
        const bool ordered = sql.find("ORDER BY") != std::string::npos;
        EXPECT_EQ(Query(sql, ordered), Query(unindexed, ordered)) << sql;
        return Plan(sql);
    }

    SqlKit kit_;
};

struct PlanCase {
    const char* sql;
    const char* plan;
};

void checkCases(PlannerTest* test, const std::vector<PlanCase>& cases);

TEST_F(PlannerTest, SingleTableRangesAndIndexChoice) {
    const std::vector<PlanCase> cases = {
        // The looser of two lower bounds bounds the scan; the stricter stays in the filter.
        {"SELECT id FROM t WHERE x > 5 AND x > 3",
         "filter{t.x>5}[index-scan(t,t_x){prefix 0, low excl; low t.x>3; high -}]"},
        {"SELECT id FROM t WHERE x = 1 OR x = 2",
         "filter{(t.x=1 OR t.x=2)}[index-scan(t,t_x){prefix 0; low t.x>=1; high t.x<=2}]"},
        // An IN list seeks each of its values (put in turn into the bounds' value node), which finds exactly its
        // rows: the list is not tested again. Beside a range of its column, the range is tested.
        {"SELECT id FROM t WHERE x IN (1, 4)", "index-scan(t,t_x){prefix 1, in 1|4; low t.x=0; high t.x=0}"},
        {"SELECT id FROM t WHERE x IN (1, 4, 9) AND x > 2",
         "filter{t.x>2}[index-scan(t,t_x){prefix 1, in 1|4|9; low t.x=0; high t.x=0}]"},
        // An OR whose every branch bounds an index reads the rows those ranges find, each once; the OR is tested
        // on them. A branch no index bounds leaves the table read whole.
        {"SELECT id FROM t WHERE x IN (1, 4) OR y = 2",
         "filter{((t.x=1 OR t.x=4) OR t.y=2)}[scan(t by index-scan(t,t_x){prefix 1, in 1|4; low t.x=0; high t.x=0} | "
         "index-scan(t,t_y){prefix 1; low t.y=2; high t.y=2})]"},
        {"SELECT id FROM t WHERE x = 1 OR y = 2",
         "filter{(t.x=1 OR t.y=2)}[scan(t by index-scan(t,t_x){prefix 1; low t.x=1; high t.x=1} | "
         "index-scan(t,t_y){prefix 1; low t.y=2; high t.y=2})]"},
        {"SELECT id FROM t WHERE x = 1 OR y = 2 OR u = 30 OR (a = 2 AND b > 3)",
         "filter{(((t.x=1 OR t.y=2) OR t.u=30) OR t.a=2 AND t.b>3)}[scan(t by index-scan(t,t_x){prefix 1; low "
         "t.x=1; high t.x=1} | index-scan(t,t_y){prefix 1; low t.y=2; high t.y=2} | lookup(t,t_u){t.u=30} | "
         "index-scan(t,t_ab){prefix 1, low excl; low t.a=2 AND t.b>3; high t.a=2})]"},
        {"SELECT id FROM t WHERE (x = 1 OR y > 50) AND id > 1",
         "filter{t.id>1 AND (t.x=1 OR t.y>50)}[scan(t by index-scan(t,t_x){prefix 1; low t.x=1; high t.x=1} | "
         "index-scan(t,t_y){prefix 0, low excl; low t.y>50; high -})]"},
        // An index that bounds the whole condition is read as before.
        {"SELECT id FROM t WHERE (x = 1 OR y > 50) AND name = 'abc'",
         "filter{(t.x=1 OR t.y>50)}[index-scan(t,t_name){prefix 1; low t.name='abc'; high t.name='abc'}]"},
        {"SELECT id FROM t WHERE x = 1 OR id = 2", "filter{(t.x=1 OR t.id=2)}[scan(t)]"},
        // The rows come in no order of their own: a sort above gives one; where the walk of an index gives the
        // order asked for, that walk is kept.
        {"SELECT id FROM t WHERE x = 1 OR y = 2 ORDER BY id",
         "temp[filter{(t.x=1 OR t.y=2)}[scan(t by index-scan(t,t_x){prefix 1; low t.x=1; high t.x=1} | "
         "index-scan(t,t_y){prefix 1; low t.y=2; high t.y=2})]]"},
        {"SELECT id FROM t WHERE x = 1 OR y = 2 ORDER BY x", "filter{(t.x=1 OR t.y=2)}[scan(t)]"},
        // The enforced range implies the OR, which is dropped with the conjunct itself.
        {"SELECT id FROM t WHERE x > 2 AND (x > 2 OR y = 1)",
         "index-scan(t,t_x){prefix 0, low excl; low t.x>2; high -}"},
        // Two-column prefix: the equality, then the bound; nothing is left to filter.
        {"SELECT id FROM t WHERE a = 1 AND b > 5",
         "index-scan(t,t_ab){prefix 1, low excl; low t.a=1 AND t.b>5; high t.a=1}"},
        {"SELECT id FROM t WHERE b > 5 AND a = 1",
         "index-scan(t,t_ab){prefix 1, low excl; low t.a=1 AND t.b>5; high t.a=1}"},
        {"SELECT id FROM t WHERE a = 1 AND y > 3 AND b < 6",
         "filter{t.y>3}[index-scan(t,t_ab){prefix 1, low excl, high excl; low t.a=1 AND NOT t.b IS NULL; high t.a=1 "
         "AND "
         "t.b<6}]"},
        // A unique index bound by equality: one row.
        {"SELECT id FROM t WHERE u = 30", "lookup(t,t_u){t.u=30}"},
        {"SELECT id FROM t WHERE u = 35", "lookup(t,t_u){t.u=35}"},
        // Equal scores: the lower-numbered index, whatever the order of the conjuncts.
        {"SELECT id FROM t WHERE x = 2 AND y = 8", "filter{t.y=8}[index-scan(t,t_x){prefix 1; low t.x=2; high t.x=2}]"},
        {"SELECT id FROM t WHERE y = 8 AND x = 2", "filter{t.y=8}[index-scan(t,t_x){prefix 1; low t.x=2; high t.x=2}]"},
        // An upper bound alone on a nullable column must not stop at the NULL keys sorted first.
        {"SELECT id FROM t WHERE x < 3",
         "index-scan(t,t_x){prefix 0, low excl, high excl; low NOT t.x IS NULL; high t.x<3}"},
        {"SELECT id FROM t WHERE x <= 3 AND x >= 2", "index-scan(t,t_x){prefix 0; low t.x>=2; high t.x<=3}"},
        // LIKE with a literal prefix: a like-scan; the LIKE itself is still tested.
        {"SELECT id FROM t WHERE name LIKE 'ab%'", "filter{t.name LIKE 'ab%'}[like-scan(t,t_name){'ab%'}]"},
        {"SELECT id FROM t WHERE name LIKE '%b'", "filter{t.name LIKE '%b'}[scan(t)]"},
        // A LIKE range and a comparison on the same column: the LIKE range is kept, the comparison tested.
        {"SELECT id FROM t WHERE name LIKE 'a_c' AND name > 'a'",
         "filter{t.name>'a' AND t.name LIKE 'a_c'}[like-scan(t,t_name){'a_c'}]"},
        // A text bound longer than the column: the index is sought by its cut form and the comparison, which
        // the cut form does not decide, stays above the scan.
        {"SELECT id FROM t WHERE name = 'abcdefghijklmnopqrstuvwxyz'",
         "filter{t.name='abcdefghijklmnopqrstuvwxyz'}[index-scan(t,t_name){prefix 1; low "
         "t.name='abcdefghijklmnopqrstuvwxyz'; high t.name='abcdefghijklmnopqrstuvwxyz'}]"},
        {"SELECT id FROM t WHERE x = 2.5", "filter{CAST(t.x)=const}[scan(t)]"},
        {"SELECT id FROM t WHERE price = 5", "index-scan(t,t_price){prefix 1; low t.price=const; high t.price=const}"},
        // A CAST to another type is no range column: CAST(5.7 AS INTEGER) = 5 must still be found.
        {"SELECT id FROM t WHERE CAST(price AS INTEGER) = 5", "filter{CAST(t.price)=5}[scan(t)]"},
        // A number the column's type holds exactly bounds the column as that type; the bound then implies the
        // comparison, which is not tested again.
        {"SELECT id FROM t WHERE x = 2.0", "index-scan(t,t_x){prefix 1; low t.x=2; high t.x=2}"},
        {"SELECT id FROM t WHERE x >= 2.0 AND x < 4.00",
         "index-scan(t,t_x){prefix 0, high excl; low t.x>=2; high t.x<4}"},
        {"SELECT id FROM t WHERE x > 2.5", "filter{CAST(t.x)>const}[scan(t)]"},
        {"SELECT id FROM t WHERE x = 1e1", "index-scan(t,t_x){prefix 1; low t.x=10; high t.x=10}"},
        {"SELECT id FROM t WHERE x = 5000000000.0", "filter{CAST(t.x)=const}[scan(t)]"},
        // A date meets a text constant as the timestamp of its midnight: a constant at midnight is compared as
        // that date, which bounds the date column itself and needs no test above the scan. One with a time of
        // day bounds nothing.
        {"SELECT id FROM t WHERE d >= '1995-09-01'", "index-scan(t,t_d){prefix 0; low t.d>=const; high -}"},
        {"SELECT id FROM t WHERE d = '1995-09-01'", "index-scan(t,t_d){prefix 1; low t.d=const; high t.d=const}"},
        {"SELECT id FROM t WHERE d > '1995-09-01' AND d < '1995-10-01'",
         "index-scan(t,t_d){prefix 0, low excl, high excl; low t.d>const; high t.d<const}"},
        {"SELECT id FROM t WHERE d <= '1995-09-01 00:00:00'",
         "index-scan(t,t_d){prefix 0, low excl; low NOT t.d IS NULL; high t.d<=const}"},
        {"SELECT id FROM t WHERE d = '1995-09-01 10:00:00'", "filter{CAST(t.d)=const}[scan(t)]"},
        {"SELECT id FROM t WHERE d < '1995-09-01 10:00:00'", "filter{CAST(t.d)<const}[scan(t)]"},
        // A widening conversion keeps every value and its order: the column itself is bounded.
        {"SELECT id FROM t WHERE CAST(x AS BIGINT) = 3", "index-scan(t,t_x){prefix 1; low t.x=3; high t.x=3}"},
        {"SELECT id FROM t WHERE CAST(x AS NUMERIC(12,2)) > 3",
         "index-scan(t,t_x){prefix 0, low excl; low t.x>3; high -}"},
        // A narrowing one may change values: no range.
        {"SELECT id FROM t WHERE CAST(x AS SMALLINT) = 3", "filter{CAST(t.x)=const}[scan(t)]"},
        // Descending key column: the lower bound ends the key order, NULLs lie at its end.
        {"SELECT k FROM s WHERE v > 15", "index-scan(s,s_v){prefix 0, high excl; low -; high s.v>15}"},
        {"SELECT k FROM s WHERE v < 25",
         "index-scan(s,s_v){prefix 0, low excl, high excl; low s.v<25; high NOT s.v IS NULL}"},
        // An index that delivers the ORDER BY keeps the scan on it.
        {"SELECT id, u FROM t WHERE u > 20 ORDER BY u", "index-scan(t,t_u){prefix 0, low excl; low t.u>20; high -}"},
    };
    checkCases(this, cases);
}

TEST_F(PlannerTest, JoinsOuterJoinsAndSubqueries) {
    const std::vector<PlanCase> cases = {
        // The join condition becomes the inner table's key; the join tests nothing.
        {"SELECT t.id, s.z FROM s, t WHERE t.u = s.v", "join[scan(s),lookup(t,t_u){t.u=s.v}]"},
        {"SELECT t.id, s.z FROM s, t WHERE t.x = s.k AND s.z > 1 AND t.y < 5",
         "join[index-scan(t,t_y){prefix 0, low excl, high excl; low NOT t.y IS NULL; high t.y<5},filter{s.z>1}[lookup(s,s_k){s.k=t.x}]]"},
        // A WHERE condition on the inner table of a LEFT JOIN stays above the outer join; its ON condition
        // is still tested by it, here through the inner table's key.
        {"SELECT t.id, s.z FROM t LEFT OUTER JOIN s ON t.a = s.k WHERE s.z IS NULL",
         "filter{s.z IS NULL}[lojoin[scan(t),lookup(s,s_k){s.k=t.a}]]"},
        {"SELECT t.id, s.z FROM t LEFT OUTER JOIN s ON t.a = s.k WHERE s.z = 5",
         "filter{s.z=5}[lojoin[scan(t),lookup(s,s_k){s.k=t.a}]]"},
        // ON conjuncts reach the inner input; WHERE conjuncts on the outer table reach the outer input.
        {"SELECT t.id, s.z FROM t LEFT OUTER JOIN s ON t.a = s.k AND s.z > 0 WHERE t.x = 2",
         "lojoin[index-scan(t,t_x){prefix 1; low t.x=2; high t.x=2},filter{s.z>0}[lookup(s,s_k){s.k=t.a}]]"},
        {"SELECT t.id, s.z FROM t LEFT OUTER JOIN s ON t.a = s.k AND t.y > 3",
         "lojoin[scan(t),filter{t.y>3}[lookup(s,s_k){s.k=t.a}]]"},
        // Correlated sub-queries get their own index choice (the outer column is a bound there).
        {"SELECT id FROM t WHERE EXISTS (SELECT 1 FROM s WHERE s.k = t.a)", "filter{?}[scan(t)]"},
        {"SELECT id FROM t WHERE a IN (SELECT k FROM s WHERE s.v >= t.u / 2)", "filter{?}[scan(t)]"},
        // A derived table with a row limit: the outer condition stays above it.
        {"SELECT q.i FROM (SELECT TOP 3 START AT 2 id, x FROM t ORDER BY id) AS q(i, v) WHERE q.v = 1",
         "filter{?=1}[sub-query[rowlimit[temp[scan(t)]]]]"},
    };
    checkCases(this, cases);
}

// A lone MIN or MAX of an index's key column, every key column before it bound by an equality, reads the
// index from the end where the answer lies, past the column's NULL keys; any other shape reads as before.
TEST_F(PlannerTest, LoneMinOrMaxIsReadFromAnIndexEnd) {
    const std::vector<PlanCase> cases = {
        // The key read forward for MIN, backward for MAX.
        {"SELECT MAX(rid) FROM t", "group-single[index-scan(t,primary){prefix 0, desc; low -; high -}]"},
        {"SELECT MIN(rid) FROM t", "group-single[index-scan(t,primary){prefix 0; low -; high -}]"},
        // A nullable integer column: the walk starts at its type's least value, past its NULL keys, or stops there.
        {"SELECT MIN(x) FROM t", "group-single[index-scan(t,t_x){prefix 0; low t.x>=-2147483648; high -}]"},
        {"SELECT MAX(x) FROM t", "group-single[index-scan(t,t_x){prefix 0, desc; low -; high t.x>=-2147483648}]"},
        // Past the NULL keys of a column of another type: a NULL test bounds the walk.
        {"SELECT MIN(name) FROM t",
         "group-single[index-scan(t,t_name){prefix 0, low excl; low NOT t.name IS NULL; high -}]"},
        {"SELECT MAX(d) FROM t",
         "group-single[index-scan(t,t_d){prefix 0, high excl, desc; low -; high NOT t.d IS NULL}]"},
        // A range of the column itself bounds the walk too.
        {"SELECT MIN(x) FROM t WHERE x > 3", "group-single[index-scan(t,t_x){prefix 0, low excl; low t.x>3; high -}]"},
        {"SELECT MAX(x) FROM t WHERE x < 3",
         "group-single[index-scan(t,t_x){prefix 0, low excl, high excl, desc; low t.x<3; high NOT t.x IS NULL}]"},
        // Equalities of the key columns before it bound the walk.
        {"SELECT MIN(b) FROM t WHERE a = 6",
         "group-single[index-scan(t,t_ab){prefix 1; low t.a=6 AND t.b>=-2147483648; high t.a=6}]"},
        {"SELECT MAX(b) FROM t WHERE a = 6",
         "group-single[index-scan(t,t_ab){prefix 1, desc; low t.a=6; high t.a=6 AND t.b>=-2147483648}]"},
        {"SELECT MAX(b) FROM t WHERE 6 = a AND b < 3",
         "group-single[index-scan(t,t_ab){prefix 1, low excl, high excl, desc; low t.a=6 AND t.b<3; high t.a=6 AND NOT "
         "t.b IS NULL}]"},
        // An enclosing block's column stands still while the sub-query runs: an equality with it bounds the walk.
        {"SELECT rid FROM s WHERE v = (SELECT MAX(b) FROM t WHERE t.a = s.k)",
         "filter{s.v=(sub-query[group-single[index-scan(t,t_ab){prefix 1, desc; low t.a=s.k; high t.a=s.k AND "
         "t.b>=-2147483648}]])}[scan(s)]"},
        // Only NULLs, or no row, under the equality: NULL.
        {"SELECT MIN(b) FROM t WHERE a = 9",
         "group-single[index-scan(t,t_ab){prefix 1; low t.a=9 AND t.b>=-2147483648; high t.a=9}]"},
        {"SELECT MAX(b) FROM t WHERE a = 100",
         "group-single[index-scan(t,t_ab){prefix 1, desc; low t.a=100; high t.a=100 AND t.b>=-2147483648}]"},
        // A descending key column is read the other way.
        {"SELECT MIN(v) FROM s", "group-single[index-scan(s,s_v){prefix 0, desc; low s.v>=-2147483648; high -}]"},
        {"SELECT MAX(v) FROM s", "group-single[index-scan(s,s_v){prefix 0; low -; high s.v>=-2147483648}]"},
        {"SELECT MIN(v) FROM s WHERE v > 15",
         "group-single[index-scan(s,s_v){prefix 0, low excl, desc; low s.v>15; high -}]"},
        // No equality before the column, a condition on another column, other aggregates, groups, DISTINCT.
        {"SELECT MIN(b) FROM t", "group-single[scan(t)]"},
        {"SELECT MAX(x) FROM t WHERE y = 50", "group-single[index-scan(t,t_y){prefix 1; low t.y=50; high t.y=50}]"},
        {"SELECT MAX(x), COUNT(*) FROM t", "group-single[scan(t)]"},
        {"SELECT MIN(x) FROM t GROUP BY a", "group-by[scan(t)]"},
        {"SELECT MAX(DISTINCT x) FROM t", "group-single[scan(t)]"},
    };
    checkCases(this, cases);
}

// A statement that changes a table reads that table by index too, and changes each row once: the versions
// it stores join the indexes only when it ends, also when a change moves a row's key ahead of the walk.
TEST_F(PlannerTest, ChangedTableIsReadByIndexAndEachRowChangedOnce) {
    const struct {
        const char* change;
        const char* access;  // how the plan reads the table written
    } cases[] = {
        {"UPDATE t SET x = x + 10, u = u + 1 WHERE x > 2", "index-scan(t,t_x)"},
        {"UPDATE t SET u = u + 15 WHERE u >= 20", "index-scan(t,t_u)"},
        {"UPDATE t SET u = u - 15 WHERE u < 60", "index-scan(t,t_u)"},
        {"UPDATE t SET x = 3 WHERE u = 40", "lookup(t,t_u)"},
        {"DELETE FROM t WHERE u = 30 OR x < 2", "scan(t by lookup(t,t_u)"},
        {"UPDATE t SET x = x + 1, y = y + 100 WHERE x = 2 OR y = 20 OR x = 3", "scan(t by index-scan(t,t_x)"},
        {"DELETE FROM t WHERE x BETWEEN 3 AND 8", "index-scan(t,t_x)"},
        {"UPDATE t SET y = (SELECT v FROM s WHERE s.k = t.a) WHERE a = 2", "index-scan(t,t_ab)"},
        {"INSERT INTO t SELECT rid + 100, id, a, b, x + 1, y, u + 1000, name, price, d FROM t WHERE x >= 9",
         "index-scan(t,t_x)"},
    };
    for (const auto& c : cases) {
        if (c.access != nullptr) {
            EXPECT_NE(Plan(c.change).find(c.access), std::string::npos) << c.change << ": " << Plan(c.change);
        }
        Exec(c.change);
        Exec(std::regex_replace(c.change, std::regex("\\b([ts])\\b"), "$1n"));
        EXPECT_EQ(Query("SELECT rid, id, x, y, u FROM t", false), Query("SELECT rid, id, x, y, u FROM tn", false))
            << c.change;
    }
}

// A date compared with a text constant at midnight is compared with that date, by every comparison and with
// the constant on either side; a constant with a time of day is still compared as a timestamp. The rows by
// hand from the fixture's dates (rid 5 has none).
TEST_F(PlannerTest, DatesComparedWithTextAtMidnightKeepTheirRows) {
    const struct {
        const char* where;
        Rows rows;
    } cases[] = {
        {"d <> '1995-09-01'", {{"1"}, {"4"}, {"6"}, {"7"}, {"8"}, {"9"}}},
        {"'1995-09-01' < d", {{"4"}, {"6"}, {"8"}, {"9"}}},
        {"'1995-09-30' >= d", {{"1"}, {"2"}, {"3"}, {"4"}, {"7"}, {"8"}}},
        {"d > '1995-09-01' OR d <= '1995-01-01'", {{"4"}, {"6"}, {"7"}, {"8"}, {"9"}}},
        {"d = '1995-09-01 10:00:00'", {}},
        {"d < '1995-09-01 10:00:00'", {{"1"}, {"2"}, {"3"}, {"7"}}},
        {"d >= '1995-09-01' AND d < '1995-10-01'", {{"2"}, {"3"}, {"4"}, {"8"}}},
    };
    for (const auto& c : cases) {
        for (const char* table : {"t", "tn"}) {
            const std::string sql = std::string("SELECT rid FROM ") + table + " WHERE " + c.where;
            EXPECT_EQ(Query(sql), c.rows) << sql;
        }
    }
    // The date is read as it is stored: no conversion of each row's date is left in the condition.
    EXPECT_EQ(Plan("SELECT rid FROM tn WHERE d <> '1995-09-01'").find("CAST"), std::string::npos);
    EXPECT_NE(Plan("SELECT rid FROM tn WHERE d < '1995-09-01 10:00:00'").find("CAST(tn.d)"), std::string::npos);
}

// A table's filter tests a comparison of a fixed-width column with a constant first, then other comparisons
// with constants, then IN lists, then comparisons of two columns; a filter with a conjunct that might fail
// (a division) keeps the written order, so that an error stays where it was.
TEST_F(PlannerTest, FiltersTestCheapComparisonsFirstWhenNoneCanFail) {
    const std::vector<PlanCase> cases = {
        {"SELECT rid FROM tn WHERE x < y AND name IN ('abc', 'b') AND name <> 'ab' AND d <= '1995-09-01'",
         "filter{tn.d<=const AND tn.name<>'ab' AND (tn.name='abc' OR tn.name='b') AND tn.x<tn.y}[scan(tn)]"},
        {"SELECT rid FROM tn WHERE x < y AND a = 1", "filter{tn.a=1 AND tn.x<tn.y}[scan(tn)]"},
        {"SELECT rid FROM tn WHERE x < y AND 12 / a > 1 AND b = 1", "filter{tn.x<tn.y AND ?>1 AND tn.b=1}[scan(tn)]"},
    };
    checkCases(this, cases);
    // By hand: rid 1 alone (rid 4 has x > y, rid 2 another name, rid 9 no x).
    EXPECT_EQ(Query("SELECT rid FROM tn WHERE x < y AND name IN ('abc', 'b') AND name <> 'ab' AND d <= '1995-09-01'"),
              (Rows{{"1"}}));
}

// An EXISTS test whose sub-query cannot fail (the pending filter of a replicated table: a flag, or no copy of the
// row in the "_os" table) is tested after the cheap comparisons, so that most rows never run the sub-query; one
// whose sub-query might fail (a division) keeps the written order, and with it the error of the first row.
TEST_F(PlannerTest, FiltersTestExistsAfterCheapComparisonsWhenItCannotFail) {
    const std::vector<PlanCase> cases = {
        {"SELECT rid FROM tn WHERE (tn.b = 1 OR NOT EXISTS (SELECT sn.rid FROM sn WHERE sn.k = tn.a)) AND tn.x = 1",
         "filter{tn.x=1 AND (tn.b=1 OR NOT ?)}[scan(tn)]"},
        {"SELECT rid FROM tn WHERE EXISTS (SELECT s.rid FROM s WHERE s.k = tn.a AND s.v > 10) AND tn.name = 'abc'",
         "filter{tn.name='abc' AND ?}[scan(tn)]"},
        {"SELECT rid FROM tn WHERE NOT EXISTS (SELECT s.rid FROM s WHERE s.k = tn.a) AND tn.name LIKE '%b%' AND "
         "tn.price > 5",
         "filter{tn.price>const AND tn.name LIKE '%b%' AND NOT ?}[scan(tn)]"},
    };
    checkCases(this, cases);
    EXPECT_EQ(Plan("SELECT rid FROM tn WHERE EXISTS (SELECT s.rid FROM s WHERE s.k = 12 / (tn.a - 3)) AND tn.x = 1"),
              "filter{? AND tn.x=1}[scan(tn)]");
    // A bound parameter is read as a constant is; a text column widened to the parameter's longer text and an
    // integer column widened to the constant's type keep every value.
    EXPECT_EQ(Plan("SELECT rid FROM tn WHERE NOT EXISTS (SELECT sn.rid FROM sn WHERE sn.k = tn.a) AND tn.name = ? "
                   "AND tn.x = ?"),
              "filter{tn.x=? AND tn.name=? AND NOT ?}[scan(tn)]");
    EXPECT_EQ(Plan("SELECT rid FROM tn WHERE NOT EXISTS (SELECT sn.rid FROM sn WHERE sn.k = tn.a) AND tn.name = "
                   "'abcdefghijklmnopqrstuvwxyz' AND tn.x = 2.5"),
              "filter{tn.name='abcdefghijklmnopqrstuvwxyz' AND CAST(tn.x)=const AND NOT ?}[scan(tn)]");
    // Of the rows with x = 1, rid 1 has a copy (k = a = 1), rid 5 none (a NULL).
    EXPECT_EQ(Query("SELECT rid FROM tn WHERE (tn.b = 1 OR NOT EXISTS (SELECT sn.rid FROM sn WHERE sn.k = tn.a)) "
                    "AND tn.x = 1"),
              (Rows{{"5"}}));
    // Row 8 (a = 3, x = 2) divides by zero before x = 1 would turn it away.
    kit_.query("SELECT rid FROM tn WHERE EXISTS (SELECT s.rid FROM s WHERE s.k = 12 / (tn.a - 3)) AND tn.x = 1");
    EXPECT_LT(kit_.lastCode(), 0);
}

void checkCases(PlannerTest* test, const std::vector<PlanCase>& cases) {
    for (const PlanCase& c : cases)
        EXPECT_EQ(test->Check(c.sql), c.plan) << c.sql;
}

// A condition above a row limit is tested on the rows the limit lets through, never below it.
class PlacementByHandTest : public PlanTest {};

TEST_F(PlacementByHandTest, NothingMovesBelowARowLimit) {
    MakeTable("r", {1, 2, 3, 4});
    on(ctx_, [&] {
        CVTableScanSource* scan = Scan("r");
        auto* limit = cvStatementNew<CVRowLimitSource>(&st_, scan, 1u, 2u);
        auto* above = cvStatementNew<CVFilterSource>(&st_, limit, Op(kCVOpGreater, Col(scan, 0), Int(1)));
        auto* block = cvStatementNew<CVSelectSource>(&st_, kCVRsSelect, above);
        CVStatementCompiler compiler;
        compiler.statement = &st_;
        cvPlaceConditions(&compiler, block);
        ASSERT_EQ(block->input, above);
        ASSERT_EQ(above->input, limit);
        EXPECT_EQ(limit->input, scan);
        ASSERT_EQ(Open(block->input), kCVBeforeFirst);
        EXPECT_EQ(Rows(block->input, Col(scan, 0)), (std::vector<int32_t>{2}));
    });
}

TEST_F(PlacementByHandTest, ConditionsBelowARowLimitMoveDownToTheirTable) {
    MakeTable("r", {1, 2, 3, 4});
    on(ctx_, [&] {
        CVTableScanSource* scan = Scan("r");
        auto* below = cvStatementNew<CVFilterSource>(&st_, scan, Op(kCVOpGreater, Col(scan, 0), Int(1)));
        auto* join = cvStatementNew<CVJoinSource>(&st_, below, cvStatementNew<CVDummySource>(&st_), nullptr);
        auto* limit = cvStatementNew<CVRowLimitSource>(&st_, join, 1u, 2u);
        auto* block = cvStatementNew<CVSelectSource>(&st_, kCVRsSelect, limit);
        CVStatementCompiler compiler;
        compiler.statement = &st_;
        cvPlaceConditions(&compiler, block);
        ASSERT_EQ(limit->input, join);
        ASSERT_EQ(cvRowSourceKind(join->left->kind), kCVRsFilter);
        EXPECT_EQ(static_cast<CVFilterSource*>(join->left)->input, scan);
        EXPECT_TRUE(join->noPredicate);
        ASSERT_EQ(Open(block->input), kCVBeforeFirst);
        EXPECT_EQ(Rows(block->input, Col(scan, 0)), (std::vector<int32_t>{2, 3}));
    });
}

}  // namespace
