// A seeded corpus of generated queries over three tables of 1,000-2,000 rows (NULLs and duplicates in every
// non-key column), run on our engine and on SQLite, first without secondary indexes and then with indexes
// on the filtered and joined columns; the results must agree as multisets (as sequences under an ORDER BY
// over the unique key). The dialect is what both engines give one meaning: integer and short lower-case
// text columns, comparisons, AND/OR/NOT, BETWEEN, IN lists and sub-queries, EXISTS, inner and left outer
// joins, GROUP BY/HAVING (also by an expression, over an outer join, and ordered by the group key), DISTINCT,
// the aggregates with integer results, and correlated sub-queries. A last pass runs generated UPDATE and
// DELETE statements (key changes among them) on both and compares the table changed.
//
// KOLVAET_DIFF_QUERIES sets the number of queries per pass (default 2,000, 600 in a debug build; 100000 for
// a long run) and KOLVAET_DIFF_SEED the seed. A mismatch prints the query; each one found is kept, made
// small, in WrongResultTest.cpp.
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRowsA = 1000;
constexpr int kRowsB = 2000;
constexpr int kRowsC = 1000;
// Queries per pass (the suite runs two passes); the sanitised debug build runs about ten times slower.
#ifdef NDEBUG
constexpr int kDefaultQueries = 2000;
#else
constexpr int kDefaultQueries = 600;
#endif

int settingOr(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// The columns a predicate may name, by table alias, with their kinds.
struct Columns {
    std::vector<std::string> ints;
    std::vector<std::string> texts;
};

class Generator {
  public:
    explicit Generator(uint64_t seed) : g_(seed) {}

    int Below(int n) { return g_.Below(n); }
    template <size_t N>
    const char* Pick(const char* const (&items)[N]) {
        return items[g_.Below(static_cast<int>(N))];
    }
    const std::string& Pick(const std::vector<std::string>& items) {
        return items[static_cast<size_t>(g_.Below(static_cast<int>(items.size())))];
    }

    std::string IntValue() { return std::to_string(g_.Below(24) - 2); }
    std::string Word() {
        static const char* const words[] = {"a", "ab", "abc", "b", "ba", "bab", "c", "cd", "zz", "q"};
        return std::string("'") + Pick(words) + "'";
    }

    // A predicate over cols; depth bounds the nesting of AND/OR/NOT.
    std::string Predicate(const Columns& cols, int depth = 0) {
        const int pick = depth >= 2 ? g_.Below(8) : g_.Below(11);
        static const char* const comparisons[] = {"=", "<>", "<", "<=", ">", ">="};
        switch (pick) {
            case 0:
            case 1:
                return Pick(cols.ints) + " " + Pick(comparisons) + " " + IntValue();
            case 2:
                return Pick(cols.ints) + " " + Pick(comparisons) + " " + Pick(cols.ints);
            case 3:
                if (cols.texts.empty())
                    return Pick(cols.ints) + " IS NULL";
                return Pick(cols.texts) + " " + Pick(comparisons) + " " + Word();
            case 4: {
                const int low = g_.Below(20) - 2;
                return Pick(cols.ints) + (g_.Below(4) == 0 ? " NOT" : "") + " BETWEEN " + std::to_string(low) +
                       " AND " + std::to_string(low + g_.Below(8));
            }
            case 5: {
                std::string list = IntValue();
                for (int n = g_.Below(4); n > 0; --n)
                    list += ", " + (g_.Below(8) == 0 ? std::string("NULL") : IntValue());
                return Pick(cols.ints) + (g_.Below(3) == 0 ? " NOT IN (" : " IN (") + list + ")";
            }
            case 6:
                return Pick(cols.ints) + (g_.Below(2) ? " IS NULL" : " IS NOT NULL");
            case 7:
                if (cols.texts.empty())
                    return Pick(cols.ints) + " + " + IntValue() + " > " + Pick(cols.ints);
                return Pick(cols.texts) + " LIKE '" + Pick({"a", "b", "ab", "c", "z"}) + "%'";
            case 8:
                return "(" + Predicate(cols, depth + 1) + " AND " + Predicate(cols, depth + 1) + ")";
            case 9:
                return "(" + Predicate(cols, depth + 1) + " OR " + Predicate(cols, depth + 1) + ")";
            default:
                return "NOT (" + Predicate(cols, depth + 1) + ")";
        }
    }

    // A small uncorrelated sub-query over c: a key range keeps it short in either pass.
    std::string SmallSubquery(const char* column) {
        const int from = 1 + g_.Below(kRowsC - 60);
        return std::string("SELECT ") + column + " FROM c WHERE c.id BETWEEN " + std::to_string(from) + " AND " +
               std::to_string(from + 10 + g_.Below(50)) + " AND " + Predicate(cC_, 1);
    }

    std::string Query() {
        switch (g_.Below(20)) {
            case 0:
                return "SELECT id, x, y, s FROM a WHERE " + Predicate(cA_);
            case 1:
                return "SELECT id, x FROM a WHERE " + Predicate(cA_) + " ORDER BY id" + (g_.Below(2) ? " DESC" : "");
            case 2:
                return "SELECT b.id, a.x, b.z, a.s FROM b, a WHERE a.id = b.a_id AND " + Predicate(cAB_);
            case 3:
                return "SELECT b.id, a.id, a.y FROM b LEFT OUTER JOIN a ON a.id = b.a_id AND " + Predicate(cA_, 1) +
                       " WHERE " + Predicate(cB_, 1);
            case 4:
                return "SELECT id, y FROM a WHERE x " + std::string(g_.Below(3) == 0 ? "NOT IN" : "IN") + " (" +
                       SmallSubquery("w") + ")";
            case 5:
                return std::string("SELECT id, z FROM b WHERE ") + (g_.Below(2) ? "NOT " : "") +
                       "EXISTS (SELECT * FROM a WHERE a.id = b.a_id AND " + Predicate(cA_, 1) + ") AND " +
                       Predicate(cB_, 1);
            case 6:
                return "SELECT x, count(*), count(y), sum(y), min(s), max(y) FROM a WHERE " + Predicate(cA_, 1) +
                       " GROUP BY x";
            case 7:
                return "SELECT s, count(*), sum(x) FROM a WHERE " + Predicate(cA_, 1) + " GROUP BY s HAVING count(*) " +
                       Pick({">", "<", ">="}) + " " + std::to_string(g_.Below(80));
            case 8:
                return std::string("SELECT DISTINCT ") + Pick({"x", "y", "s", "x, s", "y, x"}) + " FROM a WHERE " +
                       Predicate(cA_, 1);
            case 9:
                return "SELECT count(*), count(x), sum(y), min(x), max(s), count(DISTINCT " +
                       std::string(Pick({"x", "y", "s"})) + ") FROM a WHERE " + Predicate(cA_);
            case 10:
                return "SELECT b.id, (SELECT a.x FROM a WHERE a.id = b.a_id) FROM b WHERE " + Predicate(cB_);
            case 11: {
                const int from = 1 + g_.Below(kRowsB - 60);
                return "SELECT c.id, c.w FROM c WHERE c.b_id IN (SELECT b.id FROM b WHERE b.id BETWEEN " +
                       std::to_string(from) + " AND " + std::to_string(from + 50) + " AND " + Predicate(cB_, 1) +
                       ") AND " + Predicate(cC_, 1);
            }
            case 12:
                return "SELECT a.x, count(*), sum(b.z) FROM b, a WHERE a.id = b.a_id AND " + Predicate(cAB_, 1) +
                       " GROUP BY a.x";
            case 13:
                return "SELECT id, x FROM a WHERE y = ANY (" + SmallSubquery("w") + ") OR " + Predicate(cA_, 2);
            case 14:
                return "SELECT c.id, b.z, a.s FROM c, b, a WHERE b.id = c.b_id AND a.id = b.a_id AND " +
                       Predicate(cABC_, 1);
            case 15:
                return "SELECT x, count(*), sum(y), max(s) FROM a WHERE " + Predicate(cA_, 1) + " GROUP BY x ORDER BY x" +
                       (g_.Below(2) ? " DESC" : "");
            case 16:
                return "SELECT x + y, count(*), min(id) FROM a WHERE " + Predicate(cA_, 1) + " GROUP BY x + y";
            case 17:
                return "SELECT s, x, count(*), max(y) FROM a GROUP BY s, x HAVING sum(y) " + std::string(Pick({">", "<"})) +
                       " " + std::to_string(g_.Below(60) - 5);
            case 18:
                return "SELECT b.t, count(*), count(a.id), sum(a.x) FROM b LEFT OUTER JOIN a ON a.id = b.a_id AND " +
                       Predicate(cA_, 1) + " GROUP BY b.t";
            default:
                return "SELECT id FROM a WHERE " + Predicate(cA_, 1) + " AND y <= (SELECT max(w) FROM c WHERE c.id = a.id)";
        }
    }

    // A change of one table over the generated predicates, and the query that shows the table afterwards.
    std::pair<std::string, std::string> Change() {
        switch (g_.Below(5)) {
            case 0:
                return {"UPDATE a SET x = x + " + IntValue() + ", y = y - 1 WHERE " + Predicate(cA_, 1),
                        "SELECT id, x, y, s FROM a"};
            case 1:
                return {"UPDATE b SET z = z + 3, t = " + Word() + " WHERE " + Predicate(cB_, 1),
                        "SELECT id, a_id, z, t FROM b"};
            case 2:
                return {"DELETE FROM c WHERE " + Predicate(cC_, 1), "SELECT id, b_id, w FROM c"};
            case 3:
                return {"UPDATE c SET w = (SELECT max(b.z) FROM b WHERE b.id = c.b_id) WHERE " + Predicate(cC_, 1),
                        "SELECT id, b_id, w FROM c"};
            default:
                return {"UPDATE a SET id = id + 5000 WHERE " + Predicate(cA_, 1) + " AND id " + Pick({"<", ">"}) + " " +
                            std::to_string(g_.Below(kRowsA)),
                        "SELECT id, x, y, s FROM a"};
        }
    }

    // SQLite's spelling of a query (it has no quantified comparisons).
    static std::string ForSqlite(std::string sql) {
        for (auto at = sql.find(" = ANY ("); at != std::string::npos; at = sql.find(" = ANY (", at))
            sql.replace(at, 8, " IN (");
        return sql;
    }

  private:
    Lcg g_;
    const Columns cA_{{"a.x", "a.y", "a.id"}, {"a.s"}};
    const Columns cB_{{"b.z", "b.a_id", "b.id"}, {"b.t"}};
    const Columns cC_{{"c.w", "c.b_id"}, {}};
    const Columns cAB_{{"a.x", "a.y", "b.z", "b.id"}, {"a.s", "b.t"}};
    const Columns cABC_{{"a.x", "b.z", "c.w"}, {"a.s", "b.t"}};
};

class DifferentialCorpusTest : public SqlTwinTest {
  protected:
    void SetUp() override {
        SqlTwinTest::SetUp();
        Both("CREATE TABLE a (id INTEGER NOT NULL PRIMARY KEY, x INTEGER, y INTEGER, s VARCHAR(8))");
        Both("CREATE TABLE b (id INTEGER NOT NULL PRIMARY KEY, a_id INTEGER, z INTEGER, t VARCHAR(8))");
        Both("CREATE TABLE c (id INTEGER NOT NULL PRIMARY KEY, b_id INTEGER, w INTEGER)");
        Generator g(7);
        auto maybe = [&](std::string value) { return g.Below(7) == 0 ? std::string("NULL") : value; };
        std::vector<std::string> rows;
        auto insert = [&](const char* table, const std::string& values) {
            rows.push_back(std::string("INSERT INTO ") + table + " VALUES (" + values + ")");
        };
        for (int i = 1; i <= kRowsA; ++i)
            insert("a", std::to_string(i) + ", " + maybe(std::to_string(g.Below(20))) + ", " +
                            maybe(std::to_string(g.Below(50) - 5)) + ", " + maybe(g.Word()));
        for (int i = 1; i <= kRowsB; ++i)
            insert("b", std::to_string(i) + ", " + maybe(std::to_string(1 + g.Below(kRowsA + 50))) + ", " +
                            maybe(std::to_string(g.Below(30))) + ", " + maybe(g.Word()));
        for (int i = 1; i <= kRowsC; ++i)
            insert("c", std::to_string(i) + ", " + maybe(std::to_string(1 + g.Below(kRowsB))) + ", " +
                            maybe(std::to_string(g.Below(25))));
        BothInOneRequest(rows);
    }

    // Runs count generated queries; the number that disagree (the first few are reported).
    int RunPass(uint64_t seed, int count, const char* pass) {
        Generator g(seed);
        int mismatches = 0;
        std::ostringstream report;
        for (int q = 0; q < count; ++q) {
            const std::string sql = g.Query();
            const SqlKit::Rows ours = Query(sql);
            const int32_t code = kit_->lastCode();
            const SqlKit::Rows theirs = LiteQuery(Generator::ForSqlite(sql));
            const bool ordered = sql.find(" ORDER BY ") != std::string::npos;
            const bool same = code >= 0 && (ordered ? ours == theirs : Sorted(ours) == Sorted(theirs));
            if (!same && ++mismatches <= 8)
                report << pass << " #" << q << ": " << sql << "\n  ours " << ours.size() << " rows (code " << code
                       << (code < 0 ? " " + kit_->errorText() : std::string()) << "), SQLite " << theirs.size()
                       << "\n";
        }
        EXPECT_EQ(mismatches, 0) << count << " queries, " << pass << "\n" << report.str();
        return mismatches;
    }
};

TEST_F(DifferentialCorpusTest, GeneratedQueriesAgreeWithSqliteWithAndWithoutIndexes) {
    const int count = settingOr("KOLVAET_DIFF_QUERIES", kDefaultQueries);
    const auto seed = static_cast<uint64_t>(settingOr("KOLVAET_DIFF_SEED", 20261217));
    RunPass(seed, count, "without indexes");
    for (const char* index : {"CREATE INDEX a_x ON a (x)", "CREATE INDEX a_s ON a (s)", "CREATE INDEX b_a ON b (a_id)",
                              "CREATE INDEX b_z ON b (z, t)", "CREATE INDEX c_b ON c (b_id)",
                              "CREATE INDEX c_w ON c (w)", "CREATE INDEX a_y ON a (y DESC)"})
        Both(index);
    RunPass(seed + 1, count, "with indexes");
    // Changes read the tables they write through the same indexes; each must change the rows SQLite changes.
    Generator g(seed + 2);
    int mismatches = 0;
    std::ostringstream report;
    for (int n = 0; n < count / 16; ++n) {
        const auto [change, check] = g.Change();
        const int32_t code = kit_->exec(change);
        const std::string error = code < 0 ? kit_->errorText() : std::string();
        Lite(change);
        const bool same = code >= 0 && Sorted(Query(check)) == Sorted(LiteQuery(check));
        if (!same && ++mismatches <= 8)
            report << "change #" << n << ": " << change << " (code " << code << " " << error << ")\n";
    }
    EXPECT_EQ(mismatches, 0) << report.str();
}

}  // namespace

#endif
