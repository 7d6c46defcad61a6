// Access paths by index beside the system's SQLite on the same rows and queries (SqlSides.h: pages of 4 KiB,
// caches of 16 MiB, one connection each): a lone MIN or MAX read from an index's end, IN lists of bound keys
// over an indexed text column and over a column without an index, and ORs of indexed columns.
//
// Data: orders, `rows` orders (20,000 and 100,000) of an id (INTEGER PRIMARY KEY), a customer (rows / 20 of
// them), an order day (two years), a shipping day (NULL for one order in ten), a product key of text (rows / 4
// of them), a reference without an index and a quantity; indexes on (cust, odate), odate, shipped and sku. The
// orders are inserted in a shuffled order of their ids.
//
// Cases (each named "<case>/engine" and "<case>/sqlite", with the argument rows):
//   max_id, min_shipped            MAX of the key, MIN of a nullable indexed column
//   max_odate_of_cust, min_...     MAX / MIN of the index's second column under an equality of its first (20
//                                  customers an iteration)
//   in_sku_10, _500, _8000         sku IN (n bound keys), indexed
//   in_ref_10, _500, _8000         ref IN (n bound keys), no index
//   or_cust_odate, or_cust_odate_sku  an OR of two and of three indexed columns (10 executions an iteration)
//   union_cust_odate, union_all_...   the same two look-ups as a UNION and a UNION ALL, ORDER BY 1 (10 executions)
//   min_max_scan                   MIN and MAX of two columns without an index (a whole-table scan)
// An iteration steps through every row and reads whether the first column is null. Before the first timed
// iteration, each query runs once on both sides and the rows must agree (their counts and checksums);
// otherwise the case stops with an error.
//
// Built by the default build, run by hand in the release build; never part of a test.
//   taskset -c 2 build/release/bench/engine/engine_access_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "CheckRun.h"
#include "SqlSides.h"
#include "engine/api/CVApi.h"

namespace {

using namespace benchsql;

constexpr int64_t kDays = 730;
constexpr int kCustomerExecutions = 20;
constexpr int kOrExecutions = 10;

struct Dataset {
    TempDir dir{"kolvaet-access"};
    EngineSide engine;
    SqliteSide sqlite;
    std::string error;
};

const char* const kCreate =
    "CREATE TABLE orders (id INTEGER PRIMARY KEY, cust INTEGER NOT NULL, odate INTEGER NOT NULL, shipped INTEGER, "
    "sku VARCHAR(16) NOT NULL, ref INTEGER NOT NULL, qty INTEGER NOT NULL)";
const char* const kIndexes[] = {
    "CREATE INDEX orders_cust ON orders (cust, odate)", "CREATE INDEX orders_odate ON orders (odate)",
    "CREATE INDEX orders_shipped ON orders (shipped)", "CREATE INDEX orders_sku ON orders (sku)"};

std::string skuOf(int64_t n) {
    return "SKU-" + std::to_string(100000 + n);
}

std::unique_ptr<Dataset>& current() {
    static std::unique_ptr<Dataset> d;
    return d;
}
int64_t& currentRows() {
    static int64_t rows = 0;
    return rows;
}

Dataset& dataset(int64_t rows) {
    if (current() && currentRows() == rows)
        return *current();
    current().reset();
    current() = std::make_unique<Dataset>();
    currentRows() = rows;
    Dataset& d = *current();
    const std::vector<int64_t> ids = shuffledIds(rows, 17);
    std::vector<Values> data;
    for (int64_t id : ids) {
        Lcg g(static_cast<uint64_t>(id) * 7919u + 5u);
        const int64_t odate = g.Below(kDays);
        const Value shipped = g.Below(10) == 0 ? Value{std::string()} : Value{odate + 1 + g.Below(9)};
        data.push_back(
            {id, g.Below(rows / 20), odate, shipped, skuOf(g.Below(rows / 4)), g.Below(rows), 1 + g.Below(20)});
    }
    d.error = makeBothSides(d.dir, d.engine, "engine.db", d.sqlite, "sqlite.db", [&](auto& side) {
        return loadTable(side, kCreate, kIndexes, "INSERT INTO orders VALUES (?, ?, ?, ?, ?, ?, ?)", data);
    });
    return d;
}

struct QueryCase {
    std::string name;
    std::string sql;
    const char* kinds;  // the columns checked: 'n' a number, 't' a text
    std::vector<Values> executions;
};

// "?, ?, ..." for n markers.
std::string markers(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += i == 0 ? "?" : ", ?";
    return out;
}

std::vector<QueryCase> queryCases(int64_t rows) {
    std::vector<Values> customers;
    for (int i = 0; i < kCustomerExecutions; ++i)
        customers.push_back({int64_t{i * 37 % (rows / 20)}});
    std::vector<QueryCase> cases = {
        {"max_id", "SELECT MAX(id) FROM orders", "n", {{}}},
        {"min_shipped", "SELECT MIN(shipped) FROM orders", "n", {{}}},
        {"max_odate_of_cust", "SELECT MAX(odate) FROM orders WHERE cust = ?", "n", customers},
        {"min_odate_of_cust", "SELECT MIN(odate) FROM orders WHERE cust = ?", "n", customers},
    };
    for (int n : {10, 500, 8000}) {
        Lcg g(static_cast<uint64_t>(n));
        Values skus;
        Values refs;
        for (int i = 0; i < n; ++i) {
            skus.emplace_back(std::in_place_type<std::string>, skuOf(g.Below(rows / 4)));
            refs.emplace_back(std::in_place_type<int64_t>, g.Below(rows));
        }
        cases.push_back({"in_sku_" + std::to_string(n),
                         "SELECT id, qty FROM orders WHERE sku IN (" + markers(n) + ")",
                         "nn",
                         {skus}});
        cases.push_back({"in_ref_" + std::to_string(n),
                         "SELECT id, qty FROM orders WHERE ref IN (" + markers(n) + ")",
                         "nn",
                         {refs}});
    }
    std::vector<Values> two;
    std::vector<Values> three;
    for (int i = 0; i < kOrExecutions; ++i) {
        const int64_t cust = i * 53 % (rows / 20);
        const int64_t day = i * 71 % kDays;
        two.push_back({cust, day});
        three.push_back({cust, day, skuOf(i * 97 % (rows / 4))});
    }
    cases.push_back({"or_cust_odate", "SELECT id, qty FROM orders WHERE cust = ? OR odate = ?", "nn", two});
    cases.push_back(
        {"or_cust_odate_sku", "SELECT id, qty FROM orders WHERE cust = ? OR odate = ? OR sku = ?", "nn", three});
    cases.push_back({"union_cust_odate",
                     "SELECT id FROM orders WHERE cust = ? UNION SELECT id FROM orders WHERE odate = ? ORDER BY 1",
                     "n",
                     two});
    cases.push_back({"union_all_cust_odate",
                     "SELECT id FROM orders WHERE cust = ? UNION ALL SELECT id FROM orders WHERE odate = ? ORDER BY 1",
                     "n",
                     two});
    cases.push_back({"min_max_scan", "SELECT MIN(qty), MAX(qty), MIN(ref), MAX(ref) FROM orders", "nnnn", {{}}});
    return cases;
}

// The row count and checksum of every execution of the case on one side.
template <typename Side>
bool fold(Side& side, const QueryCase& c, std::vector<RowChecksum>* sums, std::vector<int64_t>* counts) {
    for (const Values& v : c.executions) {
        int64_t n = 0;
        sums->emplace_back();
        if (!side.Checksum(c.sql, v, c.kinds, &n, &sums->back()))
            return false;
        counts->push_back(n);
    }
    return true;
}

std::string check(Dataset& d, const QueryCase& c) {
    std::vector<RowChecksum> ours;
    std::vector<RowChecksum> theirs;
    std::vector<int64_t> ourCounts;
    std::vector<int64_t> theirCounts;
    if (!fold(d.engine, c, &ours, &ourCounts))
        return d.engine.error();
    if (!fold(d.sqlite, c, &theirs, &theirCounts))
        return d.sqlite.error();
    for (size_t i = 0; i < ours.size(); ++i)
        if (ourCounts[i] != theirCounts[i] || !ours[i].Agrees(theirs[i]))
            return c.name + ": MISMATCH, the two sides' rows differ";
    return std::string();
}

template <typename Side>
Side& sideOf(Dataset& d) {
    if constexpr (std::is_same_v<Side, EngineSide>)
        return d.engine;
    else
        return d.sqlite;
}

template <typename Side>
void benchQuery(benchmark::State& state, const QueryCase& c) {
    Dataset& d = dataset(state.range(0));
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    const std::string mismatch = check(d, c);
    if (!mismatch.empty()) {
        state.SkipWithError(mismatch.c_str());
        return;
    }
    Side& side = sideOf<Side>(d);
    int64_t rows = 0;
    for (auto _ : state) {
        for (const Values& v : c.executions) {
            int64_t n = 0;
            if (!side.Query(c.sql, v, &n)) {
                state.SkipWithError(side.error().c_str());
                return;
            }
            rows += n;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.executions.size()));
}

void registerSize(int64_t rows) {
    static std::map<int64_t, std::vector<QueryCase>> kept;
    kept[rows] = queryCases(rows);
    for (const QueryCase& c : kept[rows]) {
        for (bool engine : {true, false}) {
            const std::string name = c.name + (engine ? "/engine" : "/sqlite");
            auto* b = engine ? benchmark::RegisterBenchmark(name.c_str(), benchQuery<EngineSide>, c)
                             : benchmark::RegisterBenchmark(name.c_str(), benchQuery<SqliteSide>, c);
            b->Arg(rows)->ArgName("rows")->Unit(benchmark::kMicrosecond)->UseRealTime();
        }
    }
}

}  // namespace

// --rows=N runs one size only; --check (the test command's answer check) runs each case once at 2,000 rows unless
// --rows says otherwise, and ends 1 when a case's rows differ between the sides.
int main(int argc, char** argv) {
    const bool check = benchsql::takeCheckFlag(&argc, argv);
    std::vector<int64_t> sizes{20000, 100000};
    if (check)
        sizes = {2000};
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            sizes = {std::atoll(argv[i] + 7)};
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (CVDatabaseManager::Init() != 1) {
        std::fprintf(stderr, "the engine could not be initialised\n");
        return 1;
    }
    for (int64_t rows : sizes)
        registerSize(rows);
    namePeerInContext();
    const int status = benchsql::runRegistered(argc, argv, check);
    current().reset();
    CVDatabaseManager::Fini();
    return status;
}
