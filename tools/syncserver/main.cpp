// syncserver [--http] [--table name:col:type[,col:type...]]...
// Runs the loopback synchronisation server on 127.0.0.1 until standard input ends. Every upload is accepted; the
// records received are printed when it stops. A column type is the engine's type code (2 integer, 9 varchar);
// the first column of each table is its key.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/syncserver/SyncTestServer.h"

int main(int argc, char** argv) {
    using testsupport::SyncTestServer;
    SyncTestServer::Transport transport = SyncTestServer::Transport::tcp;
    std::vector<testsupport::SyncTableSchema> schema;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--http") {
            transport = SyncTestServer::Transport::http;
        } else if (arg == "--table" && i + 1 < argc) {
            std::string spec = argv[++i];
            testsupport::SyncTableSchema table;
            const auto colon = spec.find(':');
            table.name = spec.substr(0, colon);
            std::stringstream columns(colon == std::string::npos ? "" : spec.substr(colon + 1));
            std::string column;
            while (std::getline(columns, column, ',')) {
                const auto c = column.find(':');
                testsupport::SyncColumnSchema col;
                col.name = column.substr(0, c);
                col.type = static_cast<uint8_t>(c == std::string::npos ? 2 : std::stoi(column.substr(c + 1)));
                col.nullable = !table.columns.empty();
                table.columns.push_back(col);
            }
            table.key = {0};
            schema.push_back(table);
        } else {
            std::fprintf(stderr, "usage: syncserver [--http] [--table name:col:type[,col:type...]]...\n");
            return 2;
        }
    }
    SyncTestServer server(transport, schema);
    std::printf("listening on 127.0.0.1:%u (%s); end standard input to stop\n", server.port(),
                transport == SyncTestServer::Transport::http ? "http" : "tcpip");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.stop();
    for (const auto& r : server.records())
        std::printf("session %d: record type %u id %u, %zu bytes\n", r.session, r.type, r.id, r.payload.size());
    for (const auto& row : server.committedUploads())
        std::printf("uploaded to %s: action %u, %zu columns\n", row.table.c_str(), row.action, row.row.size());
    return 0;
}
