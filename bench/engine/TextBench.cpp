// Wide rows with long accented texts beside SQLite, the same rows and the same SQL through each one's programming
// interface (SqlSides.h: pages of 4 KiB, a cache of 16 MiB, every commit flushed, one connection each).
//
// Data: nota, the notes a field sales force writes about its points of sale, `rows` of them (20,000): an id, the
// point of sale, a random order key, a date, an author's name, a title of 40 to 120 characters and a body of 200
// to 2,000, both of Spanish words with accented letters (about one character in twelve), in UTF-8; one body in
// ten holds "entrega" (in one of three cases) and one title in eight "señal", each somewhere inside. Neither text
// holds those words' letters otherwise, so that the engine's collation (which ignores case and accents) and
// SQLite's LIKE (which ignores the case of ASCII letters) select the same rows.
//
// Cases (each "<case>/engine" and "<case>/sqlite"):
//   like_inside_body     SELECT id FROM nota WHERE cuerpo LIKE '%entrega%'   (a word inside the long texts)
//   like_inside_title    SELECT id FROM nota WHERE titulo LIKE '%señal%'     (an accented word inside the titles)
//   create_index_title   CREATE INDEX on the titles of the filled table, committed (dropped outside the timing)
//   create_index_order   CREATE INDEX on the random order key of the filled table, committed
//   insert_random_index  every row into the empty table carga, which has an index on the random order key, in one
//                        transaction, committed (emptied again outside the timing)
// Before the first timed iteration of a query case both sides run it once and the row counts must agree; an
// index built must give the rows in its order on both sides (counted).
//
// The test command runs it with --check: every case once, ending 1 when one stops with an error. Built by the
// default build, run by hand in the release build, one core a side:
//   taskset -c 3 build/release/bench/engine/engine_text_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "CheckRun.h"
#include "SqlSides.h"
#include "engine/api/CVApi.h"

namespace {

using namespace benchsql;

constexpr int64_t kRows = 20000;

// Words of the texts: none holds the letters of "entrega" or "señal" in a row, with or without accents.
const char* const kWords[] = {
    "el",       "pedido",  "llegó",       "tarde",       "y",         "el",        "camión",    "descargó",
    "cajas",    "de",      "cerveza",     "en",          "la",        "cafetería", "del",       "número",
    "diez",     "según",   "información", "del",         "encargado", "habrá",     "que",       "revisar",
    "régimen",  "de",      "visitas",     "mañana",      "por",       "la",        "mañana",    "también",
    "pingüino", "acción",  "promoción",   "descuento",   "también",   "está",      "pendiente", "el",
    "cobro",    "cliente", "nuevo",       "frigorífico", "vacío",     "terraza",   "invierno",  "verano",
    "dueño",    "Ávila",   "Cádiz",       "Málaga",      "León",      "Córdoba",   "Logroño",   "Jaén",
};
const char* const kAuthors[] = {"Begoña Ibáñez", "José Martín",     "Íñigo Peña",   "María Núñez",
                                "Ramón Gómez",   "Lucía Cañizares", "Andrés Muñoz", "Sofía Álvarez"};
const char* const kBodyWord[] = {"entrega", "Entrega", "ENTREGA"};

// Characters (not bytes) of a UTF-8 text.
size_t characters(const std::string& s) {
    size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Words until the text has at least `length` characters, `word` (when not null) after a random one of them.
std::string text(Lcg& g, size_t length, const char* word) {
    std::string out;
    const size_t wordAt = word != nullptr ? static_cast<size_t>(g.Below(static_cast<int64_t>(length))) : length;
    bool placed = word == nullptr;
    while (characters(out) < length) {
        if (!out.empty())
            out += ' ';
        out += kWords[g.Below(static_cast<int64_t>(std::size(kWords)))];
        if (!placed && characters(out) >= wordAt) {
            out += ' ';
            out += word;
            placed = true;
        }
    }
    if (!placed)
        out += std::string(" ") + word;
    return out;
}

std::vector<Values> makeRows() {
    std::vector<Values> rows;
    Lcg g(187);
    for (int64_t id = 1; id <= kRows; ++id) {
        const char* bodyWord = g.Below(10) == 0 ? kBodyWord[g.Below(3)] : nullptr;
        const char* titleWord = g.Below(8) == 0 ? "señal" : nullptr;
        std::string title = text(g, static_cast<size_t>(40 + g.Below(81)), titleWord);
        std::string body = text(g, static_cast<size_t>(200 + g.Below(1801)), bodyWord);
        rows.push_back({id, 1 + g.Below(2000), static_cast<int64_t>(g.Next()), dateOf(g.Below(730)),
                        std::string(kAuthors[g.Below(static_cast<int64_t>(std::size(kAuthors)))]), std::move(title),
                        std::move(body)});
    }
    return rows;
}

const char kColumns[] =
    " (id INTEGER PRIMARY KEY, pdv_id INTEGER NOT NULL, orden INTEGER NOT NULL, fecha DATE NOT NULL, "
    "autor VARCHAR(60) NOT NULL, titulo VARCHAR(400) NOT NULL, cuerpo VARCHAR(8000) NOT NULL)";
const char kInsertNota[] = "INSERT INTO nota VALUES (?, ?, ?, ?, ?, ?, ?)";

struct Dataset {
    std::vector<Values> rows;
    TempDir dir{"engine_text_bench"};
    EngineSide engine;
    SqliteSide sqlite;
    std::string error;
    std::vector<std::string> checked;  // query cases whose counts agree
};

template <typename Side>
bool fill(Side& side, const std::vector<Values>& rows) {
    if (!side.Exec(std::string("CREATE TABLE nota") + kColumns) ||
        !side.Exec(std::string("CREATE TABLE carga") + kColumns) ||
        !side.Exec("CREATE INDEX carga_orden ON carga (orden)") ||
        !side.Exec(std::string("CREATE TABLE carga_titulo") + kColumns) ||
        !side.Exec("CREATE INDEX carga_titulo_titulo ON carga_titulo (titulo)") || !side.Commit())
        return false;
    for (const Values& row : rows) {
        if (!side.Run(kInsertNota, row))
            return false;
    }
    return side.Commit();
}

std::unique_ptr<Dataset>& currentDataset() {
    static std::unique_ptr<Dataset> current;
    return current;
}

Dataset& dataset() {
    std::unique_ptr<Dataset>& d = currentDataset();
    if (!d) {
        d = std::make_unique<Dataset>();
        d->rows = makeRows();
        d->error = makeBothSides(d->dir, d->engine, "text.db", d->sqlite, "text.sqlite",
                                 [&](auto& side) { return fill(side, d->rows); });
    }
    return *d;
}

// The dataset and its side, or null with the case skipped when it could not be made.
template <typename Side>
Side* ready(benchmark::State& state) {
    Dataset& d = dataset();
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return nullptr;
    }
    if constexpr (std::is_same_v<Side, EngineSide>)
        return &d.engine;
    else
        return &d.sqlite;
}

// Both sides' row counts of a query; "" when they agree.
std::string agree(Dataset& d, const std::string& sql) {
    int64_t ours = 0;
    int64_t theirs = 0;
    if (!d.engine.Query(sql, {}, &ours))
        return d.engine.error();
    if (!d.sqlite.Query(sql, {}, &theirs))
        return d.sqlite.error();
    if (ours != theirs || ours == 0)
        return sql + ": the engine gives " + std::to_string(ours) + " rows, SQLite " + std::to_string(theirs);
    return {};
}

template <typename Side>
void benchLike(benchmark::State& state, const char* sql) {
    Side* const found = ready<Side>(state);
    if (found == nullptr)
        return;
    Side& side = *found;
    Dataset& d = dataset();
    if (std::find(d.checked.begin(), d.checked.end(), sql) == d.checked.end()) {
        if (const std::string mismatch = agree(d, sql); !mismatch.empty()) {
            state.SkipWithError(mismatch.c_str());
            return;
        }
        d.checked.emplace_back(sql);
    }
    int64_t rows = 0;
    for (auto _ : state) {
        if (!side.Query(sql, {}, &rows)) {
            state.SkipWithError(side.error().c_str());
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The engine names an index by its table.
template <typename Side>
std::string dropIndex(const std::string& index) {
    if constexpr (std::is_same_v<Side, EngineSide>)
        return "DROP INDEX nota." + index;
    else
        return "DROP INDEX " + index;
}

// CREATE INDEX over the filled table and its commit; the rows read back in the index's order (they must all be
// there), and the index dropped, outside the timing.
template <typename Side>
void benchCreateIndex(benchmark::State& state, const char* column) {
    Side* const found = ready<Side>(state);
    if (found == nullptr)
        return;
    Side& side = *found;
    const std::string index = std::string("nota_") + column;
    const std::string create = "CREATE INDEX " + index + " ON nota (" + column + ")";
    const std::string ordered = std::string("SELECT id FROM nota WHERE ") + column +
                                " >= " + (std::string(column) == "titulo" ? "''" : "0") + " ORDER BY " + column;
    for (auto _ : state) {
        side.CloseStatements();
        if (!side.Exec(create) || !side.Commit()) {
            state.SkipWithError(side.error().c_str());
            break;
        }
        state.PauseTiming();
        int64_t rows = 0;
        std::string mismatch;
        if (!side.Query(ordered, {}, &rows))
            mismatch = side.error();
        else if (rows != kRows)
            mismatch = create + ": " + std::to_string(rows) + " rows in the index's order";
        side.CloseStatements();
        if (mismatch.empty() && (!side.Exec(dropIndex<Side>(index)) || !side.Commit()))
            mismatch = side.error();
        if (!mismatch.empty()) {
            state.SkipWithError(mismatch.c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Every row into carga, indexed by its random order key, in one transaction, committed; emptied again outside the
// timing.
template <typename Side>
void benchInsertRandomIndex(benchmark::State& state, const char* table) {
    Side* const found = ready<Side>(state);
    if (found == nullptr)
        return;
    Side& side = *found;
    const std::vector<Values>& rows = dataset().rows;
    const std::string insert = std::string("INSERT INTO ") + table + " VALUES (?, ?, ?, ?, ?, ?, ?)";
    for (auto _ : state) {
        bool ok = true;
        for (size_t i = 0; ok && i < rows.size(); ++i)
            ok = side.Run(insert, rows[i]);
        if (!ok || !side.Commit()) {
            state.SkipWithError(side.error().c_str());
            break;
        }
        state.PauseTiming();
        int64_t deleted = 0;
        if (!side.Run(std::string("DELETE FROM ") + table, {}, &deleted) || !side.Commit() || deleted != kRows) {
            state.SkipWithError(deleted != kRows ? "the insert did not store every row" : side.error().c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void registerCases() {
    auto configure = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    static const char kLikeBody[] = "SELECT id FROM nota WHERE cuerpo LIKE '%entrega%'";
    static const char kLikeTitle[] = "SELECT id FROM nota WHERE titulo LIKE '%señal%'";
    configure(benchmark::RegisterBenchmark("like_inside_body/engine", benchLike<EngineSide>, kLikeBody));
    configure(benchmark::RegisterBenchmark("like_inside_body/sqlite", benchLike<SqliteSide>, kLikeBody));
    configure(benchmark::RegisterBenchmark("like_inside_title/engine", benchLike<EngineSide>, kLikeTitle));
    configure(benchmark::RegisterBenchmark("like_inside_title/sqlite", benchLike<SqliteSide>, kLikeTitle));
    configure(benchmark::RegisterBenchmark("create_index_title/engine", benchCreateIndex<EngineSide>, "titulo"));
    configure(benchmark::RegisterBenchmark("create_index_title/sqlite", benchCreateIndex<SqliteSide>, "titulo"));
    configure(benchmark::RegisterBenchmark("create_index_order/engine", benchCreateIndex<EngineSide>, "orden"));
    configure(benchmark::RegisterBenchmark("create_index_order/sqlite", benchCreateIndex<SqliteSide>, "orden"));
    configure(benchmark::RegisterBenchmark("create_index_pdv/engine", benchCreateIndex<EngineSide>, "pdv_id"));
    configure(benchmark::RegisterBenchmark("create_index_pdv/sqlite", benchCreateIndex<SqliteSide>, "pdv_id"));
    configure(benchmark::RegisterBenchmark("insert_random_index/engine", benchInsertRandomIndex<EngineSide>, "carga"));
    configure(benchmark::RegisterBenchmark("insert_random_index/sqlite", benchInsertRandomIndex<SqliteSide>, "carga"));
    configure(
        benchmark::RegisterBenchmark("insert_text_index/engine", benchInsertRandomIndex<EngineSide>, "carga_titulo"));
    configure(
        benchmark::RegisterBenchmark("insert_text_index/sqlite", benchInsertRandomIndex<SqliteSide>, "carga_titulo"));
}

}  // namespace

// --check runs every case once and ends 1 when one stops with an error (CheckRun.h).
int main(int argc, char** argv) {
    const bool check = benchsql::takeCheckFlag(&argc, argv);
    if (CVDatabaseManager::Init() != 1) {
        std::fprintf(stderr, "the engine could not be initialised\n");
        return 1;
    }
    registerCases();
    namePeerInContext();
    const int status = benchsql::runRegistered(argc, argv, check);
    currentDataset().reset();
    CVDatabaseManager::Fini();
    return status;
}
