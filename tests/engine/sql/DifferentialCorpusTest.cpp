// A seeded corpus of generated queries over three tables of 1,000-2,000 rows (NULLs and duplicates in every
// non-key column), run on our engine and on SQLite, first without secondary indexes and then with indexes
// on the filtered and joined columns; the results must agree as multisets (as sequences under an ORDER BY
// over the unique key). The dialect is what both engines give one meaning: integer and short lower-case
// text columns, comparisons, AND/OR/NOT, BETWEEN, IN lists and sub-queries, EXISTS, inner and left outer
// joins, GROUP BY/HAVING (also by an expression, over an outer join, and ordered by the group key), DISTINCT,
// the aggregates with integer results, and correlated sub-queries. A last pass runs generated UPDATE and
// DELETE statements (key changes among them) on both and compares the table changed.
//
// Three families more go through the programming interface and the shell program, each compared with SQLite:
// reads off a row (a walk of moves over a generated query, each landing on the row SQLite's ordered result has
// there, and a read off a row refused), updates between moves (a walk by key that changes the current row, or
// its key, between two moves: each move lands on the next row by key in SQLite's table as it is then), and long
// values printed by the shell (texts around and past the interface's 32,767-byte read, as SQLite holds them).
//
// KOLVAET_DIFF_QUERIES sets the number of queries per pass (default 2,000, 600 in a debug build; 100000 for
// a long run) and KOLVAET_DIFF_SEED the seed. A mismatch prints the query; each one found is kept, made
// small, in WrongResultTest.cpp.
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/CVApi.h"
#include "support/TestPaths.h"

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

// The families through the programming interface: our database in a file of the test's own, SQLite in memory.
class DifferentialCursorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        dir_ = std::filesystem::path(base != nullptr ? base : std::filesystem::temp_directory_path().string()) /
               ("diff-cursor-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ASSERT_EQ(CVDatabaseManager::Init(), 1);
        CVError error;
        c_ = CVDatabaseManager::CreateDatabase(("DBF=" + (dir_ / "d.db").string()).c_str(), nullptr, &error);
        ASSERT_NE(c_, nullptr) << error.sqlcode;
        ASSERT_EQ(sqlite3_open(":memory:", &lite_), SQLITE_OK);
    }
    void TearDown() override {
        if (c_ != nullptr)
            c_->Close(nullptr);
        CVDatabaseManager::Fini();
        sqlite3_close(lite_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    int32_t code() { return c_->GetLastError()->sqlcode; }
    // Runs sql on both; ours must succeed.
    void Both(const std::string& sql) {
        EXPECT_TRUE(c_->ExecuteStatement(sql.c_str())) << sql << ": " << code();
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(lite_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << sql << ": " << message;
        sqlite3_free(message);
    }
    // SQLite's first column as integers.
    std::vector<int64_t> LiteInts(const std::string& sql) {
        std::vector<int64_t> out;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(lite_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW)
            out.push_back(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
        return out;
    }
    // The rows a table of n rows (id 1..n, x and y with NULLs and duplicates) starts with, on both.
    void FillBoth(int n, uint64_t seed) {
        Both("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, x INTEGER, y INTEGER, s VARCHAR(8))");
        Lcg g(seed);
        for (int i = 1; i <= n; ++i) {
            const std::string x = g.Below(6) == 0 ? "NULL" : std::to_string(g.Below(10));
            const std::string y = g.Below(6) == 0 ? "NULL" : std::to_string(g.Below(30) - 5);
            Both("INSERT INTO t VALUES (" + std::to_string(i) + ", " + x + ", " + y + ", 'r" + std::to_string(i % 7) +
                 "')");
        }
        EXPECT_TRUE(c_->Commit());
    }

    std::filesystem::path dir_;
    CVConnection* c_ = nullptr;
    sqlite3* lite_ = nullptr;
};

constexpr int32_t kNoCurrentRow = -197;

// Reads off a row: every move of a generated walk lands where SQLite's ordered result says, and a read off a row
// (before the first, after the last, after BeforeFirst and AfterLast) is refused with -197, by every getter kind.
TEST_F(DifferentialCursorTest, ReadsOffARowAreRefusedAndMovesLandWhereSqliteSays) {
    FillBoth(40, 11);
    const int walks = settingOr("KOLVAET_DIFF_QUERIES", kDefaultQueries) / 4;
    Lcg g(static_cast<uint64_t>(settingOr("KOLVAET_DIFF_SEED", 20261217)) + 3);
    static const char* const filters[] = {"", " WHERE x < 5", " WHERE y > 10 OR x IS NULL", " WHERE x = 3",
                                          " WHERE id > 100"};
    static const char* const selects[] = {"id, x, s", "id, x * 2 + 1, s || 'z'"};
    int mismatches = 0;
    std::ostringstream report;
    for (int w = 0; w < walks; ++w) {
        const bool descending = g.Below(2) == 0;
        const std::string sql = std::string("SELECT ") + selects[g.Below(2)] + " FROM t" + filters[g.Below(5)] +
                                " ORDER BY id" + (descending ? " DESC" : "");
        const std::vector<int64_t> rows = LiteInts(sql);
        const auto count = static_cast<int>(rows.size());
        CVPreparedStatement* q = c_->PrepareStatement(sql.c_str());
        ASSERT_NE(q, nullptr) << sql << " " << code();
        CVResultSet* r = q->ExecuteQuery();
        ASSERT_NE(r, nullptr) << sql;
        int at = -1;  // SQLite's row index: -1 before the first, count after the last
        std::string path;
        for (int step = 0; step < 12; ++step) {
            const int kind = step == 0 ? g.Below(2) : g.Below(7);
            bool on = false;
            switch (kind) {
                case 0:
                    path += "N ";
                    on = r->Next();
                    at = std::min(at + 1, count);
                    break;
                case 1:
                    path += "P ";
                    on = r->Previous();
                    at = std::max(at - 1, -1);
                    break;
                case 2:
                    path += "F ";
                    on = r->First();
                    at = count > 0 ? 0 : count;
                    break;
                case 3:
                    path += "L ";
                    on = r->Last();
                    at = count > 0 ? count - 1 : -1;
                    break;
                case 4:
                    path += "B ";
                    r->BeforeFirst();
                    at = -1;
                    break;
                case 5:
                    path += "A ";
                    r->AfterLast();
                    at = count;
                    break;
                default: {
                    if (at < 0 || at >= count)
                        continue;  // a relative move counts from a row
                    const int offset = g.Below(6) - 3 + (g.Below(2) == 0 ? 0 : 1);
                    if (offset == 0)
                        continue;
                    path += "R" + std::to_string(offset) + " ";
                    on = r->Relative(offset);
                    at = std::max(-1, std::min(count, at + offset));
                    break;
                }
            }
            const bool expectOn = at >= 0 && at < count;
            char text[32] = {};
            const int64_t id = r->GetIntegerOfType(1, kCVValueInt64);
            const int32_t idCode = code();
            r->GetString(3, text, sizeof text);
            const int32_t textCode = code();
            r->IsNull(2);
            const int32_t nullCode = code();
            bool same = (kind >= 4 && kind <= 5) || on == expectOn;
            if (expectOn)
                same = same && idCode == 0 && textCode == 0 && id == rows[static_cast<size_t>(at)];
            else
                same = same && idCode == kNoCurrentRow && textCode == kNoCurrentRow && nullCode == kNoCurrentRow &&
                       id == 0 && text[0] == '\0';
            if (!same) {
                if (++mismatches <= 8)
                    report << sql << ": " << path << "-> ours " << (on ? "on " : "off ") << id << " (" << idCode
                           << "), SQLite " << (expectOn ? std::to_string(rows[static_cast<size_t>(at)]) : "off")
                           << "\n";
                break;
            }
        }
        r->Close();
        q->Close();
    }
    EXPECT_EQ(mismatches, 0) << walks << " walks\n" << report.str();
}

// Updates between moves: a walk by key over t changes the row it stands on (a column, the filtered column, its
// key, by another statement or by its own positioned update) on both engines; the next move lands on the next
// row by key in SQLite's table as it is then.
TEST_F(DifferentialCursorTest, AWalkThatChangesItsRowLandsOnTheNextRowByKey) {
    const int walks = settingOr("KOLVAET_DIFF_QUERIES", kDefaultQueries) / 6;
    Lcg g(static_cast<uint64_t>(settingOr("KOLVAET_DIFF_SEED", 20261217)) + 4);
    int mismatches = 0;
    std::ostringstream report;
    for (int w = 0; w < walks; ++w) {
        FillBoth(12, static_cast<uint64_t>(w) + 100);
        const bool filtered = g.Below(3) == 0;
        const bool own = g.Below(4) == 0;  // the result set's own positioned update of a column
        const std::string filter = filtered ? " WHERE x < 7 OR x IS NULL" : "";
        const std::string sql = std::string("SELECT id, ") + (own || g.Below(2) == 0 ? "x" : "x * 2 + 1") + " FROM t" +
                                filter + " ORDER BY id" + (own ? " FOR UPDATE" : "");
        CVPreparedStatement* q = c_->PrepareStatement(sql.c_str());
        ASSERT_NE(q, nullptr) << sql << " " << code();
        CVResultSet* r = q->ExecuteQuery();
        ASSERT_NE(r, nullptr) << sql;
        // Where the walk stands: the key it landed on, or before the first / after the last.
        enum { kBefore, kOn, kAfter } place = kBefore;
        int64_t key = 0;     // the key the walk landed on, its place in the walk
        int64_t rowKey = 0;  // the current row's key now (its key changed since, by the walk's updates)
        int nextKey = 1000;  // keys moved away go to fresh values, above or below every row
        std::string path;
        for (int step = 0; step < 14; ++step) {
            if (place == kOn && g.Below(3) == 0) {
                const int change = own ? 0 : g.Below(4);
                std::string update;
                if (own) {
                    ASSERT_TRUE(r->UpdateBegin()) << sql << " " << path << code();
                    ASSERT_TRUE(r->SetInt(2, 40 + step)) << code();
                    ASSERT_TRUE(r->Update()) << "walk " << w << ": " << sql << " " << path << code();
                    update = "UPDATE t SET x = " + std::to_string(40 + step) + " WHERE id = " + std::to_string(rowKey);
                    char* message = nullptr;
                    EXPECT_EQ(sqlite3_exec(lite_, update.c_str(), nullptr, nullptr, &message), SQLITE_OK);
                    sqlite3_free(message);
                } else {
                    const std::string row = " WHERE id = " + std::to_string(rowKey);
                    if (change == 0) {
                        update = "UPDATE t SET y = y + 1" + row;
                    } else if (change == 1) {
                        update = "UPDATE t SET x = " + std::to_string(g.Below(10)) + row;
                    } else {
                        const int64_t moved = change == 2 ? nextKey++ : -(nextKey++);
                        update = "UPDATE t SET id = " + std::to_string(moved) + row;
                        rowKey = moved;
                    }
                    Both(update);
                }
                path += "[" + update + "] ";
                continue;
            }
            const bool forward = g.Below(3) != 0;
            path += forward ? "N " : "P ";
            const bool on = forward ? r->Next() : r->Previous();
            const std::string where = filtered ? "(x < 7 OR x IS NULL)" : "1 = 1";
            std::vector<int64_t> expected;
            if (forward)
                expected = place == kAfter ? std::vector<int64_t>{}
                                           : LiteInts("SELECT id FROM t WHERE " + where +
                                                      (place == kOn ? " AND id > " + std::to_string(key) : "") +
                                                      " ORDER BY id LIMIT 1");
            else
                expected = place == kBefore ? std::vector<int64_t>{}
                                            : LiteInts("SELECT id FROM t WHERE " + where +
                                                       (place == kOn ? " AND id < " + std::to_string(key) : "") +
                                                       " ORDER BY id DESC LIMIT 1");
            const int64_t landed = on ? r->GetIntegerOfType(1, kCVValueInt64) : 0;
            path += (on ? std::to_string(landed) : std::string("-")) + " ";
            if (on != !expected.empty() || (on && landed != expected[0])) {
                if (++mismatches <= 8)
                    report << sql << ": " << path << "; SQLite "
                           << (expected.empty() ? "-" : std::to_string(expected[0])) << "\n";
                break;
            }
            if (on) {
                place = kOn;
                key = landed;
                rowKey = landed;
            } else {
                place = forward ? kAfter : kBefore;
            }
        }
        r->Close();
        q->Close();
        EXPECT_TRUE(c_->Rollback());
        Both("DROP TABLE t");
    }
    EXPECT_EQ(mismatches, 0) << walks << " walks\n" << report.str();
}

// Long values through the shell's output: texts around and past the interface's one-read limit, ASCII and
// multibyte, written in parts through the interface, printed by the shell program as SQLite holds them.
// An OR of two indexed columns with its values bound anew at each execution (overlapping, NULL, none found): every
// execution finds its own rows, each once, read forward and then backward; an UPDATE by such an OR, run again with
// other values, changes each of its rows once.
TEST_F(DifferentialCursorTest, AnOrOfIndexedColumnsFindsTheRowsOfEachBinding) {
    FillBoth(80, 29);
    Both("CREATE INDEX tx ON t (x)");
    Both("CREATE INDEX ty ON t (y)");
    ASSERT_TRUE(c_->Commit());
    const struct {
        const char* x;  // nullptr: NULL
        const char* y;
    } bindings[] = {{"3", "4"}, {"3", "3"}, {nullptr, "7"}, {"99", "99"}, {"2", nullptr}, {"3", "4"}};
    const auto bind = [&](CVPreparedStatement* p, const char* x, const char* y) {
        for (uint16_t n = 1; n <= 2; ++n) {
            const char* v = n == 1 ? x : y;
            ASSERT_TRUE(v == nullptr ? p->SetParameterNull(n) : p->SetParameterInt(n, std::atoi(v))) << code();
        }
    };
    const auto where = [](const char* x, const char* y) {
        return std::string(" WHERE x = ") + (x != nullptr ? x : "NULL") + " OR y = " + (y != nullptr ? y : "NULL");
    };
    CVPreparedStatement* q = c_->PrepareStatement("SELECT id FROM t WHERE x = ? OR y = ?");
    ASSERT_NE(q, nullptr) << code();
    for (const auto& b : bindings) {
        bind(q, b.x, b.y);
        const std::vector<int64_t> expected = LiteInts("SELECT id FROM t" + where(b.x, b.y) + " ORDER BY id");
        CVResultSet* r = q->ExecuteQuery();
        ASSERT_NE(r, nullptr) << code();
        std::vector<int64_t> forward, backward;
        while (r->Next())
            forward.push_back(r->GetIntegerOfType(1, kCVValueInt64));
        while (r->Previous())
            backward.push_back(r->GetIntegerOfType(1, kCVValueInt64));
        r->Close();
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, forward) << where(b.x, b.y);
        std::sort(forward.begin(), forward.end());
        EXPECT_EQ(forward, expected) << where(b.x, b.y);
    }
    q->Close();
    CVPreparedStatement* u = c_->PrepareStatement("UPDATE t SET x = x + 1, y = y + 100 WHERE x = ? OR y = ?");
    ASSERT_NE(u, nullptr) << code();
    for (const auto& b : {bindings[0], bindings[2], bindings[3]}) {
        bind(u, b.x, b.y);
        (void)u->ExecuteStatement();
        char* message = nullptr;
        const std::string change = "UPDATE t SET x = x + 1, y = y + 100" + where(b.x, b.y);
        EXPECT_EQ(sqlite3_exec(lite_, change.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
        sqlite3_free(message);
    }
    u->Close();
    for (const char* column : {"x", "y"}) {
        CVPreparedStatement* all = c_->PrepareStatement(
            (std::string("SELECT id * 1000 + COALESCE(") + column + ", -1) FROM t ORDER BY id").c_str());
        ASSERT_NE(all, nullptr) << code();
        CVResultSet* r = all->ExecuteQuery();
        ASSERT_NE(r, nullptr) << code();
        std::vector<int64_t> ours;
        while (r->Next())
            ours.push_back(r->GetIntegerOfType(1, kCVValueInt64));
        r->Close();
        all->Close();
        EXPECT_EQ(ours, LiteInts(std::string("SELECT id * 1000 + COALESCE(") + column + ", -1) FROM t ORDER BY id"))
            << column;
    }
}

TEST_F(DifferentialCursorTest, LongTextsComeOutOfTheShellAsSqliteHoldsThem) {
    Both("CREATE TABLE big (id INTEGER NOT NULL PRIMARY KEY, body LONG VARCHAR NULL)");
    sqlite3_exec(lite_, "DELETE FROM big", nullptr, nullptr, nullptr);
    Lcg g(static_cast<uint64_t>(settingOr("KOLVAET_DIFF_SEED", 20261217)) + 5);
    static const char* const pieces[] = {"a", "ñ", "€", "😀", "z9", " "};
    const size_t lengths[] = {10, 32766, 32767, 32768, 40000, 65536 + 3};
    CVPreparedStatement* insert = c_->PrepareStatement("INSERT INTO big VALUES (?, ?)");
    ASSERT_NE(insert, nullptr) << code();
    sqlite3_stmt* liteInsert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(lite_, "INSERT INTO big VALUES (?, ?)", -1, &liteInsert, nullptr), SQLITE_OK);
    int id = 0;
    for (size_t bytes : lengths)
        for (int kind = 0; kind < 2; ++kind) {
            std::string text;
            while (text.size() < bytes) {
                const std::string piece = kind == 0 ? "q" : pieces[g.Below(6)];
                if (text.size() + piece.size() > bytes)
                    break;
                text += piece;
            }
            while (text.size() < bytes)
                text += 'x';
            ++id;
            ASSERT_TRUE(insert->SetParameterIntegerOfType(1, id, kCVValueInt32)) << code();
            for (size_t at = 0; at < text.size(); at += 10000)
                ASSERT_TRUE(insert->AppendParameterTextPart(
                    2, text.data() + at, static_cast<uint32_t>(std::min<size_t>(10000, text.size() - at))))
                    << code();
            ASSERT_TRUE(insert->ExecuteStatement()) << code();
            sqlite3_bind_int(liteInsert, 1, id);
            sqlite3_bind_text(liteInsert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(liteInsert), SQLITE_DONE);
            sqlite3_reset(liteInsert);
        }
    sqlite3_finalize(liteInsert);
    insert->Close();
    ASSERT_TRUE(c_->Commit());
    c_->Close(nullptr);
    c_ = nullptr;
    // SQLite's rows as the list mode prints them.
    std::string expected;
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(lite_, "SELECT id, body FROM big ORDER BY id", -1, &rows, nullptr), SQLITE_OK);
    while (sqlite3_step(rows) == SQLITE_ROW)
        expected += std::to_string(sqlite3_column_int(rows, 0)) + "|" +
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)),
                                static_cast<size_t>(sqlite3_column_bytes(rows, 1))) +
                    "\n";
    sqlite3_finalize(rows);
    const std::filesystem::path script = dir_ / "q.sql";
    std::ofstream(script) << "SELECT id, body FROM big ORDER BY id;\n";
    const std::string command = "'" + std::string(testpaths::sqlShellProgram) + "' -list -noheader '" +
                                (dir_ / "d.db").string() + "' < '" + script.string() + "' 2>&1";
    FILE* shell = popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string printed;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
        printed.append(buffer, n);
    const int status = pclose(shell);
    EXPECT_EQ(status, 0) << printed.substr(0, 200);
    EXPECT_EQ(printed.size(), expected.size());
    EXPECT_TRUE(printed == expected) << printed.substr(0, 200);
}

// NUMERIC values beside SQLite's reals: a CASE or IF with a NULL literal branch takes the other branch's type
// (in a select list, an aggregate and an UPDATE), and a sum of quotients is the same whatever the plan of its
// grouping (a temporary table per group, an index's order, no grouping). SQLite divides reals (n / 3.0 there;
// its text of an IF is the CASE it stands for) and shows them unpadded, so values are compared as numbers:
// ours, shown at its scale, must be SQLite's rounded to that scale.
class DifferentialNumericTest : public SqlTwinTest {
  protected:
    void SetUp() override {
        SqlTwinTest::SetUp();
        Both(
            "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, g INTEGER NOT NULL, h INTEGER NOT NULL, a INTEGER, "
            "n NUMERIC(10,3))");
        Lcg g(11);
        std::vector<std::string> rows;
        for (int i = 1; i <= 240; ++i) {
            const int thousandths = g.Below(20000) - 4000;
            const std::string n = g.Below(8) == 0 ? "NULL"
                                                  : std::to_string(thousandths / 1000) + "." +
                                                        std::to_string(1000 + std::abs(thousandths % 1000)).substr(1);
            const std::string sign = thousandths < 0 && thousandths > -1000 && n != "NULL" ? "-" : "";
            const std::string a = g.Below(6) == 0 ? "NULL" : std::to_string(g.Below(9) - 3);
            rows.push_back("INSERT INTO m VALUES (" + std::to_string(i) + ", " + std::to_string(g.Below(6)) + ", " +
                           std::to_string(g.Below(5)) + ", " + a + ", " + sign + n + ")");
        }
        BothInOneRequest(rows);
        Both("CREATE INDEX m_h ON m (h)");
    }

    // Ours and SQLite's rows agree in order, each value the same number (ours shown at its scale) or NULL.
    void SameNumbers(const std::string& ours, const std::string& theirs) {
        const SqlKit::Rows a = Query(ours);
        ASSERT_GE(kit_->lastCode(), 0) << ours << ": " << kit_->errorText();
        const SqlKit::Rows b = LiteQuery(theirs);
        ASSERT_EQ(a.size(), b.size()) << ours;
        for (size_t r = 0; r < a.size(); ++r) {
            ASSERT_EQ(a[r].size(), b[r].size()) << ours;
            for (size_t c = 0; c < a[r].size(); ++c) {
                const std::string& x = a[r][c];
                const std::string& y = b[r][c];
                if (x == "NULL" || y == "NULL") {
                    EXPECT_EQ(x, y) << ours << " row " << r << " column " << c;
                    continue;
                }
                const size_t point = x.find('.');
                const int scale = point == std::string::npos ? 0 : static_cast<int>(x.size() - point - 1);
                const double half = 0.5 * std::pow(10.0, -scale);
                EXPECT_LE(std::fabs(std::strtod(x.c_str(), nullptr) - std::strtod(y.c_str(), nullptr)), half + 1e-9)
                    << ours << " row " << r << " column " << c << ": ours " << x << ", SQLite " << y;
            }
        }
    }
};

TEST_F(DifferentialNumericTest, NullBranchesAndSumsOfQuotientsAgreeWithSqlite) {
    struct Pair {
        const char* ours;
        const char* theirs;  // null: the same text
    };
    const Pair queries[] = {
        {"SELECT id, CASE WHEN a > 0 THEN n ELSE NULL END FROM m ORDER BY id", nullptr},
        {"SELECT id, CASE WHEN a > 0 THEN NULL ELSE n END FROM m ORDER BY id", nullptr},
        {"SELECT id, CASE a WHEN 1 THEN n WHEN 2 THEN NULL ELSE n END FROM m ORDER BY id", nullptr},
        {"SELECT id, IF a > 0 THEN n ELSE NULL ENDIF FROM m ORDER BY id",
         "SELECT id, CASE WHEN a > 0 THEN n ELSE NULL END FROM m ORDER BY id"},
        {"SELECT g, sum(CASE WHEN a > 0 THEN n ELSE NULL END), min(CASE WHEN a > 1 THEN NULL ELSE n END), "
         "max(IF a < 2 THEN n ELSE NULL ENDIF), count(CASE WHEN a > 0 THEN NULL ELSE n END) FROM m GROUP BY g ORDER BY "
         "g",
         "SELECT g, sum(CASE WHEN a > 0 THEN n ELSE NULL END), min(CASE WHEN a > 1 THEN NULL ELSE n END), "
         "max(CASE WHEN a < 2 THEN n ELSE NULL END), count(CASE WHEN a > 0 THEN NULL ELSE n END) FROM m GROUP BY g "
         "ORDER BY g"},
        // Grouped through a temporary table (g has no index), in the index's order (h), and not grouped.
        {"SELECT g, sum(n / 3), avg(n / 3) FROM m GROUP BY g ORDER BY g",
         "SELECT g, sum(n / 3.0), avg(n / 3.0) FROM m GROUP BY g ORDER BY g"},
        {"SELECT h, sum(n / 3) FROM m GROUP BY h ORDER BY h", "SELECT h, sum(n / 3.0) FROM m GROUP BY h ORDER BY h"},
        {"SELECT g, h, sum(n / 7) FROM m GROUP BY g, h ORDER BY g, h",
         "SELECT g, h, sum(n / 7.0) FROM m GROUP BY g, h ORDER BY g, h"},
        {"SELECT sum(n / 3) FROM m WHERE g = 1", "SELECT sum(n / 3.0) FROM m WHERE g = 1"},
        {"SELECT sum(n / 3) FROM m", "SELECT sum(n / 3.0) FROM m"},
    };
    for (const Pair& q : queries)
        SameNumbers(q.ours, q.theirs != nullptr ? q.theirs : q.ours);
    Both("UPDATE m SET n = CASE WHEN a > 2 THEN n ELSE NULL END WHERE g = 2");
    SameNumbers("SELECT id, n FROM m ORDER BY id", "SELECT id, n FROM m ORDER BY id");
}

// MIN and MAX of integers (a nullable column, the key, a BIGINT, negatives) over no row, only NULLs, a whole
// table, groups of a temporary table and groups in an index's order.
TEST_F(DifferentialNumericTest, MinAndMaxOfIntegersAgreeWithSqlite) {
    struct Pair {
        const char* ours;
        const char* theirs;  // null: the same text
    };
    const Pair queries[] = {
        {"SELECT min(a), max(a), min(id), max(id) FROM m WHERE id < 0", nullptr},
        {"SELECT min(a), max(a), count(*) FROM m WHERE a IS NULL", nullptr},
        {"SELECT min(a), max(a), min(h), max(h), min(id), max(id) FROM m", nullptr},
        {"SELECT min(CAST(a AS BIGINT) * 3000000000), max(CAST(a AS BIGINT) * -3000000000) FROM m",
         "SELECT min(a * 3000000000), max(a * -3000000000) FROM m"},
        {"SELECT g, min(a), max(a), min(id), max(id - 200) FROM m GROUP BY g ORDER BY g", nullptr},
        {"SELECT h, max(a), min(a), max(g) FROM m GROUP BY h ORDER BY h", nullptr},
        {"SELECT g, min(a), max(a) FROM m WHERE a IS NULL OR a < -1 GROUP BY g ORDER BY g", nullptr},
    };
    for (const Pair& q : queries)
        SameNumbers(q.ours, q.theirs != nullptr ? q.theirs : q.ours);
}

}  // namespace

#endif
