// kolvaet-demo-server: the demo back end as a program. It starts the messaging, synchronisation and back-end HTTPS
// servers on loopback ports (free ones, or with --state those of the earlier runs), prints them, writes the
// settings file for `kolvaet-app --import-settings`, and then reads commands from its standard input until "quit"
// or the end of the input. Warnings go to standard error as "kolvaet-demo-server: warning: ...".
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>

#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoScale.h"
#include "support/httpserver/LoopbackServer.h"

namespace {

namespace fs = std::filesystem;

// Turns the command line into one set of back-end options, runs the back end for as long as
// standard input lasts, and reports through its exit status. Parsing comes first and settles
// everything the back end is built from; the temporary folder and the default settings path are
// filled in only afterwards, when it is known what the options left open. The back end then lives
// inside one try block, so leaving the command loop or an exception destroys it before main
// returns. Status 0 is a normal end, 1 a failure at run time and 2 a wrong command line.
const char* const kUsage =
    "usage: kolvaet-demo-server [--data DIR] [--today YYYY-MM-DD] [--state FILE] [--settings-out FILE]\n"
    "                           [--folder DIR] [--model DIR] [--async-replay] [--scale N] [--cache DIR]\n"
    "                           [--idle-timeout SECONDS]\n"
    "  --data DIR           the data set (default: the data folder beside the sources)\n"
    "  --today YYYY-MM-DD   the day relative dates resolve against (default: today)\n"
    "  --state FILE         keep the server's state and its ports in FILE across runs (default: in memory\n"
    "                       only, free ports)\n"
    "  --settings-out FILE  write the settings for kolvaet-app --import-settings there\n"
    "                       (default: demo-settings.json in the back end's folder)\n"
    "  --folder DIR         the back end's own files: its CA, keys and messaging data (default: a new temporary\n"
    "                       folder)\n"
    "  --model DIR          the package folders with model/*.json (default: src/packages of the sources)\n"
    "  --async-replay       answer replays in the synchronisation that \"asyncReplayCompleted\" starts\n"
    "  --scale N            N times the data set's points of sale, each copy with its children, load controls,\n"
    "                       activities, alerts and figures (1 to 999; default 1)\n"
    "  --cache DIR          keep what a start reads of the model and the data set, and the keys of its CA and\n"
    "                       server, in DIR for the next start with the same inputs (default: none)\n"
    "  --idle-timeout SECONDS  close a connection from which nothing came for that long (1 to 86400;\n"
    "                       default 300)\n"
    "  --help, --version\n"
    "commands on standard input:\n"
    "  alerta               a new critical alert, and the device is told to synchronise\n"
    "  quit                 stops the servers (as does the end of the input)\n"
    "  anything else        a command of the messaging server (\"help\" lists them)\n";

// Today in the machine's local time zone, not UTC. A std::tm counts years from 1900 and months
// from 0, so 5 March 2024 arrives as 124, 2, 5 and leaves as 2024, 3, 5.
testsupport::SyncDate realToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace

int main(int argc, char** argv) {
    demobackend::BackendOptions options;
    // Defaults go in before the loop, so an option simply overwrites them, and the last of a
    // repeated option wins.
    options.packagesDir = KOLVAET_DEMO_MODEL_DIR;
    options.dataDir = KOLVAET_DEMO_DATA_DIR;
    options.today = realToday();
    fs::path settingsOut;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not read it as
        // an option itself. Whatever follows is taken, even text that starts with dashes. With
        // nothing left, it ends the process with status 2 instead of returning.
        const auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "kolvaet-demo-server: " << arg << " needs " << what << "\n" << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "kolvaet-demo-server 1.0\n";
            return 0;
        } else if (arg == "--data") {
            options.dataDir = value("a folder");
        } else if (arg == "--today") {
            const std::string text = value("a day YYYY-MM-DD");
            const auto day = demobackend::parseDay(text);
            if (!day) {
                std::cerr << "kolvaet-demo-server: --today \"" << text << "\" is not a day YYYY-MM-DD\n";
                return 2;
            }
            options.today = *day;
        } else if (arg == "--state") {
            options.stateFile = value("a file");
        } else if (arg == "--settings-out") {
            settingsOut = value("a file");
        } else if (arg == "--folder") {
            options.folder = value("a folder");
        } else if (arg == "--model") {
            options.packagesDir = value("a folder");
        } else if (arg == "--scale") {
            const std::string text = value("a number");
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            // strtol stops at the first character it cannot use: "12x" leaves end at the x and is
            // refused. Empty text leaves end on the terminator, hence its own test. A number too
            // large for long comes back as the largest long and fails the range test.
            if (text.empty() || *end != '\0' || n < 1 || n > demobackend::kMaxScale) {
                std::cerr << "kolvaet-demo-server: --scale \"" << text << "\" is not a number from 1 to "
                          << demobackend::kMaxScale << "\n";
                return 2;
            }
            options.scale = static_cast<int>(n);
        } else if (arg == "--cache") {
            options.inputsCache = value("a folder");
        } else if (arg == "--async-replay") {
            options.asyncReplay = true;
        } else if (arg == "--idle-timeout") {
            const std::string text = value("a number of seconds");
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || n < 1 || n > 86400) {
                std::cerr << "kolvaet-demo-server: --idle-timeout \"" << text << "\" is not a number from 1 to 86400\n";
                return 2;
            }
            // Unlike the other options, this one is set on the server class at once, not carried
            // in the options; it is in place before the back end is constructed.
            testsupport::LoopbackServer::setIdleTimeout(std::chrono::seconds(n));
        } else {
            std::cerr << "kolvaet-demo-server: unknown option \"" << arg << "\"\n" << kUsage;
            return 2;
        }
    }
    // Done after parsing, so that --help or a wrong option leaves no folder behind.
    if (options.folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "kolvaet-demo-XXXXXX").string();
        // mkdtemp creates the folder and writes its real name over the X's in pattern, which
        // therefore has to be a modifiable string.
        if (!::mkdtemp(pattern.data())) {
            std::cerr << "kolvaet-demo-server: no temporary folder\n";
            return 1;
        }
        options.folder = pattern;
    }
    // Needs the final folder, so it stays below the block that may have just made it.
    if (settingsOut.empty())
        settingsOut = options.folder / "demo-settings.json";
    options.log = [](const std::string& line) { std::cerr << line << "\n"; };
    options.warn = [](const std::string& line) { std::cerr << "kolvaet-demo-server: warning: " << line << "\n"; };
    try {
        demobackend::DemoBackend backend(options);
        // Written before the lines below are printed, so a reader who sees the settings path finds
        // the file already there.
        backend.writeSettings(settingsOut);
        std::cout << "messaging port " << backend.messagingPort() << "\n"
                  << "synchronisation port " << backend.syncPort() << "\n"
                  << "https port " << backend.httpsPort() << "\n"
                  << "http port " << backend.httpPort() << "\n"
                  << "settings " << fs::absolute(settingsOut).string() << "\n"
                  << "ca " << fs::absolute(backend.caFile()).string() << "\n"
                  << std::flush;
        // The end of the input ends the loop just as "quit" does. The match is exact: "quit " with
        // a trailing space goes on to the back end as a command.
        for (std::string line; std::getline(std::cin, line);) {
            if (line == "quit")
                break;
            if (line.empty())
                continue;
            backend.command(line);
        }
    } catch (const std::exception& e) {
        std::cerr << "kolvaet-demo-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
