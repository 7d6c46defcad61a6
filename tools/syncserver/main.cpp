// syncserver: the loopback synchronisation server, to synchronise a database against by hand. See usage().
#include <getopt.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "CsvReader.h"
#include "support/syncserver/SyncTestServer.h"

namespace {

using testsupport::SyncColumnSchema;
using testsupport::SyncDownloadOp;
using testsupport::SyncPlan;
using testsupport::SyncTableSchema;
using testsupport::SyncTestServer;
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
        "usage: syncserver [--http] [--port N] --table NAME:COL:TYPE[,COL:TYPE...]... [--download FILE]\n"
        "Runs the loopback synchronisation server on 127.0.0.1 until standard input ends or Ctrl-C.\n"
        "  --http          speak HTTP (default: raw TCP, stream \"tcpip\")\n"
        "  --port N        listen on port N (default: any free port, printed at start)\n"
        "  --table SPEC    a table the server knows: its name, then its columns with their engine type code\n"
        "                  (2 integer, 1 smallint, 20 bigint, 9 varchar, 11 binary, 10 long varchar); the\n"
        "                  first column is the key. Uploads for tables not given are refused.\n"
        "  --download FILE rows to send to every client, as CSV: one record per row, the table name first,\n"
        "                  then the values in column order (an empty field is NULL)\n"
        "Each uploaded row is printed as it arrives; a summary is printed when the server stops.\n",
        to);
}

volatile std::sig_atomic_t gStop = 0;
void onStop(int) {
    gStop = 1;
}

bool isIntegerType(uint8_t type) {
    return type == 1 || type == 2 || (type >= 19 && type <= 24);
}
bool knownType(uint8_t type) {
    return isIntegerType(type) || type == 9 || type == 10 || type == 11 || type == 12;
}

// NAME:COL:TYPE[,COL:TYPE...]; false with a reason when malformed.
bool parseTable(const std::string& spec, SyncTableSchema* table, std::string* why) {
    const auto colon = spec.find(':');
    table->name = spec.substr(0, colon);
    if (table->name.empty() || colon == std::string::npos) {
        *why = "a table needs a name and at least one column: NAME:COL:TYPE";
        return false;
    }
    std::stringstream columns(spec.substr(colon + 1));
    std::string column;
    while (std::getline(columns, column, ',')) {
        const auto c = column.find(':');
        SyncColumnSchema col;
        col.name = column.substr(0, c);
        std::string type = c == std::string::npos ? "2" : column.substr(c + 1);
        char* end = nullptr;
        errno = 0;
        long code = std::strtol(type.c_str(), &end, 10);
        if (col.name.empty() || type.empty() || *end != '\0' || errno != 0 || code < 0 || code > 255 ||
            !knownType(static_cast<uint8_t>(code))) {
            *why = "bad column \"" + column + "\" (COL:TYPE with a known type code)";
            return false;
        }
        col.type = static_cast<uint8_t>(code);
        col.nullable = !table->columns.empty();
        table->columns.push_back(col);
    }
    if (table->columns.empty()) {
        *why = "table " + table->name + " has no columns";
        return false;
    }
    table->key = {0};
    return true;
}

bool loadDownload(const std::string& path, const std::vector<SyncTableSchema>& schema, SyncPlan* plan,
                  std::string* why) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *why = "cannot open " + path + ": " + std::strerror(errno);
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
            if (v.empty()) {
                op.row.emplace_back(std::monostate{});
            } else if (isIntegerType(table->columns[i].type)) {
                char* end = nullptr;
                errno = 0;
                long long n = std::strtoll(v.c_str(), &end, 10);
                if (*end != '\0' || errno != 0) {
                    *why = where + "\"" + v + "\" is not an integer";
                    ok = false;
                }
                op.row.emplace_back(static_cast<int64_t>(n));
            } else {
                op.row.emplace_back(v);
            }
        }
        if (!ok)
            break;
        plan->download[""][table->name].push_back(op);
    }
    std::fclose(f);
    return ok;
}

std::string valueText(const SyncValue& v) {
    if (std::holds_alternative<std::monostate>(v))
        return "NULL";
    if (const auto* n = std::get_if<int64_t>(&v))
        return std::to_string(*n);
    if (const auto* s = std::get_if<std::string>(&v)) {
        std::string out = "'";
        for (char c : *s)
            out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    }
    return "<point>";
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
        out += (i == 0 ? "" : ", ") + valueText(row.row[i]);
    return out + ")";
}

}  // namespace

int main(int argc, char** argv) {
    enum : int { kHttp = 1000, kPort, kTable, kDownload, kHelp, kVersionOption };
    static const option kOptions[] = {
        {"http", no_argument, nullptr, kHttp},
        {"port", required_argument, nullptr, kPort},
        {"table", required_argument, nullptr, kTable},
        {"download", required_argument, nullptr, kDownload},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersionOption},
        {nullptr, 0, nullptr, 0},
    };
    SyncTestServer::Transport transport = SyncTestServer::Transport::tcp;
    std::vector<SyncTableSchema> schema;
    uint16_t port = 0;
    std::string download;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
        std::string why;
        switch (c) {
            case kHttp:
                transport = SyncTestServer::Transport::http;
                break;
            case kPort: {
                char* end = nullptr;
                long n = std::strtol(optarg, &end, 10);
                if (*optarg == '\0' || *end != '\0' || n < 0 || n > 65535) {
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
    SyncPlan plan;
    if (!download.empty()) {
        std::string why;
        if (!loadDownload(download, schema, &plan, &why)) {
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
    } catch (const std::exception& e) {
        std::fprintf(stderr, "syncserver: %s (port %u)\n", e.what(), port);
        return 1;
    }
    server->setPlan(plan);
    std::mutex printing;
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
