// An analytic and transactional workload beside SQLite on the same data: a decision-support schema of our own
// (regions, nations, suppliers, customers, parts, part suppliers, orders, order lines), a seeded generator
// whose scale is the number of order lines, 14 analytic queries in the dialect both sides share, and an OLTP
// phase. Not tuned for: the queries are the usual shapes of such a workload (a pricing summary over most
// lines, joins of 2 to 6 tables with date ranges, EXISTS and IN sub-queries, a correlated scalar sub-query,
// an outer join under a grouping, an OR of AND groups with IN lists).
//
// Each side runs in a process of its own, one after the other (so that peak memory is each side's own, and
// neither warms the other's file in the page cache): it loads the rows (one transaction of prepared INSERTs),
// builds 8 indexes, runs every query --repeat times (the median counts), then the OLTP cases, and reports its
// times, each query's row count and checksum (the rows folded in any order: RowChecksum), its peak resident
// memory and its files' sizes after the load and at the end, SQLite's write-ahead log checkpointed first.
// The parent prints per case both times, the ratio (SQLite's time over the engine's: above 1 the engine is
// faster) and whether both gave the same rows, then the geometric mean of the ratios. A case whose rows
// differ is reported as a mismatch and kept out of the mean.
//
// Settings as in engine_sql_bench (SqlSides.h): pages of 4 KiB, a 16 MiB cache, every commit flushed (SQLite
// in WAL with synchronous=FULL), one connection each. Run each side on one core for figures that compare:
//   taskset -c 0 build/release/bench/engine/engine_analytic_bench --lines=100000
// --lines=N sets the scale (10000 is a quick run; 100000 and 1000000 the figures), --repeat=R the executions
// of each query (3), --cases=a,b runs only the named cases (the load always runs), --keep=FOLDER leaves both
// databases there (analytic.db, analytic.sqlite; the folder must exist, the files must not), --plans writes the
// engine's plan of each query to stderr. Built by the default
// build, run by hand; never part of a test.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "SideRun.h"
#include "SqlSides.h"
#include "engine/api/CVApi.h"

namespace {

using namespace benchsql;

// Dates: days from 1992-01-01 (11,688 days before 2024-01-01, dateOf's day 0) over seven years.
constexpr int64_t kEpoch = -11688;
constexpr int64_t kDateSpan = 2557;    // 1992-01-01 .. 1998-12-31
constexpr int64_t kCurrentDay = 1263;  // 1995-06-17: lines received before it may be returned

std::string dayText(int64_t day) {
    return dateText(dateOf(kEpoch + day));
}

// A decimal of two places from hundredths, as text: exact on both sides (a double would not be).
std::string cents(int64_t hundredths) {
    const bool negative = hundredths < 0;
    const int64_t v = negative ? -hundredths : hundredths;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", negative ? "-" : "", static_cast<long long>(v / 100),
                  static_cast<long long>(v % 100));
    return text;
}

const char* const kRegions[] = {"AFRICA", "AMERICA", "ASIA", "EUROPE", "MIDDLE EAST"};
struct NationRow {
    const char* name;
    int region;  // 1-based
};
const NationRow kNations[] = {
    {"ALGERIA", 1},      {"ARGENTINA", 2},  {"BRAZIL", 2},  {"CANADA", 2},         {"EGYPT", 5},
    {"ETHIOPIA", 1},     {"FRANCE", 4},     {"GERMANY", 4}, {"INDIA", 3},          {"INDONESIA", 3},
    {"IRAN", 5},         {"IRAQ", 5},       {"JAPAN", 3},   {"JORDAN", 5},         {"KENYA", 1},
    {"MOROCCO", 1},      {"MOZAMBIQUE", 1}, {"PERU", 2},    {"CHINA", 3},          {"ROMANIA", 4},
    {"SAUDI ARABIA", 5}, {"VIETNAM", 3},    {"RUSSIA", 4},  {"UNITED KINGDOM", 4}, {"UNITED STATES", 2},
};
constexpr int64_t kNationCount = 25;
const char* const kSegments[] = {"AUTOMOBILE", "BUILDING", "FURNITURE", "MACHINERY", "HOUSEHOLD"};
const char* const kPriorities[] = {"1-URGENT", "2-HIGH", "3-MEDIUM", "4-NOT SPECIFIED", "5-LOW"};
const char* const kModes[] = {"REG AIR", "AIR", "RAIL", "SHIP", "TRUCK", "MAIL", "FOB"};
const char* const kInstructions[] = {"DELIVER IN PERSON", "COLLECT COD", "NONE", "TAKE BACK RETURN"};
const char* const kTypes1[] = {"STANDARD", "SMALL", "MEDIUM", "LARGE", "ECONOMY", "PROMO"};
const char* const kTypes2[] = {"ANODIZED", "BURNISHED", "PLATED", "POLISHED", "BRUSHED"};
const char* const kTypes3[] = {"TIN", "NICKEL", "BRASS", "STEEL", "COPPER"};
const char* const kContainers1[] = {"SM", "MED", "LG", "JUMBO", "WRAP"};
const char* const kContainers2[] = {"CASE", "BOX", "BAG", "JAR", "PKG", "PACK", "CAN", "DRUM"};
const char* const kWords[] = {"final",    "regular",  "express",  "pending",    "bold", "quick",
                              "careful",  "ironic",   "furious",  "silent",     "even", "unusual",
                              "deposits", "accounts", "packages", "theodolites"};

template <size_t N>
const char* pick(Lcg& g, const char* const (&list)[N]) {
    return list[g.Below(static_cast<int64_t>(N))];
}

// The sizes of the other tables for a number of order lines.
struct Scale {
    int64_t lines;
    int64_t customers;
    int64_t parts;
    int64_t suppliers;
};

Scale scaleOf(int64_t lines) {
    return {lines, std::max<int64_t>(150, lines / 40), std::max<int64_t>(200, lines / 30),
            std::max<int64_t>(10, lines / 600)};
}

int64_t partPrice(int64_t part) {  // hundredths
    return 90000 + (part / 10) % 20001 + 100 * (part % 1000);
}

// The i-th (0..3) supplier of a part: four different ones.
int64_t partSupplier(const Scale& s, int64_t part, int64_t i) {
    return (part + i * (s.suppliers / 4)) % s.suppliers + 1;
}

const char* const kSchema[] = {
    "CREATE TABLE region (r_id INTEGER PRIMARY KEY, r_name VARCHAR(25) NOT NULL)",
    "CREATE TABLE nation (n_id INTEGER PRIMARY KEY, n_name VARCHAR(25) NOT NULL, n_region INTEGER NOT NULL)",
    "CREATE TABLE supplier (s_id INTEGER PRIMARY KEY, s_name VARCHAR(25) NOT NULL, s_nation INTEGER NOT NULL, "
    "s_balance NUMERIC(12,2) NOT NULL, s_comment VARCHAR(100) NOT NULL)",
    "CREATE TABLE customer (c_id INTEGER PRIMARY KEY, c_name VARCHAR(25) NOT NULL, c_nation INTEGER NOT NULL, "
    "c_segment VARCHAR(10) NOT NULL, c_balance NUMERIC(12,2) NOT NULL)",
    "CREATE TABLE part (p_id INTEGER PRIMARY KEY, p_name VARCHAR(55) NOT NULL, p_brand VARCHAR(10) NOT NULL, "
    "p_type VARCHAR(25) NOT NULL, p_size INTEGER NOT NULL, p_container VARCHAR(10) NOT NULL, "
    "p_price NUMERIC(12,2) NOT NULL)",
    "CREATE TABLE partsupp (ps_id INTEGER PRIMARY KEY, ps_part INTEGER NOT NULL, ps_supp INTEGER NOT NULL, "
    "ps_qty INTEGER NOT NULL, ps_cost NUMERIC(12,2) NOT NULL)",
    "CREATE TABLE orders (o_id INTEGER PRIMARY KEY, o_cust INTEGER NOT NULL, o_status VARCHAR(1) NOT NULL, "
    "o_total NUMERIC(12,2) NOT NULL, o_date DATE NOT NULL, o_priority VARCHAR(15) NOT NULL, "
    "o_comment VARCHAR(80) NOT NULL)",
    "CREATE TABLE lineitem (l_id INTEGER PRIMARY KEY, l_order INTEGER NOT NULL, l_part INTEGER NOT NULL, "
    "l_supp INTEGER NOT NULL, l_line INTEGER NOT NULL, l_qty NUMERIC(12,2) NOT NULL, "
    "l_price NUMERIC(12,2) NOT NULL, l_discount NUMERIC(12,2) NOT NULL, l_tax NUMERIC(12,2) NOT NULL, "
    "l_returnflag VARCHAR(1) NOT NULL, l_status VARCHAR(1) NOT NULL, l_shipdate DATE NOT NULL, "
    "l_commitdate DATE NOT NULL, l_receiptdate DATE NOT NULL, l_shipmode VARCHAR(10) NOT NULL, "
    "l_instruct VARCHAR(25) NOT NULL)",
};

// Built after the load, as a bulk load would.
const char* const kIndexes[] = {
    "CREATE INDEX lineitem_order ON lineitem (l_order)",   "CREATE INDEX lineitem_part ON lineitem (l_part)",
    "CREATE INDEX lineitem_ship ON lineitem (l_shipdate)", "CREATE INDEX orders_cust ON orders (o_cust)",
    "CREATE INDEX orders_date ON orders (o_date)",         "CREATE INDEX partsupp_part ON partsupp (ps_part)",
    "CREATE INDEX partsupp_supp ON partsupp (ps_supp)",    "CREATE INDEX customer_nation ON customer (c_nation)",
};

std::string insertSql(const char* table, size_t columns) {
    std::string sql = std::string("INSERT INTO ") + table + " VALUES (";
    for (size_t i = 0; i < columns; ++i) {
        sql += i ? ", ?" : "?";
    }
    return sql + ")";
}

// Every row of every table, generated as it is inserted (the same seed on both sides gives the same rows);
// false at the first failure. *orders the orders made.
template <typename Side>
bool load(Side& side, const Scale& s, int64_t* orders) {
    Lcg g(0xDA7Aull + static_cast<uint64_t>(s.lines));
    const std::string region = insertSql("region", 2);
    for (int64_t r = 1; r <= 5; ++r) {
        if (!side.Run(region, Values{r, std::string(kRegions[r - 1])})) {
            return false;
        }
    }
    const std::string nation = insertSql("nation", 3);
    for (int64_t n = 1; n <= kNationCount; ++n) {
        const NationRow& row = kNations[n - 1];
        if (!side.Run(nation, Values{n, std::string(row.name), int64_t{row.region}})) {
            return false;
        }
    }
    const std::string supplier = insertSql("supplier", 5);
    for (int64_t id = 1; id <= s.suppliers; ++id) {
        std::string comment = std::string(pick(g, kWords)) + " " + pick(g, kWords);
        if (g.Below(20) == 0) {
            comment += " Customer Complaints";
        }
        if (!side.Run(supplier, Values{id, "Supplier#" + std::to_string(id), 1 + g.Below(kNationCount),
                                       cents(g.Below(1100000) - 100000), comment})) {
            return false;
        }
    }
    const std::string customer = insertSql("customer", 5);
    for (int64_t id = 1; id <= s.customers; ++id) {
        if (!side.Run(customer, Values{id, "Customer#" + std::to_string(id), 1 + g.Below(kNationCount),
                                       std::string(pick(g, kSegments)), cents(g.Below(1100000) - 100000)})) {
            return false;
        }
    }
    const std::string part = insertSql("part", 7);
    const std::string partsupp = insertSql("partsupp", 5);
    for (int64_t id = 1; id <= s.parts; ++id) {
        const std::string type = std::string(pick(g, kTypes1)) + " " + pick(g, kTypes2) + " " + pick(g, kTypes3);
        const std::string brand = "Brand#" + std::to_string(1 + g.Below(5)) + std::to_string(1 + g.Below(5));
        const std::string container = std::string(pick(g, kContainers1)) + " " + pick(g, kContainers2);
        if (!side.Run(part, Values{id, "part " + std::string(pick(g, kWords)) + " " + std::to_string(id), brand, type,
                                   1 + g.Below(50), container, cents(partPrice(id))})) {
            return false;
        }
        for (int64_t i = 0; i < 4; ++i) {
            if (!side.Run(partsupp, Values{(id - 1) * 4 + i + 1, id, partSupplier(s, id, i), 1 + g.Below(9999),
                                           cents(100 + g.Below(99900))})) {
                return false;
            }
        }
    }
    const std::string order = insertSql("orders", 7);
    const std::string line = insertSql("lineitem", 16);
    int64_t lineId = 0;
    int64_t orderId = 0;
    std::vector<Values> lines;
    while (lineId < s.lines) {
        ++orderId;
        int64_t cust = 1 + g.Below(s.customers);
        if (cust % 3 == 0) {
            cust = cust == s.customers ? cust - 1 : cust + 1;  // a third of the customers order nothing
        }
        const int64_t day = g.Below(kDateSpan - 151);
        const int64_t count = std::min<int64_t>(1 + g.Below(7), s.lines - lineId);
        int64_t total = 0;
        int64_t shipped = 0;
        lines.clear();
        for (int64_t n = 1; n <= count; ++n) {
            const int64_t partId = 1 + g.Below(s.parts);
            const int64_t qty = 1 + g.Below(50);
            const int64_t price = qty * partPrice(partId);
            const int64_t discount = g.Below(11);
            const int64_t tax = g.Below(9);
            const int64_t ship = day + 1 + g.Below(121);
            const int64_t commit = day + 30 + g.Below(61);
            const int64_t receipt = ship + 1 + g.Below(30);
            const char* flag = receipt <= kCurrentDay ? (g.Below(2) ? "R" : "A") : "N";
            const bool open = ship > kCurrentDay;
            shipped += open ? 0 : 1;
            total += price * (100 + tax) / 100 * (100 - discount) / 100;
            lines.push_back(Values{++lineId, orderId, partId, partSupplier(s, partId, g.Below(4)), n, cents(qty * 100),
                                   cents(price), cents(discount), cents(tax), std::string(flag),
                                   std::string(open ? "O" : "F"), dayText(ship), dayText(commit), dayText(receipt),
                                   std::string(pick(g, kModes)), std::string(pick(g, kInstructions))});
        }
        std::string comment = std::string(pick(g, kWords)) + " " + pick(g, kWords) + " " + pick(g, kWords);
        if (g.Below(50) == 0) {
            comment += " special " + std::string(pick(g, kWords)) + " requests";
        }
        const char* status = shipped == count ? "F" : shipped == 0 ? "O" : "P";
        if (!side.Run(order, Values{orderId, cust, std::string(status), cents(total), dayText(day),
                                    std::string(pick(g, kPriorities)), comment})) {
            return false;
        }
        for (const Values& row : lines) {
            if (!side.Run(line, row)) {
                return false;
            }
        }
    }
    *orders = orderId;
    return side.Commit();
}

// A query and how to read each column of its rows ('n' a number, 't' a text, a date read as text). One
// spelling differs: the engine names a derived table's columns in a list after its name, SQLite takes them
// from its select list; such a query has the engine's text apart.
struct Query {
    const char* name;
    const char* kinds;
    const char* sql;
    const char* engineSql = nullptr;
};

const std::vector<Query>& queries() {
    static const std::vector<Query> list = {
        {"q01_pricing_summary", "ttnnnnnnnn",
         "SELECT l_returnflag, l_status, SUM(l_qty), SUM(l_price), SUM(l_price * (1 - l_discount)), "
         "SUM(l_price * (1 - l_discount) * (1 + l_tax)), AVG(l_qty), AVG(l_price), AVG(l_discount), COUNT(*) "
         "FROM lineitem WHERE l_shipdate <= '1998-09-02' GROUP BY l_returnflag, l_status "
         "ORDER BY l_returnflag, l_status"},
        {"q03_shipping_priority", "nntt",
         "SELECT l_order, SUM(l_price * (1 - l_discount)) AS revenue, o_date, o_priority "
         "FROM customer, orders, lineitem WHERE c_segment = 'BUILDING' AND c_id = o_cust AND l_order = o_id "
         "AND o_date < '1995-03-15' AND l_shipdate > '1995-03-15' GROUP BY l_order, o_date, o_priority "
         "ORDER BY revenue DESC, o_date"},
        {"q04_order_priority", "tn",
         "SELECT o_priority, COUNT(*) FROM orders WHERE o_date >= '1993-07-01' AND o_date < '1993-10-01' "
         "AND EXISTS (SELECT * FROM lineitem WHERE l_order = o_id AND l_commitdate < l_receiptdate) "
         "GROUP BY o_priority ORDER BY o_priority"},
        {"q05_local_supplier", "tn",
         "SELECT n_name, SUM(l_price * (1 - l_discount)) AS revenue "
         "FROM customer, orders, lineitem, supplier, nation, region "
         "WHERE c_id = o_cust AND l_order = o_id AND l_supp = s_id AND c_nation = s_nation AND s_nation = n_id "
         "AND n_region = r_id AND r_name = 'ASIA' AND o_date >= '1994-01-01' AND o_date < '1995-01-01' "
         "GROUP BY n_name ORDER BY revenue DESC"},
        {"q06_forecast_revenue", "n",
         "SELECT SUM(l_price * l_discount) FROM lineitem WHERE l_shipdate >= '1994-01-01' "
         "AND l_shipdate < '1995-01-01' AND l_discount BETWEEN 0.05 AND 0.07 AND l_qty < 24"},
        {"q10_returned_items", "ntnnt",
         "SELECT c_id, c_name, SUM(l_price * (1 - l_discount)) AS revenue, c_balance, n_name "
         "FROM customer, orders, lineitem, nation WHERE c_id = o_cust AND l_order = o_id "
         "AND o_date >= '1993-10-01' AND o_date < '1994-01-01' AND l_returnflag = 'R' AND c_nation = n_id "
         "GROUP BY c_id, c_name, c_balance, n_name ORDER BY revenue DESC"},
        {"q11_important_stock", "nn",
         "SELECT ps_part, SUM(ps_cost * ps_qty) AS value FROM partsupp, supplier, nation "
         "WHERE ps_supp = s_id AND s_nation = n_id AND n_name = 'GERMANY' GROUP BY ps_part "
         "HAVING SUM(ps_cost * ps_qty) > (SELECT SUM(ps_cost * ps_qty) * 0.001 FROM partsupp, supplier, nation "
         "WHERE ps_supp = s_id AND s_nation = n_id AND n_name = 'GERMANY') ORDER BY value DESC"},
        {"q12_shipping_modes", "tnn",
         "SELECT l_shipmode, SUM(CASE WHEN o_priority = '1-URGENT' OR o_priority = '2-HIGH' THEN 1 ELSE 0 END), "
         "SUM(CASE WHEN o_priority <> '1-URGENT' AND o_priority <> '2-HIGH' THEN 1 ELSE 0 END) "
         "FROM orders, lineitem WHERE o_id = l_order AND l_shipmode IN ('MAIL', 'SHIP') "
         "AND l_commitdate < l_receiptdate AND l_shipdate < l_commitdate AND l_receiptdate >= '1994-01-01' "
         "AND l_receiptdate < '1995-01-01' GROUP BY l_shipmode ORDER BY l_shipmode"},
        {"q13_customer_distribution", "nn",
         "SELECT c_count, COUNT(*) AS custdist FROM (SELECT c_id, COUNT(o_id) AS c_count "
         "FROM customer LEFT OUTER JOIN orders ON c_id = o_cust AND o_comment NOT LIKE '%special%requests%' "
         "GROUP BY c_id) AS c_orders GROUP BY c_count ORDER BY custdist DESC, c_count DESC",
         "SELECT c_count, COUNT(*) AS custdist FROM (SELECT c_id, COUNT(o_id) "
         "FROM customer LEFT OUTER JOIN orders ON c_id = o_cust AND o_comment NOT LIKE '%special%requests%' "
         "GROUP BY c_id) AS c_orders (c_id, c_count) GROUP BY c_count ORDER BY custdist DESC, c_count DESC"},
        {"q14_promotion_effect", "n",
         "SELECT 100.00 * SUM(CASE WHEN p_type LIKE 'PROMO%' THEN l_price * (1 - l_discount) ELSE 0 END) / "
         "SUM(l_price * (1 - l_discount)) FROM lineitem, part WHERE l_part = p_id "
         "AND l_shipdate >= '1995-09-01' AND l_shipdate < '1995-10-01'"},
        {"q16_part_supplier", "ttnn",
         "SELECT p_brand, p_type, p_size, COUNT(DISTINCT ps_supp) AS supplier_cnt FROM partsupp, part "
         "WHERE p_id = ps_part AND p_brand <> 'Brand#45' AND p_type NOT LIKE 'MEDIUM POLISHED%' "
         "AND p_size IN (49, 14, 23, 45, 19, 3, 36, 9) "
         "AND ps_supp NOT IN (SELECT s_id FROM supplier WHERE s_comment LIKE '%Customer%Complaints%') "
         "GROUP BY p_brand, p_type, p_size ORDER BY supplier_cnt DESC, p_brand, p_type, p_size"},
        {"q17_small_quantity", "n",
         "SELECT SUM(l_price) / 7.0 FROM lineitem, part WHERE p_id = l_part AND p_brand = 'Brand#23' "
         "AND p_container = 'MED BOX' AND l_qty < (SELECT 0.2 * AVG(l_qty) FROM lineitem WHERE l_part = p_id)"},
        {"q18_large_volume", "tnntnn",
         "SELECT c_name, c_id, o_id, o_date, o_total, SUM(l_qty) FROM customer, orders, lineitem "
         "WHERE o_id IN (SELECT l_order FROM lineitem GROUP BY l_order HAVING SUM(l_qty) > 250) "
         "AND c_id = o_cust AND o_id = l_order GROUP BY c_name, c_id, o_id, o_date, o_total "
         "ORDER BY o_total DESC, o_date"},
        {"q19_discounted_revenue", "n",
         "SELECT SUM(l_price * (1 - l_discount)) FROM lineitem, part WHERE "
         "(p_id = l_part AND p_brand = 'Brand#12' AND p_container IN ('SM CASE', 'SM BOX', 'SM PACK', 'SM PKG') "
         "AND l_qty >= 1 AND l_qty <= 11 AND p_size BETWEEN 1 AND 5 AND l_shipmode IN ('AIR', 'REG AIR') "
         "AND l_instruct = 'DELIVER IN PERSON') OR "
         "(p_id = l_part AND p_brand = 'Brand#23' AND p_container IN ('MED BAG', 'MED BOX', 'MED PKG', 'MED PACK') "
         "AND l_qty >= 10 AND l_qty <= 20 AND p_size BETWEEN 1 AND 10 AND l_shipmode IN ('AIR', 'REG AIR') "
         "AND l_instruct = 'DELIVER IN PERSON') OR "
         "(p_id = l_part AND p_brand = 'Brand#34' AND p_container IN ('LG CASE', 'LG BOX', 'LG PACK', 'LG PKG') "
         "AND l_qty >= 20 AND l_qty <= 30 AND p_size BETWEEN 1 AND 15 AND l_shipmode IN ('AIR', 'REG AIR') "
         "AND l_instruct = 'DELIVER IN PERSON')"},
    };
    return list;
}

// The OLTP phase: each case a function that runs it once (the repeat number keeps the rows of each run apart)
// and returns false at a failure.
constexpr int64_t kAutocommitInserts = 200;
constexpr int64_t kPointUpdates = 2000;
constexpr int64_t kPointDeletes = 1000;
constexpr int64_t kMixedOperations = 2000;
constexpr int64_t kStride = 7919;  // a prime: k * kStride modulo the lines visits each line once

struct OltpContext {
    Scale scale;
    int64_t orders = 0;     // the loaded orders; the inserts add theirs above
    int64_t nextOrder = 0;  // the next new order's id
};

Values newOrder(int64_t id) {
    return Values{id,
                  1 + id % 97,
                  std::string("O"),
                  cents(12345 + id % 1000),
                  dayText(2000 + id % 300),
                  std::string(kPriorities[id % 5]),
                  std::string("new order")};
}

template <typename Side>
bool insertInTransaction(Side& side, OltpContext& c, int64_t) {
    const std::string sql = insertSql("orders", 7);
    const int64_t count = std::max<int64_t>(1000, c.scale.lines / 10);
    for (int64_t i = 0; i < count; ++i) {
        if (!side.Run(sql, newOrder(c.nextOrder++))) {
            return false;
        }
    }
    return side.Commit();
}

template <typename Side>
bool insertAutocommit(Side& side, OltpContext& c, int64_t) {
    const std::string sql = insertSql("orders", 7);
    for (int64_t i = 0; i < kAutocommitInserts; ++i) {
        if (!side.Run(sql, newOrder(c.nextOrder++)) || !side.Commit()) {
            return false;
        }
    }
    return true;
}

template <typename Side>
bool updateEvery100(Side& side, OltpContext& c, int64_t run) {
    Lcg g(0x0DD5ull + static_cast<uint64_t>(run));
    for (int64_t i = 1; i <= kPointUpdates; ++i) {
        if (!side.Run("UPDATE lineitem SET l_discount = ?, l_tax = ? WHERE l_id = ?",
                      Values{cents(g.Below(11)), cents(g.Below(9)), 1 + g.Below(c.scale.lines)}) ||
            (i % 100 == 0 && !side.Commit())) {
            return false;
        }
    }
    return true;
}

template <typename Side>
bool deleteEvery100(Side& side, OltpContext& c, int64_t run) {
    for (int64_t i = 1; i <= kPointDeletes; ++i) {
        const int64_t k = run * kPointDeletes + i;
        int64_t affected = 0;
        if (!side.Run("DELETE FROM lineitem WHERE l_id = ?", Values{1 + (k * kStride) % c.scale.lines}, &affected) ||
            (i % 100 == 0 && !side.Commit())) {
            return false;
        }
    }
    return true;
}

// Four reads of an order's lines by the order's index for each update of an order's total; a commit every 50.
template <typename Side>
bool mixedReadWrite(Side& side, OltpContext& c, int64_t run) {
    Lcg g(0x313Dull + static_cast<uint64_t>(run));
    for (int64_t i = 1; i <= kMixedOperations; ++i) {
        const int64_t order = 1 + g.Below(c.orders);
        int64_t rows = 0;
        const bool ok = i % 5 == 0 ? side.Run("UPDATE orders SET o_total = o_total + 1 WHERE o_id = ?", Values{order})
                                   : side.Query("SELECT l_id, l_qty, l_price FROM lineitem WHERE l_order = ?",
                                                Values{order}, &rows);
        if (!ok || (i % 50 == 0 && !side.Commit())) {
            return false;
        }
    }
    return side.Commit();
}

template <typename Side>
struct OltpCase {
    const char* name;
    bool (*run)(Side&, OltpContext&, int64_t);
};

template <typename Side>
std::vector<OltpCase<Side>> oltpCases() {
    return {{"oltp_insert_transaction", insertInTransaction<Side>},
            {"oltp_insert_autocommit", insertAutocommit<Side>},
            {"oltp_update_every_100", updateEvery100<Side>},
            {"oltp_delete_every_100", deleteEvery100<Side>},
            {"oltp_mixed_read_write", mixedReadWrite<Side>}};
}

struct Options {
    int64_t lines = 100000;
    int repeat = 3;
    std::set<std::string> cases;  // empty: all
    std::string keep;             // a folder to leave both databases in; empty: a temporary one
    bool plans = false;           // the engine's plan text of each query case, on stderr
    bool wanted(const std::string& name) const { return cases.empty() || cases.count(name) != 0; }
};

// One side's whole run, its results written to out as lines: "R name seconds rows hash sums...", "E name error",
// "C name value".
template <typename Side>
int runSide(const Options& o, const char* file, FILE* out) {
    TempDir dir("engine_analytic_bench");
    if (!dir.ok()) {
        std::fprintf(out, "E setup mkdtemp failed\n");
        return 1;
    }
    const std::string path = o.keep.empty() ? dir.file(file) : o.keep + "/" + file;
    Side side;
    const Scale s = scaleOf(o.lines);
    auto report = [out](const std::string& name, const Outcome& r) { reportOutcome(out, name, r); };
    if (!side.Create(path)) {
        std::fprintf(out, "E setup %s\n", side.error().c_str());
        return 1;
    }
    for (const char* sql : kSchema) {
        if (!side.Exec(sql)) {
            std::fprintf(out, "E setup %s\n", side.error().c_str());
            return 1;
        }
    }
    if (!side.Commit()) {
        std::fprintf(out, "E setup %s\n", side.error().c_str());
        return 1;
    }
    OltpContext context{s, 0, 0};
    double start = now();
    if (!load(side, s, &context.orders)) {
        std::fprintf(out, "E load %s\n", side.error().c_str());
        return 1;
    }
    report("load", Outcome{now() - start, s.lines, {}, {}});
    side.CloseStatements();
    start = now();
    for (const char* sql : kIndexes) {
        if (!side.Exec(sql)) {
            std::fprintf(out, "E index_build %s\n", side.error().c_str());
            return 1;
        }
    }
    if (!side.Commit()) {
        std::fprintf(out, "E index_build %s\n", side.error().c_str());
        return 1;
    }
    report("index_build", Outcome{now() - start, 8, {}, {}});
    if (!side.Checkpoint()) {
        std::fprintf(out, "E setup %s\n", side.error().c_str());
        return 1;
    }
    std::fprintf(out, "C file_bytes_after_load %llu\n", static_cast<unsigned long long>(filesOf(side.path())));
    context.nextOrder = context.orders + 1;

    for (const Query& q : queries()) {
        if (!o.wanted(q.name)) {
            continue;
        }
        Outcome r;
        std::vector<double> times;
        for (int i = 0; i < o.repeat && r.error.empty(); ++i) {
            RowChecksum sum;
            int64_t rows = 0;
            const double t0 = now();
            const char* sql = std::is_same_v<Side, EngineSide> && q.engineSql ? q.engineSql : q.sql;
            if (!side.Checksum(sql, {}, q.kinds, &rows, &sum)) {
                r.error = side.error();
                r.rows = -1;
                break;
            }
            times.push_back(now() - t0);
            r.rows = rows;
            r.checksum = sum;
        }
        r.seconds = median(times);
        report(q.name, r);
        if constexpr (std::is_same_v<Side, EngineSide>) {
            if (o.plans) {
                const char* sql = q.engineSql ? q.engineSql : q.sql;
                std::fprintf(stderr, "%s:\n%s\n", q.name, side.PlanText(sql).c_str());
            }
        }
    }
    for (const OltpCase<Side>& c : oltpCases<Side>()) {
        if (!o.wanted(c.name)) {
            continue;
        }
        Outcome r;
        std::vector<double> times;
        for (int i = 0; i < o.repeat; ++i) {
            const double t0 = now();
            if (!c.run(side, context, i)) {
                r.error = side.error();
                r.rows = -1;
                break;
            }
            times.push_back(now() - t0);
            r.rows = 0;
        }
        r.seconds = median(times);
        report(c.name, r);
    }
    // The rows left after the OLTP phase, the same on both sides.
    RowChecksum sum;
    int64_t rows = 0;
    if (side.Checksum("SELECT COUNT(*), SUM(l_discount), SUM(l_tax) FROM lineitem", {}, "nnn", &rows, &sum) &&
        side.Checksum("SELECT COUNT(*), SUM(o_total) FROM orders", {}, "nn", &rows, &sum)) {
        report("final_rows", Outcome{0, 2, sum, {}});
    } else {
        std::fprintf(out, "E final_rows %s\n", side.error().c_str());
    }
    if (side.Checkpoint()) {
        std::fprintf(out, "C file_bytes_at_end %llu\n", static_cast<unsigned long long>(filesOf(side.path())));
    }
    reportPeakMemory(out);
    return 0;
}

bool parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--lines=", 0) == 0) {
            o->lines = std::atoll(a.c_str() + 8);
        } else if (a.rfind("--repeat=", 0) == 0) {
            o->repeat = std::atoi(a.c_str() + 9);
        } else if (a.rfind("--keep=", 0) == 0) {
            o->keep = a.substr(7);
        } else if (a == "--plans") {
            o->plans = true;
        } else if (a.rfind("--cases=", 0) == 0) {
            std::string list = a.substr(8);
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                if (comma > at) {
                    o->cases.insert(list.substr(at, comma - at));
                }
                at = comma + 1;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--lines=N (100000)] [--repeat=R (3)] [--cases=NAME,...] [--keep=FOLDER] [--plans]\n",
                         argv[0]);
            return false;
        }
    }
    if (o->lines < 1000 || o->repeat < 1) {
        std::fprintf(stderr, "--lines must be at least 1000 and --repeat at least 1\n");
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
    std::printf("%lld order lines, median of %d executions per case, each side in its own process\n",
                static_cast<long long>(o.lines), o.repeat);
    const SideResults engine = runEngineChild([&o](FILE* out) { return runSide<EngineSide>(o, "analytic.db", out); });
    const SideResults sqlite = runChild([&o](FILE* out) { return runSide<SqliteSide>(o, "analytic.sqlite", out); });

    const bool allAgree = printComparison(engine, sqlite);
    return allAgree ? 0 : 1;
}
