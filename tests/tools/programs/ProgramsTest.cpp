// The tools as their users start them: every program answers --help on standard output with status 0 and
// --version, refuses a mistaken call with status 2 and a first sentence saying what was wrong (then, where the
// program prints it, its usage), and says an engine error as a sentence, never as the engine's raw code form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ShellProcess.h"
#include "support/TestPaths.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string slurpFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ToolPrograms, HelpVersionAndMistakenCalls) {
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        int status;
        const char* firstOut;            // the first line on standard output ("" when it must be empty)
        const char* firstErr;            // the first line on standard error (nullptr: not checked)
        const char* usage = nullptr;     // the start of standard error's second line (nullptr: not checked)
        std::vector<std::string> environment = {};  // more NAME=VALUE for the call
    } cases[] = {
        {testpaths::sqlShellProgram, {"--help"}, 0, "usage: kolvaet-sql [OPTIONS] DATABASE-FILE [SQL...]", ""},
        {testpaths::sqlShellProgram, {"--version"}, 0, "kolvaet-sql 1.0", ""},
        {testpaths::sqlShellProgram, {}, 2, "", "kolvaet-sql: expected a database file", "usage: kolvaet-sql "},
        {testpaths::sqlShellProgram, {"-list"}, 2, "", "kolvaet-sql: expected a database file", "usage: kolvaet-sql "},
        {testpaths::sqlShellProgram, {"-key", "", "a.db"}, 2, "", "kolvaet-sql: -key needs a value, not an empty key",
         "usage: kolvaet-sql "},
        {testpaths::sqlShellProgram, {"--key=", "a.db"}, 2, "", "kolvaet-sql: -key needs a value, not an empty key",
         "usage: kolvaet-sql "},
        {testpaths::syncServerProgram, {"--help"}, 0, "usage: syncserver ", ""},
        {testpaths::syncServerProgram, {"--version"}, 0, "syncserver 1.0", ""},
        {testpaths::msgServerProgram, {"--help"}, 0, "usage: msgserver ", ""},
        {testpaths::msgServerProgram, {"--version"}, 0, "msgserver 1.", ""},
        {testpaths::dbdumpProgram, {"--help"}, 0, "usage: dbdump ", ""},
        {testpaths::dbdumpProgram, {"--version"}, 0, "dbdump 1.0", ""},
        {testpaths::dbdumpProgram, {}, 2, "", "dbdump: expected a database file and at most a key, got 0 arguments",
         "usage: dbdump "},
        {testpaths::dbdumpProgram, {"a.db", "key", "more"}, 2, "",
         "dbdump: expected a database file and at most a key, got 3 arguments", "usage: dbdump "},
        {testpaths::dbdumpProgram, {"--bogus"}, 2, "", "dbdump: unknown option --bogus", "usage: dbdump "},
        {testpaths::codegenProgram, {"--help"}, 0, "usage: kolvaet-codegen --package ", ""},
        {testpaths::codegenProgram, {"--version"}, 0, "kolvaet-codegen 1.0", ""},
        {testpaths::codegenProgram, {"--bogus"}, 2, "", "kolvaet-codegen: unknown option --bogus",
         "usage: kolvaet-codegen --package "},
        {testpaths::codegenProgram, {"--out", "o", "--include-prefix", "p"}, 2, "", "kolvaet-codegen: --package is missing",
         "usage: kolvaet-codegen --package "},
        {testpaths::codegenProgram, {"--package"}, 2, "", "kolvaet-codegen: --package needs a value",
         "usage: kolvaet-codegen --package "},
        {testpaths::demoProgram, {"--help"}, 0, "usage: kolvaet-demo", ""},
        {testpaths::demoProgram, {"--version"}, 0, "kolvaet-demo 1.0", ""},
        {testpaths::demoProgram, {"--bogus"}, 2, "", "kolvaet-demo: unknown option --bogus (--help)"},
        {testpaths::demoServerProgram, {"--help"}, 0, "usage: kolvaet-demo-server ", ""},
        {testpaths::demoServerProgram, {"--version"}, 0, "kolvaet-demo-server 1.0", ""},
        {testpaths::appProgram, {"--help"}, 0, "usage: kolvaet-app ", ""},
        {testpaths::appProgram, {"--version"}, 0, "kolvaet-app 1.0", ""},
        {testpaths::appProgram, {"--bogus"}, 2, "", "kolvaet-app: unknown option --bogus", "usage: kolvaet-app "},
        {testpaths::appProgram, {"--quit-after", "abc"}, 2, "", "kolvaet-app: --quit-after needs a number of seconds",
         "usage: kolvaet-app "},
        // A word without its option (the --variant forgotten) is refused as the other programs refuse it, not taken
        // for the default run; the toolkit's own options and their values pass.
        {testpaths::appProgram, {"--quit-after", "1", "ZOLT/GA"}, 2, "", "kolvaet-app: unexpected argument \"ZOLT/GA\"",
         "usage: kolvaet-app "},
        {testpaths::appProgram, {"--variant", "VOQ/GC", "--quit-after", "1", "extra"}, 2, "",
         "kolvaet-app: unexpected argument \"extra\"", "usage: kolvaet-app "},
        {testpaths::appProgram, {"-platform", "offscreen", "--bogus"}, 2, "", "kolvaet-app: unknown option --bogus",
         "usage: kolvaet-app "},
        {testpaths::appProgram, {"-platform"}, 2, "", "kolvaet-app: -platform needs a value", "usage: kolvaet-app "},
        // An empty value is the same mistake as a missing one.
        {testpaths::appProgram, {"-platform", ""}, 2, "", "kolvaet-app: -platform needs a value", "usage: kolvaet-app "},
        {testpaths::appProgram, {"--style=", "--quit-after", "1"}, 2, "", "kolvaet-app: -style needs a value",
         "usage: kolvaet-app "},
        {testpaths::appProgram, {"--import-settings", ""}, 2, "", "kolvaet-app: --import-settings needs a file",
         "usage: kolvaet-app "},
        {testpaths::appProgram, {"--stall-log", "", "--quit-after", "1"}, 2, "", "kolvaet-app: --stall-log needs a file",
         "usage: kolvaet-app "},
        {testpaths::appDemoProgram, {"--play", "pvol", "agenda"}, 2, "", "kolvaet-app-demo: unexpected argument \"agenda\"",
         "usage: kolvaet-app-demo "},
        // Without a display the window cannot open: that is said in a sentence, not ended in the toolkit's abort,
        // and before the home is made.
        {testpaths::appProgram, {"--quit-after", "1"}, 1, "", "kolvaet-app: there is no display to open the window on",
         nullptr, {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}},
        {testpaths::appDemoProgram, {"--play", "pvol"}, 1, "",
         "kolvaet-app-demo: there is no display to open the window on", nullptr,
         {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}},
        // A settings file that cannot be read is refused before the home is made.
        {testpaths::appProgram, {"--import-settings", "/nonexistent.json"}, 1, "", "kolvaet-app: /nonexistent.json: "},
        // The run command answers its own options, and refuses a value that the application would refuse, in the
        // application's words, before it sets up, builds or starts anything and before it makes the home.
        {testpaths::runScript, {"--help"}, 0, "usage: scripts/run.sh ", ""},
        {testpaths::runScript, {"--version"}, 0, "run.sh 1.0", ""},
        {testpaths::runScript, {"--bogus"}, 2, "", "run.sh: unknown option --bogus (--help lists the options)"},
        {testpaths::runScript, {"--quit-after"}, 2, "", "run.sh: --quit-after needs a value"},
        {testpaths::runScript, {"--quit-after", "abc"}, 2, "", "run.sh: --quit-after needs a number of seconds, not \"abc\""},
        {testpaths::runScript, {"--quit-after", "-5"}, 2, "", "run.sh: --quit-after needs a number of seconds, not \"-5\""},
        {testpaths::runScript, {"--variant", "XYZ"}, 2, "",
         "run.sh: --variant needs MODE/ROLE, with MODE ZOLT or VOQ and ROLE GC or GA (as in ZOLT/GA), not \"XYZ\""},
        {testpaths::runScript, {"--settings", "--variant", "ZOLT/GX", "--quit-after", "30"}, 2, "",
         "run.sh: --variant needs MODE/ROLE, with MODE ZOLT or VOQ and ROLE GC or GA (as in ZOLT/GA), not \"ZOLT/GX\""},
        {testpaths::runScript, {"--play", "nope"}, 2, "", "run.sh: --play: no sequence named \"nope\" (sequences: pdv-list, "},
        {testpaths::runScript, {"--today", "2026-02-30"}, 2, "",
         "run.sh: --today needs a day YYYY-MM-DD that exists, not \"2026-02-30\""},
        {testpaths::runScript, {"--quit-after", "30", "--today=10/03/2015"}, 2, "",
         "run.sh: --today needs a day YYYY-MM-DD that exists, not \"10/03/2015\""},
        {testpaths::runScript, {}, 2, "", "run.sh: KOLVAET_DEMO_TODAY needs a day YYYY-MM-DD that exists, not \"2015-13-01\"",
         nullptr, {"KOLVAET_DEMO_TODAY=2015-13-01"}},
        {testpaths::runScript, {"--scale", "0"}, 2, "", "run.sh: --scale needs a number from 1 to 999, not \"0\""},
        {testpaths::runScript, {"--scale", "1000"}, 2, "", "run.sh: --scale needs a number from 1 to 999, not \"1000\""},
        {testpaths::runScript, {"--scale=diez"}, 2, "", "run.sh: --scale needs a number from 1 to 999, not \"diez\""},
        {testpaths::runScript, {"--stall-log", "/nonexistent/stalls.log"}, 2, "",
         "run.sh: --stall-log: the stall log /nonexistent/stalls.log cannot be written"},
        {testpaths::runScript, {"--sql", "--bogus"}, 2, "",
         "run.sh: --sql: unknown option --bogus of the SQL shell (scripts/run.sh --sql -help lists them)"},
        {testpaths::runScript, {"--sql", "-csv", "-key"}, 2, "", "run.sh: -key needs a value"},
        // An empty value is the same mistake as a missing one: refused before the home and the demo database.
        {testpaths::runScript, {"--sql", "-key="}, 2, "", "run.sh: -key needs a value, not an empty key"},
        {testpaths::runScript, {"--sql", "-key", ""}, 2, "", "run.sh: -key needs a value, not an empty key"},
        {testpaths::runScript, {"--sql", "--key=", "-csv"}, 2, "", "run.sh: -key needs a value, not an empty key"},
        {testpaths::runScript, {"--scale="}, 2, "", "run.sh: --scale needs a number from 1 to 999, not \"\""},
        {testpaths::runScript, {"--scale", ""}, 2, "", "run.sh: --scale needs a number from 1 to 999, not \"\""},
        {testpaths::runScript, {"--today="}, 2, "", "run.sh: --today needs a day YYYY-MM-DD that exists, not \"\""},
        {testpaths::runScript, {"--today", ""}, 2, "", "run.sh: --today needs a day YYYY-MM-DD that exists, not \"\""},
        {testpaths::runScript, {"--stall-log", ""}, 2, "", "run.sh: --stall-log needs a file, not an empty name"},
        {testpaths::runScript, {"--quit-after", ""}, 2, "", "run.sh: --quit-after needs a number of seconds, not \"\""},
        {testpaths::runScript, {"--variant", ""}, 2, "",
         "run.sh: --variant needs MODE/ROLE, with MODE ZOLT or VOQ and ROLE GC or GA (as in ZOLT/GA), not \"\""},
        {testpaths::runScript, {"--play", ""}, 2, "", "run.sh: --play: no sequence named \"\" (sequences: pdv-list, "},
        {testpaths::runScript, {"--demo", "--bogus"}, 2, "",
         "run.sh: --demo: unknown option --bogus of the tour (it takes only --help and --version)"},
    };
    // The run command and the application are given a home of their own, which a refused call must not make. The
    // run command's set-up and build tools (and so everything it would start after them) are stand-ins on PATH
    // that write their call into a log: a run that went on past its values would call one of them first.
    const std::filesystem::path dir = freshFolder("tool-calls");
    const std::filesystem::path home = dir / "home";
    const std::filesystem::path fakes = dir / "fake-tools";
    const std::filesystem::path calls = dir / "calls.log";
    std::filesystem::create_directories(fakes);
    for (const char* tool : {"dpkg-query", "apt-get", "sudo", "cmake", "ninja", "ccache"}) {
        const std::filesystem::path fake = fakes / tool;
        std::ofstream(fake) << "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" << calls.string() << "'\nexit 1\n";
        std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    }
    const auto runScriptEnvironment = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> e{"KOLVAET_HOME=" + home.string(), "KOLVAET_BUILD_DIR=", "KOLVAET_DEMO_TODAY=",
                                   "KOLVAET_DEMO_SCALE=",
                                   "PATH=" + fakes.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")};
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    };
    for (const Case& c : cases) {
        const bool runScript = std::string(c.program) == testpaths::runScript;
        const bool app =
            std::string(c.program) == testpaths::appProgram || std::string(c.program) == testpaths::appDemoProgram;
        std::vector<std::string> environment;
        if (runScript)
            environment = runScriptEnvironment(c.environment);
        else if (app) {
            environment = {"KOLVAET_HOME=" + home.string()};
            environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        }
        const ShellRun run = runProgram(c.program, c.arguments, "", environment);
        std::string call = c.program;
        for (const std::string& a : c.arguments)
            call += " " + a;
        EXPECT_EQ(run.status, c.status) << call << "\n" << run.err;
        EXPECT_THAT(firstLine(run.out), ::testing::StartsWith(c.firstOut)) << call;
        if (*c.firstOut == '\0') {
            EXPECT_EQ(run.out, "") << call;
        }
        if (c.firstErr != nullptr) {
            EXPECT_THAT(firstLine(run.err), ::testing::StartsWith(c.firstErr)) << call;
            // One sentence: nothing after it but the usage where the program prints it.
            if (runScript && c.status != 0)
                EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << call << "\n" << run.err;
        }
        if (c.usage != nullptr) {
            const auto second = run.err.find('\n');
            EXPECT_THAT(second == std::string::npos ? "" : firstLine(run.err.substr(second + 1)),
                        ::testing::StartsWith(c.usage))
                << call << "\n" << run.err;
        }
        if (runScript || app) {
            EXPECT_FALSE(std::filesystem::exists(home)) << call << " made the home";
            std::filesystem::remove_all(home);
        }
        if (runScript) {
            EXPECT_FALSE(std::filesystem::exists(calls)) << call << " went on to set up or build: " << slurpFile(calls);
            std::filesystem::remove(calls);
        }
    }
    // The stand-ins see a call that goes on: an accepted one sets up first.
    const ShellRun accepted = runProgram(testpaths::runScript, {"--quit-after", "1"}, "", runScriptEnvironment({}));
    EXPECT_NE(accepted.status, 0);
    EXPECT_TRUE(std::filesystem::exists(calls)) << accepted.err;
    std::filesystem::remove_all(dir);
}

// What the engine reports reaches the reader as the shell's sentence with its parameters, in each tool.
TEST(ToolPrograms, EngineErrorsAreSentences) {
    const std::filesystem::path dir = freshFolder("tool-errors");
    const std::string db = (dir / "t.db").string();
    std::ostringstream chain;
    chain << "SELECT 1";
    for (int i = 0; i < 5000; ++i)
        chain << "+1";
    chain << " FROM dummy;\n";
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        std::string input;
        int status;
        std::string line;  // printed on standard output or error
    } cases[] = {
        {testpaths::sqlShellProgram,
         {db},
         "SELECT 2147483647 + 1 FROM dummy;\n",
         1,
         "Error near line 1, column 8: the result does not fit type 'integer' (arithmetic overflow) (SQLCODE -158)"},
        {testpaths::sqlShellProgram,
         {db},
         "SELECT 1 FROM dummy WHERE 1;\n",
         1,
         "Error near line 1, column 27: a condition stands where a value is needed, or a value where a condition is "
         "needed (or a type's size is out of range) (SQLCODE -156)"},
        {testpaths::sqlShellProgram,
         {db},
         "CREATE TABLE t (a INTEGER PRIMARY KEY, b INTEGER);\n"
         "SELECT count(DISTINCT a), count(DISTINCT b) FROM t;\n",
         1,
         "Error near line 2, column 27: only one DISTINCT aggregate is allowed in a query block (SQLCODE -863)"},
        {testpaths::sqlShellProgram,
         {db},
         chain.str(),
         1,
         ": a limit of the engine was reached: operators in one statement (SQLCODE -685)"},
        {testpaths::sqlShellProgram,
         {db},
         "CREATE TABLE p (id INTEGER PRIMARY KEY, c INTEGER);\n"
         "CREATE TABLE ch (id INTEGER PRIMARY KEY, pc INTEGER, FOREIGN KEY (pc) REFERENCES p (c));\n",
         1,
         "no primary key or unique constraint of 'p' matches the foreign key (SQLCODE -113)"},
        {testpaths::sqlShellProgram,
         {db},
         "SELECT nope(1) FROM dummy;\n",
         1,
         "Error near line 1, column 8: no function named 'nope' (SQLCODE -148)"},
        {testpaths::dbdumpProgram,
         {(dir / "nope.db").string()},
         "",
         1,
         "open: database file '" + (dir / "nope.db").string() + "' not found (SQLCODE -954)"},
        {testpaths::demoProgram,
         {},
         "",
         0,
         "  opened with a wrong key: the encryption key is missing or wrong (SQLCODE -840)"},
    };
    for (const Case& c : cases) {
        const ShellRun run = runProgram(c.program, c.arguments, c.input);
        const std::string both = run.out + run.err;
        EXPECT_EQ(run.status, c.status) << c.program << " " << c.input.substr(0, 60) << "\n" << both;
        EXPECT_THAT(both, HasSubstr(c.line)) << c.program << " " << c.input.substr(0, 60);
        EXPECT_THAT(both, Not(HasSubstr("(ERROR)")));
        EXPECT_THAT(both, Not(HasSubstr("%1")));
    }
    std::filesystem::remove_all(dir);
}

// The page checker runs every console block and takes each command's status: a block made to fail fails the
// page, and each block it leaves out is listed with its reason, never skipped without a word.
TEST(ToolPrograms, ThePageCheckerRunsEveryBlockAndListsWhatItLeavesOut) {
    const std::string fence = "```";
    struct Case {
        const char* name;
        std::string page;
        int status;
        std::vector<std::string> lines;  // each printed, in this order
    } cases[] = {
        {"passing",
         "# A page\n\n<!-- not run: it needs a display -->\n" + fence + "console\n$ false\n" + fence + "\n\n" + fence +
             "text\nsrc/ the sources\n" + fence + "\n\n" + fence + "console\n$ echo hola\nhola\n$ (exit 3)\n[status 3]\n" +
             fence + "\n",
         0,
         {"passing.md:4: left out: it needs a display", "passing.md:8: left out: a ```text block, not commands",
          "docs examples: all 1 ran as written (2 left out as listed)"}},
        {"failing",
         "# A page\n\n" + fence + "console\n$ echo hola\nhola\n$ (exit 3)\n$ echo never\nnever\n" + fence + "\n",
         1,
         {"failing.md:3 (run 1): $ (exit 3)", "    exit status 3, expected 0; it printed:",
          "docs examples: 1 failed (1 blocks run, 0 left out as listed)"}},
        {"bare",
         "# A page\n\n" + fence + "\nctest --preset dev -R sqlshell\n" + fence + "\n",
         1,
         {"bare.md:3: a block without a kind: ```console for commands (run), ```text for anything else",
          "docs examples: 1 failed (0 blocks run, 0 left out as listed)"}},
        {"unsaid",
         "# A page\n\n<!-- not run -->\n" + fence + "console\n$ false\n" + fence + "\n\n" + fence + "console\nhola\n" +
             fence + "\n",
         1,
         {"unsaid.md:3: \"not run\" without its reason (<!-- not run: WHY -->)", "unsaid.md:4 (run 1): $ false",
          "unsaid.md:8: a console block without a command (a line \"$ COMMAND\")",
          "docs examples: 3 failed (1 blocks run, 0 left out as listed)"}},
    };
    const std::filesystem::path dir = freshFolder("page-checker");
    const std::string checker = (std::filesystem::path(testpaths::runScript).parent_path() / "check-docs.sh").string();
    for (const Case& c : cases) {
        const std::filesystem::path page = dir / (std::string(c.name) + ".md");
        std::ofstream(page) << c.page;
        const ShellRun run = runProgram("/bin/bash", {checker, page.string()}, "", {});
        const std::string printed = run.out + run.err;
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << printed;
        std::size_t from = 0;
        for (const std::string& line : c.lines) {
            const auto at = printed.find(line, from);
            EXPECT_NE(at, std::string::npos) << c.name << ": \"" << line << "\" not printed after the earlier lines in\n"
                                             << printed;
            if (at != std::string::npos)
                from = at + line.size();
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
