// kolvaet-demo-server itself: --help, a bad option, a bad data folder and a bad state file, and a run that prints
// its ports, writes the settings file (owner-only, with the CA beside it) and stops at the end of its input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// Runs the built server program through a shell once per case and compares its exit status and
// printed text with what is expected. The fixture gives each test an empty folder, where the test
// puts its input files and from which it names paths in the argument string. run() returns only
// after the program has ended, so files the program writes can be read straight afterwards.
struct ProgramRun {
    // Stays -1 when the shell cannot be started or is ended by a signal, a value that no test
    // expects.
    int status = -1;
    std::string out;
};

// Runs the program with standard input from /dev/null, both outputs collected.
ProgramRun run(const std::string& arguments) {
    ProgramRun r;
    // The shell splits the arguments, so a path in them must hold no spaces. Standard error joins
    // the pipe, so both outputs land in one string.
    const std::string command = std::string(testpaths::demoServerProgram) + " " + arguments + " </dev/null 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buffer;
    size_t n = 0;
    // Reads to end of file before pclose(), since a program with more output than the pipe holds
    // would otherwise block.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

class DemoProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart; the removal below
        // clears what an earlier process with the same id left.
        dir_ = fs::temp_directory_path() / ("demo-program-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(DemoProgram, HelpAndBadArgumentsSayWhatTheProgramTakes) {
    const ProgramRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--data DIR", "--today YYYY-MM-DD", "--state FILE", "--settings-out FILE", "alerta"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const ProgramRun unknown = run("--puerto 1");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.out.find("unknown option \"--puerto\""), std::string::npos) << unknown.out;
    // 2015 is no leap year, so the day is well formed but does not exist.
    const ProgramRun badDay = run("--today 2015-02-29");
    EXPECT_EQ(badDay.status, 2);
    EXPECT_NE(badDay.out.find("2015-02-29"), std::string::npos);

    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program reads it.
    std::ofstream(dir_ / "bad.json") << R"([{"entity": "PDV_LDCTRL", "rows": [{"PDV_NUMERO": "1"}]}])";
    const ProgramRun badData = run("--data " + dir_.string() + " --folder " + (dir_ / "backend").string());
    EXPECT_EQ(badData.status, 1);
    EXPECT_NE(badData.out.find("bad.json: row 1: field \"PDV_NUMERO\""), std::string::npos) << badData.out;
    EXPECT_EQ(badData.out.find("port"), std::string::npos) << "nothing started";
}

TEST_F(DemoProgram, AStateFileWithAPortOutsideTheRangeIsRefused) {
    const fs::path state = dir_ / "state.json";
    std::ofstream(state) << R"({"tables": {}, "ports": {"messaging": 70000}})";
    const ProgramRun r = run("--today 2015-03-02 --folder " + (dir_ / "backend").string() + " --state " +
                             state.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("kolvaet-demo-server: " + state.string() +
                         ": not a state file of this back end: the port \"messaging\" is 70000, not a port from 1 "
                         "to 65535\n"),
              std::string::npos)
        << r.out;
    // Looks for "messaging port" and not just "port", because the refusal itself contains that
    // word.
    EXPECT_EQ(r.out.find("messaging port"), std::string::npos) << "nothing started";
}

TEST_F(DemoProgram, ARunPrintsItsPortsAndWritesTheSettingsFile) {
    const fs::path settings = dir_ / "demo-settings.json";
    const ProgramRun r = run("--today 2015-03-02 --folder " + (dir_ / "backend").string() + " --settings-out " +
                      settings.string());
    ASSERT_EQ(r.status, 0) << r.out;
    std::smatch port;
    // The first digit must be 1 to 9, so a printed port 0 fails.
    for (const char* what : {"messaging port ", "synchronisation port ", "https port "})
        EXPECT_TRUE(std::regex_search(r.out, port, std::regex(std::string(what) + "[1-9][0-9]*\n"))) << what << r.out;
    // The match points into r.out, which must stay unchanged while port[1] is used below.
    ASSERT_TRUE(std::regex_search(r.out, port, std::regex("messaging port ([0-9]+)")));

    std::ifstream in(settings);
    const auto values = nlohmann::json::parse(in);
    EXPECT_EQ(values["zyrservername"], "127.0.0.1");
    EXPECT_EQ(values["zyrserverport"], port[1].str());
    EXPECT_EQ(values["zyrfarmid"], "0");
    EXPECT_EQ(values["urlprefix"], "");
    EXPECT_EQ(values["zyrusername"], "JGARCIA");
    EXPECT_EQ(values["ldap_user"], "JGARCIA");
    EXPECT_EQ(values["syncTemp_user"], "JGARCIA");
    EXPECT_FALSE(values["activationcode"].get<std::string>().empty());
    EXPECT_FALSE(values["ldap_pass"].get<std::string>().empty());
    const fs::path ca = values["backend_ca_file"].get<std::string>();
    EXPECT_TRUE(fs::is_regular_file(ca));
    EXPECT_EQ(ca.parent_path().parent_path(), dir_ / "backend") << "the CA lives in the back end's folder";
    // Masks out the owner's bits: 0600 leaves nothing, while 0640 would leave 0040 and fail.
    EXPECT_EQ(fs::status(settings).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << "the file holds the demo password";
}

}  // namespace
