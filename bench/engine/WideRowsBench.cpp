// Reports and page walks over wide rows with long accented texts, the engine beside the system's SQLite on the
// same rows and the same queries (SqlSides.h: pages of 4 KiB, caches of 16 MiB, one connection each).
//
// Data: nota, `rows` notes (20,000; 100,000 with --with_100k_rows) of an id (INTEGER PRIMARY KEY), the day
// it was created (two years, so some 27 notes a day at 20,000), a category (40), an author (400 names), a
// title of some 60 characters and a body of 200 to 2,000 accented characters; indexes on created, cat and
// author. The notes are inserted in a shuffled order of their ids, so that the engine's row ids do not follow
// them.
//
// Cases (each named "<case>/engine" and "<case>/sqlite", with the argument rows):
//   page_by_created_id_first  the first page of 20 by ORDER BY created, id (TOP 20 / LIMIT 20)
//   page_by_created_id_deep   the page at the table's middle (START AT rows / 2 + 1 / OFFSET rows / 2)
//   count_distinct_author_cat COUNT(DISTINCT author) of one category, for 8 categories an iteration
// An iteration steps through every row and reads whether the first column is null. Before the first timed
// iteration, each query runs once on both sides and the rows must agree (their counts and checksums of the
// selected columns: a page's rows depend on the order); otherwise the case stops with an error.
//
// Built by the default build, run by hand in the release build; the test command runs it with --check (the cases
// on 20,000 notes once each, ending 1 when one stops with an error).
//   build/release/bench/engine/engine_widerows_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "CheckRun.h"
#include "SqlSides.h"
#include "engine/api/CVApi.h"

namespace {

using namespace benchsql;

constexpr int64_t kDays = 730;
constexpr int64_t kCategories = 40;
constexpr int64_t kAuthors = 400;
constexpr int kPageRows = 20;
constexpr int kCategoryExecutions = 8;

// Words with accents and ñ, so that the texts are two bytes a character here and there.
const char* const kWords[] = {"canción", "señal",  "información", "pequeño", "además", "crédito", "niño",
                              "árbol",   "público", "diseño",     "según",   "también", "acción", "cámara",
                              "teléfono", "último", "música",     "página",  "reunión", "mañana"};

std::string words(Lcg& g, size_t atLeast) {
    std::string out;
    while (out.size() < atLeast) {
        if (!out.empty())
            out += ' ';
        out += kWords[g.Below(std::size(kWords))];
    }
    return out;
}

struct Dataset {
    TempDir dir{"kolvaet-widerows"};
    EngineSide engine;
    SqliteSide sqlite;
    std::string error;
};

const char* const kCreate =
    "CREATE TABLE nota (id INTEGER PRIMARY KEY, created DATE NOT NULL, cat INTEGER NOT NULL, "
    "author VARCHAR(40) NOT NULL, title VARCHAR(120) NOT NULL, body VARCHAR(4000) NOT NULL)";
const char* const kIndexes[] = {"CREATE INDEX nota_created ON nota (created)",
                                "CREATE INDEX nota_cat ON nota (cat)",
                                "CREATE INDEX nota_author ON nota (author)"};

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
    const std::vector<int64_t> ids = shuffledIds(rows, 11);
    std::vector<Values> data;
    for (int64_t id : ids) {
        Lcg g(static_cast<uint64_t>(id) * 7919u + 3u);
        const std::string author = "autora " + words(g, 10) + " " + std::to_string(g.Below(kAuthors));
        data.push_back({id, dateOf(g.Below(kDays)), g.Below(kCategories), author, words(g, 60),
                        words(g, static_cast<size_t>(200 + g.Below(1800)))});
    }
    d.error = makeBothSides(d.dir, d.engine, "engine.db", d.sqlite, "sqlite.db", [&](auto& side) {
        return loadTable(side, kCreate, kIndexes, "INSERT INTO nota VALUES (?, ?, ?, ?, ?, ?)", data);
    });
    return d;
}

struct QueryCase {
    const char* name;
    std::string sql;
    std::string sqliteSql;
    const char* kinds;  // the columns checked: 'n' a number, 't' a text, '-' not read
    std::vector<Values> executions;
};

std::vector<QueryCase> queryCases(int64_t rows) {
    const std::string page = "id, author, title FROM nota ORDER BY created, id";
    std::vector<Values> categories;
    for (int i = 0; i < kCategoryExecutions; ++i)
        categories.push_back({int64_t{i * 5 % kCategories}});
    return {
        {"page_by_created_id_first", "SELECT TOP 20 " + page, "SELECT " + page + " LIMIT 20", "ntt", {{}}},
        {"page_by_created_id_deep", "SELECT TOP 20 START AT " + std::to_string(rows / 2 + 1) + " " + page,
         "SELECT " + page + " LIMIT 20 OFFSET " + std::to_string(rows / 2), "ntt", {{}}},
        {"count_distinct_author_cat", "SELECT COUNT(DISTINCT author) FROM nota WHERE cat = ?",
         "SELECT COUNT(DISTINCT author) FROM nota WHERE cat = ?", "n", categories},
    };
}

// The row count and checksum of every execution of the case on one side.
template <typename Side>
bool fold(Side& side, const std::string& sql, const QueryCase& c, std::vector<RowChecksum>* sums,
          std::vector<double>* counts) {
    for (const Values& v : c.executions) {
        int64_t n = 0;
        sums->emplace_back();
        if (!side.Checksum(sql, v, c.kinds, &n, &sums->back()))
            return false;
        counts->push_back(static_cast<double>(n));
    }
    return true;
}

std::string check(Dataset& d, const QueryCase& c) {
    std::vector<RowChecksum> ours;
    std::vector<RowChecksum> theirs;
    std::vector<double> ourCounts;
    std::vector<double> theirCounts;
    if (!fold(d.engine, c.sql, c, &ours, &ourCounts))
        return d.engine.error();
    if (!fold(d.sqlite, c.sqliteSql, c, &theirs, &theirCounts))
        return d.sqlite.error();
    for (size_t i = 0; i < ours.size(); ++i)
        if (ourCounts[i] != theirCounts[i] || !ours[i].Agrees(theirs[i]))
            return std::string(c.name) + ": the two sides' rows differ";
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
    const std::string& sql = std::is_same_v<Side, EngineSide> ? c.sql : c.sqliteSql;
    int64_t rows = 0;
    for (auto _ : state) {
        for (const Values& v : c.executions) {
            int64_t n = 0;
            if (!side.Query(sql, v, &n)) {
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
            const std::string name = std::string(c.name) + (engine ? "/engine" : "/sqlite");
            auto* b = engine ? benchmark::RegisterBenchmark(name.c_str(), benchQuery<EngineSide>, c)
                             : benchmark::RegisterBenchmark(name.c_str(), benchQuery<SqliteSide>, c);
            b->Arg(rows)->ArgName("rows")->Unit(benchmark::kMicrosecond)->UseRealTime();
        }
    }
}

}  // namespace

// --with_100k_rows adds the cases on 100,000 notes to those on 20,000; --check runs those on 20,000 once each and
// ends 1 when one stops with an error (CheckRun.h).
int main(int argc, char** argv) {
    const bool check = benchsql::takeCheckFlag(&argc, argv);
    bool large = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--with_100k_rows") == 0)
            large = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (CVDatabaseManager::Init() != 1) {
        std::fprintf(stderr, "the engine could not be initialised\n");
        return 1;
    }
    registerSize(20000);
    if (large && !check)
        registerSize(100000);
    namePeerInContext();
    const int status = benchsql::runRegistered(argc, argv, check);
    current().reset();
    CVDatabaseManager::Fini();
    return status;
}
