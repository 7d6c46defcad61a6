// The twenty statements the screens run most on their main paths, on the engine beside SQLite, over the KOLVA
// and CMKT package databases of a home synchronised from the scaled demo back end (SynchronisedHome.h:
// KOLVAET_BENCH_SCALE, KOLVAET_BENCH_HOME). The statements are the generated finders' own texts (the generated
// classes' findAll, named queries and child finders) and, for the stores' own reads, the texts the object
// layer's query builder writes for them; their parameters are bound with the kinds the object layer binds (texts,
// and the surrogate keys of child finders as integers), their values taken from the rows of the home.
//
// Each step runs in a process of its own (SideRun.h): the home is made or reused; the tables the statements read
// (with their "_os" copies) are copied with their rows, primary keys and every index into one SQLite file beside
// it (encrypted under a key of its own when the package databases are), and the bound values and how to read
// each column are drawn from the data; then each side runs every statement once untimed and --repeat times,
// and reports its fastest time. Printed per statement: both times, the ratio (SQLite's time over the engine's:
// above 1 the engine is faster) and whether both gave the same rows; then the geometric mean and the worst.
// Settings as in engine_sql_bench: a 16 MiB cache on both sides, one connection each. Its SQLite side is the
// system's library, or SQLCipher in engine_screens_bench_sqlcipher (SqlitePeer.h); the home and the statements come
// from engine_screens_home, a program beside it.
//
//   KOLVAET_BENCH_HOME=/dev/shm/homes KOLVAET_BENCH_SCALE=250 taskset -c 2 build/release/bench/app/engine_screens_bench
//       [--repeat=R (5)] [--runs=N (1)] [--cases=a,b] [--cpu-time] [--engine-only] [--plans]
// --runs=N takes turns N times (each statement's fastest over all of them counts), --cpu-time times by each
// process's CPU time, --engine-only runs the engine's side alone, --plans writes the engine's plan of each
// statement to stderr. Ends 0 when both sides gave the same rows for every statement.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ScreensCases.h"
#include "SideRun.h"
#include "SqlSides.h"
#include "engine/api/CVApi.h"

namespace {

using namespace benchsql;
using namespace screensbench;

// The first step: the home program beside this one (ScreensHome.cpp) makes or reuses the home and writes the
// connections and the cases; its report lines come back on the pipe.
int makeHome(const Files& f, FILE* out) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string program = (self.parent_path() / "engine_screens_home").string();
    std::fflush(out);
    if (::dup2(::fileno(out), STDOUT_FILENO) < 0) {
        std::fprintf(out, "E home the report pipe could not be passed on\n");
        return 1;
    }
    ::execl(program.c_str(), program.c_str(), f.connections.c_str(), static_cast<char*>(nullptr));
    std::fprintf(out, "E home %s could not be started\n", program.c_str());
    return 1;
}

// Columns by their SQL type code (GetColumnSqlTypeCode): 1..8 the integers, 12 double, 13 float, 14 numeric,
// 15 binary, 17 long varchar, 18 long binary; the others (dates, times, texts) are read as text.
bool isNumber(int code) {
    return (code >= 1 && code <= 8) || (code >= 12 && code <= 14);
}

// An integer column: an integer type, or a numeric without places.
bool isInteger(int code, uint32_t scale) {
    return (code >= 1 && code <= 8) || (code == 14 && scale == 0);
}

bool isBinary(int code) {
    return code == 15 || code == 18;
}

bool isLong(int code) {
    return code == 17 || code == 18;
}

std::string engineError(CVConnection* c) {
    char buffer[256];
    cvApiErrorText(c->GetLastError(), buffer, sizeof buffer);
    return buffer;
}

// A column's value of the current row as text (NULL: false); long values read in parts.
bool textOf(CVResultSet* rs, uint16_t column, int type, std::string* text) {
    if (rs->IsNull(column)) {
        return false;
    }
    if (isLong(type)) {
        text->clear();
        char part[8192];
        for (uint32_t at = 0;;) {
            const uint32_t got = isBinary(type)
                                     ? rs->ReadBytePart(column, reinterpret_cast<uint8_t*>(part), sizeof part, at)
                                     : rs->ReadTextPart(column, part, sizeof part, at);
            if (got == 0) {
                break;
            }
            text->append(part, got);
            at += got;
        }
        return true;
    }
    // A varchar's length is its text's; any other value's text (a date, a number) is short.
    const uint32_t length = std::max<uint32_t>(rs->GetStringLength(column), 127);
    text->assign(length + 1, '\0');
    rs->GetString(column, text->data(), length + 1);
    text->resize(std::strlen(text->c_str()));
    return true;
}

// The tables of a package database that a statement names (a name followed by neither a letter, a digit nor '_').
bool names(const std::string& sql, const std::string& table) {
    for (size_t at = sql.find(table); at != std::string::npos; at = sql.find(table, at + 1)) {
        const char before = at ? sql[at - 1] : ' ';
        const char after = at + table.size() < sql.size() ? sql[at + table.size()] : ' ';
        auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        if (!word(before) && !word(after)) {
            return true;
        }
    }
    return false;
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Copies a table: its columns as declared, its primary key, every other index, then its rows.
bool copyTable(CVConnection* from, const CVTableDescription& t, SqliteSide& to, int64_t* rows, std::string* error) {
    std::string create = "create table " + quoted(t.name) + " (";
    std::string select, marks;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns[i];
        create += (i ? ", " : "") + quoted(c.name) + " " + c.type + (c.nullable ? " null" : " not null");
        select += (i ? "," : "") + quoted(c.name);
        marks += i ? ",?" : "?";
    }
    std::vector<std::string> indexes;
    for (const auto& ix : t.indexes) {
        std::string columns;
        for (size_t i = 0; i < ix.columns.size(); ++i) {
            columns += (i ? "," : "") + quoted(ix.columns[i]) + (ix.descending[i] ? " desc" : "");
        }
        if (ix.primary) {
            create += ", primary key (" + columns + ")";
        } else {
            indexes.push_back(std::string("create ") + (ix.unique ? "unique " : "") + "index " +
                              quoted(t.name + "__" + ix.name) + " on " + quoted(t.name) + " (" + columns + ")");
        }
    }
    if (!to.Exec(create + ")")) {
        *error = to.error();
        return false;
    }
    CVPreparedStatement* st = from->PrepareStatement(("select " + select + " from " + quoted(t.name)).c_str());
    CVResultSet* rs = st ? st->ExecuteQuery() : nullptr;
    if (!rs) {
        *error = "engine " + t.name + ": " + engineError(from);
        if (st) {
            st->Close();
        }
        return false;
    }
    sqlite3_stmt* insert = nullptr;
    const std::string insertSql = "insert into " + quoted(t.name) + " values (" + marks + ")";
    if (sqlite3_prepare_v2(to.handle(), insertSql.c_str(), -1, &insert, nullptr) != SQLITE_OK) {
        *error = std::string("sqlite ") + sqlite3_errmsg(to.handle());
        rs->Close();
        st->Close();
        return false;
    }
    CVResultSetSchema* schema = rs->GetResultSetSchema();
    std::string text;
    bool ok = true;
    while (ok && rs->Next()) {
        for (uint16_t c = 1; c <= t.columns.size(); ++c) {
            const int type = schema->GetColumnSqlTypeCode(c);
            const int at = static_cast<int>(c);
            if (rs->IsNull(c)) {
                sqlite3_bind_null(insert, at);
            } else if (isInteger(type, schema->GetColumnScale(c))) {
                sqlite3_bind_int64(insert, at, rs->GetIntegerOfType(c, kCVValueInt64));
            } else if (isBinary(type)) {
                textOf(rs, c, type, &text);
                sqlite3_bind_blob(insert, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            } else {
                // Decimals as their exact text: SQLite's numeric columns take them as numbers.
                textOf(rs, c, type, &text);
                sqlite3_bind_text(insert, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
        }
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        ++*rows;
    }
    if (!ok) {
        *error = "sqlite " + t.name + ": " + sqlite3_errmsg(to.handle());
    } else if (from->GetEngineConnection()->sqlcode < 0) {
        ok = false;
        *error = "engine " + t.name + ": " + engineError(from);
    }
    sqlite3_finalize(insert);
    rs->Close();
    st->Close();
    for (const std::string& sql : indexes) {
        if (ok && !to.Exec(sql)) {
            ok = false;
            *error = to.error();
        }
    }
    return ok;
}

// The rows of a case's values query, each a call's values; an integer column gives integers.
bool valueRows(CVConnection* c, const std::string& sql, std::vector<Values>* rows, std::string* error) {
    CVPreparedStatement* st = c->PrepareStatement(sql.c_str());
    CVResultSet* rs = st ? st->ExecuteQuery() : nullptr;
    if (!rs) {
        *error = "engine \"" + sql + "\": " + engineError(c);
        if (st) {
            st->Close();
        }
        return false;
    }
    CVResultSetSchema* schema = rs->GetResultSetSchema();
    const uint16_t columns = schema->GetColumnCount();
    std::string text;
    while (rs->Next()) {
        Values row;
        for (uint16_t col = 1; col <= columns; ++col) {
            const int type = schema->GetColumnSqlTypeCode(col);
            if (isInteger(type, schema->GetColumnScale(col)) && !rs->IsNull(col)) {
                row.emplace_back(rs->GetIntegerOfType(col, kCVValueInt64));
            } else {
                textOf(rs, col, type, &text);
                row.emplace_back(text);
            }
        }
        rows->push_back(std::move(row));
    }
    rs->Close();
    st->Close();
    return true;
}

// The second step: the copy for SQLite, and the plan of every case (how to read each column, the values of
// each call) drawn from the engine's rows.
int prepare(const Files& f, const std::string& liteKey, const std::vector<Case>& cases, FILE* out) {
    std::string texts[2];
    if (!readConnections(f, &texts[0], &texts[1])) {
        std::fprintf(out, "E setup the home's connections were not written\n");
        return 1;
    }
    EngineSide engines[2];
    SqliteSide lite;
    const double start = now();
    if (!engines[0].Open(texts[0]) || !engines[1].Open(texts[1]) || !lite.Create(f.sqlite, liteKey)) {
        std::fprintf(out, "E setup %s%s%s\n", engines[0].error().c_str(), engines[1].error().c_str(),
                     lite.error().c_str());
        return 1;
    }
    int64_t rows = 0;
    int64_t tables = 0;
    for (int p = 0; p < 2; ++p) {
        std::vector<CVTableDescription> described;
        if (!cvConnectionDescribeTables(engines[p].connection(), &described)) {
            std::fprintf(out, "E setup %s\n", engineError(engines[p].connection()).c_str());
            return 1;
        }
        std::set<std::string> wanted;
        for (const Case& c : cases) {
            if (c.package != p) {
                continue;
            }
            for (const auto& t : described) {
                if (names(c.sql, t.name) || names(c.valuesSql, t.name)) {
                    wanted.insert(t.name);
                }
            }
        }
        for (const auto& t : described) {
            if (wanted.count(t.name) == 0) {
                continue;
            }
            std::string error;
            if (!copyTable(engines[p].connection(), t, lite, &rows, &error)) {
                std::fprintf(out, "E setup %s\n", error.c_str());
                return 1;
            }
            ++tables;
        }
    }
    if (!lite.Commit() || !lite.Checkpoint()) {
        std::fprintf(out, "E setup %s\n", lite.error().c_str());
        return 1;
    }
    std::fprintf(out, "C copied_tables %lld\nC copied_rows %lld\nC copy_seconds %.1f\n", static_cast<long long>(tables),
                 static_cast<long long>(rows), now() - start);
    std::ofstream plan(f.plan);
    for (const Case& c : cases) {
        CVConnection* connection = engines[c.package].connection();
        CVPreparedStatement* st = connection->PrepareStatement(c.sql.c_str());
        if (!st) {
            std::fprintf(out, "E %s %s\n", c.name.c_str(), engineError(connection).c_str());
            continue;
        }
        std::string kinds;
        CVResultSetSchema* schema = st->GetResultSetSchema();
        for (uint16_t col = 1; col <= schema->GetColumnCount(); ++col) {
            kinds += isNumber(schema->GetColumnSqlTypeCode(col)) ? 'n' : 't';
        }
        st->Close();
        std::vector<Values> calls;
        if (c.valuesSql.empty()) {
            calls.push_back(c.fixed);
        } else {
            std::vector<Values> found;
            std::string error;
            if (!valueRows(connection, c.valuesSql, &found, &error)) {
                std::fprintf(out, "E %s %s\n", c.name.c_str(), error.c_str());
                continue;
            }
            const auto n = static_cast<int64_t>(found.size());
            const int64_t taken = std::min(n, c.calls);
            Values gathered;
            for (int64_t i = 0; i < taken; ++i) {
                Values& row = found[static_cast<size_t>(i * n / taken)];
                if (c.gather) {
                    gathered.push_back(row.front());
                } else {
                    calls.push_back(std::move(row));
                }
            }
            if (c.gather) {
                // A list shorter than its placeholders repeats its last key, as a screen with fewer rows would not.
                while (!gathered.empty() && gathered.size() < static_cast<size_t>(c.calls)) {
                    gathered.push_back(gathered.back());
                }
                if (!gathered.empty()) {
                    calls.push_back(std::move(gathered));
                }
            }
            if (calls.empty()) {
                std::fprintf(out, "E %s no row gives its values\n", c.name.c_str());
                continue;
            }
        }
        plan << "case\t" << c.name << "\t" << kinds << "\n";
        for (const Values& call : calls) {
            plan << "call";
            for (const Value& v : call) {
                plan << "\t" << planValue(v);
            }
            plan << "\n";
        }
    }
    return plan.good() ? 0 : 1;
}

struct Planned {
    std::string kinds;
    std::vector<Values> calls;
};

std::map<std::string, Planned> readPlan(const Files& f) {
    std::map<std::string, Planned> plan;
    std::ifstream in(f.plan);
    std::string line;
    Planned* current = nullptr;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        if (fields.size() >= 2 && fields[0] == "case") {
            current = &plan[fields[1]];
            current->kinds = fields.size() > 2 ? fields[2] : "";
        } else if (!fields.empty() && fields[0] == "call" && current) {
            Values call;
            for (size_t i = 1; i < fields.size(); ++i) {
                if (fields[i].empty() || fields[i][0] == 't') {
                    call.emplace_back(fields[i].empty() ? std::string() : fields[i].substr(1));
                } else {
                    call.emplace_back(static_cast<int64_t>(std::atoll(fields[i].c_str() + 1)));
                }
            }
            current->calls.push_back(std::move(call));
        }
    }
    return plan;
}

struct Options {
    int repeat = 5;
    int runs = 1;
    std::set<std::string> cases;
    bool cpuTime = false;
    bool engineOnly = false;
    bool plans = false;
    double timer() const { return sideClock(cpuTime); }
};

// A timing step: every planned case on one side, each run once untimed and then --repeat times.
template <typename Run>
void timeCases(const Options& o, const std::vector<Case>& cases, const std::map<std::string, Planned>& plan, FILE* out,
               Run run) {
    for (const Case& c : cases) {
        const auto found = plan.find(c.name);
        if (found == plan.end() || (!o.cases.empty() && o.cases.count(c.name) == 0)) {
            continue;
        }
        const Planned& p = found->second;
        Outcome r;
        std::vector<double> times;
        for (int i = -1; i < o.repeat && r.error.empty(); ++i) {
            RowChecksum sum;
            int64_t rows = 0;
            const double t0 = o.timer();
            for (int64_t round = 0; round < c.rounds && r.error.empty(); ++round) {
                for (const Values& call : p.calls) {
                    int64_t got = 0;
                    if (!run(c, call, p.kinds, &got, &sum, &r.error)) {
                        break;
                    }
                    rows += got;
                }
            }
            if (!r.error.empty()) {
                r.rows = -1;
                break;
            }
            if (i >= 0) {
                times.push_back(o.timer() - t0);
                r.rows = rows;
                r.checksum = sum;
            }
        }
        r.seconds = fastest(times);
        reportOutcome(out, c.name, r);
    }
    reportPeakMemory(out);
}

int engineSide(const Options& o, const Files& f, const std::vector<Case>& cases, FILE* out) {
    std::string texts[2];
    EngineSide sides[2];
    if (!readConnections(f, &texts[0], &texts[1]) || !sides[0].Open(texts[0]) || !sides[1].Open(texts[1])) {
        std::fprintf(out, "E setup %s%s\n", sides[0].error().c_str(), sides[1].error().c_str());
        return 1;
    }
    timeCases(o, cases, readPlan(f), out,
              [&](const Case& c, const Values& call, const std::string& kinds, int64_t* rows, RowChecksum* sum,
                  std::string* error) {
                  EngineSide& side = sides[c.package];
                  if (side.Checksum(c.sql, call, kinds.c_str(), rows, sum)) {
                      return true;
                  }
                  *error = side.error();
                  return false;
              });
    if (o.plans) {
        for (const Case& c : cases) {
            std::fprintf(stderr, "%s:\n%s\n", c.name.c_str(), sides[c.package].PlanText(c.sql).c_str());
        }
    }
    return 0;
}

int sqliteSide(const Options& o, const Files& f, const std::string& liteKey, const std::vector<Case>& cases,
               FILE* out) {
    SqliteSide side;
    if (!side.Create(f.sqlite, liteKey)) {
        std::fprintf(out, "E setup %s\n", side.error().c_str());
        return 1;
    }
    timeCases(o, cases, readPlan(f), out,
              [&](const Case& c, const Values& call, const std::string& kinds, int64_t* rows, RowChecksum* sum,
                  std::string* error) {
                  if (side.Checksum(c.sql, call, kinds.c_str(), rows, sum)) {
                      return true;
                  }
                  *error = side.error();
                  return false;
              });
    return 0;
}

std::set<std::string> listOf(const std::string& text) {
    std::set<std::string> out;
    std::stringstream split(text);
    for (std::string item; std::getline(split, item, ',');) {
        if (!item.empty()) {
            out.insert(item);
        }
    }
    return out;
}

void printFailures(const SideResults& r) {
    for (const std::string& name : r.order) {
        const Outcome& e = r.outcomes.at(name);
        if (e.rows < 0) {
            std::printf("%-28s failed: %s\n", name.c_str(), e.error.c_str());
        }
    }
    if (!r.failure.empty()) {
        std::printf("%s\n", r.failure.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--repeat=", 0) == 0) {
            o.repeat = std::atoi(a.c_str() + 9);
        } else if (a.rfind("--runs=", 0) == 0) {
            o.runs = std::atoi(a.c_str() + 7);
        } else if (a.rfind("--cases=", 0) == 0) {
            o.cases = listOf(a.substr(8));
        } else if (a == "--cpu-time") {
            o.cpuTime = true;
        } else if (a == "--engine-only") {
            o.engineOnly = true;
        } else if (a == "--plans") {
            o.plans = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--repeat=R (5)] [--runs=N (1)] [--cases=NAME,...] [--cpu-time] [--engine-only] "
                         "[--plans]\n",
                         argv[0]);
            return 2;
        }
    }
    if (o.repeat < 1 || o.runs < 1) {
        std::fprintf(stderr, "--repeat and --runs must be at least 1\n");
        return 2;
    }
    TempDir dir("engine_screens_bench");
    if (!dir.ok()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const Files files{dir.file("connections"), dir.file("screens.sqlite"), dir.file("plan")};
    // Without a kept home, the run's folder keeps it until the last step.
    if (!std::getenv("KOLVAET_BENCH_HOME")) {
        ::setenv("KOLVAET_BENCH_HOME", dir.file("home").c_str(), 1);
    }
    const SideResults home = runChild([&files](FILE* out) { return makeHome(files, out); });
    std::vector<Case> cases;
    if (!home.failure.empty() || home.counters.count("scale") == 0 || !readCases(casesFile(files), &cases)) {
        std::printf("the home could not be made\n");
        printFailures(home);
        return 1;
    }
    // The copy is encrypted when the package databases are, under a key of the run's own.
    std::string texts[2];
    if (!readConnections(files, &texts[0], &texts[1])) {
        std::printf("the home's connections were not written\n");
        return 1;
    }
    const std::string liteKey = encrypted(texts[0]) ? "screens" + std::to_string(std::random_device{}()) : "";
    const SideResults prepared = runEngineChild([&](FILE* out) { return prepare(files, liteKey, cases, out); });
    if (!prepared.failure.empty()) {
        std::printf("the copy for SQLite could not be made\n");
        printFailures(prepared);
        return 1;
    }
    std::printf(
        "home at scale %d: %.0f rows of %.0f tables copied in %.1f s; %zu statements, fastest of %d "
        "executions in %d run%s of each side%s\n",
        static_cast<int>(home.counters.at("scale")), prepared.counters.at("copied_rows"),
        prepared.counters.at("copied_tables"), prepared.counters.at("copy_seconds"), cases.size(), o.repeat, o.runs,
        o.runs == 1 ? "" : "s", o.cpuTime ? ", timed by each process's CPU time" : "");
    printFailures(prepared);
    size_t wanted = 0;
    for (const Case& c : cases) {
        wanted += o.cases.empty() || o.cases.count(c.name) != 0;
    }
    SideResults engine, sqlite;
    for (int run = 0; run < o.runs; ++run) {
        keepFastest(&engine, runEngineChild([&](FILE* out) { return engineSide(o, files, cases, out); }));
        if (!o.engineOnly) {
            keepFastest(&sqlite, runChild([&](FILE* out) { return sqliteSide(o, files, liteKey, cases, out); }));
        }
    }
    if (o.engineOnly) {
        std::printf("%-28s %12s %10s\n", "case", "engine ms", "rows");
        bool ok = engine.failure.empty() && prepared.order.empty();
        for (const std::string& name : engine.order) {
            const Outcome& e = engine.outcomes.at(name);
            ok = ok && e.rows >= 0;
            if (e.rows < 0) {
                std::printf("%-28s failed: %s\n", name.c_str(), e.error.c_str());
            } else {
                std::printf("%-28s %12.3f %10lld\n", name.c_str(), e.seconds * 1e3, static_cast<long long>(e.rows));
            }
        }
        return ok && engine.order.size() == wanted ? 0 : 1;
    }
    const bool same = printComparison(engine, sqlite, {});
    return same && prepared.order.empty() && engine.order.size() == wanted ? 0 : 1;
}
