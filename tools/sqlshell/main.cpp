// kolvaet-sql [options] DATABASE-FILE [SQL]: opens (or creates) a database and runs SQL on it, from the
// command line, a pipe or a terminal.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "SqlShell.h"
#include "engine/api/CVApi.h"

namespace {

int usage() {
    std::fputs("usage: kolvaet-sql [-key TEXT] [-csv|-list] [-bail] DATABASE-FILE [SQL]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string key;
    bool haveKey = false;
    SqlShell::Mode mode = SqlShell::Mode::Table;
    bool bail = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        std::string option = argv[i];
        if (option == "-key" && i + 1 < argc) {
            key = argv[++i];
            haveKey = true;
            // Keep the key out of the process list from here on.
            std::memset(argv[i], 'x', std::strlen(argv[i]));
        } else if (option == "-csv") {
            mode = SqlShell::Mode::Csv;
        } else if (option == "-list") {
            mode = SqlShell::Mode::List;
        } else if (option == "-bail") {
            bail = true;
        } else {
            return usage();
        }
    }
    if (i >= argc || argc - i > 2)
        return usage();
    std::string file = argv[i];
    std::string sql = i + 1 < argc ? argv[i + 1] : "";
    // The connection string separates its parameters with ';': a file name or key holding one would change
    // what the string says, so refuse them instead.
    if (file.find(';') != std::string::npos || key.find(';') != std::string::npos) {
        std::fputs("kolvaet-sql: the file name and the key may not contain ';'\n", stderr);
        return 2;
    }
    if (CVDatabaseManager::Init() != 1) {
        std::fputs("kolvaet-sql: the engine could not start\n", stderr);
        return 1;
    }
    std::string connection = "DBF=" + file + (haveKey ? ";DBKEY=" + key : "");
    CVError error;
    std::error_code ec;
    CVConnection* c = std::filesystem::exists(file, ec)
                          ? CVDatabaseManager::OpenConnection(connection.c_str(), &error)
                          : CVDatabaseManager::CreateDatabase(connection.c_str(), nullptr, &error);
    std::fill(connection.begin(), connection.end(), '\0');
    std::fill(key.begin(), key.end(), '\0');
    if (c == nullptr) {
        char text[256];
        cvErrorGetString(&error, text, sizeof text);
        std::fprintf(stderr, "kolvaet-sql: cannot open %s: SQLCODE %d: %s\n", file.c_str(), error.sqlcode, text);
        CVDatabaseManager::Fini();
        return 1;
    }
    SqlShell shell(c, stdout, stderr);
    shell.setMode(mode);
    shell.setBail(bail);
    bool ok;
    if (!sql.empty()) {
        ok = shell.runText(sql);
    } else {
        shell.setInteractive(isatty(STDIN_FILENO) != 0);
        ok = shell.runStream(stdin);
    }
    c->Close(nullptr);
    CVDatabaseManager::Fini();
    return ok && !(bail && shell.hadError()) ? 0 : 1;
}
