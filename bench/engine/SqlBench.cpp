// The engine's SQL beside SQLite's on the same rows and the same queries, through each one's programming
// interface: the engine's CVApi (prepared statements with parameters, result sets) and SQLite's C interface
// (SQLCipher's library without a key, so plain SQLite pages).
//
// Data: a sales application in miniature, the same rows in both (a fixed-seed generator).
//   pedido_linea  the order lines, `rows` of them (1,000 and 100,000; 1,000,000 with --with_1m_rows):
//                 12 columns of integers, NUMERIC(10,2), DOUBLE, DATE and VARCHAR; indexes on pedido_id,
//                 articulo_id, fecha and codigo
//   pedido        the orders, one per 10 lines, with their point of sale and date; index on pdv_id
//   pdv           the points of sale, one per 1,000 lines (at least 10)
//   articulo      the articles, 1,000
//   venta_mes     the sales of each point of sale by family and month (8 families, 24 months), keyed by the
//                 point of sale's name, the family and the month (texts; the names' first bytes are the same
//                 for every point of sale)
// Both sides run the same SQL text (SQLite its own where it names a derived table's columns), tables declared
// alike ("INTEGER PRIMARY KEY": SQLite's row id, the engine's primary key index). One difference: SQLite's
// index on codigo is declared COLLATE NOCASE, so that its case-insensitive LIKE may use it; the engine's text
// comparisons ignore case by default, and the data is all lower case, so both select the same rows.
//
// Settings, as far as each allows: pages of 4 KiB; a cache of 16 MiB on both (the engine's cache size, minimum
// and maximum all set to it; SQLite's cache_size), which holds every page at 1,000 rows but not at 100,000; every
// commit flushed (the engine's commit_flush default, "immediate"; SQLite in WAL with synchronous=FULL); one connection
// each (SQLite in exclusive locking mode).
//
// Cases (each named "<case>/engine" and "<case>/sqlite", with the argument rows): a point lookup by key (100
// per iteration), an index range with ORDER BY, LIKE 'abc%', joins of 2, 3 and 4 tables, a month's sales by city
// (the points of sale joined to venta_mes by its text key, the month bound to its third key column), chain joins of 32, 33
// and 64 tables of ten rows, written in chain order and (33 and 64) with the FROM list shuffled (past 32 the
// engine keeps a connected order instead of costing each table), GROUP BY with and
// without an index, COUNT(*), DISTINCT, derived tables (grouped, DISTINCT) on the inner side of a join, a sort
// over an unindexed column of up to 100,000 rows, a bulk INSERT
// of `rows` rows in one transaction, an UPDATE and a DELETE of 10 % of the lines, each committed, a commit of 75
// new lines (the engine's flushes a commit counted); and the
// point lookups again on a pair of encrypted databases holding the same rows (the engine's AES under DBKEY,
// SQLCipher's under PRAGMA key, both with pages of 4 KiB). The bulk insert reports each side's files, in
// bytes, after its rows are committed and SQLite's write-ahead log is checkpointed into its file (counter
// file_bytes: the database file and the files beside it). A query
// iteration steps through every row and reads whether the first column is null. Before the first timed
// iteration of a case, its query runs once on both sides and the row counts must agree (the writes: the
// affected rows must be the expected count); otherwise the case stops with an error.
//
// Built by the default build, run by hand (a release build for figures that mean anything). A quick run:
// build/release/bench/engine/engine_sql_bench --benchmark_filter=rows:1000/
// The test command runs it with --check: the cases on 1,000 lines once each, ending 1 when one stops with an error.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "CheckRun.h"
#include "SqlSides.h"
#include "engine/api/CVApi.h"
#include "engine/core/storage/CVDbFile.h"

namespace {

using namespace benchsql;

constexpr int64_t kArticles = 1000;
constexpr int kLookupsPerIteration = 100;

const char* const kCities[] = {"sevilla", "madrid", "bilbao", "valencia", "zaragoza", "malaga", "murcia", "vigo"};
const char* const kChannels[] = {"horeca", "alimentacion", "conveniencia"};
const char* const kFamilies[] = {"cerveza", "agua", "refresco", "vino", "sidra", "zumo", "licor", "otros"};
const char* const kStates[] = {"abierto", "servido", "facturado", "anulado"};
constexpr int64_t kDays = 730;  // orders spread over two years from 2024-01-01

// The months of venta_mes, "202401" to "202512".
constexpr int64_t kMonths = 24;
std::string monthOf(int64_t m) {
    char text[8];
    std::snprintf(text, sizeof text, "%04d%02d", static_cast<int>(2024 + m / 12), static_cast<int>(1 + m % 12));
    return text;
}

// Three-letter code prefixes, "abc" the first of 100: LIKE 'abc%' selects about 1 % of the lines.
std::string codePrefix(int64_t k) {
    return {static_cast<char>('a' + k / 10), static_cast<char>('b' + k % 10), 'c'};
}

// The rows of every table for a number of order lines.
struct Data {
    int64_t lines = 0;
    int64_t orders = 0;
    int64_t pdvs = 0;
    std::vector<Values> pdv, articulo, pedido, pedidoLinea, ventaMes;
    std::vector<double> articlePrice;
    std::vector<int64_t> orderDay;
};

Data makeData(int64_t lines) {
    Data d;
    d.lines = lines;
    d.orders = (lines + 9) / 10;
    d.pdvs = std::max<int64_t>(10, lines / 1000);
    Lcg g(0x5A1E5ull + static_cast<uint64_t>(lines));
    for (int64_t id = 1; id <= d.pdvs; ++id) {
        d.pdv.push_back({id, "pdv " + std::to_string(id), std::string(kCities[g.Below(8)]),
                         std::string(kChannels[g.Below(3)]), dateOf(g.Below(kDays))});
    }
    for (int64_t id = 1; id <= kArticles; ++id) {
        const double price = static_cast<double>(50 + g.Below(5000)) / 100.0;
        d.articlePrice.push_back(price);
        d.articulo.push_back({id, "art" + std::to_string(100000 + id), "articulo numero " + std::to_string(id),
                              std::string(kFamilies[g.Below(8)]), price});
    }
    for (int64_t id = 1; id <= d.orders; ++id) {
        const int64_t day = (id - 1) * kDays / d.orders;
        d.orderDay.push_back(day);
        d.pedido.push_back({id, 1 + g.Below(d.pdvs), dateOf(day), std::string(kStates[g.Below(4)]),
                            static_cast<double>(g.Below(100000)) / 100.0});
    }
    for (int64_t id = 1; id <= lines; ++id) {
        const int64_t order = (id - 1) / 10 + 1;
        const int64_t article = 1 + g.Below(kArticles);
        const int64_t quantity = 1 + g.Below(48);
        const double price = d.articlePrice[static_cast<size_t>(article - 1)];
        const double discount = static_cast<double>(g.Below(26)) / 100.0;
        std::string code = codePrefix(g.Below(100)) + std::to_string(10000 + g.Below(90000));
        std::string description = g.Below(5) == 0 ? std::string() : "linea " + std::to_string(id);
        d.pedidoLinea.push_back({id, order, (id - 1) % 10 + 1, article, quantity, price, discount,
                                 static_cast<double>(quantity) * price * (1 - discount),
                                 dateOf(d.orderDay[static_cast<size_t>(order - 1)]), code, description,
                                 std::string(kStates[g.Below(4)])});
    }
    // Last, so that the rows above stay those of the runs before this table.
    for (int64_t id = 1; id <= d.pdvs; ++id) {
        for (int64_t f = 0; f < 8; ++f) {
            for (int64_t m = 0; m < kMonths; ++m) {
                d.ventaMes.push_back({static_cast<int64_t>(d.ventaMes.size()) + 1, "pdv " + std::to_string(id),
                                      std::string(kFamilies[f]), monthOf(m), 1 + g.Below(500),
                                      static_cast<double>(g.Below(1000000)) / 100.0});
            }
        }
    }
    return d;
}

const char* const kSchema[] = {
    "CREATE TABLE pdv (id INTEGER PRIMARY KEY, nombre VARCHAR(60) NOT NULL, ciudad VARCHAR(40) NOT NULL, "
    "canal VARCHAR(20) NOT NULL, alta DATE NOT NULL)",
    "CREATE TABLE articulo (id INTEGER PRIMARY KEY, codigo VARCHAR(20) NOT NULL, descripcion VARCHAR(60) NOT NULL, "
    "familia VARCHAR(20) NOT NULL, precio NUMERIC(10,2) NOT NULL)",
    "CREATE TABLE pedido (id INTEGER PRIMARY KEY, pdv_id INTEGER NOT NULL, fecha DATE NOT NULL, "
    "estado VARCHAR(10) NOT NULL, total DOUBLE NOT NULL)",
    "CREATE TABLE pedido_linea (id INTEGER PRIMARY KEY, pedido_id INTEGER NOT NULL, linea SMALLINT NOT NULL, "
    "articulo_id INTEGER NOT NULL, cantidad INTEGER NOT NULL, precio NUMERIC(10,2) NOT NULL, "
    "descuento DOUBLE NOT NULL, importe DOUBLE NOT NULL, fecha DATE NOT NULL, codigo VARCHAR(20) NOT NULL, "
    "descripcion VARCHAR(60), estado VARCHAR(10) NOT NULL)",
    "CREATE TABLE venta_mes (id INTEGER PRIMARY KEY, pdv VARCHAR(20) NOT NULL, familia VARCHAR(20) NOT NULL, mes "
    "VARCHAR(6) NOT NULL, "
    "cantidad INTEGER NOT NULL, importe DOUBLE NOT NULL)",
    "CREATE TABLE carga (id INTEGER PRIMARY KEY, pedido_id INTEGER NOT NULL, linea SMALLINT NOT NULL, "
    "articulo_id INTEGER NOT NULL, cantidad INTEGER NOT NULL, precio NUMERIC(10,2) NOT NULL, "
    "descuento DOUBLE NOT NULL, importe DOUBLE NOT NULL, fecha DATE NOT NULL, codigo VARCHAR(20) NOT NULL, "
    "descripcion VARCHAR(60), estado VARCHAR(10) NOT NULL)",
};

// The same on both sides but for the collation of the LIKE index.
const char* const kIndexes[] = {
    "CREATE INDEX pedido_pdv ON pedido (pdv_id)",
    "CREATE INDEX linea_pedido ON pedido_linea (pedido_id)",
    "CREATE INDEX linea_articulo ON pedido_linea (articulo_id)",
    "CREATE INDEX linea_fecha ON pedido_linea (fecha)",
    "CREATE INDEX venta_mes_clave ON venta_mes (pdv, familia, mes)",
};
const char kEngineCodeIndex[] = "CREATE INDEX linea_codigo ON pedido_linea (codigo)";
const char kSqliteCodeIndex[] = "CREATE INDEX linea_codigo ON pedido_linea (codigo COLLATE NOCASE)";

std::string insertSql(const char* table, size_t columns) {
    std::string sql = std::string("INSERT INTO ") + table + " VALUES (";
    for (size_t i = 0; i < columns; ++i) {
        sql += i ? ", ?" : "?";
    }
    return sql + ")";
}

// Both databases filled with the same rows, kept for every case of one size.
struct Dataset {
    int64_t rows = 0;
    Data data;
    TempDir dir;
    EngineSide engine;
    SqliteSide sqlite;
    std::string error;  // of the set-up; empty when both are ready
    // The encrypted pair with the same rows, made on first use.
    std::unique_ptr<EngineSide> encryptedEngine;
    std::unique_ptr<SqliteSide> encryptedSqlite;
    std::string encryptedError;
    std::map<std::string, std::string> checks;  // case name -> "" (counts agree) or the mismatch
};

// The chain tables cadena1 .. cadena64: ten rows each, b of a row naming the a of the next table's row, an
// index on a. The chain joins read 32, 33 and 64 of them: past 32 tables the engine does not cost each table
// but keeps a connected order, taking next a table that a condition joins to those before it (one it can seek
// first), from a table that no condition could seek.
constexpr int kChainTables = 64;
constexpr int kChainRows = 10;
constexpr uint64_t kChainFromSeed = 5;  // the shuffle of the shuffled chain joins' FROM lists

std::string chainTable(int t) {
    return "cadena" + std::to_string(t);
}

// SELECT over cadena1 .. cadena<n> joined in a chain by equality; with a seed, the FROM list shuffled by it
// (written neighbours then mostly share no condition).
const char* chainJoinSql(int n, uint64_t fromSeed = 0) {
    static std::map<std::pair<int, uint64_t>, std::string> texts;
    std::string& sql = texts[{n, fromSeed}];
    if (sql.empty()) {
        std::vector<int> tables;
        std::string where;
        for (int t = 1; t <= n; ++t) {
            tables.push_back(t);
            if (t < n)
                where += (t > 1 ? " AND " : "") + chainTable(t) + ".b = " + chainTable(t + 1) + ".a";
        }
        if (fromSeed != 0) {
            Lcg g(fromSeed);
            for (size_t i = tables.size(); i > 1; --i)
                std::swap(tables[i - 1], tables[static_cast<size_t>(g.Below(static_cast<int64_t>(i)))]);
        }
        std::string from;
        for (int t : tables)
            from += (from.empty() ? "" : ", ") + chainTable(t);
        sql = "SELECT cadena1.id, " + chainTable(n) + ".id FROM " + from + " WHERE " + where;
    }
    return sql.c_str();
}

template <typename Side>
bool fill(Side& side, const Data& data, const char* codeIndex) {
    // Schema changes first: the engine runs them only while no other statement of the database is prepared.
    for (const char* sql : kSchema) {
        if (!side.Exec(sql)) {
            return false;
        }
    }
    for (int t = 1; t <= kChainTables; ++t) {
        const std::string name = chainTable(t);
        if (!side.Exec("CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b INTEGER NOT NULL)") ||
            !side.Exec("CREATE INDEX " + name + "_a ON " + name + " (a)")) {
            return false;
        }
    }
    for (const char* sql : kIndexes) {
        if (!side.Exec(sql)) {
            return false;
        }
    }
    if (!side.Exec(codeIndex) || !side.Commit()) {
        return false;
    }
    const std::pair<const char*, const std::vector<Values>*> tables[] = {{"pdv", &data.pdv},
                                                                         {"articulo", &data.articulo},
                                                                         {"pedido", &data.pedido},
                                                                         {"pedido_linea", &data.pedidoLinea},
                                                                         {"venta_mes", &data.ventaMes}};
    for (const auto& [table, rows] : tables) {
        const std::string sql = insertSql(table, rows->front().size());
        for (const Values& row : *rows) {
            if (!side.Run(sql, row)) {
                return false;
            }
        }
    }
    for (int t = 1; t <= kChainTables; ++t) {
        const std::string sql = insertSql(chainTable(t).c_str(), 3);
        for (int64_t i = 1; i <= kChainRows; ++i) {
            if (!side.Run(sql, Values{i, i, i % kChainRows + 1})) {
                return false;
            }
        }
    }
    return side.Commit();
}

// The dataset in use; released before the engine shuts down.
std::unique_ptr<Dataset>& currentDataset() {
    static std::unique_ptr<Dataset> current;
    return current;
}

// The dataset of a size, made on first use; the one of another size is dropped first (the cases of one
// size are registered together).
Dataset& dataset(int64_t rows) {
    std::unique_ptr<Dataset>& current = currentDataset();
    if (!current || current->rows != rows) {
        current.reset();
        current = std::make_unique<Dataset>();
        Dataset& d = *current;
        d.rows = rows;
        d.data = makeData(rows);
        d.error = makeBothSides(d.dir, d.engine, "bench.db", d.sqlite, "bench.sqlite", [&](auto& side) {
            const bool engine = std::is_same_v<std::remove_cvref_t<decltype(side)>, EngineSide>;
            return fill(side, d.data, engine ? kEngineCodeIndex : kSqliteCodeIndex);
        });
    }
    return *current;
}

// A query case: its SQL (SQLite's own text where the dialects differ) and the parameters of each execution of
// one iteration.
struct QueryCase {
    const char* name;
    const char* sql;
    std::function<std::vector<Values>(const Data&)> executions;
    const char* sqliteSql = nullptr;  // null: the same text as the engine's
};

const std::vector<QueryCase>& queryCases() {
    static const std::vector<QueryCase> cases = {
        {"point_lookup",
         "SELECT id, pedido_id, articulo_id, cantidad, precio, importe, fecha, codigo FROM pedido_linea WHERE id = ?",
         [](const Data& d) {
             std::vector<Values> keys;
             Lcg g(7);
             for (int i = 0; i < kLookupsPerIteration; ++i) {
                 keys.push_back({1 + g.Below(d.lines)});
             }
             return keys;
         }},
        {"index_range_order_by",
         "SELECT id, fecha, importe FROM pedido_linea WHERE fecha BETWEEN ? AND ? ORDER BY fecha, id",
         [](const Data&) {
             return std::vector<Values>{Values{dateOf(300), dateOf(306)}};
         }},
        {"like_prefix", "SELECT id, codigo FROM pedido_linea WHERE codigo LIKE 'abc%'",
         [](const Data&) { return std::vector<Values>{Values{}}; }},
        {"join2_order_lines_articles",
         "SELECT l.linea, a.codigo, a.descripcion, l.cantidad, l.importe FROM pedido_linea l "
         "JOIN articulo a ON a.id = l.articulo_id WHERE l.pedido_id = ? ORDER BY l.linea",
         [](const Data& d) { return std::vector<Values>{Values{d.orders / 2}}; }},
        {"join3_pdv_orders_lines",
         "SELECT p.id, p.fecha, l.linea, a.descripcion, l.importe FROM pedido p "
         "JOIN pedido_linea l ON l.pedido_id = p.id JOIN articulo a ON a.id = l.articulo_id "
         "WHERE p.pdv_id = ? ORDER BY p.fecha, p.id, l.linea",
         [](const Data& d) { return std::vector<Values>{Values{d.pdvs / 2}}; }},
        {"join4_sales_by_channel",
         "SELECT v.canal, a.familia, COUNT(*), SUM(l.importe) FROM pdv v JOIN pedido p ON p.pdv_id = v.id "
         "JOIN pedido_linea l ON l.pedido_id = p.id JOIN articulo a ON a.id = l.articulo_id "
         "WHERE v.ciudad = ? AND p.fecha BETWEEN ? AND ? GROUP BY v.canal, a.familia",
         [](const Data& d) {
             return std::vector<Values>{Values{d.pdv.front()[2], dateOf(90), dateOf(179)}};
         }},
        // Every point of sale's sales of one month: the lookups by the key's first column would read every
        // month of every point of sale, of which the month keeps one in 24.
        {"month_sales_by_city",
         "SELECT v.ciudad, SUM(m.importe), COUNT(*) FROM pdv v JOIN venta_mes m ON m.pdv = v.nombre "
         "WHERE m.mes = ? GROUP BY v.ciudad",
         [](const Data&) { return std::vector<Values>{Values{monthOf(kMonths - 3)}}; }},
        {"group_by_indexed", "SELECT articulo_id, COUNT(*), SUM(cantidad) FROM pedido_linea GROUP BY articulo_id",
         [](const Data&) { return std::vector<Values>{Values{}}; }},
        {"group_by_unindexed", "SELECT cantidad, COUNT(*), SUM(importe) FROM pedido_linea GROUP BY cantidad",
         [](const Data&) { return std::vector<Values>{Values{}}; }},
        {"count", "SELECT COUNT(*) FROM pedido_linea", [](const Data&) { return std::vector<Values>{Values{}}; }},
        {"distinct", "SELECT DISTINCT articulo_id FROM pedido_linea",
         [](const Data&) { return std::vector<Values>{Values{}}; }},
        {"chain_join_32", chainJoinSql(32), [](const Data&) { return std::vector<Values>{Values{}}; }},
        {"chain_join_33", chainJoinSql(33), [](const Data&) { return std::vector<Values>{Values{}}; }},
        {"chain_join_64", chainJoinSql(64), [](const Data&) { return std::vector<Values>{Values{}}; }},
        {"chain_join_33_shuffled", chainJoinSql(33, kChainFromSeed),
         [](const Data&) { return std::vector<Values>{Values{}}; }},
        {"chain_join_64_shuffled", chainJoinSql(64, kChainFromSeed),
         [](const Data&) { return std::vector<Values>{Values{}}; }},
        // An uncorrelated IN and NOT IN whose sub-query column has no index.
        {"in_unindexed", "SELECT COUNT(*) FROM pedido WHERE id IN (SELECT cantidad FROM pedido_linea)",
         [](const Data&) { return std::vector<Values>{Values{}}; }},
        {"not_in_unindexed", "SELECT COUNT(*) FROM pedido WHERE id NOT IN (SELECT cantidad FROM pedido_linea)",
         [](const Data&) { return std::vector<Values>{Values{}}; }},
        // Equality joins of up to 20,000 lines with 20,000 on columns without an index (lines of the same
        // quantity at the same position): the inner side is read once into a keyed copy on our side, into an
        // automatic index on SQLite's.
        {"join_unindexed",
         "SELECT COUNT(*) FROM pedido_linea a JOIN pedido_linea b ON b.cantidad = a.cantidad AND b.linea = a.linea "
         "WHERE a.id <= 20000 AND b.id <= 20000",
         [](const Data&) { return std::vector<Values>{Values{}}; }},
        {"left_join_unindexed",
         "SELECT COUNT(*), COUNT(b.id) FROM pedido_linea a LEFT JOIN pedido_linea b "
         "ON b.cantidad = a.cantidad AND b.linea = a.linea AND b.id <= 10000 WHERE a.id <= 20000",
         [](const Data&) { return std::vector<Values>{Values{}}; }},
        {"join_unindexed_text",
         "SELECT COUNT(*) FROM pedido_linea a JOIN pedido_linea b ON b.descripcion = a.descripcion "
         "WHERE a.id <= 20000 AND b.id <= 20000 AND a.descripcion <> ''",
         [](const Data&) { return std::vector<Values>{Values{}}; }},
        // The same join on a computed key (integer arithmetic that could overflow): still a keyed copy, which
        // falls back to the nested loop only where a key fails.
        {"join_unindexed_computed",
         "SELECT COUNT(*) FROM pedido_linea a JOIN pedido_linea b ON b.cantidad = a.cantidad - 1 AND b.linea = a.linea "
         "WHERE a.id <= 20000 AND b.id <= 20000",
         [](const Data&) { return std::vector<Values>{Values{}}; }},
        // Derived tables on the inner side of a join, computed once per execution: grouped and joined on its
        // key (read through a keyed copy), and DISTINCT joined by a comparison that no key serves. SQLite names
        // a derived table's columns in its select list.
        {"derived_grouped_join",
         "SELECT COUNT(*) FROM pedido_linea y JOIN (SELECT articulo_id, COUNT(*) FROM pedido_linea GROUP BY "
         "articulo_id) AS d(k, n) ON y.cantidad = d.k",
         [](const Data&) { return std::vector<Values>{Values{}}; },
         "SELECT COUNT(*) FROM pedido_linea y JOIN (SELECT articulo_id AS k, COUNT(*) AS n FROM pedido_linea GROUP BY "
         "articulo_id) AS d ON y.cantidad = d.k"},
        {"derived_distinct_range_join",
         "SELECT COUNT(*) FROM pedido y JOIN (SELECT DISTINCT cantidad FROM pedido_linea) AS d(k) "
         "ON y.id < d.k WHERE y.id <= 1000",
         [](const Data&) { return std::vector<Values>{Values{}}; },
         "SELECT COUNT(*) FROM pedido y JOIN (SELECT DISTINCT cantidad AS k FROM pedido_linea) AS d "
         "ON y.id < d.k WHERE y.id <= 1000"},
        {"sort_unindexed",
         "SELECT id, importe, descripcion FROM pedido_linea WHERE id <= 100000 ORDER BY importe DESC, id",
         [](const Data&) { return std::vector<Values>{Values{}}; }},
    };
    return cases;
}

// Runs one iteration of a case on a side: every execution, summing the rows.
template <typename Side>
bool runQueries(Side& side, const QueryCase& c, const std::vector<Values>& executions, int64_t* rows) {
    *rows = 0;
    for (const Values& values : executions) {
        int64_t n = 0;
        const char* sql = c.sql;
        if constexpr (std::is_same_v<Side, SqliteSide>) {
            if (c.sqliteSql != nullptr)
                sql = c.sqliteSql;
        }
        if (!side.Query(sql, values, &n)) {
            return false;
        }
        *rows += n;
    }
    return true;
}

// Once per check name and size: the rows of one iteration on both sides; "" when they agree.
const std::string& checkQuery(Dataset& d, const std::string& name, EngineSide& engine, SqliteSide& sqlite,
                              const QueryCase& c, const std::vector<Values>& executions) {
    auto found = d.checks.find(name);
    if (found != d.checks.end()) {
        return found->second;
    }
    std::string& result = d.checks[name];
    int64_t engineRows = 0;
    int64_t sqliteRows = 0;
    if (!runQueries(engine, c, executions, &engineRows)) {
        result = engine.error();
    } else if (!runQueries(sqlite, c, executions, &sqliteRows)) {
        result = sqlite.error();
    } else if (engineRows != sqliteRows) {
        result =
            name + ": the engine gives " + std::to_string(engineRows) + " rows, SQLite " + std::to_string(sqliteRows);
    }
    return result;
}

template <typename Side>
Side& sideOf(Dataset& d);
template <>
EngineSide& sideOf<EngineSide>(Dataset& d) {
    return d.engine;
}
template <>
SqliteSide& sideOf<SqliteSide>(Dataset& d) {
    return d.sqlite;
}

// The encrypted pair of a dataset, made and filled on first use; false with encryptedError set.
constexpr char kEncryptionKey[] = "bench-key-4096";

bool encryptedPair(Dataset& d) {
    if (!d.encryptedEngine && d.encryptedError.empty()) {
        d.encryptedEngine = std::make_unique<EngineSide>();
        d.encryptedSqlite = std::make_unique<SqliteSide>();
        if (!d.encryptedEngine->Create(d.dir.file("encrypted.db"), kEncryptionKey) ||
            !fill(*d.encryptedEngine, d.data, kEngineCodeIndex)) {
            d.encryptedError = d.encryptedEngine->error();
        } else if (!d.encryptedSqlite->Create(d.dir.file("encrypted.sqlite"), kEncryptionKey) ||
                   !fill(*d.encryptedSqlite, d.data, kSqliteCodeIndex)) {
            d.encryptedError = d.encryptedSqlite->error();
        }
    }
    return d.encryptedError.empty();
}

template <typename Side>
Side& encryptedSideOf(Dataset& d);
template <>
EngineSide& encryptedSideOf<EngineSide>(Dataset& d) {
    return *d.encryptedEngine;
}
template <>
SqliteSide& encryptedSideOf<SqliteSide>(Dataset& d) {
    return *d.encryptedSqlite;
}

// A query case on the plain pair, or (encrypted) on the encrypted one.
template <typename Side>
void benchQuery(benchmark::State& state, const QueryCase& c, bool encrypted) {
    Dataset& d = dataset(state.range(0));
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    if (encrypted && !encryptedPair(d)) {
        state.SkipWithError(d.encryptedError.c_str());
        return;
    }
    const std::vector<Values> executions = c.executions(d.data);
    const std::string& mismatch = encrypted ? checkQuery(d, std::string(c.name) + "_encrypted", *d.encryptedEngine,
                                                         *d.encryptedSqlite, c, executions)
                                            : checkQuery(d, c.name, d.engine, d.sqlite, c, executions);
    if (!mismatch.empty()) {
        state.SkipWithError(mismatch.c_str());
        return;
    }
    Side& side = encrypted ? encryptedSideOf<Side>(d) : sideOf<Side>(d);
    int64_t rows = 0;
    for (auto _ : state) {
        if (!runQueries(side, c, executions, &rows)) {
            state.SkipWithError(side.error().c_str());
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(executions.size()));
}

// The writes. Each checks its own count against the one the data gives, so that both sides agree.
std::string expectCount(const char* what, int64_t got, int64_t expected) {
    return got == expected
               ? std::string()
               : std::string(what) + ": " + std::to_string(got) + " rows, expected " + std::to_string(expected);
}

// Every line into the empty table carga in one transaction, committed; emptied again outside the timing.
template <typename Side>
void benchBulkInsert(benchmark::State& state) {
    Dataset& d = dataset(state.range(0));
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    Side& side = sideOf<Side>(d);
    const std::string sql = insertSql("carga", d.data.pedidoLinea.front().size());
    uint64_t fileBytes = 0;
    for (auto _ : state) {
        bool ok = true;
        for (size_t i = 0; ok && i < d.data.pedidoLinea.size(); ++i) {
            ok = side.Run(sql, d.data.pedidoLinea[i]);
        }
        if (!ok || !side.Commit()) {
            state.SkipWithError(side.error().c_str());
            break;
        }
        state.PauseTiming();
        if (!side.Checkpoint()) {
            state.SkipWithError(side.error().c_str());
            break;
        }
        fileBytes = filesOf(side.path());
        int64_t count = 0;
        int64_t deleted = 0;
        std::string mismatch;
        if (!side.Query("SELECT COUNT(*) FROM carga", {}, &count) || !side.Run("DELETE FROM carga", {}, &deleted) ||
            !side.Commit()) {
            mismatch = side.error();
        } else {
            mismatch = expectCount("bulk insert", deleted, d.rows);
        }
        if (!mismatch.empty()) {
            state.SkipWithError(mismatch.c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = static_cast<double>(fileBytes);
    state.SetItemsProcessed(state.iterations() * d.rows);
}

// 10 % of the lines (linea = 3) changed in two columns no other case counts on, committed.
template <typename Side>
void benchUpdate(benchmark::State& state) {
    Dataset& d = dataset(state.range(0));
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    Side& side = sideOf<Side>(d);
    const std::string sql =
        "UPDATE pedido_linea SET descuento = descuento + 0.01, importe = importe * 0.99 "
        "WHERE linea = 3";
    const int64_t expected = d.rows / 10;
    for (auto _ : state) {
        int64_t affected = 0;
        if (!side.Run(sql, {}, &affected) || !side.Commit()) {
            state.SkipWithError(side.error().c_str());
            break;
        }
        if (const std::string mismatch = expectCount("update", affected, expected); !mismatch.empty()) {
            state.SkipWithError(mismatch.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * expected);
}

// 10 % of the lines (linea = 7) deleted, committed; put back outside the timing.
template <typename Side>
void benchDelete(benchmark::State& state) {
    Dataset& d = dataset(state.range(0));
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    Side& side = sideOf<Side>(d);
    const std::string insert = insertSql("pedido_linea", d.data.pedidoLinea.front().size());
    const int64_t expected = d.rows / 10;
    for (auto _ : state) {
        int64_t affected = 0;
        if (!side.Run("DELETE FROM pedido_linea WHERE linea = 7", {}, &affected) || !side.Commit()) {
            state.SkipWithError(side.error().c_str());
            break;
        }
        state.PauseTiming();
        std::string mismatch = expectCount("delete", affected, expected);
        bool ok = mismatch.empty();
        for (size_t i = 6; ok && i < d.data.pedidoLinea.size(); i += 10) {
            ok = side.Run(insert, d.data.pedidoLinea[i]);
        }
        if (ok && !side.Commit()) {
            ok = false;
        }
        if (!ok) {
            state.SkipWithError(mismatch.empty() ? side.error().c_str() : mismatch.c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * expected);
}

// The engine's flushes so far (its database files'), for the flushes a commit makes.
uint64_t engineFlushes() {
    return cvDbFileFlushCount();
}

// A durable commit of 75 order lines, as an order entered on a tablet: new ids past the table's, each a copy of an
// existing line (its order, article and date, so that the four indexes take entries all over), inserted and
// committed; deleted again, and committed, outside the timing. Counter flushes: the engine's flushes a timed
// commit (SQLite's WAL flushes once).
constexpr int64_t kCommitRows = 75;

template <typename Side>
void benchCommitRows(benchmark::State& state) {
    Dataset& d = dataset(state.range(0));
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    Side& side = sideOf<Side>(d);
    const std::string sql = insertSql("pedido_linea", d.data.pedidoLinea.front().size());
    const int64_t firstId = d.rows + 1;
    const std::string remove = "DELETE FROM pedido_linea WHERE id >= " + std::to_string(firstId);
    Lcg g(0xC0441Full);
    uint64_t flushes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Values> lines;
        for (int64_t k = 0; k < kCommitRows; ++k) {
            Values line = d.data.pedidoLinea[static_cast<size_t>(g.Below(d.rows))];
            line[0] = firstId + k;
            lines.push_back(std::move(line));
        }
        const uint64_t before = engineFlushes();
        state.ResumeTiming();
        bool ok = true;
        for (size_t i = 0; ok && i < lines.size(); ++i) {
            ok = side.Run(sql, lines[i]);
        }
        if (!ok || !side.Commit()) {
            state.SkipWithError(side.error().c_str());
            break;
        }
        state.PauseTiming();
        flushes += engineFlushes() - before;
        int64_t deleted = 0;
        std::string mismatch;
        if (!side.Run(remove, {}, &deleted) || !side.Commit()) {
            mismatch = side.error();
        } else {
            mismatch = expectCount("commit of lines", deleted, kCommitRows);
        }
        if (!mismatch.empty()) {
            state.SkipWithError(mismatch.c_str());
            break;
        }
        state.ResumeTiming();
    }
    if constexpr (std::is_same_v<Side, EngineSide>) {
        state.counters["flushes"] =
            state.iterations() > 0 ? static_cast<double>(flushes) / static_cast<double>(state.iterations()) : 0;
    }
    state.SetItemsProcessed(state.iterations() * kCommitRows);
}

void registerSize(int64_t rows) {
    auto configure = [rows](benchmark::internal::Benchmark* b) {
        b->Arg(rows)->ArgName("rows")->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (const QueryCase& c : queryCases()) {
        configure(
            benchmark::RegisterBenchmark((std::string(c.name) + "/engine").c_str(), benchQuery<EngineSide>, c, false));
        configure(
            benchmark::RegisterBenchmark((std::string(c.name) + "/sqlite").c_str(), benchQuery<SqliteSide>, c, false));
    }
    // The prepared point lookups on the encrypted pair, where the SQLite side is SQLCipher.
    if (kPeerEncrypts) {
        const QueryCase& lookup = queryCases().front();
        configure(benchmark::RegisterBenchmark("point_lookup_encrypted/engine", benchQuery<EngineSide>, lookup, true));
        configure(benchmark::RegisterBenchmark("point_lookup_encrypted/sqlite", benchQuery<SqliteSide>, lookup, true));
    }
    configure(benchmark::RegisterBenchmark("bulk_insert/engine", benchBulkInsert<EngineSide>));
    configure(benchmark::RegisterBenchmark("bulk_insert/sqlite", benchBulkInsert<SqliteSide>));
    configure(benchmark::RegisterBenchmark("update_10pct/engine", benchUpdate<EngineSide>));
    configure(benchmark::RegisterBenchmark("update_10pct/sqlite", benchUpdate<SqliteSide>));
    configure(benchmark::RegisterBenchmark("delete_10pct/engine", benchDelete<EngineSide>));
    configure(benchmark::RegisterBenchmark("delete_10pct/sqlite", benchDelete<SqliteSide>));
    configure(benchmark::RegisterBenchmark("commit_75_rows/engine", benchCommitRows<EngineSide>));
    configure(benchmark::RegisterBenchmark("commit_75_rows/sqlite", benchCommitRows<SqliteSide>));
}

}  // namespace

// --with_1m_rows adds the cases on 1,000,000 lines to those on 1,000 and 100,000; --check runs those on 1,000
// once each and ends 1 when one stops with an error (CheckRun.h).
int main(int argc, char** argv) {
    const bool check = benchsql::takeCheckFlag(&argc, argv);
    bool large = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--with_1m_rows") == 0) {
            large = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (CVDatabaseManager::Init() != 1) {
        std::fprintf(stderr, "the engine could not be initialised\n");
        return 1;
    }
    registerSize(1000);
    if (!check) {
        registerSize(100000);
    }
    if (large && !check) {
        registerSize(1000000);
    }
    namePeerInContext();
    const int status = benchsql::runRegistered(argc, argv, check);
    currentDataset().reset();
    CVDatabaseManager::Fini();
    return status;
}
