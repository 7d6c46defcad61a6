// syncserver: the loopback synchronisation server, to synchronise a database against by hand. See usage().
#include <getopt.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "CsvReader.h"
#include "support/httpserver/LoopbackServer.h"
#include "support/syncserver/SyncTestServer.h"

namespace {

using testsupport::SyncColumnSchema;
using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncDownloadOp;
using testsupport::SyncPlan;
using testsupport::SyncTableSchema;
using testsupport::SyncTestServer;
using testsupport::SyncTime;
using testsupport::SyncTimestamp;
using testsupport::SyncUploadedRow;
using testsupport::SyncValue;

constexpr const char* kVersion = "syncserver 1.0";
constexpr int kUsageStatus = 2;
// Upload actions as the client sends them.
constexpr uint8_t kActionInsert = 1;
constexpr uint8_t kActionDelete = 2;
constexpr uint8_t kActionBeforeImage = 3;

void usage(FILE* to) {
    std::fputs(
        "usage: syncserver [--http] [--port N] --table NAME:COL:TYPE[:FLAG...][,COL:TYPE...]... [--download FILE]\n"
        "                  [--publication NAME] [--fault POINT[:N]] [--fault-sessions N] [--idle-timeout SECONDS]\n"
        "Runs the loopback synchronisation server on 127.0.0.1 until standard input ends or Ctrl-C.\n"
        "  --http          speak HTTP (default: raw TCP, stream \"tcpip\")\n"
        "  --port N        listen on port N (default: any free port, printed at start)\n"
        "  --idle-timeout SECONDS  close a connection from which nothing came for that long (1 to 86400;\n"
        "                  default 300)\n"
        "  --table SPEC    a table the server knows: its name, then its columns in column order, each with its\n"
        "                  type and flags. TYPE is a type name:\n"
        "                    smallint, integer (int), bigint, tinyint, bit, unsigned smallint, unsigned int,\n"
        "                    unsigned bigint, numeric(P,S) (decimal(P,S)), float, double, date, time, timestamp,\n"
        "                    varchar(N) (char(N)), binary(N), varchar, binary, long varchar, long binary\n"
        "                  or the engine's type code: 1 smallint, 2 integer, 3/P.S numeric(P,S), 4 float, 5 double,\n"
        "                  6 date, 9 varchar, 10 long varchar, 11 binary, 12 long binary, 13 timestamp, 14 time,\n"
        "                  19 tinyint, 20 bigint, 21 unsigned int, 22 unsigned smallint, 23 unsigned bigint, 24 bit.\n"
        "                  A varchar or binary written with its size must have that size on the client; without\n"
        "                  one any size is taken. FLAGs: key (a primary-key column; without any, the first column\n"
        "                  is the key), index (a column of another index's key, which the engine stores next),\n"
        "                  null, notnull (default: key columns not null, the others nullable). Quote a SPEC with\n"
        "                  spaces. The client's own description of each table must match (names, types, sizes,\n"
        "                  nullability): a table that differs, and an upload for a table not given, are refused and\n"
        "                  the client's rows stay pending.\n"
        "  --download FILE rows to send to every client, as CSV: one record per row, the table name first,\n"
        "                  then the values in column order (an empty field is NULL). Numbers as SQL writes them\n"
        "                  (-12.5, 1e3 for float and double only), date YYYY-MM-DD, time HH:MM:SS[.ffffff],\n"
        "                  timestamp YYYY-MM-DD HH:MM:SS[.ffffff]. A value its column cannot hold exactly is an\n"
        "                  error.\n"
        "  --publication NAME  send the --download rows to clients that synchronise this publication (default:\n"
        "                  to clients that name no publication)\n"
        "  --fault POINT[:N]  break the next synchronisation at POINT, as a killed or faulty server would:\n"
        "                  before-upload (close before reading the upload), in-upload:N (close after N bytes of\n"
        "                  it), before-commit (close after reading the request, nothing committed), after-commit\n"
        "                  (commit, close before answering), in-download:K (close before download fragment K),\n"
        "                  refuse (answer with an error record, nothing committed), garble-answer (commit, answer\n"
        "                  with a record the protocol does not have), garble-download (commit and acknowledge,\n"
        "                  send a download with an unknown operation), repeat-answer (commit, answer twice)\n"
        "  --fault-sessions N  how many synchronisations the fault breaks (default 1); later ones run clean\n"
        "Each uploaded row is printed as it arrives, each refused synchronisation with its reason; a summary is\n"
        "printed when the server stops.\n"
        "example: syncserver --table 'venta:id:integer,pdv_id:integer:notnull,articulo:varchar(40):notnull,\n"
        "         litros:double:notnull'\n",
        to);
}

// The --fault argument into the plan; false for a point or a count it does not know.
bool parseFault(const std::string& text, SyncPlan* plan) {
    const size_t colon = text.find(':');
    const std::string point = text.substr(0, colon);
    size_t count = 0;
    const bool counted = colon != std::string::npos;
    if (counted) {
        const std::string digits = text.substr(colon + 1);
        char* end = nullptr;
        const unsigned long long n = std::strtoull(digits.c_str(), &end, 10);
        if (digits.empty() || *end != '\0' || digits[0] == '-' || n > 1000000000ULL)
            return false;
        count = static_cast<size_t>(n);
    }
    using testsupport::SyncFault;
    static const struct {
        const char* name;
        SyncFault fault;
        bool needsCount;
    } kPoints[] = {
        {"before-upload", SyncFault::beforeUpload, false}, {"in-upload", SyncFault::inUpload, true},
        {"before-commit", SyncFault::beforeCommit, false}, {"after-commit", SyncFault::afterCommit, false},
        {"in-download", SyncFault::inDownload, true},      {"refuse", SyncFault::refuse, false},
        {"garble-answer", SyncFault::garbleAnswer, false}, {"garble-download", SyncFault::garbleDownload, false},
        {"repeat-answer", SyncFault::repeatAnswer, false},
    };
    for (const auto& p : kPoints) {
        if (point != p.name)
            continue;
        if (counted != p.needsCount)
            return false;
        plan->fault = p.fault;
        plan->faultBytes = count;
        plan->faultFragment = count;
        return true;
    }
    return false;
}

volatile std::sig_atomic_t gStop = 0;
void onStop(int) {
    gStop = 1;
}

bool isIntegerType(uint8_t type) {
    return type == 1 || type == 2 || (type >= 19 && type <= 24);
}
bool knownCode(long code) {
    return code == 1 || code == 2 || (code >= 3 && code <= 6) || (code >= 9 && code <= 14) || (code >= 19 && code <= 24);
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A whole decimal number in [low, high]; false otherwise.
bool parseNumber(const std::string& text, long low, long high, long* out) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || n < low || n > high)
        return false;
    *out = n;
    return true;
}

// A column type, by code ("2", "3/20.0") or by name ("integer", "numeric(20,0)", "varchar(30)"); false when unknown.
bool parseType(const std::string& spelled, SyncColumnSchema* col) {
    const std::string t = lower(spelled);
    long n = 0, p = 0, sc = 0;
    const auto slash = t.find('/');
    if (slash != std::string::npos) {
        const auto dot = t.find('.', slash);
        if (t.substr(0, slash) != "3" || dot == std::string::npos ||
            !parseNumber(t.substr(slash + 1, dot - slash - 1), 1, 127, &p) ||
            !parseNumber(t.substr(dot + 1), 0, p, &sc))
            return false;
        col->type = 3;
        col->precision = static_cast<uint8_t>(p);
        col->scale = static_cast<uint8_t>(sc);
        return true;
    }
    if (parseNumber(t, 0, 255, &n)) {
        if (!knownCode(n) || n == 3)
            return false;  // numeric needs its precision and scale
        col->type = static_cast<uint8_t>(n);
        return true;
    }
    static const std::pair<const char*, uint8_t> kNames[] = {
        {"smallint", 1},          {"integer", 2},          {"int", 2},
        {"float", 4},             {"double", 5},           {"date", 6},
        {"varchar", 9},           {"char", 9},             {"long varchar", 10},
        {"binary", 11},           {"long binary", 12},     {"timestamp", 13},
        {"time", 14},             {"tinyint", 19},         {"bigint", 20},
        {"unsigned int", 21},     {"unsigned smallint", 22}, {"unsigned bigint", 23},
        {"bit", 24},
    };
    const auto open = t.find('(');
    const std::string name = t.substr(0, open);
    std::string args;
    if (open != std::string::npos) {
        if (t.back() != ')')
            return false;
        args = t.substr(open + 1, t.size() - open - 2);
    }
    if (name == "numeric" || name == "decimal") {
        const auto comma = args.find(',');
        if (!parseNumber(args.substr(0, comma), 1, 127, &p) ||
            !(comma == std::string::npos ? (sc = 0, true) : parseNumber(args.substr(comma + 1), 0, p, &sc)))
            return false;
        col->type = 3;
        col->precision = static_cast<uint8_t>(p);
        col->scale = static_cast<uint8_t>(sc);
        return true;
    }
    for (const auto& [known, code] : kNames) {
        if (name != known)
            continue;
        if (open == std::string::npos)
            return col->type = code, true;
        if ((code != 9 && code != 11) || !parseNumber(args, 1, 32767, &n))
            return false;
        col->type = code;
        col->size = static_cast<uint16_t>(n);
        return true;
    }
    return false;
}

// The items of a list separated by `separator` outside parentheses.
std::vector<std::string> splitOutsideParentheses(const std::string& text, char separator) {
    std::vector<std::string> items(1);
    int depth = 0;
    for (char c : text) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == separator && depth == 0)
            items.emplace_back();
        else
            items.back() += c;
    }
    return items;
}

// NAME:COL:TYPE[:FLAG...][,COL:TYPE...]; false with a reason when malformed.
bool parseTable(const std::string& spec, SyncTableSchema* table, std::string* why) {
    const auto colon = spec.find(':');
    table->name = spec.substr(0, colon);
    if (table->name.empty() || colon == std::string::npos) {
        *why = "a table needs a name and at least one column: NAME:COL:TYPE";
        return false;
    }
    std::vector<int> nullability;  // -1 not said, 0 not null, 1 null
    for (const std::string& column : splitOutsideParentheses(spec.substr(colon + 1), ',')) {
        const std::vector<std::string> parts = splitOutsideParentheses(column, ':');
        SyncColumnSchema col;
        col.name = parts[0];
        const std::string type = parts.size() > 1 ? parts[1] : "2";
        if (col.name.empty() || !parseType(type, &col)) {
            *why = "bad column \"" + column + "\" (COL:TYPE with a type name or code, see --help)";
            return false;
        }
        const int number = static_cast<int>(table->columns.size());
        int nullable = -1;
        for (size_t i = 2; i < parts.size(); ++i) {
            const std::string flag = lower(parts[i]);
            if (flag == "key")
                table->key.push_back(number);
            else if (flag == "index")
                table->indexed.push_back(number);
            else if (flag == "null" || flag == "notnull")
                nullable = flag == "null" ? 1 : 0;
            else {
                *why = "bad flag \"" + parts[i] + "\" of column " + col.name + " (key, index, null, notnull)";
                return false;
            }
        }
        nullability.push_back(nullable);
        table->columns.push_back(col);
    }
    if (table->key.empty())
        table->key = {0};
    for (size_t c = 0; c < table->columns.size(); ++c) {
        const bool key = std::find(table->key.begin(), table->key.end(), static_cast<int>(c)) != table->key.end();
        table->columns[c].nullable = nullability[c] < 0 ? !key : nullability[c] == 1;
    }
    return true;
}

// A CSV field as a value of the column's type; false with a reason when it is not one.
bool parseValue(const std::string& v, const SyncColumnSchema& column, SyncValue* out, std::string* why) {
    const uint8_t type = column.type;
    auto fail = [&](const char* what) {
        *why = "\"" + v + "\" is not " + what;
        return false;
    };
    if (isIntegerType(type)) {
        char* end = nullptr;
        errno = 0;
        long long n = std::strtoll(v.c_str(), &end, 10);
        if (*end != '\0' || errno != 0)
            return fail("an integer");
        *out = static_cast<int64_t>(n);
        return true;
    }
    if (type == 3) {
        *out = SyncDecimal{v};  // checked against the column's precision and scale with the plan
        return true;
    }
    if (type == 4 || type == 5) {
        char* end = nullptr;
        errno = 0;
        const double d = std::strtod(v.c_str(), &end);
        if (*end != '\0' || errno != 0)
            return fail("a number");
        *out = d;
        return true;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, consumed = 0;
    SyncTime time;
    auto readTime = [&](const char* text) {
        int n = 0;
        if (std::sscanf(text, "%2d:%2d:%2d%n", &h, &mi, &s, &n) != 3)
            return false;
        time = SyncTime{h, mi, s, 0};
        text += n;
        if (*text == '.') {
            const std::string fraction(text + 1);
            if (fraction.empty() || fraction.size() > 6 || fraction.find_first_not_of("0123456789") != std::string::npos)
                return false;
            time.microsecond = std::stoi((fraction + "00000").substr(0, 6));
        } else if (*text != '\0') {
            return false;
        }
        return true;
    };
    switch (type) {
        case 6:
            if (std::sscanf(v.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) != 3 || consumed != static_cast<int>(v.size()))
                return fail("a date (YYYY-MM-DD)");
            *out = SyncDate{y, mo, d};
            return true;
        case 14:
            if (!readTime(v.c_str()))
                return fail("a time (HH:MM:SS[.ffffff])");
            *out = time;
            return true;
        case 13:
            if (std::sscanf(v.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) != 3 ||
                (v[consumed] != ' ' && v[consumed] != 'T') || !readTime(v.c_str() + consumed + 1))
                return fail("a timestamp (YYYY-MM-DD HH:MM:SS[.ffffff])");
            *out = SyncTimestamp{{y, mo, d}, time};
            return true;
        default:
            *out = v;
            return true;
    }
}

bool loadDownload(const std::string& path, const std::string& publication, const std::vector<SyncTableSchema>& schema,
                  SyncPlan* plan, std::string* why) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *why = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // A folder opens for reading on Linux and then reads as nothing: refuse it instead of serving no rows.
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        *why = path + " is a folder, not a CSV file";
        return false;
    }
    CsvReader reader(f);
    std::vector<std::string> fields;
    bool ok = true;
    for (;;) {
        CsvReader::Result r = reader.next(&fields);
        if (r == CsvReader::Result::end)
            break;
        std::string where = path + " line " + std::to_string(reader.recordLine()) + ": ";
        if (r == CsvReader::Result::error) {
            *why = where + reader.error();
            ok = false;
            break;
        }
        const SyncTableSchema* table = nullptr;
        for (const auto& t : schema)
            if (!fields.empty() && t.name == fields[0])
                table = &t;
        if (table == nullptr) {
            *why = where + "no --table named \"" + (fields.empty() ? "" : fields[0]) + "\"";
            ok = false;
            break;
        }
        if (fields.size() != table->columns.size() + 1) {
            *why = where + "expected " + std::to_string(table->columns.size()) + " values for " + table->name;
            ok = false;
            break;
        }
        SyncDownloadOp op;
        for (size_t i = 0; i < table->columns.size() && ok; ++i) {
            const std::string& v = fields[i + 1];
            SyncValue value;
            std::string reason;
            if (!v.empty() && !parseValue(v, table->columns[i], &value, &reason)) {
                *why = where + "column " + table->columns[i].name + ": " + reason;
                ok = false;
            }
            op.row.push_back(value);
        }
        if (!ok)
            break;
        // Each row is checked against its columns here, so that the error names its line.
        SyncPlan one;
        one.download[""][table->name].push_back(op);
        try {
            SyncTestServer::checkPlan(schema, one);
        } catch (const std::invalid_argument& e) {
            *why = where + e.what();
            ok = false;
            break;
        }
        plan->download[publication][table->name].push_back(op);
    }
    std::fclose(f);
    return ok;
}

const char* actionName(uint8_t action) {
    switch (action) {
        case kActionInsert:
            return "row";
        case kActionDelete:
            return "delete";
        case kActionBeforeImage:
            return "old row";
        default:
            return "action";
    }
}

std::string rowText(const SyncUploadedRow& row) {
    std::string out = std::string(actionName(row.action)) + " (";
    for (size_t i = 0; i < row.row.size(); ++i)
        out += (i == 0 ? "" : ", ") + testsupport::syncValueText(row.row[i]);
    return out + ")";
}

}  // namespace

int main(int argc, char** argv) {
    enum : int {
        kHttp = 1000,
        kPort,
        kTable,
        kDownload,
        kPublication,
        kFault,
        kFaultSessions,
        kIdleTimeout,
        kHelp,
        kVersionOption
    };
    static const option kOptions[] = {
        {"http", no_argument, nullptr, kHttp},
        {"port", required_argument, nullptr, kPort},
        {"table", required_argument, nullptr, kTable},
        {"download", required_argument, nullptr, kDownload},
        {"publication", required_argument, nullptr, kPublication},
        {"fault", required_argument, nullptr, kFault},
        {"fault-sessions", required_argument, nullptr, kFaultSessions},
        {"idle-timeout", required_argument, nullptr, kIdleTimeout},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersionOption},
        {nullptr, 0, nullptr, 0},
    };
    SyncTestServer::Transport transport = SyncTestServer::Transport::tcp;
    std::vector<SyncTableSchema> schema;
    uint16_t port = 0;
    std::string download, publication;
    SyncPlan faults;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
        std::string why;
        switch (c) {
            case kHttp:
                transport = SyncTestServer::Transport::http;
                break;
            case kPort: {
                long n = 0;
                if (!parseNumber(optarg, 0, 65535, &n)) {
                    std::fprintf(stderr, "syncserver: bad port \"%s\"\n", optarg);
                    return kUsageStatus;
                }
                port = static_cast<uint16_t>(n);
                break;
            }
            case kTable: {
                SyncTableSchema table;
                if (!parseTable(optarg, &table, &why)) {
                    std::fprintf(stderr, "syncserver: --table %s: %s\n", optarg, why.c_str());
                    return kUsageStatus;
                }
                schema.push_back(table);
                break;
            }
            case kDownload:
                download = optarg;
                break;
            case kPublication:
                publication = optarg;
                break;
            case kFault:
                if (!parseFault(optarg, &faults)) {
                    std::fprintf(stderr, "syncserver: bad --fault \"%s\" (see --help)\n", optarg);
                    return kUsageStatus;
                }
                break;
            case kFaultSessions: {
                long n = 0;
                if (!parseNumber(optarg, 0, 1000000, &n)) {
                    std::fprintf(stderr, "syncserver: bad --fault-sessions \"%s\"\n", optarg);
                    return kUsageStatus;
                }
                faults.faultsOnce = static_cast<int>(n);
                break;
            }
            case kIdleTimeout: {
                long n = 0;
                if (!parseNumber(optarg, 1, 86400, &n)) {
                    std::fprintf(stderr, "syncserver: bad --idle-timeout \"%s\"\n", optarg);
                    return kUsageStatus;
                }
                testsupport::LoopbackServer::setIdleTimeout(std::chrono::seconds(n));
                break;
            }
            case kHelp:
                usage(stdout);
                return 0;
            case kVersionOption:
                std::puts(kVersion);
                return 0;
            default:
                std::fprintf(stderr, "syncserver: unknown option or missing value: %s\n", argv[optind - 1]);
                usage(stderr);
                return kUsageStatus;
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "syncserver: unexpected argument \"%s\"\n", argv[optind]);
        return kUsageStatus;
    }
    if (schema.empty()) {
        std::fprintf(stderr, "syncserver: no --table given: the server must know at least one table\n");
        usage(stderr);
        return kUsageStatus;
    }
    SyncPlan plan;
    plan.fault = faults.fault;
    plan.faultBytes = faults.faultBytes;
    plan.faultFragment = faults.faultFragment;
    plan.faultsOnce = faults.faultsOnce;
    if (!download.empty()) {
        std::string why;
        if (!loadDownload(download, publication, schema, &plan, &why)) {
            std::fprintf(stderr, "syncserver: %s\n", why.c_str());
            return kUsageStatus;
        }
    }
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::unique_ptr<SyncTestServer> server;
    try {
        server = std::make_unique<SyncTestServer>(transport, schema, port);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "syncserver: %s\n", e.what());
        return kUsageStatus;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "syncserver: %s (port %u)\n", e.what(), port);
        return 1;
    }
    server->setPlan(plan);
    std::mutex printing;
    server->setRefusalObserver([&printing](const std::string& why) {
        std::lock_guard<std::mutex> lock(printing);
        std::printf("refused: %s\n", why.c_str());
        std::fflush(stdout);
    });
    server->setUploadObserver([&printing](const SyncUploadedRow& row) {
        std::lock_guard<std::mutex> lock(printing);
        std::printf("upload %s: %s\n", row.table.c_str(), rowText(row).c_str());
        std::fflush(stdout);
    });
    std::printf("listening on 127.0.0.1:%u (%s); end standard input or press Ctrl-C to stop\n", server->port(),
                transport == SyncTestServer::Transport::http ? "http" : "tcpip");
    std::fflush(stdout);
    // Wait for the end of standard input or a signal, whichever comes first.
    char buffer[256];
    while (gStop == 0) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int ready = poll(&p, 1, 200);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            break;
    }
    server->stop();
    std::lock_guard<std::mutex> lock(printing);
    std::printf("sessions: %d\n", server->sessions());
    for (const auto& row : server->committedUploads())
        std::printf("committed %s: %s\n", row.table.c_str(), rowText(row).c_str());
    for (const auto& [publication, tables] : plan.download)
        for (const auto& [table, ops] : tables)
            std::printf("offered for download to %s: %zu rows\n", table.c_str(), ops.size());
    std::fflush(stdout);
    return 0;
}
