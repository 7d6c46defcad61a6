// kolvaet-demo: a small command-line tour of what the system can already do: the embedded engine creates an
// encrypted database, stores and queries rows, refuses a wrong key, and synchronises with the loopback server.
// It needs no server or settings: everything happens in a temporary folder and on 127.0.0.1.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ShellErrors.h"
#include "engine/api/CVApi.h"
#include "platform/core/Date.h"
#include "platform/core/Format.h"
#include "platform/crypto/Uuid.h"
#include "platform/decimal/Decimal.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace {

// Runs a tour in two halves and prints each step. The engine half creates a database in a
// temporary folder, fills and queries it, tries a wrong key and synchronises with a server started
// in the same process; the platform half shows formatting, decimals and dates. main starts the
// engine before the first half and shuts it down after it, then removes the folder. Errors go
// through showError, and a failed step of the tour is printed without changing the exit code.
void line(const std::u16string& text) {
    std::printf("%s\n", platform::u8(text).c_str());
}

void showError(const char* what, const CVError* e) {
    std::printf("  %s: %s (SQLCODE %d)\n", what, shellErrorSentence(*e).c_str(), e->sqlcode);
}

// Runs a query and prints its rows as "a | b".
void showRows(CVConnection* c, const char* sql) {
    std::printf("  %s\n", sql);
    // A null statement means that preparing failed; the reason is then kept by the connection, and
    // there is no statement to close.
    CVPreparedStatement* st = c->PrepareStatement(sql);
    if (st == nullptr) {
        showError("error", c->GetLastError());
        return;
    }
    if (CVResultSet* rs = st->ExecuteQuery()) {
        uint16_t columns = rs->GetResultSetSchema()->GetColumnCount();
        while (rs->Next()) {
            std::string row;
            // Columns are numbered from one, so the loop includes the count itself.
            for (uint16_t i = 1; i <= columns; ++i) {
                char value[128] = {};
                // NULL is asked for first, to print it as a word instead of as an empty value.
                if (rs->IsNull(i))
                    std::snprintf(value, sizeof value, "NULL");
                else
                    rs->GetString(i, value, sizeof value);
                // The separator goes before each column but the first, giving for example "1 | Bar
                // Central | Sevilla".
                row += (i == 1 ? "" : " | ") + std::string(value);
            }
            std::printf("    %s\n", row.c_str());
        }
        // The result set is closed before the statement that produced it.
        rs->Close();
    }
    st->Close();
}

// Commits only after the statement has succeeded, because && skips Commit otherwise. Either
// failure is printed with the SQL text, and the result lets the caller skip steps that depend on
// it.
bool run(CVConnection* c, const std::string& sql) {
    if (c->ExecuteStatement(sql.c_str()) && c->Commit())
        return true;
    showError(sql.c_str(), c->GetLastError());
    return false;
}

void engineTour(const std::filesystem::path& dir) {
    std::printf("KolvaEt - motor de base de datos\n");
    // A fresh random key: the tour keeps no password of its own.
    auto key = platform::crypto::randomUuidString();
    std::string file = (dir / "tour.db").string();
    std::string connection = "DBF=" + file + ";DBKEY=" + (key ? *key : std::string("tour"));
    CVError error;
    CVConnection* c = CVDatabaseManager::CreateDatabase(connection.c_str(), nullptr, &error);
    if (c == nullptr) {
        showError("create", &error);
        return;
    }
    std::printf("  created an encrypted database in %s\n", file.c_str());
    run(c, "CREATE TABLE pdv (id INTEGER PRIMARY KEY, nombre VARCHAR(40) NOT NULL, ciudad VARCHAR(30))");
    run(c, "INSERT INTO pdv VALUES (1, 'Bar Central', 'Sevilla')");
    run(c, "INSERT INTO pdv VALUES (2, 'Cafe del Puerto', 'Cadiz')");
    showRows(c, "SELECT id, nombre, ciudad FROM pdv ORDER BY nombre");
    c->Close(nullptr);

    // Failure is the expected outcome here: the null connection leads to the printed error. Should
    // the open succeed, the connection is closed again.
    CVConnection* wrong = CVDatabaseManager::OpenConnection(("DBF=" + file + ";DBKEY=not-the-key").c_str(), &error);
    if (wrong == nullptr)
        showError("opened with a wrong key", &error);
    else
        wrong->Close(nullptr);

    // Synchronisation with the loopback server: the two rows go up, one row comes down.
    testsupport::SyncTestServer server(testsupport::SyncTestServer::Transport::tcp,
                                       {{"pdv", {{"id", 2, false}, {"nombre", 9, false}, {"ciudad", 9, true}}, {0}}});
    testsupport::SyncPlan plan;
    testsupport::SyncDownloadOp down;
    // The values follow the column order id, nombre, ciudad. Id 3 does not collide with the two
    // rows inserted above, and the empty last value suits ciudad, the one column of the table that
    // allows NULL.
    down.row = {int64_t{3}, std::string("Bodega Norte"), std::monostate{}};
    plan.download[""]["pdv"].push_back(down);
    // The plan has to be with the server before SYNCHRONIZE runs, or there would be no row to send
    // down.
    server.setPlan(plan);
    c = CVDatabaseManager::OpenConnection(connection.c_str(), &error);
    if (c == nullptr) {
        showError("open", &error);
        return;
    }
    // The port is asked of the running server, so the statement is built after the server has been
    // constructed.
    std::string sync = "SYNCHRONIZE USING 'TessaroUid=demo;ScriptVersion=v1;Stream=tcpip{host=127.0.0.1;port=" +
                       std::to_string(server.port()) + "}'";
    std::printf("  synchronising with the loopback server on 127.0.0.1:%u\n", server.port());
    if (run(c, sync)) {
        for (const auto& row : server.committedUploads())
            std::printf("    the server received a row of %s with %zu values\n", row.table.c_str(), row.row.size());
        // After a successful exchange the table holds ids 1 to 3, the last being "3 | Bodega Norte
        // | NULL".
        showRows(c, "SELECT id, nombre, ciudad FROM pdv ORDER BY id");
    }
    c->Close(nullptr);
    server.stop();
}

void platformTour() {
    using platform::format;
    line(u"KolvaEt — plataforma");
    // The doubled percent sign prints as a single one, so the label shows the format and the value
    // after it shows its effect.
    line(platform::formatLocalized("es_ES", u"  es_ES %%.2f:      %.2f", 1234.5));
    auto tenth = platform::Decimal::fromString(std::string_view("0.1"));
    auto fifth = platform::Decimal::fromString(std::string_view("0.2"));
    // Both numbers were parsed from text and added as decimals, so the sum is 0.3; binary doubles
    // would give 0.30000000000000004.
    line(format(u"  decimal 0.1+0.2:  %@", (tenth + fifth).toU16String()));
    line(format(u"  now (2001 epoch): %.3f s", platform::Date::now().timeIntervalSinceReferenceDate()));
}

}  // namespace

int main(int argc, char** argv) {
    // Values from 1000 up cannot be mistaken for a character, such as the '?' that getopt_long
    // returns for an unknown option.
    enum : int { kHelp = 1000, kVersion };
    static const option kOptions[] = {
        {"help", no_argument, nullptr, kHelp}, {"version", no_argument, nullptr, kVersion}, {nullptr, 0, nullptr, 0}};
    // Silences getopt's own message, as the loop below prints one in the program's name.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
        if (c == kHelp) {
            std::puts("usage: kolvaet-demo\nA tour of the engine and the platform layer; needs no server or settings.");
            return 0;
        }
        if (c == kVersion) {
            std::puts("kolvaet-demo 1.0");
            return 0;
        }
        std::fprintf(stderr, "kolvaet-demo: unknown option %s (--help)\n", argv[optind - 1]);
        return 2;
    }
    if (optind < argc) {
        std::fprintf(stderr, "kolvaet-demo: takes no arguments (--help)\n");
        return 2;
    }
    if (CVDatabaseManager::Init() != 1) {
        std::fputs("kolvaet-demo: the engine could not start\n", stderr);
        return 1;
    }
    CVDatabaseManager::EnableAesFeature();
    CVDatabaseManager::EnableZlibStreamFeature();
    CVDatabaseManager::EnableHttpStreamFeature();
    CVDatabaseManager::EnableRsaE2eeStreamFeature();
    // The process id in the name keeps two tours running at once out of each other's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kolvaet-demo-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    engineTour(dir);
    // The engine is shut down before its files are deleted. The platform half below does not use
    // it.
    CVDatabaseManager::Fini();
    std::error_code ec;
    // With the error code passed, a folder that cannot be removed does not throw, and the tour
    // goes on.
    std::filesystem::remove_all(dir, ec);
    platformTour();
    return 0;
}
