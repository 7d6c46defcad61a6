// kolvaet-sql [options] DATABASE-FILE [SQL...]: opens (or creates) a database and runs SQL on it, from the
// command line, a pipe or a terminal.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LineEditor.h"
#include "ShellErrors.h"
#include "SqlShell.h"
#include "engine/api/CVApi.h"
#include "platform/files/ApplicationHome.h"

namespace {

// Turns the command line into settings, opens or creates one database, and hands the connection to
// a SqlShell that runs either the SQL arguments or standard input. Options are parsed and the
// operands checked before the engine starts, so a usage mistake touches no database. Once the
// engine has started, later paths end with Fini, and the shell is destroyed before its connection
// is closed.
constexpr const char* kVersion = "kolvaet-sql 1.0";
// Exit status of a command line that could not be used.
constexpr int kUsageStatus = 2;

// The caller picks the stream: stdout when help was asked for, stderr after a mistake, so results
// piped elsewhere don't mix with it.
void usage(FILE* to) {
    std::fputs(
        "usage: kolvaet-sql [OPTIONS] DATABASE-FILE [SQL...]\n"
        "Opens the database (creating it when the file does not exist) and runs each SQL text, or reads\n"
        "statements and dot-commands from standard input (.help lists the commands).\n"
        "  -key TEXT          the database's encryption key\n"
        "  -table|-list|-csv|-line|-json   output mode (table by default)\n"
        "  -header|-noheader  show or hide column names\n"
        "  -bail              stop at the first error\n"
        "  -transaction       run all the input as one transaction: committed when every statement\n"
        "                     succeeded, rolled back otherwise; a CREATE, DROP or ALTER commits the work\n"
        "                     before it (the shell warns), so a rollback undoes only what follows it\n"
        "  -help, -version\n"
        "Options may also be written with two dashes. The exit status is 1 when a statement failed.\n",
        to);
}

// Numbering starts at 1000 to stay clear of character codes, among them the '?' that getopt
// returns for an option it can't accept.
enum Option : int {
    kKey = 1000,
    kTable,
    kList,
    kCsv,
    kLine,
    kJson,
    kHeader,
    kNoHeader,
    kBail,
    kTransaction,
    kHelp,
    kVersionOption,
};

}  // namespace

// Returns kUsageStatus for a bad command line, 1 when the engine or database can't be opened, and
// otherwise the shell's own status.
int main(int argc, char** argv) {
    // The all-zero row ends the table; getopt finds the end by it, so new options go above it.
    static const option kOptions[] = {
        {"key", required_argument, nullptr, kKey},
        {"table", no_argument, nullptr, kTable},
        {"list", no_argument, nullptr, kList},
        {"csv", no_argument, nullptr, kCsv},
        {"line", no_argument, nullptr, kLine},
        {"json", no_argument, nullptr, kJson},
        {"header", no_argument, nullptr, kHeader},
        {"headers", no_argument, nullptr, kHeader},
        {"noheader", no_argument, nullptr, kNoHeader},
        {"bail", no_argument, nullptr, kBail},
        {"transaction", no_argument, nullptr, kTransaction},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersionOption},
        {nullptr, 0, nullptr, 0},
    };
    std::string key;
    bool haveKey = false;
    // Each option overwrites the setting before it, so the last one wins: "-csv -json" prints
    // JSON.
    ShellMode mode = ShellMode::table;
    bool headers = true, bail = false, oneTransaction = false;
    // Silences getopt's own messages; the default case below reports the mistake instead.
    opterr = 0;
    // "+": options end at the first operand, so SQL text that starts with "-" is not read as one.
    for (int c; (c = getopt_long_only(argc, argv, "+", kOptions, nullptr)) != -1;) {
        switch (c) {
            case kKey:
                // An empty key is a missing one: said here, not as the engine's refusal of the connection.
                if (*optarg == '\0') {
                    std::fputs("kolvaet-sql: -key needs a value, not an empty key\n", stderr);
                    usage(stderr);
                    return kUsageStatus;
                }
                // The copy has to come first, because optarg points into argv and its characters
                // are overwritten next.
                key = optarg;
                haveKey = true;
                // Keep the key out of the process list from here on.
                std::memset(optarg, 'x', std::strlen(optarg));
                break;
            case kTable:
                mode = ShellMode::table;
                break;
            case kList:
                mode = ShellMode::list;
                break;
            case kCsv:
                mode = ShellMode::csv;
                break;
            case kLine:
                mode = ShellMode::line;
                break;
            case kJson:
                mode = ShellMode::json;
                break;
            case kHeader:
                headers = true;
                break;
            case kNoHeader:
                headers = false;
                break;
            case kBail:
                bail = true;
                break;
            case kTransaction:
                oneTransaction = true;
                break;
            case kHelp:
                // Returns at once, so options after it are never looked at: "-help -foo" gives
                // status 0, but "-foo -help" gives 2.
                usage(stdout);
                return 0;
            case kVersionOption:
                std::puts(kVersion);
                return 0;
            default:
                // getopt has already stepped past the rejected argument, so it is at optind - 1: a
                // bad argv[1] leaves optind at 2.
                std::fprintf(stderr, "kolvaet-sql: unknown option or missing value: %s\n", argv[optind - 1]);
                usage(stderr);
                return kUsageStatus;
        }
    }
    // optind is now the index of the first operand, the database file.
    if (optind >= argc) {
        std::fputs("kolvaet-sql: expected a database file\n", stderr);
        usage(stderr);
        return kUsageStatus;
    }
    std::string file = argv[optind];
    // The connection string separates its parameters with ';': a file name or key holding one would change
    // what the string says, so refuse them instead.
    if (file.find(';') != std::string::npos || key.find(';') != std::string::npos) {
        std::fputs("kolvaet-sql: the file name and the key may not contain ';'\n", stderr);
        return kUsageStatus;
    }
    if (CVDatabaseManager::Init() != 1) {
        std::fputs("kolvaet-sql: the engine could not start\n", stderr);
        return 1;
    }
    // SYNCHRONIZE needs the stream layers.
    CVDatabaseManager::EnableAesFeature();
    CVDatabaseManager::EnableZlibStreamFeature();
    CVDatabaseManager::EnableHttpStreamFeature();
    CVDatabaseManager::EnableRsaE2eeStreamFeature();
    // File t.db with key k gives "DBF=t.db;DBKEY=k"; without -key the DBKEY part is left out
    // altogether.
    std::string connection = "DBF=" + file + (haveKey ? ";DBKEY=" + key : "");
    CVError error;
    std::error_code ec;
    // With ec, exists returns false on an error instead of throwing, so OpenConnection is chosen
    // only for a file that was found.
    CVConnection* c = std::filesystem::exists(file, ec)
                          ? CVDatabaseManager::OpenConnection(connection.c_str(), &error)
                          : CVDatabaseManager::CreateDatabase(connection.c_str(), nullptr, &error);
    // Must follow the open call, which reads this string, and precede the failure branch, so that
    // both outcomes pass through it.
    std::fill(connection.begin(), connection.end(), '\0');
    std::fill(key.begin(), key.end(), '\0');
    if (c == nullptr) {
        // Names the file, not the connection string, which has been overwritten by now.
        std::fprintf(stderr, "kolvaet-sql: cannot open %s: %s (SQLCODE %d)\n", file.c_str(),
                     shellErrorSentence(error).c_str(), error.sqlcode);
        CVDatabaseManager::Fini();
        return 1;
    }
    // Declared outside the block so that it outlives the shell.
    int status = 0;
    {
        // The shell keeps c as a plain pointer, so the block ends its life before c is closed.
        SqlShell shell(c, stdout, stderr);
        shell.setMode(mode);
        shell.setHeaders(headers);
        shell.setBail(bail);
        // Ctrl-C stops a query or a script and the database still closes cleanly.
        LineEditor::catchInterrupts();
        if (optind + 1 < argc) {
            // For "kolvaet-sql -csv t.db A B", optind is 2 and the texts are argv[3] and argv[4];
            // standard input is not read.
            shell.runTexts(std::vector<std::string>(argv + optind + 1, argv + argc), oneTransaction);
        } else {
            bool terminal = isatty(STDIN_FILENO) != 0;
            std::string history;
            if (terminal) {
                std::error_code created = platform::ApplicationHome::ensureCreated();
                // A set error code means failure: history then stays empty and the session runs
                // without a history file.
                if (!created)
                    history = (platform::ApplicationHome::library() / "kolvaet-sql_history").string();
            }
            shell.setInteractive(terminal, history);
            if (terminal)
                std::printf("%s on %s: .help lists the commands, .quit leaves\n", kVersion, file.c_str());
            if (oneTransaction)
                shell.runStreamInOneTransaction(stdin);
            else
                shell.runStream(stdin);
        }
        // The results of the run calls are ignored because stopping early, as .quit does, is no
        // failure; only a recorded error makes this 1.
        status = shell.exitStatus();
    }
    c->Close(nullptr);
    CVDatabaseManager::Fini();
    return status;
}
