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
// Settings as in engine_sql_bench: a 16 MiB cache on both sides, one connection each.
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
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SideRun.h"
#include "SqlSides.h"
#include "SynchronisedHome.h"
#include "engine/api/CVApi.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/persistence/ZYRGeneratedClass.h"
#include "packages/cmkt/CmktPackage.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/KolvaPackage.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/text/Utf.h"

namespace {

using namespace benchsql;
using objectlayer::ZYRGeneratedClass;
using Classes = std::span<const ZYRGeneratedClass* const>;

enum Package { kKolva = 0, kCmkt = 1 };

// One statement of a screen: its text, where its bound values come from and how many executions make one
// measurement.
struct Case {
    std::string name;
    Package package;
    std::string sql;
    // Each row a call's values, in placeholder order; empty: one call without values. An integer column binds
    // an integer, any other a text.
    std::string valuesSql;
    int64_t calls = 1;    // at most this many rows of valuesSql, spread over all of them
    bool gather = false;  // the first column of those rows is one call's values (an "in (?, ...)" list)
    int64_t rounds = 1;   // the calls are made this many times per execution (a screen opened again)
    Values fixed;         // without valuesSql: the one call's values
};

Case makeCase(std::string name, Package package, std::string sql, std::string valuesSql = {}, int64_t calls = 1,
              bool gather = false, int64_t rounds = 1, Values fixed = {}) {
    return Case{std::move(name), package, std::move(sql), std::move(valuesSql),
                calls,           gather,  rounds,         std::move(fixed)};
}

const ZYRGeneratedClass& generated(Classes classes, std::u16string_view entity) {
    for (const ZYRGeneratedClass* c : classes) {
        if (c->entityName == entity) {
            return *c;
        }
    }
    std::fprintf(stderr, "no generated class %s\n", platform::u8(entity).c_str());
    std::exit(2);
}

// The object layer's statement of a finder: a list finder's stored text after "select ", a single one as it stands.
std::string finderText(Classes classes, std::u16string_view entity, std::u16string_view query) {
    for (const auto& q : generated(classes, entity).queries) {
        if (q.name == query) {
            return q.single ? platform::u8(q.text) : "select " + platform::u8(q.text);
        }
    }
    std::fprintf(stderr, "no query %s of %s\n", platform::u8(query).c_str(), platform::u8(entity).c_str());
    std::exit(2);
}

std::string findAllText(Classes classes, std::u16string_view entity) {
    return "select " + platform::u8(generated(classes, entity).findAllText);
}

// A parent's list of children, as the object layer loads it.
std::string childFinderText(Classes classes, std::u16string_view parent, std::u16string_view child) {
    for (const auto& c : generated(classes, parent).children) {
        const ZYRGeneratedClass& info = c.child();
        if (info.entityName == child) {
            return "select " + platform::u8(info.queries[c.childFinder].text);
        }
    }
    std::fprintf(stderr, "no child %s of %s\n", platform::u8(child).c_str(), platform::u8(parent).c_str());
    std::exit(2);
}

std::vector<Case> screenCases() {
    const Classes k = kolva::generatedClasses();
    const Classes m = cmkt::generatedClasses();
    constexpr int64_t kKeys = 200;  // a detail opened for that many points of sale
    constexpr int64_t kKeyRounds = 5;
    std::vector<Case> out;
    // The point-of-sale list (and each search keystroke, which reads it again): both findAlls.
    out.push_back(makeCase("pdv_list_pdv", kKolva, findAllText(k, u"PDV")));
    out.push_back(makeCase("pdv_list_heads", kKolva, findAllText(k, u"PDV_HEAD")));
    // A point of sale's detail: its row, its head (the agenda's week reads one per activity too) and its resellers.
    out.push_back(makeCase("pdv_detail_pdv", kKolva, finderText(k, u"PDV", u"findByPrimaryKey"),
                           "select a from kolva_1_0_pdv order by a", kKeys, false, kKeyRounds));
    out.push_back(makeCase("pdv_detail_head", kKolva, finderText(k, u"PDV_HEAD", u"findByPrimaryKey"),
                           "select a from kolva_1_0_pdv_head order by a", kKeys, false, kKeyRounds));
    out.push_back(makeCase("pdv_detail_resellers", kKolva, childFinderText(k, u"PDV", u"PDV_RESELLER"),
                           "select i from kolva_1_0_pdv order by a", kKeys, false, kKeyRounds));
    // The agenda's week (the plan's first), the activities of the open status, and each one's type.
    out.push_back(makeCase("agenda_week", kKolva, finderText(k, u"ACTVT_ACTIVE", u"findByPlanInterval"),
                           "select min(g), cast(dateadd(day, 6, min(g)) as date) from kolva_1_0_actvt_active"));
    out.push_back(makeCase("agenda_open_status", kKolva, finderText(k, u"ACTVT_ACTIVE", u"findByStatus"), "", 1, false,
                           1, Values{std::string("E0001")}));
    out.push_back(makeCase("agenda_activity_type", kKolva, finderText(k, u"ACTVT_TYPE_CUST", u"findByPrimaryKey"),
                           "select c from kolva_1_0_actvt_active order by z", kKeys, false, kKeyRounds));
    // The alerts of the critical priority, and the heads of their points of sale (the store's own read).
    out.push_back(makeCase("alerts_of_priority", kKolva, finderText(k, u"ALERT_ACTIVE", u"findByPriority"), "", 1,
                           false, 1, Values{std::string("1")}));
    {
        std::string marks;
        for (int i = 0; i < 20; ++i) {
            marks += i ? ",?" : "?";
        }
        out.push_back(
            makeCase("alert_heads", kKolva,
                     "select x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\","
                     "x.\"m\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"n\",x.\"_rc\",x.\"_ds\","
                     "x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" from kolva_1_0_pdv_head x where "
                     "x.\"a\" in  (" +
                         marks +
                         ")  and (( x.\"pending\" = 1 or not exists (select 1 from \"kolva_1_0_pdv_head_os\" x_os "
                         "where  x.\"n\" = x_os.\"n\")) )",
                     "select a from kolva_1_0_pdv_head order by a", 20, true, 20));
    }
    // The action list, one action's detail, and its activation list: the leads of the action and the names of
    // every point of sale (the store's own reads).
    out.push_back(makeCase("action_list", kCmkt, findAllText(m, u"ACTION")));
    out.push_back(makeCase("action_detail", kCmkt, finderText(m, u"ACTION", u"findByPrimaryKey"),
                           "select a from cmkt_1_0_action order by a", kKeys, false, kKeyRounds));
    out.push_back(makeCase("activation_leads", kCmkt,
                           "select l.\"a\" as LEAD_ID,l.\"c\" as LEAD_DESC,l.\"f\" as STATUS,l.\"j\" as BP_NUMBER from "
                           "cmkt_1_0_lead l where l.\"m\"= ?  and (( l.\"pending\" = 1 or not exists (select 1 from "
                           "\"cmkt_1_0_lead_os\" l_os where  l.\"n\" = l_os.\"n\")) )",
                           "select m from cmkt_1_0_lead group by m order by count(*) desc, m", 1));
    out.push_back(
        makeCase("activation_heads", kKolva,
                 "select h.\"a\" as PDV_KEY,h.\"b\" as NAME from kolva_1_0_pdv_head h where ( h.\"pending\" = 1 or "
                 "not exists (select 1 from \"kolva_1_0_pdv_head_os\" h_os where  h.\"n\" = h_os.\"n\")) "));
    // The dashboards of a point of sale: its head by the header's pattern, the monthly figures by brand and by
    // product, the daily ones by brand and the profit and loss of a month.
    out.push_back(
        makeCase("dashboard_head", kKolva,
                 "select x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\","
                 "x.\"m\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"n\",x.\"_rc\",x.\"_ds\","
                 "x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" from kolva_1_0_pdv_head x where x.\"a\" "
                 "like  ?  and (( x.\"pending\" = 1 or not exists (select 1 from \"kolva_1_0_pdv_head_os\" x_os "
                 "where  x.\"n\" = x_os.\"n\")) )",
                 "select '%' || a || '%' from kolva_1_0_pdv_head order by a", 20));
    out.push_back(makeCase("dashboard_brand_month", kKolva,
                           finderText(k, u"PDV_VTAS_MARCA_DW", u"findByID_PDV_CODIGMES"),
                           "select distinct a, c from kolva_1_0_pdv_vtas_marca_dw order by a, c", kKeys));
    out.push_back(makeCase("dashboard_sku_month", kKolva, finderText(k, u"PDV_VTAS_SKU_DW", u"findByID_PDV_CODIGMES"),
                           "select distinct a, d from kolva_1_0_pdv_vtas_sku_dw order by a, d", kKeys));
    out.push_back(makeCase("dashboard_brand_day", kKolva, finderText(k, u"PDV_VTAS_MARCA_D_DW", u"findByPDVkey"),
                           "select a, b, c from kolva_1_0_pdv_vtas_marca_d_dw order by a, b, c", kKeys));
    out.push_back(makeCase("dashboard_profit_loss", kKolva, finderText(k, u"PDV_CR_VOQ", u"findByID_PDV_CODIGMES"),
                           "select a, c from kolva_1_0_pdv_cr_voq order by a, c", kKeys));
    // The distributor list.
    out.push_back(makeCase("distributor_list", kKolva, findAllText(k, u"RESELLER")));
    return out;
}

// What the steps pass on, as files in the run's own folder (mode 0700).
struct Files {
    std::string connections;  // the two package databases' connection texts, one a line
    std::string sqlite;       // the copy
    std::string plan;         // each case's column kinds and bound values
};

bool readConnections(const Files& f, std::string* kolvaText, std::string* cmktText) {
    std::ifstream in(f.connections);
    return std::getline(in, *kolvaText) && std::getline(in, *cmktText);
}

bool encrypted(const std::string& connection) {
    return connection.find("DBKEY=") != std::string::npos;
}

// The home made or reused, and its databases' connection texts written for the later steps. They may hold the
// databases' key: the file is the owner's alone and goes with the run's folder.
int makeHome(const Files& f, FILE* out) {
    std::string kolvaText, cmktText;
    {
        benchhome::SynchronisedHome home;
        kolvaText = objectlayer::zyr_qk_db_DatabaseManagerImpl::connectionString(
            *kolva::ZYR_KOLVAKOLVADB::instance()->getConnectionProfile());
        cmktText = objectlayer::zyr_qk_db_DatabaseManagerImpl::connectionString(
            *cmkt::ZYR_CMKTCMKTDB::instance()->getConnectionProfile());
        std::fprintf(out, "C scale %d\n", home.scale());
    }
    const int fd = ::open(f.connections.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        std::fprintf(out, "E home the connections could not be written\n");
        return 1;
    }
    const std::string text = kolvaText + "\n" + cmktText + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written ? 0 : 1;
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

// A plan line's value: "t<text>" a text, "i<number>" an integer.
std::string planValue(const Value& v) {
    if (const auto* i = std::get_if<int64_t>(&v)) {
        return "i" + std::to_string(*i);
    }
    return "t" + std::get<std::string>(v);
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
    const std::vector<Case> cases = screenCases();
    const SideResults home = runChild([&files](FILE* out) { return makeHome(files, out); });
    if (!home.failure.empty() || home.counters.count("scale") == 0) {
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
