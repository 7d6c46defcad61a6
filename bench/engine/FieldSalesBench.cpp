// The field-sales workload beside SQLite on the same data: tables shaped as the KOLVA package's generated
// schema has them (generated column names, varchar(40) text keys, decimal(28,8) figures, month codes in
// varchar columns, the replicated tables' pending column and their "_os" copies, the package's indexes), filled
// by a seeded generator after the indexes exist, as a first synchronisation fills them. The cases are the
// statements the package's generated finders issue, with their pending filters and bound text keys: points of
// sale and their heads by key, activities by business partner, by plan interval and the agenda's week, the
// results of an activity as its children, monthly figures by their key and by a range of month codes, the
// dashboards' aggregates, a name search with accents, the "top N" lists over two grouped derived tables; then
// the writes of a synchronisation (keyed updates of monthly rows by their three-part text key, upserts in one
// transaction and each in its own) and a delete of a date range.
//
// Each side runs in a process of its own, one after the other (see AnalyticBench.cpp): it creates the schema
// and its indexes, loads the rows in one transaction of prepared INSERTs, runs every query case once untimed
// (the caches then hold what it reads, as when a screen runs its finder again) and then --repeat times, then
// the writes, and reports times, rows, checksums (the rows folded in any order), its peak memory and its files'
// sizes (and file_growth_percent: what the writes added, as a share of the size after the load). A case's time
// is its fastest execution: on a shared machine another tenant's work only ever adds time, for spans of a tenth
// of a second and more, so that a median of a few executions still moved by half from one run to the next. For the upserts each in its own transaction it also reports what one commit costs the file:
// flushes (SQLite's counted by a VFS over its own, the engine's by its database files), write calls and KiB written
// (from /proc/self/io). A finder case runs its statement once per bound key (200 keys), so that its time is what
// a screen opening that many rows spends in the finder (ten times over, so that the time is long enough to
// measure; its rows count each round).
//
// Settings as in engine_sql_bench (SqlSides.h): pages of 4 KiB, a 16 MiB cache, every commit flushed, one
// connection each. Run on one core for figures that compare:
//   taskset -c 2 build/release/bench/engine/engine_fieldsales_bench --scale=1
// --scale=F multiplies the points of sale (20,000 at 1, each with 100 monthly rows: 2,000,000), --repeat=R the
// timed executions of each case (5), --runs=N the processes of each side, taking turns (1; a case's fastest
// time over all of them counts, and every run must give the same rows), --cases=a,b runs only the named cases
// (the load always runs; a case whose cost grows as the square of the rows on both sides,
// activities_by_pdv_name, runs only when named), --skip=a,b runs all but those. --screens runs only the
// statements the screens run as they open (the lists of points of sale, the activities of a status, the name
// search, the agenda's week, the dashboard's month: the generated finders' texts with their parameters' kinds),
// without the writes, their ratios' geometric mean and worst without the load:
//   taskset -c 2 build/release/bench/engine/engine_fieldsales_bench --scale=0.23 --screens
// --engine-only runs the engine's side alone (its times and rows; nothing compared). --check compares the answers
// only: each case runs once, untimed, and the writes once, at a small size (--scale=0.05 unless --scale is given);
// the test command runs it so. Built by the default build, run by hand. Ends 1 when a case's rows differ between
// the sides or a side fails.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "SideRun.h"
#include "SqlSides.h"
#include "engine/api/CVApi.h"
#include "engine/core/storage/CVDbFile.h"

namespace {

using namespace benchsql;

// SQLite's flushes counted: a VFS over the default one whose files count their xSync calls (every other call
// goes straight through). Registered as the default in the SQLite side's own process.
namespace syncvfs {

uint64_t gSyncs = 0;
sqlite3_vfs gVfs;
sqlite3_vfs* gReal = nullptr;

// The file the counting VFS hands out: its methods, then the real VFS's file laid right after it.
struct CountingFile {
    sqlite3_file base;  // first member: what SQLite sees
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<CountingFile*>(f)->real;
}

int closeFile(sqlite3_file* f) {
    return realOf(f)->pMethods ? realOf(f)->pMethods->xClose(realOf(f)) : SQLITE_OK;
}
int readFile(sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
    return realOf(f)->pMethods->xRead(realOf(f), b, n, at);
}
int writeFile(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
    return realOf(f)->pMethods->xWrite(realOf(f), b, n, at);
}
int truncateFile(sqlite3_file* f, sqlite3_int64 size) {
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int syncFile(sqlite3_file* f, int flags) {
    ++gSyncs;
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int lockFile(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int unlockFile(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int checkLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int sectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int deviceFlags(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int shmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void shmBarrier(sqlite3_file* f) {
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int shmUnmap(sqlite3_file* f, int remove) {
    return realOf(f)->pMethods->xShmUnmap(realOf(f), remove);
}
int fetchPage(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), at, n, out);
}
int unfetchPage(sqlite3_file* f, sqlite3_int64 at, void* p) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), at, p);
}

const sqlite3_io_methods kMethods = {3,        closeFile,  readFile,  writeFile,   truncateFile, syncFile,    fileSize,
                                     lockFile, unlockFile, checkLock, fileControl, sectorSize,   deviceFlags, shmMap,
                                     shmLock,  shmBarrier, shmUnmap,  fetchPage,   unfetchPage};

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<CountingFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    const int rc = gReal->xOpen(gReal, name, file->real, flags, outFlags);
    // A real file with methods is closed through ours, even after a failed open.
    file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
}

// Every other call of the VFS is the real one's.
bool install() {
    gReal = sqlite3_vfs_find(nullptr);
    if (!gReal || gReal->iVersion < 3) {
        return false;
    }
    gVfs = *gReal;
    gVfs.zName = "fieldsales_counting";
    gVfs.szOsFile = static_cast<int>(sizeof(CountingFile)) + gReal->szOsFile;
    gVfs.pAppData = gReal->pAppData;
    gVfs.xOpen = openFile;
    return sqlite3_vfs_register(&gVfs, 1) == SQLITE_OK;
}

}  // namespace syncvfs

// A column of a generated table: its name, its SQL type, and how the checksum reads it ('n' a number, 't' a
// text or a date, 'x' a large column that no select list names).
struct Column {
    const char* name;
    const char* type;
    char kind;
};

struct Table {
    const char* name;
    std::vector<Column> columns;
    std::vector<const char*> primaryKey;
    std::vector<std::vector<const char*>> indexes;  // named "<table>_<n>"
    bool replicated;                                // has a "_os" copy and a pending filter
};

// The replicated-row columns after an entity's own (the surrogate key stands among them).
std::vector<Column> withSystemColumns(std::vector<Column> own, const char* surrogate) {
    const std::vector<Column> tail = {{"pending", "tinyint", 'n'},
                                      {"_pc", "char(1)", 't'},
                                      {"_rp", "decimal(20,0)", 'n'},
                                      {"_rf", "decimal(20,0)", 'n'},
                                      {"cvp_operation_header", "long varchar", 'x'},
                                      {"cvp_operation_lobs", "long varchar", 'x'},
                                      {surrogate, "decimal(20,0)", 'n'},
                                      {"_rc", "decimal(20,0)", 'n'},
                                      {"_ds", "tinyint", 'n'},
                                      {"cvpOperation_length", "decimal(20,0)", 'n'},
                                      {"cvpOperationLobs_length", "decimal(20,0)", 'n'}};
    own.insert(own.end(), tail.begin(), tail.end());
    return own;
}

const Table& pdvTable() {
    static const Table t{"kolva_1_0_pdv",
                         withSystemColumns({{"a", "varchar(40)", 't'},
                                            {"b", "varchar(48)", 't'},
                                            {"c", "varchar(40)", 't'},
                                            {"d", "varchar(160)", 't'},
                                            {"e", "varchar(160)", 't'},
                                            {"f", "varchar(40)", 't'},
                                            {"g", "varchar(160)", 't'},
                                            {"h", "varchar(160)", 't'}},
                                           "i"),
                         {"i", "pending"},
                         {{"a"}},
                         true};
    return t;
}

const Table& headTable() {
    static const Table t{"kolva_1_0_pdv_head",
                         withSystemColumns({{"a", "varchar(40)", 't'},
                                            {"b", "varchar(160)", 't'},
                                            {"c", "varchar(160)", 't'},
                                            {"d", "varchar(40)", 't'},
                                            {"e", "varchar(8)", 't'},
                                            {"f", "varchar(8)", 't'},
                                            {"g", "varchar(240)", 't'},
                                            {"h", "varchar(12)", 't'},
                                            {"i", "varchar(80)", 't'},
                                            {"j", "varchar(80)", 't'},
                                            {"l", "varchar(8)", 't'},
                                            {"m", "varchar(80)", 't'}},
                                           "n"),
                         {"n", "pending"},
                         {{"a"}},
                         true};
    return t;
}

// Active activities; the times stay NULL (the generator plans whole days).
const Table& activityTable() {
    static const Table t{
        "kolva_1_0_actvt_active",
        withSystemColumns({{"a", "varchar(160)", 't'}, {"b", "varchar(40)", 't'},  {"c", "varchar(16)", 't'},
                           {"d", "varchar(12)", 't'},  {"e", "varchar(160)", 't'}, {"f", "varchar(4)", 't'},
                           {"g", "date", 't'},         {"h", "date", 't'},         {"i", "time", 't'},
                           {"j", "time", 't'},         {"l", "varchar(40)", 't'},  {"m", "varchar(24)", 't'},
                           {"n", "varchar(20)", 't'},  {"o", "date", 't'},         {"p", "date", 't'},
                           {"q", "date", 't'},         {"r", "time", 't'},         {"s", "time", 't'},
                           {"t", "time", 't'},         {"u", "date", 't'},         {"v", "date", 't'},
                           {"w", "varchar(48)", 't'},  {"x", "varchar(240)", 't'}, {"y", "varchar(40)", 't'}},
                          "z"),
        {"z", "pending"},
        {{"b"}},
        true};
    return t;
}

// The results of an activity (its survey's answers), children of the activity by its surrogate key.
const Table& resultTable() {
    static const Table t{"kolva_1_0_a_actvt_results",
                         [] {
                             std::vector<Column> c = withSystemColumns({{"a", "varchar(40)", 't'},
                                                                        {"b", "varchar(16)", 't'},
                                                                        {"c", "varchar(32)", 't'},
                                                                        {"d", "varchar(16)", 't'},
                                                                        {"e", "varchar(4)", 't'},
                                                                        {"f", "varchar(96)", 't'},
                                                                        {"g", "varchar(16)", 't'}},
                                                                       "h");
                             // The parent's key stands before the surrogate key, as the generator orders them.
                             const auto at = std::find_if(
                                 c.begin(), c.end(), [](const Column& k) { return std::strcmp(k.name, "h") == 0; });
                             c.insert(at, Column{"ACTVTACTIVE1FK", "decimal(20,0)", 'n'});
                             return c;
                         }(),
                         {"h", "pending"},
                         {{"ACTVTACTIVE1FK"}},
                         true};
    return t;
}

// Monthly figures of a point of sale by category and month code (a local entity: no pending state).
const Table& monthlyTable() {
    static const Table t{"kolva_1_0_pdv_vtas_categ_nocerv_dw",
                         {{"a", "varchar(40)", 't'},
                          {"b", "varchar(40)", 't'},
                          {"c", "varchar(24)", 't'},
                          {"d", "varchar(80)", 't'},
                          {"e", "decimal(28,8)", 'n'},
                          {"f", "decimal(28,8)", 'n'},
                          {"g", "decimal(28,8)", 'n'},
                          {"h", "decimal(28,8)", 'n'},
                          {"i", "decimal(28,8)", 'n'},
                          {"j", "decimal(28,8)", 'n'},
                          {"l", "decimal(28,8)", 'n'},
                          {"m", "decimal(28,8)", 'n'},
                          {"n", "decimal(28,8)", 'n'},
                          {"o", "decimal(28,8)", 'n'},
                          {"p", "decimal(20,0)", 'n'}},
                         {"p"},
                         {{"a", "b"}, {"a", "b", "c"}},
                         false};
    return t;
}

// Daily figures of a point of sale by brand, month and day code.
const Table& dailyTable() {
    static const Table t{"kolva_1_0_pdv_vtas_marca_d_dw",
                         {{"a", "varchar(40)", 't'},
                          {"b", "varchar(40)", 't'},
                          {"c", "varchar(24)", 't'},
                          {"d", "varchar(80)", 't'},
                          {"e", "decimal(28,8)", 'n'},
                          {"f", "decimal(28,8)", 'n'},
                          {"g", "decimal(28,8)", 'n'},
                          {"h", "varchar(8)", 't'},
                          {"i", "decimal(20,0)", 'n'}},
                         {"i"},
                         {{"a", "b"}, {"a", "b", "c"}},
                         false};
    return t;
}

std::vector<const Table*> tables() {
    return {&pdvTable(), &headTable(), &activityTable(), &resultTable(), &monthlyTable(), &dailyTable()};
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

std::string createTable(const Table& t, const std::string& name) {
    std::string sql = "create table " + quoted(name) + " (";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        sql += (i ? "," : "") + quoted(t.columns[i].name) + " " + t.columns[i].type + " null";
        if (std::strcmp(t.columns[i].name, "_pc") == 0) {
            sql += " default 'N'";
        }
    }
    sql += ", primary key (";
    for (size_t i = 0; i < t.primaryKey.size(); ++i) {
        sql += (i ? ", " : "") + quoted(t.primaryKey[i]);
    }
    return sql + "))";
}

// The schema with its indexes, before any row: a table and, for a replicated one, its "_os" copy.
std::vector<std::string> schema() {
    std::vector<std::string> out;
    for (const Table* t : tables()) {
        std::vector<std::string> names = {t->name};
        if (t->replicated) {
            names.push_back(std::string(t->name) + "_os");
        }
        for (const std::string& name : names) {
            out.push_back(createTable(*t, name));
            for (size_t i = 0; i < t->indexes.size(); ++i) {
                std::string sql =
                    "create index " + quoted(name + "_" + std::to_string(i + 1)) + " on " + quoted(name) + " (";
                for (size_t c = 0; c < t->indexes[i].size(); ++c) {
                    sql += (c ? "," : "") + quoted(t->indexes[i][c]);
                }
                out.push_back(sql + ")");
            }
        }
    }
    return out;
}

// alias."column" of every column but the large ones, and the checksum's reading of each.
std::string selectList(const Table& t, const char* alias, std::string* kinds) {
    std::string out;
    for (const Column& c : t.columns) {
        if (c.kind == 'x') {
            continue;
        }
        out += (out.empty() ? "" : ",") + std::string(alias) + "." + quoted(c.name);
        *kinds += c.kind;
    }
    return out;
}

// (((x."pending" = 1 or not exists (select x_os."<sk>" from "<table>_os" x_os where x_os."<sk>" = x."<sk>"))))
std::string pendingFilter(const Table& t) {
    const std::string sk = quoted(t.primaryKey.front());
    return "(((x.\"pending\" = 1 or not exists (select x_os." + sk + " from " + quoted(std::string(t.name) + "_os") +
           " x_os where x_os." + sk + " = x." + sk + "))))";
}

// A single finder's text: "SELECT <list> FROM <table> x WHERE <pending filter> and ( <where>)<order>".
std::string finder(const Table& t, const std::string& where, std::string* kinds, const std::string& order = "") {
    std::string sql = "SELECT " + selectList(t, "x", kinds) + " FROM " + quoted(t.name) + " x WHERE ";
    sql += t.replicated ? pendingFilter(t) + " and ( " + where + ")" : where;
    return sql + order;
}

// A findAll's text: every row that the pending state lets the user see, "SELECT <list> FROM <table> x where
// <pending filter>".
std::string findAll(const Table& t, std::string* kinds) {
    return "SELECT " + selectList(t, "x", kinds) + " FROM " + quoted(t.name) + " x where " + pendingFilter(t);
}

std::string insertSql(const Table& t, const std::string& name) {
    std::string sql = "insert into " + quoted(name) + " (";
    std::string marks;
    for (const Column& c : t.columns) {
        if (c.kind == 'x') {
            continue;
        }
        sql += (marks.empty() ? "" : ",") + quoted(c.name);
        marks += marks.empty() ? "?" : ",?";
    }
    return sql + ") values (" + marks + ")";
}

// The sizes of the workload at a scale.
struct Scale {
    int64_t pdvs;
    int64_t reps;  // 200 points of sale each
};

Scale scaleOf(double scale) {
    const auto pdvs = std::max<int64_t>(1000, static_cast<int64_t>(std::llround(20000 * scale)));
    return {pdvs, std::max<int64_t>(1, pdvs / 200)};
}

constexpr int64_t kActivitiesPerPdv = 5;
constexpr int64_t kResultsPerActivity = 2;
constexpr int64_t kCategories = 10;
constexpr int64_t kMonths = 10;  // 202401 .. 202410
constexpr int64_t kBrands = 5;
constexpr int64_t kDays = 3;            // 20241026 .. 20241028
constexpr int64_t kPendingEvery = 97;   // every 97th point of sale and activity has a pending change
constexpr int64_t kActivityDays = 300;  // activities planned over 2024-01-01 .. 2024-10-26

// Ten-digit point-of-sale numbers that share their first bytes, as the back end's do.
std::string pdvKey(int64_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "%010lld", static_cast<long long>(3100000000ll + i * 7));
    return text;
}
std::string repId(int64_t r) {
    char text[32];
    std::snprintf(text, sizeof text, "REP%05lld", static_cast<long long>(r));
    return text;
}
std::string activityId(int64_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "%010lld", static_cast<long long>(1000000000ll + i));
    return text;
}
std::string categoryCode(int64_t c) {
    char text[32];
    std::snprintf(text, sizeof text, "%010lld", static_cast<long long>(5000000000ll + c));
    return text;
}
std::string brandCode(int64_t b) {
    char text[32];
    std::snprintf(text, sizeof text, "M%03lld", static_cast<long long>(b));
    return text;
}
std::string monthCode(int64_t m) {  // m: 0 = 202401
    char text[32];
    std::snprintf(text, sizeof text, "2024%02lld", static_cast<long long>(m + 1));
    return text;
}
std::string dayCode(int64_t d) {
    char text[32];
    std::snprintf(text, sizeof text, "202410%02lld", static_cast<long long>(26 + d));
    return text;
}

// A decimal with eight places from millionths, as text: exact on both sides.
std::string amount(int64_t millionths) {
    const bool negative = millionths < 0;
    const int64_t v = negative ? -millionths : millionths;
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld.%06lld", negative ? "-" : "", static_cast<long long>(v / 1000000),
                  static_cast<long long>(v % 1000000));
    return text;
}

// Names with Spanish letters; no name has a variant that differs only in case or accents, so that both sides'
// LIKE give the same rows whatever their collations fold.
const char* const kKinds[] = {"Bar", "Cafetería", "Restaurante", "Mesón", "Cervecería", "Taberna", "Pub", "Asador"};
const char* const kNames[] = {"Peñalver", "Álvarez", "Muñoz",    "Ibáñez",    "Castaño", "Gómez",     "Martínez",
                              "Sánchez",  "Núñez",   "Quiñones", "Rodríguez", "López",   "Hernández", "Jiménez",
                              "Villar",   "Olmedo",  "Robles",   "Salcedo",   "Tejada",  "Urquijo"};
const char* const kCities[] = {"Madrid", "Sevilla", "Málaga", "Córdoba", "León", "Cádiz", "Jaén", "Ávila"};
const char* const kStatuses[] = {"E0001", "E0002", "E0003"};

template <size_t N>
const char* pick(Lcg& g, const char* const (&list)[N]) {
    return list[g.Below(static_cast<int64_t>(N))];
}

// The days of an activity plan: day 0 is 2024-01-01.
Date planDay(int64_t day) {
    return dateOf(day);
}

// Every row of every table, generated as it is inserted (the same seed on both sides gives the same rows).
template <typename Side>
bool load(Side& side, const Scale& s) {
    Lcg g(0xF1E1Dull + static_cast<uint64_t>(s.pdvs));
    const std::string null;  // the empty text binds NULL
    const std::string pdv = insertSql(pdvTable(), pdvTable().name);
    const std::string pdvOs = insertSql(pdvTable(), std::string(pdvTable().name) + "_os");
    const std::string head = insertSql(headTable(), headTable().name);
    const std::string headOs = insertSql(headTable(), std::string(headTable().name) + "_os");
    const std::string activity = insertSql(activityTable(), activityTable().name);
    const std::string activityOs = insertSql(activityTable(), std::string(activityTable().name) + "_os");
    const std::string result = insertSql(resultTable(), resultTable().name);
    const std::string monthly = insertSql(monthlyTable(), monthlyTable().name);
    const std::string daily = insertSql(dailyTable(), dailyTable().name);
    int64_t activitySk = 0;
    int64_t resultSk = 0;
    int64_t monthlySk = 0;
    int64_t dailySk = 0;
    for (int64_t i = 0; i < s.pdvs; ++i) {
        const std::string key = pdvKey(i);
        const int64_t sk = i + 1;
        const bool pending = i % kPendingEvery == 3;
        const std::string rep = repId(i % s.reps);
        auto pdvRow = [&](int64_t flag) {
            return Values{key,
                          rep,
                          "GC" + std::to_string(i % 50),
                          std::string(pick(g, kNames)),
                          std::string(pick(g, kNames)),
                          "GA" + std::to_string(i % 20),
                          std::string(pick(g, kNames)),
                          std::string(pick(g, kNames)),
                          flag,
                          std::string(flag ? "U" : "N"),
                          null,
                          null,
                          sk,
                          int64_t{0},
                          int64_t{0},
                          int64_t{0},
                          int64_t{0}};
        };
        if (!side.Run(pdv, pdvRow(pending ? 1 : 0)) || (pending && !side.Run(pdvOs, pdvRow(0)))) {
            return false;
        }
        char postal[32];
        std::snprintf(postal, sizeof postal, "%05lld", static_cast<long long>(28000 + g.Below(20000)));
        auto headRow = [&](int64_t flag) {
            return Values{key,
                          std::string(pick(g, kKinds)) + " " + pick(g, kNames) + " " + std::to_string(i),
                          std::string(pick(g, kCities)),
                          std::string(postal),
                          "H" + std::to_string(g.Below(6)),
                          std::string(g.Below(3) == 0 ? "FA" : "FB"),
                          "Calle " + std::string(pick(g, kNames)) + " " + std::to_string(1 + g.Below(200)),
                          std::string("WF"),
                          std::string("Hostelería"),
                          std::string("Frente"),
                          "C" + std::to_string(g.Below(4)),
                          std::string("Clasificación"),
                          flag,
                          std::string(flag ? "U" : "N"),
                          null,
                          null,
                          sk,
                          int64_t{0},
                          int64_t{0},
                          int64_t{0},
                          int64_t{0}};
        };
        if (!side.Run(head, headRow(pending ? 1 : 0)) || (pending && !side.Run(headOs, headRow(0)))) {
            return false;
        }
        for (int64_t k = 0; k < kActivitiesPerPdv; ++k) {
            const int64_t ask = ++activitySk;
            const std::string id = activityId(ask);
            const int64_t day = g.Below(kActivityDays);
            const bool activityPending = ask % kPendingEvery == 5;
            auto activityRow = [&](int64_t flag) {
                return Values{std::string("Bebidas del Sur"),
                              id,
                              "T" + std::to_string(g.Below(5)),
                              "K" + std::to_string(g.Below(3)),
                              std::string("Visita a ") + pick(g, kNames),
                              std::to_string(g.Below(4)),
                              planDay(day),
                              planDay(day),
                              null,
                              null,
                              key,
                              std::string("PDV"),
                              std::string(kStatuses[g.Below(3)]),
                              planDay(day),
                              planDay(day + 7),
                              null,
                              null,
                              null,
                              null,
                              null,
                              null,
                              rep,
                              "Calle " + std::string(pick(g, kNames)),
                              std::string(postal),
                              flag,
                              std::string(flag ? "U" : "N"),
                              null,
                              null,
                              ask,
                              int64_t{0},
                              int64_t{0},
                              int64_t{0},
                              int64_t{0}};
            };
            if (!side.Run(activity, activityRow(activityPending ? 1 : 0)) ||
                (activityPending && !side.Run(activityOs, activityRow(0)))) {
                return false;
            }
            for (int64_t r = 0; r < kResultsPerActivity; ++r) {
                if (!side.Run(result, Values{id, "R" + std::to_string(r), "G" + std::to_string(g.Below(8)),
                                             std::to_string(r + 1), std::string("BUS"), null,
                                             std::to_string(g.Below(1000)), int64_t{0}, std::string("N"), null, null,
                                             ask, ++resultSk, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0}})) {
                    return false;
                }
            }
        }
        for (int64_t c = 0; c < kCategories; ++c) {
            for (int64_t m = 0; m < kMonths; ++m) {
                const int64_t units = g.Below(5000);
                if (!side.Run(monthly,
                              Values{key, categoryCode(c), monthCode(m), "Categoría " + std::to_string(c),
                                     amount(units * 1000000), amount(units * 330000 + g.Below(1000000)),
                                     amount(g.Below(50000000)), amount(g.Below(900000000)), amount(g.Below(50000000)),
                                     amount(g.Below(1000000)), amount(g.Below(200000000) - 100000000),
                                     amount(g.Below(200000000) - 100000000), amount(g.Below(500000000)),
                                     amount(g.Below(200000000) - 100000000), ++monthlySk})) {
                    return false;
                }
            }
        }
        for (int64_t b = 0; b < kBrands; ++b) {
            for (int64_t d = 0; d < kDays; ++d) {
                if (!side.Run(daily, Values{key, brandCode(b), monthCode(kMonths - 1), "Marca " + std::to_string(b),
                                            amount(g.Below(200000000)), amount(g.Below(60000000)),
                                            amount(g.Below(200000000) - 100000000), dayCode(d), ++dailySk})) {
                    return false;
                }
            }
        }
    }
    return side.Commit();
}

// A query case: its statement (SQLite's where the dialects differ: TOP against LIMIT, a derived table's column
// names), how to read its columns, the parameters of each of its executions and how many there are.
struct Query {
    std::string name;
    std::string kinds;
    std::string sql;
    std::string liteSql;  // empty: sql
    int64_t calls = 1;
    std::function<Values(int64_t call)> values = [](int64_t) { return Values{}; };
    bool onRequest = false;  // run only when --cases names it
    bool screen = false;     // a statement a screen runs as it opens (--screens runs these alone)
    int64_t rounds = 1;      // the calls are made this many times per execution (a screen opened again)
};

// The i-th of n keys spread over the points of sale.
int64_t spread(const Scale& s, int64_t i) {
    return (i * 7919 + 11) % s.pdvs;
}

std::vector<Query> queries(const Scale& s) {
    std::vector<Query> list;
    constexpr int64_t kKeys = 200;
    // A finder's 200 calls take milliseconds: timed ten times over, so that one timing is not mostly noise.
    constexpr int64_t kKeyRounds = 10;
    {
        Query q{"pdv_by_key", "", "", "", kKeys};
        q.sql = finder(pdvTable(), "x.\"a\" = ?", &q.kinds);
        q.values = [s](int64_t i) { return Values{pdvKey(spread(s, i))}; };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        Query q{"pdv_head_by_key", "", "", "", kKeys};
        q.sql = finder(headTable(), "x.\"a\" = ?", &q.kinds);
        q.values = [s](int64_t i) { return Values{pdvKey(spread(s, i))}; };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        Query q{"activity_by_key", "", "", "", kKeys};
        q.sql = finder(activityTable(), "x.\"b\" = ?", &q.kinds);
        q.values = [s](int64_t i) { return Values{activityId(1 + (i * 7919) % (s.pdvs * kActivitiesPerPdv))}; };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        Query q{"monthly_by_key", "", "", "", kKeys};
        q.sql = finder(monthlyTable(), "x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?", &q.kinds);
        q.values = [s](int64_t i) {
            return Values{pdvKey(spread(s, i)), categoryCode(i % kCategories), monthCode(i % kMonths)};
        };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        // Children of a parent: a point of sale's months of one category, and an activity's results.
        Query q{"monthly_children", "", "", "", kKeys};
        q.sql = finder(monthlyTable(), "x.\"a\" = ? AND x.\"b\" = ?", &q.kinds);
        q.values = [s](int64_t i) { return Values{pdvKey(spread(s, i)), categoryCode(i % kCategories)}; };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        Query q{"activity_results_children", "", "", "", kKeys};
        q.sql = " " + selectList(resultTable(), "x", &q.kinds) + " from " + quoted(resultTable().name) + " x where " +
                pendingFilter(resultTable()) + " and ( x.\"ACTVTACTIVE1FK\"=?)";
        q.sql = "select" + q.sql;
        q.values = [s](int64_t i) { return Values{1 + (i * 7919) % (s.pdvs * kActivitiesPerPdv)}; };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        // The activities of a business partner (no index on the partner: a scan on both sides).
        Query q{"activities_of_partner", "", "", "", 10};
        q.sql = finder(activityTable(), "x.\"l\" = ? AND ( x.\"n\" = 'E0001' OR x.\"n\" = 'E0002' )", &q.kinds);
        q.values = [s](int64_t i) { return Values{pdvKey(spread(s, i))}; };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        // The agenda's week: the activities planned within it, in plan order.
        Query q{"agenda_week", "", "", "", 10};
        q.sql = finder(activityTable(), "x.\"g\" >= ? AND x.\"h\" <= ?", &q.kinds, " ORDER BY x.\"g\" , x.\"b\"");
        q.values = [](int64_t i) { return Values{planDay(7 * (i + 20)), planDay(7 * (i + 20) + 6)}; };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        // A month range of one point of sale (the dashboard's evolution chart).
        Query q{"monthly_range_of_pdv", "tnn", "", "", kKeys};
        q.sql = "SELECT x.\"c\", SUM(x.\"e\"), SUM(x.\"f\") FROM " + quoted(monthlyTable().name) +
                " x WHERE x.\"a\" = ? AND x.\"c\" >= ? AND x.\"c\" <= ? GROUP BY x.\"c\"";
        q.values = [s](int64_t i) { return Values{pdvKey(spread(s, i)), monthCode(2), monthCode(7)}; };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        // The dashboards' aggregates over every point of sale.
        Query q{"dashboard_month_totals", "tnnn", "", "", 1};
        q.sql = "SELECT x.\"c\", SUM(x.\"e\"), SUM(x.\"f\"), COUNT(*) FROM " + quoted(monthlyTable().name) +
                " x WHERE x.\"c\" >= '202403' AND x.\"c\" <= '202408' GROUP BY x.\"c\"";
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        Query q{"dashboard_category_reach", "tnn", "", "", 1};
        q.sql = "SELECT x.\"b\", COUNT(DISTINCT x.\"a\"), SUM(x.\"h\") FROM " + quoted(monthlyTable().name) +
                " x WHERE x.\"c\" = '202410' AND x.\"f\" > 500 GROUP BY x.\"b\"";
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        Query q{"dashboard_rep_totals", "tnn", "", "", 1};
        q.sql = "SELECT p.\"b\", SUM(x.\"f\"), COUNT(*) FROM " + quoted(pdvTable().name) + " p JOIN " +
                quoted(monthlyTable().name) + " x ON x.\"a\" = p.\"a\" WHERE x.\"c\" = '202410' GROUP BY p.\"b\"";
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        // A month's sales by city: the heads joined to the monthly figures by their text key, the month bound
        // to the key's third column (each point of sale's months of every category lie between).
        Query q{"month_sales_by_city", "tnn", "", "", 1};
        q.sql = "SELECT h.\"c\", SUM(x.\"f\"), COUNT(*) FROM " + quoted(headTable().name) + " h JOIN " +
                quoted(monthlyTable().name) + " x ON x.\"a\" = h.\"a\" WHERE x.\"c\" = ? GROUP BY h.\"c\"";
        q.values = [](int64_t) { return Values{monthCode(kMonths - 1)}; };
        list.push_back(q);
    }
    {
        Query q{"daily_brand_of_pdv", "", "", "", kKeys};
        q.sql = finder(dailyTable(), "x.\"a\" = ? AND x.\"b\" = ?", &q.kinds);
        q.values = [s](int64_t i) { return Values{pdvKey(spread(s, i)), brandCode(i % kBrands)}; };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        // The search by name: the points of sale whose name holds the typed text, with accents.
        Query q{"name_search_accents", "", "", "", 4};
        q.sql = finder(headTable(), "x.\"b\" like ? AND x.\"c\" like ?", &q.kinds, " ORDER BY x.\"b\"");
        const char* const patterns[] = {"%Peñalver%", "Cafetería%", "%Núñez 1%", "Mesón Ibáñez%"};
        q.values = [patterns](int64_t i) { return Values{std::string(patterns[i % 4]), std::string("%")}; };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        // The activities of the points of sale whose name matches, through the generated IN sub-query.
        Query q{"activities_by_pdv_name", "", "", "", 2};
        q.sql = "SELECT " + selectList(activityTable(), "x", &q.kinds) +
                " FROM \"kolva_1_0_actvt_active\" x WHERE "
                "x.\"n\" = ? AND x.\"l\" IN ( SELECT y.\"a\" FROM \"kolva_1_0_pdv_head\" y where (((y.\"pending\" = 1 "
                "or not exists (select y_os.\"n\" from \"kolva_1_0_pdv_head_os\" y_os where y_os.\"n\" = y.\"n\"))) "
                "and ((x.\"pending\" = 1 or not exists (select x_os.\"z\" from \"kolva_1_0_actvt_active_os\" x_os "
                "where x_os.\"z\" = x.\"z\")))) and ( y.\"b\" like ? ))";
        q.values = [](int64_t i) {
            return Values{std::string("E0002"), std::string(i ? "Asador Muñoz%" : "%Gómez 7%")};
        };
        // Its sub-query reads the outer row's pending state: SQLite runs it once per activity, which grows as
        // the square of the points of sale (run with the screens, or when named).
        q.onRequest = true;
        q.screen = true;
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        // The screens' lists as they open: every point of sale's head (the list of points of sale), every point
        // of sale, every result of an activity, the activities of a status (the list of planned activities), the
        // agenda's week (a week's activities, as the finder by plan interval reads them, bound as dates), the
        // dashboard's month.
        Query heads{"screen_pdv_head_list", "", "", "", 1};
        heads.sql = findAll(headTable(), &heads.kinds);
        heads.screen = heads.onRequest = true;
        list.push_back(heads);
        Query pdvs{"screen_pdv_list", "", "", "", 1};
        pdvs.sql = findAll(pdvTable(), &pdvs.kinds);
        pdvs.screen = pdvs.onRequest = true;
        list.push_back(pdvs);
        // The activities' results read whole: their copy table holds no row (no result has a pending change).
        Query results{"screen_results_list", "", "", "", 1};
        results.sql = findAll(resultTable(), &results.kinds);
        results.screen = results.onRequest = true;
        list.push_back(results);
        Query status{"screen_activities_by_status", "", "", "", 1};
        status.sql = finder(activityTable(), "x.\"n\" = ?", &status.kinds);
        status.values = [](int64_t) { return Values{std::string("E0002")}; };
        status.screen = status.onRequest = true;
        list.push_back(status);
        Query week{"screen_agenda_week", "", "", "", 1};
        week.sql = finder(activityTable(), "x.\"g\" >= ? AND x.\"h\" <= ?", &week.kinds);
        week.values = [](int64_t) { return Values{planDay(7 * 30), planDay(7 * 30 + 6)}; };
        week.screen = week.onRequest = true;
        list.push_back(week);
        Query month{"screen_dashboard_month", "tnnn", "", "", 1};
        month.sql = "SELECT x.\"b\", SUM(x.\"e\"), SUM(x.\"f\"), COUNT(*) FROM " + quoted(monthlyTable().name) +
                    " x WHERE x.\"c\" = ? GROUP BY x.\"b\"";
        month.values = [](int64_t) { return Values{monthCode(kMonths - 1)}; };
        month.screen = month.onRequest = true;
        list.push_back(month);
    }
    {
        // The top 20 of a rep's points of sale by growth: two grouped derived tables over the monthly figures.
        Query q{"top_growth_of_rep", "tnn", "", "", 5};
        const std::string month = "SELECT x.\"a\", SUM(x.\"f\") FROM " + quoted(monthlyTable().name) + " x JOIN " +
                                  quoted(pdvTable().name) +
                                  " p ON p.\"a\" = x.\"a\" WHERE p.\"b\" = ? AND x.\"c\" = ? GROUP BY x.\"a\"";
        q.sql = "SELECT TOP 20 c.k, c.v, p.v FROM (" + month + ") AS c(k, v) JOIN (" + month +
                ") AS p(k, v) ON p.k = c.k ORDER BY c.v - p.v DESC, c.k";
        const std::string liteMonth = "SELECT x.\"a\" AS k, SUM(x.\"f\") AS v FROM " + quoted(monthlyTable().name) +
                                      " x JOIN " + quoted(pdvTable().name) +
                                      " p ON p.\"a\" = x.\"a\" WHERE p.\"b\" = ? AND x.\"c\" = ? GROUP BY x.\"a\"";
        q.liteSql = "SELECT c.k, c.v, p.v FROM (" + liteMonth + ") AS c JOIN (" + liteMonth +
                    ") AS p ON p.k = c.k ORDER BY c.v - p.v DESC, c.k LIMIT 20";
        q.values = [s](int64_t i) {
            const std::string rep = repId((i * 37) % s.reps);
            return Values{rep, monthCode(kMonths - 1), rep, monthCode(kMonths - 2)};
        };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    {
        // The same list over every point of sale (the manager's dashboard).
        Query q{"top_growth_all", "tnn", "", "", 1};
        const std::string month = "SELECT x.\"a\", SUM(x.\"f\") FROM " + quoted(monthlyTable().name) +
                                  " x WHERE x.\"c\" = ? GROUP BY x.\"a\"";
        q.sql = "SELECT TOP 20 c.k, c.v, p.v FROM (" + month + ") AS c(k, v) JOIN (" + month +
                ") AS p(k, v) ON p.k = c.k ORDER BY c.v - p.v DESC, c.k";
        const std::string liteMonth = "SELECT x.\"a\" AS k, SUM(x.\"f\") AS v FROM " + quoted(monthlyTable().name) +
                                      " x WHERE x.\"c\" = ? GROUP BY x.\"a\"";
        q.liteSql = "SELECT c.k, c.v, p.v FROM (" + liteMonth + ") AS c JOIN (" + liteMonth +
                    ") AS p ON p.k = c.k ORDER BY c.v - p.v DESC, c.k LIMIT 20";
        q.values = [](int64_t) { return Values{monthCode(kMonths - 1), monthCode(kMonths - 2)}; };
        if (q.calls == kKeys) {
            q.rounds = kKeyRounds;
        }
        list.push_back(q);
    }
    return list;
}

// The writes, as a synchronisation applies them: each a function that runs it once (the run number keeps
// each run's rows apart) and returns false at a failure, *rows the rows it changed.
constexpr int64_t kKeyedUpdates = 10000;
constexpr int64_t kUpserts = 10000;
constexpr int64_t kAutocommitUpserts = 500;
constexpr int64_t kCommitEvery = 500;

std::string updateMonthly() {
    return "UPDATE " + quoted(monthlyTable().name) +
           " SET \"e\" = ?, \"f\" = ? WHERE \"a\" = ? AND \"b\" = ? AND \"c\" = ?";
}

template <typename Side>
bool keyedUpdates(Side& side, const Scale& s, int64_t run, int64_t* rows) {
    Lcg g(0x0DD5ull + static_cast<uint64_t>(run));
    for (int64_t i = 1; i <= kKeyedUpdates; ++i) {
        int64_t affected = 0;
        const int64_t units = g.Below(5000);
        if (!side.Run(updateMonthly(),
                      Values{amount(units * 1000000), amount(units * 330000), pdvKey(g.Below(s.pdvs)),
                             categoryCode(g.Below(kCategories)), monthCode(g.Below(kMonths))},
                      &affected) ||
            (i % kCommitEvery == 0 && !side.Commit())) {
            return false;
        }
        *rows += affected;
    }
    return side.Commit();
}

// An upsert: the row's update by its key, and its insert where no row had the key. Half the keys are of a
// month the load did not make (run 0 inserts them, later runs update them).
template <typename Side>
bool upsert(Side& side, const Scale& s, Lcg& g, int64_t* nextSk, int64_t* rows) {
    const bool fresh = g.Below(2) == 0;
    const std::string key = pdvKey(g.Below(s.pdvs));
    const std::string category = categoryCode(g.Below(kCategories));
    const std::string month = monthCode(fresh ? kMonths : g.Below(kMonths));
    const int64_t units = g.Below(5000);
    int64_t affected = 0;
    if (!side.Run(updateMonthly(), Values{amount(units * 1000000), amount(units * 330000), key, category, month},
                  &affected)) {
        return false;
    }
    if (affected == 0) {
        const std::string zero = amount(0);
        if (!side.Run(insertSql(monthlyTable(), monthlyTable().name),
                      Values{key, category, month, std::string("Categoría"), amount(units * 1000000),
                             amount(units * 330000), zero, zero, zero, zero, zero, zero, zero, zero, (*nextSk)++})) {
            return false;
        }
        affected = 1;
    }
    *rows += affected;
    return true;
}

struct WriteContext {
    Scale scale;
    int64_t nextSk = 0;  // the next monthly surrogate key
};

template <typename Side>
bool upsertsInTransactions(Side& side, WriteContext& c, int64_t run, int64_t* rows) {
    Lcg g(0x5E75ull + static_cast<uint64_t>(run));
    for (int64_t i = 1; i <= kUpserts; ++i) {
        if (!upsert(side, c.scale, g, &c.nextSk, rows) || (i % kCommitEvery == 0 && !side.Commit())) {
            return false;
        }
    }
    return side.Commit();
}

template <typename Side>
bool upsertsAutocommit(Side& side, WriteContext& c, int64_t run, int64_t* rows) {
    Lcg g(0xA7C0ull + static_cast<uint64_t>(run));
    for (int64_t i = 1; i <= kAutocommitUpserts; ++i) {
        if (!upsert(side, c.scale, g, &c.nextSk, rows) || !side.Commit()) {
            return false;
        }
    }
    return true;
}

template <typename Side>
bool updatesByKey(Side& side, WriteContext& c, int64_t run, int64_t* rows) {
    return keyedUpdates(side, c.scale, run, rows);
}

// The activities of one week, deleted as a synchronisation removes a closed period (a different week each run).
template <typename Side>
bool deleteDateRange(Side& side, WriteContext&, int64_t run, int64_t* rows) {
    int64_t affected = 0;
    if (!side.Run("DELETE FROM " + quoted(activityTable().name) + " WHERE \"g\" >= ? AND \"g\" < ?",
                  Values{planDay(7 * run), planDay(7 * run + 7)}, &affected)) {
        return false;
    }
    *rows += affected;
    return side.Commit();
}

template <typename Side>
struct WriteCase {
    const char* name;
    bool (*run)(Side&, WriteContext&, int64_t, int64_t*);
};

template <typename Side>
std::vector<WriteCase<Side>> writeCases() {
    return {{"sync_keyed_updates", updatesByKey<Side>},
            {"sync_upserts", upsertsInTransactions<Side>},
            {"sync_upserts_autocommit", upsertsAutocommit<Side>},
            {"delete_date_range", deleteDateRange<Side>}};
}

// The flushes a side has made so far: SQLite's counted by its VFS; the engine's by its database files (a small
// checkpoint flushes once, one that writes more pages than its header's proof names twice).
uint64_t flushes(SqliteSide&) {
    return syncvfs::gSyncs;
}
uint64_t flushes(EngineSide&) {
    return cvDbFileFlushCount();
}

struct Options {
    double scale = 1;
    int repeat = 5;
    int runs = 1;                 // processes of each side, taking turns; each case's fastest over all of them counts
    std::set<std::string> cases;  // empty: all
    std::set<std::string> skip;
    bool plans = false;       // the engine's plan text of each query case, on stderr
    bool screens = false;     // only the screens' statements, no writes
    bool engineOnly = false;  // the engine's side alone, at sizes where SQLite's would take too long
    // Cases timed by the CPU time of the side's process instead of the wall clock: on a machine that other
    // work loads, a side that shares its core is not charged for the other's time (nor for waits on the disk).
    bool cpuTime = false;
    bool check = false;  // answers only: every case once, untimed
    double timer() const { return sideClock(cpuTime); }
    bool wanted(const std::string& name) const {
        return (cases.empty() || cases.count(name) != 0) && skip.count(name) == 0;
    }
};

// One side's whole run, its results written to out (SideRun.h).
template <typename Side>
int runSide(const Options& o, const char* file, FILE* out) {
    TempDir dir("engine_fieldsales_bench");
    if (!dir.ok()) {
        std::fprintf(out, "E setup mkdtemp failed\n");
        return 1;
    }
    constexpr bool kEngine = std::is_same_v<Side, EngineSide>;
    const std::string path = dir.file(file);
    Side side;
    const Scale s = scaleOf(o.scale);
    auto report = [out](const std::string& name, const Outcome& r) { reportOutcome(out, name, r); };
    auto setupFailed = [out, &side](const char* what) {
        std::fprintf(out, "E %s %s\n", what, side.error().c_str());
        return 1;
    };
    if (!side.Create(path)) {
        return setupFailed("setup");
    }
    for (const std::string& sql : schema()) {
        if (!side.Exec(sql)) {
            return setupFailed("setup");
        }
    }
    if (!side.Commit()) {
        return setupFailed("setup");
    }
    double start = o.timer();
    if (!load(side, s)) {
        return setupFailed("load");
    }
    report("load", Outcome{o.timer() - start, s.pdvs, {}, {}});
    side.CloseStatements();
    if (!side.Checkpoint()) {
        return setupFailed("setup");
    }
    const uint64_t bytesAfterLoad = filesOf(side.path());
    std::fprintf(out, "C file_bytes_after_load %llu\n", static_cast<unsigned long long>(bytesAfterLoad));

    for (const Query& q : queries(s)) {
        const bool asked = o.cases.count(q.name) != 0 || (o.screens && q.screen);
        if (!o.wanted(q.name) || (o.screens && !q.screen) || (q.onRequest && !asked)) {
            continue;
        }
        const std::string& sql = kEngine || q.liteSql.empty() ? q.sql : q.liteSql;
        Outcome r;
        std::vector<double> times;
        // The first execution is not timed: both sides' timings are of warm runs.
        for (int i = -1; i < (o.check ? 0 : o.repeat) && r.error.empty(); ++i) {
            RowChecksum sum;
            int64_t rows = 0;
            const double t0 = o.timer();
            for (int64_t call = 0; call < q.calls * q.rounds && r.error.empty(); ++call) {
                int64_t got = 0;
                if (!side.Checksum(sql, q.values(call % q.calls), q.kinds.c_str(), &got, &sum)) {
                    r.error = side.error();
                    break;
                }
                rows += got;
            }
            if (!r.error.empty()) {
                r.rows = -1;
                break;
            }
            if (i < 0 && !o.check) {
                continue;
            }
            times.push_back(o.timer() - t0);
            r.rows = rows;
            r.checksum = sum;
        }
        r.seconds = fastest(times);
        report(q.name, r);
        if constexpr (kEngine) {
            if (o.plans) {
                std::fprintf(stderr, "%s:\n%s\n", q.name.c_str(), side.PlanText(sql).c_str());
            }
        }
    }
    WriteContext context{s, s.pdvs * kCategories * kMonths + 1};
    for (const WriteCase<Side>& c : writeCases<Side>()) {
        if (!o.wanted(c.name) || o.screens) {
            continue;
        }
        Outcome r;
        std::vector<double> times;
        int64_t rows = 0;
        const bool perCommit = std::strcmp(c.name, "sync_upserts_autocommit") == 0;
        const ProcessWrites writesBefore = processWrites();
        const uint64_t flushesBefore = flushes(side);
        for (int i = 0; i < o.repeat; ++i) {
            const double t0 = o.timer();
            if (!c.run(side, context, i, &rows)) {
                r.error = side.error();
                r.rows = -1;
                break;
            }
            times.push_back(o.timer() - t0);
            r.rows = rows;
        }
        r.seconds = fastest(times);
        report(c.name, r);
        if (perCommit && r.error.empty()) {
            // What each commit of its own costs the file: flushes, write calls and bytes written.
            const ProcessWrites writesAfter = processWrites();
            const double commits = static_cast<double>(kAutocommitUpserts) * o.repeat;
            std::fprintf(out, "C autocommit_flushes_per_commit %.2f\n",
                         static_cast<double>(flushes(side) - flushesBefore) / commits);
            std::fprintf(out, "C autocommit_writes_per_commit %.2f\n",
                         (writesAfter.calls - writesBefore.calls) / commits);
            std::fprintf(out, "C autocommit_kib_per_commit %.2f\n",
                         (writesAfter.bytes - writesBefore.bytes) / 1024 / commits);
        }
    }
    // The rows left after the writes, the same on both sides.
    RowChecksum sum;
    int64_t rows = 0;
    const std::string monthly = quoted(monthlyTable().name);
    if (side.Checksum("SELECT COUNT(*), SUM(\"e\"), SUM(\"f\") FROM " + monthly, {}, "nnn", &rows, &sum) &&
        side.Checksum("SELECT COUNT(*) FROM " + quoted(activityTable().name), {}, "n", &rows, &sum)) {
        report("final_rows", Outcome{0, 2, sum, {}});
    } else {
        std::fprintf(out, "E final_rows %s\n", side.error().c_str());
    }
    if (side.Checkpoint()) {
        // What the writes added to the file, as a share of its size after the load.
        const uint64_t bytesAtEnd = filesOf(side.path());
        std::fprintf(out, "C file_bytes_at_end %llu\n", static_cast<unsigned long long>(bytesAtEnd));
        std::fprintf(out, "C file_growth_percent %.2f\n",
                     bytesAfterLoad == 0 ? 0.0
                                         : (static_cast<double>(bytesAtEnd) - static_cast<double>(bytesAfterLoad)) *
                                               100 / static_cast<double>(bytesAfterLoad));
    }
    reportPeakMemory(out);
    return 0;
}

std::set<std::string> listOf(const std::string& text) {
    std::set<std::string> out;
    for (size_t at = 0; at <= text.size();) {
        const size_t comma = std::min(text.find(',', at), text.size());
        if (comma > at) {
            out.insert(text.substr(at, comma - at));
        }
        at = comma + 1;
    }
    return out;
}

bool parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--scale=", 0) == 0) {
            o->scale = std::atof(a.c_str() + 8);
        } else if (a.rfind("--repeat=", 0) == 0) {
            o->repeat = std::atoi(a.c_str() + 9);
        } else if (a.rfind("--runs=", 0) == 0) {
            o->runs = std::atoi(a.c_str() + 7);
        } else if (a.rfind("--cases=", 0) == 0) {
            o->cases = listOf(a.substr(8));
        } else if (a.rfind("--skip=", 0) == 0) {
            o->skip = listOf(a.substr(7));
        } else if (a == "--plans") {
            o->plans = true;
        } else if (a == "--screens") {
            o->screens = true;
        } else if (a == "--engine-only") {
            o->engineOnly = true;
        } else if (a == "--cpu-time") {
            o->cpuTime = true;
        } else if (a == "--check") {
            o->check = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--scale=F (1)] [--repeat=R (5)] [--runs=N (1)] [--cases=NAME,...] "
                         "[--skip=NAME,...] [--plans] [--screens] [--engine-only] "
                         "[--cpu-time] [--check]\n",
                         argv[0]);
            return false;
        }
    }
    if (o->check) {
        bool scaled = false;
        for (int i = 1; i < argc; ++i) {
            scaled = scaled || std::string(argv[i]).rfind("--scale=", 0) == 0;
        }
        o->scale = scaled ? o->scale : 0.05;
        o->repeat = 1;
        o->runs = 1;
    }
    if (!(o->scale > 0) || o->repeat < 1 || o->runs < 1) {
        std::fprintf(stderr, "--scale must be above 0, --repeat and --runs at least 1\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, &o)) {
        return 2;
    }
    const Scale s = scaleOf(o.scale);
    if (o.check) {
        std::printf("%lld points of sale, %lld monthly rows, the answers compared (each case once: no timing)\n",
                    static_cast<long long>(s.pdvs), static_cast<long long>(s.pdvs * kCategories * kMonths));
    } else {
        std::printf(
            "%lld points of sale, %lld monthly rows, fastest of %d executions per case in %d run%s of each side, "
            "each run in its own process%s\n",
            static_cast<long long>(s.pdvs), static_cast<long long>(s.pdvs * kCategories * kMonths), o.repeat, o.runs,
            o.runs == 1 ? "" : "s", o.cpuTime ? ", timed by each process's CPU time" : "");
    }
    // The sides take turns, run after run: on a shared machine one process's times can be half as long again as
    // the next process's, while the executions within a process agree with each other.
    SideResults engine, sqlite;
    for (int run = 0; run < o.runs; ++run) {
        keepFastest(&engine, runEngineChild([&o](FILE* out) { return runSide<EngineSide>(o, "fieldsales.db", out); }));
        if (o.engineOnly) {
            continue;
        }
        keepFastest(&sqlite, runChild([&o](FILE* out) {
            if (!syncvfs::install()) {
                std::fprintf(out, "E setup the counting VFS could not be installed\n");
                return 1;
            }
            return runSide<SqliteSide>(o, "fieldsales.sqlite", out);
        }));
    }
    if (o.engineOnly) {
        std::printf("%-28s %12s %10s\n", "case", "engine ms", "rows");
        for (const std::string& name : engine.order) {
            const Outcome& e = engine.outcomes.at(name);
            if (e.rows < 0) {
                std::printf("%-28s failed: %s\n", name.c_str(), e.error.c_str());
            } else {
                std::printf("%-28s %12.3f %10lld\n", name.c_str(), e.seconds * 1e3, static_cast<long long>(e.rows));
            }
        }
        return engine.failure.empty() ? 0 : 1;
    }
    // The screens' figures are their statements' alone: the load is reported, not counted.
    const std::vector<std::string> unratioed =
        o.screens ? std::vector<std::string>{"final_rows", "load"} : std::vector<std::string>{"final_rows"};
    return printComparison(engine, sqlite, unratioed) ? 0 : 1;
}
