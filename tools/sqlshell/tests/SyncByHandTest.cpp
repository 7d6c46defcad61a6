// A database made by the shell synchronised against the syncserver program over TCP and HTTP: rows go up
// and are printed by the server with their values, rows come down into the table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "ShellProcess.h"
#include "support/TestPaths.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The server program with its standard output in a file; stopped with Ctrl-C's signal.
class ServerProcess {
  public:
    ServerProcess(const std::vector<std::string>& args, const std::filesystem::path& log) : log_(log) {
        pid_ = fork();
        if (pid_ == 0) {
            FILE* out = std::freopen(log.c_str(), "w", stdout);
            (void)out;
            std::vector<char*> v{const_cast<char*>(testpaths::syncServerProgram)};
            for (const auto& a : args)
                v.push_back(const_cast<char*>(a.c_str()));
            v.push_back(nullptr);
            // Standard input stays open (a pipe nobody writes), so only the signal stops it.
            int p[2];
            if (pipe(p) == 0)
                dup2(p[0], 0);
            execv(testpaths::syncServerProgram, v.data());
            _exit(127);
        }
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The port it printed, 0 when it printed none within a few seconds.
    uint16_t port() {
        for (int i = 0; i < 200; ++i) {
            std::string text = output();
            if (auto at = text.find("127.0.0.1:"); at != std::string::npos)
                return static_cast<uint16_t>(std::stoi(text.substr(at + 10)));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }
    // Sends SIGINT and waits: the report must still be written.
    int interrupt() {
        kill(pid_, SIGINT);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output() const {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    pid_t pid_ = -1;
    std::filesystem::path log_;
};

class SyncByHand : public ::testing::TestWithParam<const char*> {};

TEST_P(SyncByHand, RowsGoUpAndComeDown) {
    const std::string stream = GetParam();
    std::filesystem::path dir = freshFolder(std::string("sync-") + stream);
    std::ofstream(dir / "down.csv") << "sale,100,from the server\nsale,101,\n";
    std::vector<std::string> args = {"--table", "sale:id:2,memo:9", "--download", (dir / "down.csv").string()};
    if (stream == "http")
        args.push_back("--http");
    ServerProcess server(args, dir / "server.log");
    uint16_t port = server.port();
    ASSERT_NE(port, 0) << server.output();

    std::string db = (dir / "shop.db").string();
    ShellRun run = runProgram(testpaths::sqlShellProgram, {"-list", "-noheader", db},
                              "CREATE TABLE sale (id INTEGER PRIMARY KEY, memo VARCHAR(30));\n"
                              "INSERT INTO sale VALUES (1, 'it''s up');\nINSERT INTO sale VALUES (2, NULL);\n"
                              "SYNCHRONIZE USING 'TessaroUid=rep;ScriptVersion=v1;Stream=" +
                                  stream + "{host=127.0.0.1;port=" + std::to_string(port) +
                                  "}';\n"
                                  "SELECT id, memo FROM sale ORDER BY id;\n"
                                  "SELECT count_upload_rows('', 0) FROM dummy;\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1|it's up\n2|\n100|from the server\n101|\n0\n");
    EXPECT_EQ(server.interrupt(), 0);
    std::string log = server.output();
    EXPECT_THAT(log, HasSubstr("upload sale: row (1, 'it''s up')\nupload sale: row (2, NULL)\n"));
    EXPECT_THAT(log, HasSubstr("committed sale: row (1, 'it''s up')"));
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Streams, SyncByHand, ::testing::Values("tcpip", "http"));

TEST(SyncByHandRefusal, AnUploadForATableTheServerDoesNotKnowStaysPending) {
    std::filesystem::path dir = freshFolder("sync-unknown");
    ServerProcess server({"--table", "other:id:2"}, dir / "server.log");
    uint16_t port = server.port();
    ASSERT_NE(port, 0) << server.output();
    std::string db = (dir / "shop.db").string();
    ShellRun run = runProgram(testpaths::sqlShellProgram, {"-list", "-noheader", db},
                              "CREATE TABLE sale (id INTEGER PRIMARY KEY);\nINSERT INTO sale VALUES (1);\n"
                              "SYNCHRONIZE USING 'TessaroUid=rep;ScriptVersion=v1;Stream=tcpip{host=127.0.0.1;port=" +
                                  std::to_string(port) + "}';\nSELECT count_upload_rows('', 0) FROM dummy;\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("-141"));
    EXPECT_EQ(run.out, "1\n");  // not marked uploaded
    EXPECT_EQ(server.interrupt(), 0);
    EXPECT_THAT(server.output(), Not(HasSubstr("committed sale")));
    std::filesystem::remove_all(dir);
}

// A server table keyed on another column is refused, and the shell prints the whole reason: the server's side
// comes last, past what the engine's error area holds.
TEST(SyncByHandRefusal, ATableKeyedOtherwiseIsRefusedWithTheWholeReason) {
    std::filesystem::path dir = freshFolder("sync-key");
    ServerProcess server({"--table", "sale:id:2,memo:9:notnull"}, dir / "server.log");
    uint16_t port = server.port();
    ASSERT_NE(port, 0) << server.output();
    std::string db = (dir / "shop.db").string();
    ShellRun run =
        runProgram(testpaths::sqlShellProgram, {"-list", "-noheader", db},
                   "CREATE TABLE sale (id INTEGER NOT NULL, memo VARCHAR(30) NOT NULL, PRIMARY KEY (memo));\n"
                   "INSERT INTO sale VALUES (1, 'a');\n"
                   "SYNCHRONIZE USING 'TessaroUid=rep;ScriptVersion=v1;Stream=tcpip{host=127.0.0.1;port=" +
                       std::to_string(port) + "}';\nSELECT count_upload_rows('', 0) FROM dummy;\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err,
                HasSubstr("[-143] table \"sale\": the primary key is (memo) on the client, (id) on the server"));
    EXPECT_EQ(run.out, "1\n");  // not marked uploaded
    EXPECT_EQ(server.interrupt(), 0);
    EXPECT_THAT(server.output(), Not(HasSubstr("committed sale")));
    std::filesystem::remove_all(dir);
}

// The error area keeps the reason's first 69 bytes; wherever that cut falls (on a space, just before one, inside a
// word or a name), the shell prints the reason whole and nothing after it.
TEST(SyncByHandRefusal, TheWholeReasonIsPrintedWhereverTheErrorAreaCutIt) {
    struct Case {
        const char* table;
        const char* where;
    };
    for (const Case& c :
         {Case{"abc", "the kept text ends in a space"}, Case{"abcd", "the kept text ends just before a space"},
          Case{"ab", "the kept text ends inside a word"},
          Case{"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", "the kept text ends in \": \""},
          Case{"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabc", "the kept text ends in the name"}}) {
        SCOPED_TRACE(c.where);
        const std::string table = c.table;
        std::filesystem::path dir = freshFolder("sync-cut");
        ServerProcess server({"--table", table + ":id:2,memo:9:notnull"}, dir / "server.log");
        uint16_t port = server.port();
        ASSERT_NE(port, 0) << server.output();
        ShellRun run =
            runProgram(testpaths::sqlShellProgram, {"-list", "-noheader", (dir / "shop.db").string()},
                       "CREATE TABLE " + table +
                           " (id INTEGER NOT NULL, memo VARCHAR(30) NOT NULL, PRIMARY KEY (memo));\n"
                           "INSERT INTO " +
                           table +
                           " VALUES (1, 'a');\n"
                           "SYNCHRONIZE USING 'TessaroUid=rep;ScriptVersion=v1;Stream=tcpip{host=127.0.0.1;port=" +
                           std::to_string(port) + "}';\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Error near line 3: the synchronisation server reported an error: [-143] table \"" + table +
                               "\": the primary key is (memo) on the client, (id) on the server (SQLCODE -857)\n");
        EXPECT_EQ(server.interrupt(), 0);
        std::filesystem::remove_all(dir);
    }
}

TEST(SyncServerArguments, BadArgumentsAreRefused) {
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{"--table", "t:id:x"},
                                               {"--table", "t"},
                                               {"--port", "70000"},
                                               {"--bogus"},
                                               {"extra"},
                                               {"--table", "t:id:2", "--download", "/nonexistent/file.csv"},
                                               {"--table", "t:id:2", "--download", "/tmp"},
                                               {},
                                               {"--http"}}) {
        ShellRun run = runProgram(testpaths::syncServerProgram, args, "");
        EXPECT_EQ(run.status, 2) << (args.empty() ? "(no arguments)" : args[0]) << run.err;
        EXPECT_FALSE(run.err.empty());
    }
    EXPECT_EQ(runProgram(testpaths::syncServerProgram, {"--help"}, "").status, 0);
}

}  // namespace
