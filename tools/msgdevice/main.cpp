// msgdevice: one device against a messaging server, to run the server's commands against by hand. See usage().
#include <arpa/inet.h>
#include <fcntl.h>
#include <getopt.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "DeviceEvents.h"
#include "app/shell/messaging/MessagingHome.h"
#include "objectlayer/mbs/ZYRApplicationErrors.h"
#include "objectlayer/mbs/application/ZYRApplicationImpl.h"
#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/files/ApplicationHome.h"
#include "platform/keychain/Keychain.h"
#include "platform/text/Utf.h"

namespace {

constexpr const char* kVersion = "msgdevice 1.0";
constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;
// The application id the device registers with: this program's own, so that the server tells it from the app.
constexpr const char16_t* kApplicationId = u"msgdevice";
// The package channels of the application's two data packages.
constexpr const char* kPackages[] = {"KOLVA:1.0", "CMKT:1.0"};
// Limits that only a hung server reaches: registering, connecting and disconnecting.
constexpr int kRegistrationSeconds = 120;
constexpr int kStopSeconds = 60;
constexpr int kReachSeconds = 10;

void usage(FILE* to) {
    std::fputs(
        "usage: msgdevice --server HOST:PORT --user USER [--password P | --activation-code C] --home DIR\n"
        "                 [--for SECONDS]\n"
        "Plays one device against a messaging server (msgserver, or the demo back end) through the application's\n"
        "messaging client: registers it (a new home gets a new device id; a kept home reconnects as the same\n"
        "device), prints one line per event (registration, settings received, messages pushed to a package\n"
        "channel, server requests to the device object \"MsgDevice\", answered with success, log uploads the\n"
        "server asks for) and stops after SECONDS, or when standard input ends. Errors are one sentence on\n"
        "standard error and exit status 1.\n"
        "  --server HOST:PORT      the messaging server (plain HTTP)\n"
        "  --user USER             the user the device registers for\n"
        "  --password P            register with the user's password (the server issues an activation code)\n"
        "  --activation-code C     register with an activation code the server knows for the user\n"
        "  --home DIR              the device's home (made when missing): its id, keychain and message store\n"
        "  --for SECONDS           stop after SECONDS instead of at the end of standard input\n"
        "  --help, --version\n",
        to);
}

volatile std::sig_atomic_t gStop = 0;
void onStop(int) {
    gStop = 1;
}

// Where the program's own sentences go: standard error as the program found it. The messaging client's and the
// object layer's diagnostics go to the system log, which is standard error too; it is moved into the home's log
// file once the home exists, so that a person sees only what the device does and, on an error, one sentence.
int gErrorOut = STDERR_FILENO;

// Why the server refused a registration, by the code of its refusal.
std::string refusalReason(int32_t code) {
    constexpr int32_t kUnknownUser = 563;
    constexpr int32_t kWrongActivationCode = 580;
    switch (code) {
        case kUnknownUser:
            return "it does not know the user";
        case kWrongActivationCode:
            return "the activation code is not the one it holds for the user";
        default:
            return "it gave no reason (code " + std::to_string(code) + ")";
    }
}

[[nodiscard]] int fail(const std::string& sentence) {
    ::dprintf(gErrorOut, "msgdevice: %s\n", sentence.c_str());
    return kFailureStatus;
}

// Sends the diagnostics into `file` (appended, owner-only) and keeps standard error for the program's sentences.
bool moveDiagnosticsTo(const std::filesystem::path& file) {
    const int log = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0)
        return false;
    gErrorOut = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const bool moved = gErrorOut >= 0 && ::dup2(log, STDERR_FILENO) >= 0;
    ::close(log);
    if (!moved && gErrorOut >= 0) {
        ::close(gErrorOut);
        gErrorOut = STDERR_FILENO;
    }
    return moved;
}

// Ends the process without running the destructors of static objects: the messaging client's and the trace's
// threads live for the process, as in the application, and would otherwise write into objects already destroyed.
[[noreturn]] void endProcess(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

struct Address {
    std::string host;
    int port = 0;
};

std::optional<Address> parseAddress(const std::string& text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    const std::string digits = text.substr(colon + 1);
    char* end = nullptr;
    errno = 0;
    const long port = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || errno != 0 || port < 1 || port > 65535)
        return std::nullopt;
    return Address{text.substr(0, colon), static_cast<int>(port)};
}

// Whether a TCP connection to the server can be made at all, and why not: the messaging client retries an
// unreachable server without end, which a person at a terminal would only see as silence.
std::string unreachableReason(const Address& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int rc = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0)
        return gai_strerror(rc);
    std::string why = "no address";
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            why = std::strerror(errno);
            continue;
        }
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                error = ETIMEDOUT;
                if (::poll(&p, 1, kReachSeconds * 1000) == 1) {
                    socklen_t length = sizeof error;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                        error = errno;
                }
            }
        }
        ::close(fd);
        if (error == 0) {
            freeaddrinfo(found);
            return {};
        }
        why = std::strerror(error);
    }
    freeaddrinfo(found);
    return why;
}

std::optional<std::u16string> optionalText(const std::optional<std::string>& text) {
    return text ? std::optional<std::u16string>(platform::u16(*text)) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    enum : int { kServer = 1000, kUser, kPassword, kActivationCode, kHome, kFor, kHelp, kVersionOption };
    static const option kOptions[] = {
        {"server", required_argument, nullptr, kServer},
        {"user", required_argument, nullptr, kUser},
        {"password", required_argument, nullptr, kPassword},
        {"activation-code", required_argument, nullptr, kActivationCode},
        {"home", required_argument, nullptr, kHome},
        {"for", required_argument, nullptr, kFor},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersionOption},
        {nullptr, 0, nullptr, 0},
    };
    std::optional<Address> server;
    std::string user;
    std::optional<std::string> password;
    std::optional<std::string> activationCode;
    std::string home;
    std::optional<double> forSeconds;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
        switch (c) {
            case kServer:
                server = parseAddress(optarg);
                if (!server) {
                    std::fprintf(stderr, "msgdevice: the server \"%s\" is not HOST:PORT with a port from 1 to 65535\n",
                                 optarg);
                    return kUsageStatus;
                }
                break;
            case kUser:
                user = optarg;
                break;
            case kPassword:
                password = optarg;
                break;
            case kActivationCode:
                activationCode = optarg;
                break;
            case kHome:
                home = optarg;
                break;
            case kFor: {
                char* end = nullptr;
                errno = 0;
                const double seconds = std::strtod(optarg, &end);
                if (*optarg == '\0' || *end != '\0' || errno != 0 || !(seconds >= 0)) {
                    std::fprintf(stderr, "msgdevice: --for \"%s\" is not a number of seconds\n", optarg);
                    return kUsageStatus;
                }
                forSeconds = seconds;
                break;
            }
            case kHelp:
                usage(stdout);
                return 0;
            case kVersionOption:
                std::puts(kVersion);
                return 0;
            default:
                std::fprintf(stderr, "msgdevice: unknown option or missing value: %s\n", argv[optind - 1]);
                usage(stderr);
                return kUsageStatus;
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "msgdevice: unexpected argument \"%s\"\n", argv[optind]);
        return kUsageStatus;
    }
    if (!server || user.empty() || home.empty()) {
        std::fputs("msgdevice: --server HOST:PORT, --user USER and --home DIR are needed\n", stderr);
        return kUsageStatus;
    }
    if (password && activationCode) {
        std::fputs("msgdevice: give --password or --activation-code, not both\n", stderr);
        return kUsageStatus;
    }

    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The home as the application finds it: the root from the environment, its folders made when missing.
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::absolute(home, ec);
    if (ec || ::setenv("KOLVAET_HOME", root.c_str(), 1) != 0)
        return fail("the home \"" + home + "\" cannot be used");
    if (const auto made = platform::ApplicationHome::ensureCreated())
        return fail("the home " + root.string() + " cannot be created: " + made.message());
    const std::filesystem::path logFile = platform::ApplicationHome::library() / "msgdevice.log";
    if (!moveDiagnosticsTo(logFile))
        return fail("the log file " + logFile.string() + " cannot be written");
    if (const auto why = unreachableReason(*server); !why.empty())
        return fail("the server " + server->host + ":" + std::to_string(server->port) + " cannot be reached: " + why);

    platform::MainQueue::setMainThread();
    namespace ol = objectlayer;
    // The application's start-up order: the messaging vault, the application id (which sets the messaging
    // client up on the home: its device id, its message store), the connection properties, the callback.
    try {
        app::openMessagingVault(!ol::MessagingClientFrontEnd::isMessagingDBExist(), platform::Keychain::standardPath());
    } catch (const std::exception& e) {
        endProcess(fail("the home " + root.string() + " is damaged: " + e.what()));
    }
    const auto application = ol::ZYRApplicationImpl::getInstance();
    const auto events = std::make_shared<msgdevice::ApplicationEvents>();
    const auto settings = std::make_shared<msgdevice::SettingsEvents>();
    std::vector<std::shared_ptr<msgdevice::ChannelEvents>> channels;
    static msgdevice::DeviceObject deviceObject;  // registered with the client for the process
    try {
        if (!application->applicationIdentifier())
            application->setApplicationIdentifier(std::u16string(kApplicationId));
        app::setMessagingConnection({platform::u16(server->host), server->port, std::u16string(u"0"),
                                     platform::u16(user), optionalText(password), optionalText(activationCode),
                                     std::nullopt});
        application->setApplicationCallback(events);
        const auto frontEnd = ol::MessagingClientFrontEnd::getInstance();
        frontEnd->addConfigurationChangeListener(settings);
        for (const char* package : kPackages) {
            auto listener = std::make_shared<msgdevice::ChannelEvents>(package);
            ol::ZYRQueueConnectionImpl::getInstance(nullptr, platform::u16(package))->setListener(listener);
            channels.push_back(std::move(listener));
        }
    } catch (const std::exception& e) {
        endProcess(fail("the messaging client cannot be set up on the home " + root.string() + ": " + e.what()));
    }

    // The device object joins the objects of the application object, which registers them with the client at
    // every start of the connection. A new home registers first; the registration leaves a connection of its own
    // running, which is stopped, so that the device's connection starts from a client that is shut down.
    const bool known = application->isRegistered();
    if (!known && !password && !activationCode)
        endProcess(fail("the home " + root.string() + " has not registered yet: give --password or --activation-code "
                        "to register user \"" + user + "\""));
    const auto deviceId = [] { return platform::u8(ol::MessagingClientFrontEnd::getInstance()->getDeviceID()); };
    try {
        application->addConnectionObject(&deviceObject);
        msgdevice::tellOfLogRequests();
        if (!known) {
            application->registerApplication(kRegistrationSeconds);
            // What the registration's wait left on the main queue (the settings received) is told first.
            (void)platform::MainQueue::runUntilIdle();
            msgdevice::say("registered as device " + deviceId());
            application->stopConnection(kStopSeconds);
        }
        application->startConnection(kRegistrationSeconds);
    } catch (const std::exception& e) {
        const std::string refusal = events->failure();
        try {
            application->stopConnection(0);
        } catch (const std::exception&) {
        }
        // A refusal without a message of the server's comes with only the name of the error: its code says which.
        if (!refusal.empty())
            endProcess(fail("the server refused the registration of user \"" + user + "\": " +
                            (refusal.starts_with("ZYRApplicationError_") ? refusalReason(events->failureCode())
                                                                         : refusal)));
        endProcess(fail(std::string(known ? "the device could not connect again" : "the device could not register") +
                        " as user \"" + user + "\": " + e.what()));
    }
    if (known)
        msgdevice::say("reconnected as device " + deviceId());

    // Events come on the main queue and the messaging threads until the time is up or standard input ends.
    const auto start = std::chrono::steady_clock::now();
    const bool readInput = !forSeconds;
    while (gStop == 0) {
        if (forSeconds &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= *forSeconds)
            break;
        (void)platform::MainQueue::runFor(platform::Interval(0.05));
        if (!readInput)
            continue;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            break;
    }
    try {
        application->stopConnection(application->connectionStatus() == ol::kConnectionConnected ? kStopSeconds : 0);
    } catch (const std::exception& e) {
        ::dprintf(gErrorOut, "msgdevice: the connection did not stop cleanly: %s\n", e.what());
    }
    msgdevice::say("msgdevice stopped");
    endProcess(0);
}
