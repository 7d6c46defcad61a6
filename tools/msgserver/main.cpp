// msgserver: the loopback messaging server, to run messaging clients against by hand. See usage().
#include <getopt.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "HandServer.h"
#include "support/httpserver/LoopbackServer.h"

namespace {

constexpr const char* kVersion = "msgserver 1.1";
constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;

void usage(FILE* to) {
    std::fputs(
        "usage: msgserver --accounts FILE [--port N] [--key FILE] [--data DIR] [--continuation]\n"
        "                 [--server-version TEXT] [--idle-timeout SECONDS]\n"
        "Runs the loopback messaging server on 127.0.0.1 (plain HTTP) until standard input ends, \"quit\" or\n"
        "Ctrl-C; the exit status is 1 when it could not start or a command could not be run. Devices register\n"
        "with a password (the server answers \"AddDeviceRegistration\" with an activation code) or with an\n"
        "activation code of the accounts file, get the settings exchange and the security files when they ask\n"
        "for their settings, and may upload their logs.\n"
        "  --accounts FILE  the accounts, one a line: USER PASSWORD [ACTIVATION-CODE] (\"-\": no password);\n"
        "                   a request of any other user, or with another credential, is refused (the device\n"
        "                   reports 563, or 580 for a wrong activation code); a queued request that a device\n"
        "                   sends again is answered as before without running twice\n"
        "  --port N         listen on port N (default: any free port, printed at start)\n"
        "  --key FILE       the server's key, made there on first use (owner-only) and used again by every later\n"
        "                   start, so that devices that pinned it keep connecting (default: a new key each start)\n"
        "  --data DIR       \"settings\" (lines PROPERTY-ID=VALUE pushed by the settings exchange; default "
        "7=localhost,\n"
        "                   the domain name), \"e2eeKey\" and \"trustedCertificates\" (the security files: a device\n"
        "                   counts as registered once it has both), \"devices\" (the activation codes the server\n"
        "                   issued, kept across starts) and \"uploads/\" (the log files devices upload)\n"
        "  --continuation   continue every session (a cookie and a next request key with each answer)\n"
        "  --server-version TEXT  the answer to version queries (lines key=value, \\n for a line break)\n"
        "  --idle-timeout SECONDS  close a connection from which nothing came for that long (1 to 86400;\n"
        "                   default 300)\n"
        "  --help, --version\n",
        to);
    std::fputs(msgserver::HandServer::commandHelp(), to);
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

volatile std::sig_atomic_t gStop = 0;
void onStop(int) {
    gStop = 1;
}

}  // namespace

int main(int argc, char** argv) {
    enum : int {
        kPort = 1000,
        kKey,
        kData,
        kAccounts,
        kContinuation,
        kServerVersion,
        kIdleTimeout,
        kHelp,
        kVersionOption
    };
    static const option kOptions[] = {
        {"port", required_argument, nullptr, kPort},
        {"key", required_argument, nullptr, kKey},
        {"data", required_argument, nullptr, kData},
        {"accounts", required_argument, nullptr, kAccounts},
        {"continuation", no_argument, nullptr, kContinuation},
        {"server-version", required_argument, nullptr, kServerVersion},
        {"idle-timeout", required_argument, nullptr, kIdleTimeout},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersionOption},
        {nullptr, 0, nullptr, 0},
    };
    msgserver::HandOptions options;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
        switch (c) {
            case kPort: {
                char* end = nullptr;
                errno = 0;
                const long n = std::strtol(optarg, &end, 10);
                if (*optarg == '\0' || *end != '\0' || errno != 0 || n < 0 || n > 65535) {
                    std::fprintf(stderr, "msgserver: the port \"%s\" is not a number from 0 to 65535\n", optarg);
                    return kUsageStatus;
                }
                options.port = static_cast<uint16_t>(n);
                break;
            }
            case kKey:
                options.keyFile = optarg;
                break;
            case kData:
                options.dataDir = optarg;
                break;
            case kAccounts:
                options.accountsFile = optarg;
                break;
            case kContinuation:
                options.continuation = true;
                break;
            case kServerVersion:
                options.versionText = unescape(optarg);
                break;
            case kIdleTimeout: {
                char* end = nullptr;
                errno = 0;
                const long n = std::strtol(optarg, &end, 10);
                if (*optarg == '\0' || *end != '\0' || errno != 0 || n < 1 || n > 86400) {
                    std::fprintf(stderr, "msgserver: the idle time-out \"%s\" is not a number from 1 to 86400\n",
                                 optarg);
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
                std::fprintf(stderr, "msgserver: unknown option or missing value: %s\n", argv[optind - 1]);
                usage(stderr);
                return kUsageStatus;
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "msgserver: unexpected argument \"%s\"\n", argv[optind]);
        return kUsageStatus;
    }
    if (options.accountsFile.empty()) {
        std::fputs("msgserver: --accounts FILE is needed: the server takes no device whose user it does not know\n",
                   stderr);
        return kUsageStatus;
    }

    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string why;
    auto server = msgserver::HandServer::start(
        options,
        [](const std::string& line) {
            std::fputs((line + "\n").c_str(), stdout);
            std::fflush(stdout);
        },
        [](const std::string& line) {
            std::fputs(("msgserver: " + line + "\n").c_str(), stderr);
            std::fflush(stderr);
        },
        &why);
    if (!server) {
        std::fprintf(stderr, "msgserver: %s\n", why.c_str());
        return kFailureStatus;
    }
    std::printf("msgserver listening on 127.0.0.1:%u; \"help\" lists the commands, end standard input to stop\n",
                static_cast<unsigned>(server->port()));
    if (options.keyFile.empty())
        std::puts("msgserver: no --key: the server key is new, devices that pinned another one will not connect");
    std::fflush(stdout);

    // Commands line by line, until the end of standard input, "quit" or a signal.
    std::string pending;
    char buffer[4096];
    bool running = true;
    while (running && gStop == 0) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&p, 1, 200);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!pending.empty())
                running = server->command(pending);
            break;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; running && (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            running = server->command(line);
        }
    }
    const int failures = server->commandFailures();
    server.reset();
    std::puts("msgserver stopped");
    // Like a script whose statements failed: a command that could not be run makes the exit status 1.
    return failures == 0 ? 0 : kFailureStatus;
}
