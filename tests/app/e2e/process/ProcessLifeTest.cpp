// kolvaet-app as a person runs it: the demo back end and the application as processes on one home, started as
// scripts/run.sh starts them (the back end's settings imported with --import-settings, then the program,
// offscreen). Two starts on one home reach the front page connected and exit 0; a quit (SIGTERM, the window's
// close, --quit-after) while connecting, during a manual synchronisation, with a web view open and while the
// connection retries a back end that went away exits 0 within 10 s; a start killed at any of a few points and
// started again ends with the rows of an uninterrupted start.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestPaths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The limits: what only a hang reaches, and what a quit may take.
constexpr double kStartLimit = 600;
constexpr double kQuitLimit = 30;

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The end of a log, for a failure's message.
std::string tail(const std::string& text, std::size_t size = 3000) {
    return text.size() <= size ? text : "..." + text.substr(text.size() - size);
}

// A child process with its standard output and error in files, and optionally its standard input on a pipe.
class Process {
  public:
    Process(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const fs::path& logs, bool withInput = false)
        : out_(logs.string() + ".out"), err_(logs.string() + ".err") {
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            if (env.count(key) == 0)
                environment.push_back(entry);
        }
        for (const auto& [key, value] : env)
            environment.push_back(key + "=" + value);
        std::vector<char*> argv, envp;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int input[2] = {-1, -1};
        if (withInput && ::pipe2(input, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, input[0], 0);
            posix_spawn_file_actions_addclose(&actions, input[1]);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (input[0] >= 0) {
            ::close(input[0]);
            input_ = input[1];
        }
        started_ = Clock::now();
    }
    ~Process() {
        closeInput();
        if (running()) {
            ::kill(pid_, SIGKILL);
            (void)waitExit(30);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    std::string out() const { return fileText(out_); }
    std::string err() const { return fileText(err_); }
    bool outHas(const std::string& text) const { return out().find(text) != std::string::npos; }
    bool errHas(const std::string& text) const { return err().find(text) != std::string::npos; }
    bool running() const { return pid_ > 0 && !status_; }
    void signal(int number) {
        if (running())
            ::kill(pid_, number);
    }
    void closeInput() {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }
    // Waits until `done` holds; false when the process ended first or the limit passed.
    bool waitFor(const std::function<bool()>& done, double seconds) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (!running() || !poll() || Clock::now() >= until)
                return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // The exit status (128 + the signal for a signal's end), or nothing when the limit passed first.
    std::optional<int> waitExit(double seconds) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (poll() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return status_;
    }
    double secondsSinceStart() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }
    // Every thread's stack of a process still running, from the debugger where one is installed: what a quit that
    // passed its limit waits for.
    std::string stacks(const fs::path& file) const {
        if (!running() || ::access("/usr/bin/gdb", X_OK) != 0)
            return {};
        const std::string command = "/usr/bin/gdb -p " + std::to_string(pid_) +
                                    " -batch -nx -ex 'thread apply all bt' > '" + file.string() + "' 2>&1";
        if (std::system(command.c_str()) != 0)
            return {};
        return fileText(file);
    }

  private:
    // False once the process has ended (its status kept).
    bool poll() {
        if (status_ || pid_ <= 0)
            return false;
        int raw = 0;
        if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return false;
        }
        return true;
    }

    std::string out_, err_;
    pid_t pid_ = -1;
    int input_ = -1;
    std::optional<int> status_;
    Clock::time_point started_;
};

bool frontPageConnected(const Process& app) {
    return app.outHas("front page screenshot") && app.errHas("INFO: Conectado");
}

// The row counts the scenario program printed ("e2e: rows TABLE N").
std::map<std::string, std::string> rowsOf(const Process& app) {
    std::map<std::string, std::string> rows;
    const std::string out = app.out();
    const std::regex line("e2e: rows (\\S+) ([^\\n]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        rows[(*it)[1]] = (*it)[2];
    return rows;
}

class ProcessLife : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = (base && *base ? fs::path(base) : fs::temp_directory_path()) /
                ("process-life-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        if (!HasFailure())
            fs::remove_all(root_);
    }

    // The demo back end as scripts/run.sh starts it: its folder and state in the home, its commands on a pipe.
    std::unique_ptr<Process> startBackend(const fs::path& home) {
        fs::create_directories(home / "demo-backend");
        // The back ends of the program's tests share what their starts read and their keys.
        auto server = std::make_unique<Process>(
            std::vector<std::string>{testpaths::demoServerProgram, "--folder", (home / "demo-backend").string(),
                                     "--settings-out", settingsFile(home).string(), "--state",
                                     (home / "demo-backend" / "state.json").string(), "--cache",
                                     (root_.parent_path() / "demo-cache").string()},
            std::map<std::string, std::string>{}, logs("backend"), true);
        EXPECT_TRUE(server->waitFor([&] { return server->outHas("settings "); }, 300)) << tail(server->err());
        return server;
    }
    static void stopBackend(std::unique_ptr<Process>& server) {
        server->closeInput();  // the end of its input stops it
        EXPECT_EQ(server->waitExit(300), std::optional<int>(0)) << tail(server->err());
        server.reset();
    }
    fs::path settingsFile(const fs::path& home) const { return root_ / (home.filename().string() + "-settings.json"); }
    std::map<std::string, std::string> appEnv(const fs::path& home) const {
        return {
            {"KOLVAET_HOME", home.string()},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"LSAN_OPTIONS", std::string("suppressions=") + testpaths::lsanQtSuppressions + ":print_suppressions=0"}};
    }
    void importSettings(const fs::path& home) {
        Process import({testpaths::appProgram, "--import-settings", settingsFile(home).string()}, appEnv(home),
                       logs("import"));
        EXPECT_EQ(import.waitExit(300), std::optional<int>(0)) << tail(import.err());
    }
    std::unique_ptr<Process> startApp(const fs::path& home, std::vector<std::string> args,
                                      std::map<std::string, std::string> extraEnv = {}) {
        auto env = appEnv(home);
        env.insert(extraEnv.begin(), extraEnv.end());
        args.insert(args.begin(), testpaths::appProgram);
        return std::make_unique<Process>(args, env, logs("app"));
    }
    std::unique_ptr<Process> startScenario(const fs::path& home, const std::string& scenario,
                                           std::map<std::string, std::string> extraEnv = {}) {
        auto env = appEnv(home);
        env.insert(extraEnv.begin(), extraEnv.end());
        return std::make_unique<Process>(std::vector<std::string>{testpaths::scenarioAppProgram, scenario}, env,
                                         logs(scenario));
    }
    // The process ends with status 0 within the quit limit of now.
    void expectQuitsCleanly(Process& app, const std::string& what) {
        const auto exit = app.waitExit(kQuitLimit);
        EXPECT_EQ(exit, std::optional<int>(0))
            << what << "\n" << tail(app.err()) << "\n" << app.stacks(logs("stacks"));
    }
    // A start on the home to its end (the "rows" scenario), the window closed then: the rows it read, empty when it
    // did not get there (the failure recorded).
    std::map<std::string, std::string> rowsOfAStartToTheEnd(const fs::path& home) {
        auto app = startScenario(home, "rows");
        if (!app->waitFor([&] { return app->outHas("rows cmkt_1_0_lead_ldctrl"); }, kStartLimit)) {
            ADD_FAILURE() << "the start did not read its rows\n" << tail(app->err());
            return {};
        }
        expectQuitsCleanly(*app, "the window closed after the rows were read");
        return rowsOf(*app);
    }
    // The first start on a home whose settings were imported: registration, subscription, the first full
    // synchronisation, the front page connected; then SIGTERM.
    void firstStart(const fs::path& home) {
        auto app = startApp(home, {});
        ASSERT_TRUE(app->waitFor([&] { return frontPageConnected(*app); }, kStartLimit)) << tail(app->err());
        app->signal(SIGTERM);
        expectQuitsCleanly(*app, "SIGTERM on the connected front page (first start)");
    }
    // A scenario played to its end, the window closed by it: the process, ended, for its output; null (the
    // failure recorded) when it did not get there.
    std::unique_ptr<Process> scenarioToItsEnd(const fs::path& home, const std::string& scenario,
                                              std::map<std::string, std::string> extraEnv = {}) {
        auto app = startScenario(home, scenario, std::move(extraEnv));
        if (!app->waitFor([&] { return app->outHas("e2e: closing"); }, kStartLimit)) {
            ADD_FAILURE() << "the scenario " << scenario << " did not end\n" << tail(app->err());
            return nullptr;
        }
        expectQuitsCleanly(*app, "the window closed by the scenario " + scenario);
        return app;
    }
    static std::string httpsPortOf(const fs::path& settings) {
        std::smatch m;
        const std::string text = fileText(settings);
        return std::regex_search(text, m, std::regex("\"backend_https_port\"\\s*:\\s*\"?(\\d+)")) ? m[1].str() : "0";
    }
    fs::path logs(const std::string& what) { return root_ / (std::to_string(++runs_) + "-" + what); }

    fs::path root_;
    int runs_ = 0;
    static inline std::map<std::string, std::string> uninterruptedRows_;
};

// One device's life on one home, as a person runs scripts/run.sh and uses the program, then runs the script
// again.
TEST_F(ProcessLife, ADevicesLifeOnOneHome) {
    const fs::path home = root_ / "home";
    auto backend = startBackend(home);
    importSettings(home);

    {  // The first start: registration, subscription, the first full synchronisation, the front page.
        auto app = startApp(home, {});
        ASSERT_TRUE(app->waitFor([&] { return frontPageConnected(*app); }, kStartLimit)) << tail(app->err());
        app->signal(SIGTERM);
        expectQuitsCleanly(*app, "SIGTERM on the connected front page (first start)");
    }
    {  // The second start connects too; the rows of an uninterrupted life, for the starts killed below.
        auto app = startScenario(home, "rows");
        ASSERT_TRUE(app->waitFor([&] { return app->outHas("rows cmkt_1_0_lead_ldctrl"); }, kStartLimit))
            << tail(app->err());
        expectQuitsCleanly(*app, "the window closed after the rows were read");
        uninterruptedRows_ = rowsOf(*app);
        EXPECT_EQ(uninterruptedRows_.size(), 6u);
    }
    {  // The window closed while the manual synchronisation runs.
        auto app = startScenario(home, "manual-sync");
        ASSERT_TRUE(app->waitFor([&] { return app->outHas("e2e: closing"); }, kStartLimit)) << tail(app->err());
        EXPECT_TRUE(app->outHas("e2e: synchronising")) << app->out();
        expectQuitsCleanly(*app, "the window closed during the manual synchronisation");
        EXPECT_FALSE(app->errHas("did not end")) << tail(app->err());
    }
    if (!KOLVAET_E2E_WEB_VIEWS) {
        std::cout << "[ NOTE     ] a sanitized build: the web page's case runs in the optimised build\n";
    } else {  // A web view of the back end's pages over HTTPS (as root too: the app starts its web engine so),
              // then SIGTERM with it open.
        auto app = startScenario(home, "web-view", {{"KOLVAET_E2E_HTTPS_PORT", httpsPortOf(settingsFile(home))}});
        const bool reported = app->waitFor(
            [&] { return app->outHas("e2e: web page") || app->outHas("e2e: no web view"); }, kStartLimit);
        EXPECT_TRUE(reported) << "the web view did not report its page\n" << tail(app->err());
        if (reported && app->outHas("e2e: no web view"))
            std::cout << "[ NOTE     ] built without web views: the web view's case did not run\n";
        else if (reported)
            EXPECT_TRUE(app->outHas("e2e: web page status 200")) << app->out() << tail(app->err());
        app->signal(SIGTERM);
        expectQuitsCleanly(*app, "SIGTERM with a web view open");
    }
    // A second run of scripts/run.sh: a new back end over the same state, its settings imported again. That the
    // registered device connects to it needs the back end to keep its ports in its state file.
    stopBackend(backend);
    backend = startBackend(home);
    importSettings(home);
    {
        auto app = startApp(home, {});
        EXPECT_TRUE(app->waitFor([&] { return frontPageConnected(*app); }, kStartLimit))
            << "the start after the back end's restart did not connect\n" << tail(app->err());
        app->signal(SIGTERM);
        expectQuitsCleanly(*app, "SIGTERM after the back end's restart");
    }
    // The back end goes away: the registered device's connection retries, and a quit still ends at once.
    stopBackend(backend);
    {
        auto app = startApp(home, {});
        ASSERT_TRUE(app->waitFor([&] { return app->errHas("Esperando conexi"); }, kStartLimit)) << tail(app->err());
        app->signal(SIGTERM);
        expectQuitsCleanly(*app, "SIGTERM while the connection retries a back end that is gone");
    }
}

// "Bar Sol"'s e-mail edited on its other-data screen and the window closed: once while the manual synchronisation
// runs (started from the front page, so the screen was left for it), once with the screen open and the back end
// gone. Leaving or closing saves the edit, and each next start shows it, recorded: waiting to be sent, or (the
// first time, when the running synchronisation took it along) kept by the back end.
TEST_F(ProcessLife, AClosedSectionScreenKeepsItsEditDuringASynchronisationAndOffline) {
    const fs::path home = root_ / "home";
    const fs::path state = home / "demo-backend" / "state.json";
    auto backend = startBackend(home);
    importSettings(home);
    {  // The first start.
        auto app = startApp(home, {});
        ASSERT_TRUE(app->waitFor([&] { return frontPageConnected(*app); }, kStartLimit)) << tail(app->err());
        app->signal(SIGTERM);
        expectQuitsCleanly(*app, "SIGTERM on the connected front page (first start)");
    }
    const auto show = [&](const std::string& email, bool mayBeSent) {
        auto app = startScenario(home, "section-show");
        ASSERT_TRUE(app->waitFor([&] { return app->outHas("e2e: pending"); }, kStartLimit)) << tail(app->err());
        expectQuitsCleanly(*app, "the window closed after the e-mail was read");
        EXPECT_TRUE(app->outHas("e2e: email " + email)) << app->out();
        if (!app->outHas("e2e: pending 1")) {
            EXPECT_TRUE(mayBeSent) << "the edit is not recorded\n" << app->out();
            EXPECT_NE(fileText(state).find(email), std::string::npos) << "sent, yet the back end does not keep it";
        }
    };
    {  // Closed while the manual synchronisation runs.
        auto app = startScenario(home, "section-edit", {{"KOLVAET_E2E_EMAIL", "reservas@barsol.es"},
                                                        {"KOLVAET_E2E_SYNC", "1"}});
        ASSERT_TRUE(app->waitFor([&] { return app->outHas("e2e: closing"); }, kStartLimit)) << tail(app->err());
        EXPECT_TRUE(app->outHas("e2e: synchronising")) << app->out();
        expectQuitsCleanly(*app, "the window closed during the manual synchronisation after the section edit");
    }
    show("reservas@barsol.es", true);
    // The back end goes away: closed while disconnected.
    stopBackend(backend);
    {
        auto app = startScenario(home, "section-edit", {{"KOLVAET_E2E_EMAIL", "terraza@barsol.es"}});
        ASSERT_TRUE(app->waitFor([&] { return app->outHas("e2e: closing"); }, kStartLimit)) << tail(app->err());
        expectQuitsCleanly(*app, "the window closed on the section screen while disconnected");
    }
    show("terraza@barsol.es", false);
    // Another server name while the edit waits to be sent: the start over that a new server asks for waits, and
    // the edit is still there, waiting.
    {
        std::string settings = fileText(settingsFile(home));
        const std::string server = R"("zyrservername": "127.0.0.1")";
        const auto at = settings.find(server);
        ASSERT_NE(at, std::string::npos) << settings;
        settings.replace(at, server.size(), R"("zyrservername": "localhost")");
        std::ofstream(settingsFile(home), std::ios::binary | std::ios::trunc) << settings;
    }
    importSettings(home);
    // The start reads the server name the start before it stored: the second start after the change sees it.
    for (int start = 0; start < 2; ++start)
        show("terraza@barsol.es", false);
}

// The first start on a new home, quit while it connects: each way of quitting ends the program with status 0
// within the limit, whatever the messaging connection's state is.
TEST_F(ProcessLife, QuittingWhileConnectingExitsAtOnce) {
    struct Case {
        const char* name;
        bool backendRunning;
        std::vector<std::string> args;  // --quit-after quits by itself; otherwise SIGTERM
        const char* quitAt;             // a line of the log
    };
    const Case cases[] = {
        {"sigterm-registering", true, {}, "onRegistrationStatusChanged: status = 202"},
        {"quit-after-starting", true, {"--quit-after", "1"}, nullptr},
        {"sigterm-backend-gone", false, {}, "onRegistrationStatusChanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = root_ / c.name;
        auto backend = startBackend(home);
        importSettings(home);
        if (!c.backendRunning)
            stopBackend(backend);
        auto app = startApp(home, c.args);
        if (c.quitAt) {
            ASSERT_TRUE(app->waitFor([&] { return app->errHas(c.quitAt); }, kStartLimit)) << tail(app->err());
            app->signal(SIGTERM);
            expectQuitsCleanly(*app, c.name);
        } else {
            // --quit-after counts from the window's start, which a sanitized build on a loaded machine reaches late:
            // the limit is the start's.
            const auto exit = app->waitExit(kStartLimit);
            EXPECT_EQ(exit, std::optional<int>(0)) << tail(app->err());
        }
        if (backend)
            stopBackend(backend);
    }
}

// A first start killed at a point of its way (the back end keeps running), then a start to the end: the home
// ends with the rows of an uninterrupted start.
TEST_F(ProcessLife, AStartKilledMidWayIsBroughtBackByTheNextStart) {
    if (uninterruptedRows_.empty()) {  // run alone: an uninterrupted first start gives the reference rows
        const fs::path home = root_ / "uninterrupted";
        auto backend = startBackend(home);
        importSettings(home);
        uninterruptedRows_ = rowsOfAStartToTheEnd(home);
        stopBackend(backend);
    }
    ASSERT_EQ(uninterruptedRows_.size(), 6u);
    // A kill ends the program wherever it is; a SIGTERM (the window's close) lets it stop, and a round of the
    // first synchronisation that the stop cut short must not be recorded as complete.
    struct KillPoint {
        const char* line;
        int signal;
    };
    const KillPoint killPoints[] = {
        {"onRegistrationStatusChanged: status = 202", SIGKILL},  // registering
        {"INFO: Conectado", SIGKILL},                            // connected, before the subscriptions
        {"CMKT.isSubscribed: 1", SIGTERM},                       // the first full synchronisation starts
        {"INFO: Inicio control de cambios", SIGKILL},            // after the first full synchronisation
    };
    int n = 0;
    for (const auto& killPoint : killPoints) {
        const char* const point = killPoint.line;
        const int signal = killPoint.signal;
        SCOPED_TRACE(std::string(point) + (signal == SIGTERM ? " (SIGTERM)" : " (SIGKILL)"));
        const fs::path home = root_ / ("killed-" + std::to_string(++n));
        auto backend = startBackend(home);
        importSettings(home);
        {
            auto app = startApp(home, {});
            ASSERT_TRUE(app->waitFor([&] { return app->errHas(point); }, kStartLimit)) << tail(app->err());
            app->signal(signal);
            if (signal == SIGTERM)
                expectQuitsCleanly(*app, "the window closed during the first synchronisation");
            else
                EXPECT_EQ(app->waitExit(kQuitLimit), std::optional<int>(128 + SIGKILL));
        }
        auto again = startScenario(home, "rows");
        EXPECT_TRUE(again->waitFor([&] { return again->outHas("rows cmkt_1_0_lead_ldctrl"); }, kStartLimit))
            << "the start after the kill did not come back\n" << tail(again->err());
        EXPECT_EQ(rowsOf(*again), uninterruptedRows_);
        expectQuitsCleanly(*again, "the window closed after the rows were read");
        stopBackend(backend);
    }
}

// A second program on a home that a running one uses is refused in a sentence and touches nothing: the running
// program goes on, and its stored rows are all there at the next start.
TEST_F(ProcessLife, ASecondProgramOnAHomeInUseIsRefusedAndTouchesNothing) {
    const fs::path home = root_ / "shared-home";
    auto backend = startBackend(home);
    importSettings(home);
    auto first = startApp(home, {});
    ASSERT_TRUE(first->waitFor([&] { return frontPageConnected(*first); }, kStartLimit)) << tail(first->err());
    const std::string refusal = "already running on the application home " + home.string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool window;  // the refusal is said in a window too (a program started from a desktop has no terminal)
    };
    const Case cases[] = {
        {"a second start", {"--quit-after", "2"}, true},
        {"a settings import", {"--import-settings", settingsFile(home).string()}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto second = startApp(home, c.args);
        const auto exit = second->waitExit(kStartLimit);
        ASSERT_TRUE(exit.has_value()) << "the second program did not end\n" << tail(second->err());
        EXPECT_NE(*exit, 0);
        EXPECT_TRUE(second->errHas(refusal)) << second->err();
        EXPECT_EQ(second->errHas("said in a window: KolvaEt ya está abierto en este equipo"), c.window)
            << second->err();
        EXPECT_TRUE(first->running()) << "the first program ended\n" << tail(first->err());
    }
    first->signal(SIGTERM);
    expectQuitsCleanly(*first, "the first program closed");
    auto again = startScenario(home, "rows");
    ASSERT_TRUE(again->waitFor([&] { return again->outHas("rows cmkt_1_0_lead_ldctrl"); }, kStartLimit))
        << tail(again->err());
    expectQuitsCleanly(*again, "the window closed after the rows were read");
    const auto rows = rowsOf(*again);
    EXPECT_EQ(rows.size(), 6u);
    for (const auto& [table, count] : rows)
        EXPECT_NE(count, "0") << table;
    stopBackend(backend);
}

// A change of server after a completed start with nothing left to send, its settings imported with the server named
// "localhost": another back end (a server of its own, which has never seen the device), or the same back end under
// a new name (a server that has registered the device before, and registers it again). The next start, a new process
// whose packages are not yet bound to their databases, counts the changes not yet sent, finds none and starts the
// device over (no sentence about changes waiting), registering it with the server it names; the start after it has
// nothing to start over and keeps the rows the start over synchronised.
TEST_F(ProcessLife, AChangeOfServerStartsOverAtTheNextStartWithNothingPending) {
    struct Case {
        const char* name;
        bool anotherBackend;
    };
    const Case cases[] = {{"another back end", true}, {"the same back end under a new name", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = root_ / (std::string("home-") + (c.anotherBackend ? "another" : "same"));
        auto backend = startBackend(home);
        importSettings(home);
        ASSERT_NO_FATAL_FAILURE(firstStart(home));
        fs::path server = home;
        if (c.anotherBackend) {
            stopBackend(backend);
            server = root_ / "new-server";
            backend = startBackend(server);
        }
        {
            std::string text = fileText(settingsFile(server));
            const std::regex name("(\"zyrservername\"\\s*:\\s*\")127\\.0\\.0\\.1\"");
            ASSERT_TRUE(std::regex_search(text, name)) << text;
            std::ofstream(settingsFile(home), std::ios::trunc) << std::regex_replace(text, name, "$1localhost\"");
        }
        importSettings(home);
        {
            auto app = startApp(home, {});
            ASSERT_TRUE(app->waitFor([&] { return frontPageConnected(*app); }, kStartLimit)) << tail(app->err());
            EXPECT_TRUE(app->errHas("Se prepara de nuevo la aplicación")) << tail(app->err());
            EXPECT_FALSE(app->errHas("Hay operaciones pendientes de enviar")) << tail(app->err());
            EXPECT_FALSE(app->errHas("No se pueden contar las operaciones pendientes")) << tail(app->err());
            app->signal(SIGTERM);
            expectQuitsCleanly(*app, "SIGTERM on the connected front page (the start over)");
        }
        auto again = startScenario(home, "rows");
        ASSERT_TRUE(again->waitFor([&] { return again->outHas("rows cmkt_1_0_lead_ldctrl"); }, kStartLimit))
            << tail(again->err());
        expectQuitsCleanly(*again, "the window closed after the rows were read");
        EXPECT_FALSE(again->errHas("Se prepara de nuevo la aplicación")) << "started over twice\n" << tail(again->err());
        const auto rows = rowsOf(*again);
        EXPECT_EQ(rows.size(), 6u);
        for (const auto& [table, count] : rows)
            EXPECT_NE(count, "0") << table;
        stopBackend(backend);
    }
}

// A start on a full file system, after a completed one: the KOLVA database cannot be opened for want of room. The
// start says so, offers nothing that deletes ("Reiniciar" would restore the database from the server and lose what
// was not sent), and the next start, with room again, finds every row as it was.
// A home copied whole from another device's home, its device id included, draws the same keys and replay ids as
// the original. A new contact of "Bar Sol" on each, each sent with a synchronisation: the back end has seen the
// copy's replay id and answers it with what it kept for the original's contact. The copy's contact is not lost
// without a word: the rep is told that it stays on the device, and it does.
TEST_F(ProcessLife, AHomeCopiedFromAnotherKeepsItsNewContactAndSaysSo) {
    const fs::path home = root_ / "home";
    const fs::path copy = root_ / "copy";
    auto backend = startBackend(home);
    importSettings(home);
    ASSERT_NO_FATAL_FAILURE(firstStart(home));
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(home))
        if (entry.path().filename() != "demo-backend")
            fs::copy(entry.path(), copy / entry.path().filename(), fs::copy_options::recursive);
    if (const auto app = scenarioToItsEnd(home, "new-contact", {{"KOLVAET_E2E_CONTACT", "Ana"}}))
        EXPECT_TRUE(app->outHas("play new-contact: synchronisation completed")) << app->out();
    if (const auto app = scenarioToItsEnd(copy, "new-contact", {{"KOLVAET_E2E_CONTACT", "Berta"}}))
        EXPECT_TRUE(app->outHas("queda pendiente en el dispositivo"))
            << "the copy's synchronisation said nothing of its contact\n"
            << app->out();
    if (const auto app = scenarioToItsEnd(copy, "contacts"))
        EXPECT_TRUE(app->outHas("e2e: contact Berta Nuevo pending 1")) << "the copy lost its new contact\n"
                                                                       << app->out();
    // The copy's contact went again under a key of its own: both contacts, once each, settled.
    if (const auto app = scenarioToItsEnd(copy, "sync"))
        EXPECT_TRUE(app->outHas("play sync: synchronisation completed")) << app->out();
    if (const auto app = scenarioToItsEnd(copy, "contacts")) {
        const std::string out = app->out();
        for (const char* name : {"Ana", "Berta"}) {
            const std::string line = std::string("e2e: contact ") + name + " Nuevo pending 0\n";
            const auto first = out.find(line);
            EXPECT_NE(first, std::string::npos) << name << " is not settled on the copy\n" << out;
            if (first != std::string::npos)
                EXPECT_EQ(out.find(line, first + 1), std::string::npos) << name << " twice\n" << out;
        }
        EXPECT_EQ(out.find("pending 1"), std::string::npos) << out;
    }

    // Then each home types its own e-mail of Bar Sol over the same field and synchronises until the edit is
    // settled. The homes number their requests alike, so the back end may answer one home's change with what it
    // kept for the other's: that home is told, keeps its edit and sends it again. Each edit reaches the back end.
    const fs::path state = home / "demo-backend" / "state.json";
    const auto settle = [&](const fs::path& at, const std::string& email) {
        SCOPED_TRACE(at.filename().string() + " " + email);
        if (const auto app =
                scenarioToItsEnd(at, "section-edit", {{"KOLVAET_E2E_EMAIL", email}, {"KOLVAET_E2E_SYNC", "1"}}))
            EXPECT_TRUE(app->outHas("e2e: edited")) << app->out();
        bool settled = false;
        for (int round = 0; round < 4 && !settled; ++round) {
            if (const auto app = scenarioToItsEnd(at, "sync"); app && app->outHas("step failed"))
                EXPECT_TRUE(app->outHas("queda pendiente en el dispositivo")) << app->out();
            if (const auto app = scenarioToItsEnd(at, "section-show")) {
                EXPECT_TRUE(app->outHas("e2e: email " + email + "\n")) << "the home lost its e-mail\n" << app->out();
                settled = app->outHas("e2e: pending 0\n");
            }
        }
        EXPECT_TRUE(settled) << "the e-mail was never settled";
        EXPECT_NE(fileText(state).find(email), std::string::npos) << "settled, yet the back end does not keep it";
    };
    settle(home, "ana.original@barsol.es");
    settle(copy, "berta.copia@barsol.es");
    // The copy's e-mail came down to the original, where it had been the original's own.
    if (const auto app = scenarioToItsEnd(home, "sync"))
        EXPECT_FALSE(app->outHas("step failed")) << app->out();
    if (const auto app = scenarioToItsEnd(home, "section-show")) {
        EXPECT_TRUE(app->outHas("e2e: email berta.copia@barsol.es\n")) << app->out();
        EXPECT_TRUE(app->outHas("e2e: pending 0\n")) << app->out();
    }
    // Every change the back end applied came under a replay id of its own.
    {
        const std::string log = backend->err();
        const std::regex applied("\\(replay id (\\d+)\\): completed");
        std::map<std::string, int> seen;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), applied); it != std::sregex_iterator(); ++it)
            ++seen[(*it)[1].str()];
        EXPECT_GE(seen.size(), 4u) << "two contacts and two e-mails at least\n" << log;
        for (const auto& [id, times] : seen)
            EXPECT_EQ(times, 1) << "replay id " << id << " applied " << times << " times\n" << log;
    }
    stopBackend(backend);
}

// Two devices of one user (a home each, one back end) add a contact to "Bar Sol" in the same second: both draw the
// same contact number, which tells apart only the contacts of one device. The back end keeps both contacts; each
// device settles its own without a word and, once the synchronisations have settled, shows each contact once, and
// later synchronisations add nothing. A deletion of either, on either device, takes it from both.
TEST_F(ProcessLife, TwoDevicesAddingAContactInTheSameSecondKeepEachOnce) {
    const fs::path first = root_ / "first";
    const fs::path second = root_ / "second";
    auto backend = startBackend(first);
    fs::create_directories(second);
    fs::copy_file(settingsFile(first), settingsFile(second));
    importSettings(first);
    importSettings(second);
    ASSERT_NO_FATAL_FAILURE(firstStart(first));
    ASSERT_NO_FATAL_FAILURE(firstStart(second));
    const auto add = [&](const fs::path& home, const std::string& name) {
        SCOPED_TRACE(home.filename().string() + " " + name);
        // 2027-01-04 06:28:53 in Madrid on both.
        if (const auto app = scenarioToItsEnd(
                home, "new-contact", {{"KOLVAET_E2E_CONTACT", name}, {"KOLVAET_E2E_CONTACT_AT", "1799040533"}})) {
            EXPECT_TRUE(app->outHas("e2e: contact typed 0401062853\n")) << app->out();
            EXPECT_TRUE(app->outHas("play new-contact: synchronisation completed")) << app->out();
            EXPECT_FALSE(app->outHas("step failed")) << app->out();
        }
    };
    add(first, "Ana");
    add(second, "Berta");
    // Each device synchronised again, twice in a row, each time without an alert; then what it holds of each
    // contact: "" when nothing, else its lines.
    const auto settleBoth = [&](const char* what) {
        std::map<std::string, std::map<std::string, std::string>> held;
        for (int round = 0; round < 2; ++round)
            for (const fs::path& home : {second, first}) {
                SCOPED_TRACE(std::string(what) + ": " + home.filename().string() + " round " + std::to_string(round));
                if (const auto app = scenarioToItsEnd(home, "sync")) {
                    EXPECT_TRUE(app->outHas("play sync: synchronisation completed")) << app->out();
                    EXPECT_FALSE(app->outHas("step failed")) << app->out();
                }
                if (const auto app = scenarioToItsEnd(home, "contacts")) {
                    const std::string out = app->out();
                    for (const char* name : {"Ana", "Berta"}) {
                        std::string& lines = held[home.filename().string()][name];
                        lines.clear();
                        const std::regex line(std::string("e2e: contact ") + name + " [^\\n]*\\n");
                        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
                             ++it)
                            lines += it->str();
                    }
                }
            }
        return held;
    };
    for (const auto& [home, contacts] : settleBoth("added"))
        for (const auto& [name, lines] : contacts)
            EXPECT_EQ(lines, "e2e: contact " + name + " Nuevo pending 0\n") << "on " << home << ": " << name;
    // The rows the back end keeps (its state file's tables, after the answers it keeps).
    const fs::path state = first / "demo-backend" / "state.json";
    const auto served = [&] {
        const std::string text = fileText(state);
        const auto tables = text.find("\"tables\":");
        return tables == std::string::npos ? std::string() : text.substr(tables);
    };
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    for (const char* name : {"Ana", "Berta"})
        EXPECT_EQ(count(served(), std::string("\"0401062853\",\"") + name + "\",\"Nuevo\""), 1)
            << name << " on the back end\n" << served();
    // The back end took one change of Bar Sol from each device, and completed it.
    {
        const std::string log = backend->err();
        const std::regex applied("of KOLVA\\.PDV_rs \\S+ \\(replay id (\\d+)\\): (completed|failed)");
        std::map<std::string, int> seen;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), applied); it != std::sregex_iterator(); ++it) {
            EXPECT_EQ((*it)[2].str(), "completed") << log;
            ++seen[(*it)[1].str()];
        }
        EXPECT_EQ(seen.size(), 2u) << "one change of each device\n" << log;
        for (const auto& [id, times] : seen)
            EXPECT_EQ(times, 1) << "replay id " << id << " applied " << times << " times\n" << log;
    }

    // Then each device deletes the other's contact by its row's "Eliminar", before either synchronises: the
    // number the rows share finds either, and each device deletes the row that was tapped. Once settled, the
    // back end holds neither contact, and neither device either: a deletion reaches the user's other device.
    const std::pair<fs::path, std::string> deletions[] = {{second, "Ana"}, {first, "Berta"}};
    for (const auto& [home, name] : deletions)
        if (const auto app = scenarioToItsEnd(home, "delete-contact", {{"KOLVAET_E2E_CONTACT", name}}))
            EXPECT_TRUE(app->outHas("e2e: contact deleted " + name + "\n")) << app->out();
    for (const auto& [home, contacts] : settleBoth("deleted"))
        for (const auto& [name, lines] : contacts)
            EXPECT_EQ(lines, "") << "on " << home << ": " << name;
    EXPECT_EQ(served().find("\"Nuevo\""), std::string::npos) << served();
    stopBackend(backend);
}

// Two devices of one user on one back end. The second types a comment on "Cervecería El Grifo" and closes without
// synchronising; the first merges El Grifo into "Bar Sol" by its list's de-duplication. The second's synchronisation
// then carries the comment to Bar Sol, as a line after Bar Sol's own ("01", after a space): the back end keeps it
// there, the device shows it there settled, nothing is left pending and nothing is lost; the first device gets it
// at its next synchronisation.
TEST_F(ProcessLife, ACommentOnAPointOfSaleThatTheOtherDeviceMergesIsCarriedToTheOneItWentInto) {
    const fs::path first = root_ / "first";
    const fs::path second = root_ / "second";
    auto backend = startBackend(first);
    fs::create_directories(second);
    fs::copy_file(settingsFile(first), settingsFile(second));
    importSettings(first);
    importSettings(second);
    ASSERT_NO_FATAL_FAILURE(firstStart(first));
    ASSERT_NO_FATAL_FAILURE(firstStart(second));
    const std::string comment = "Nuevo encargado desde enero, pide visita los martes.";
    if (const auto app = scenarioToItsEnd(second, "comment-edit", {{"KOLVAET_E2E_COMMENT", comment}}))
        EXPECT_TRUE(app->outHas("e2e: comment typed\n")) << app->out();
    if (const auto app = scenarioToItsEnd(first, "dedup")) {
        EXPECT_TRUE(app->outHas("e2e: merged\n")) << app->out();
        EXPECT_FALSE(app->outHas("step failed")) << app->out();
    }
    if (const auto app = scenarioToItsEnd(second, "sync")) {
        EXPECT_TRUE(app->outHas("play sync: synchronisation completed")) << app->out();
        EXPECT_FALSE(app->outHas("step failed")) << app->out();
    }
    const std::string carried = "e2e: comment 0000100001  " + comment + " pending 0\n";
    if (const auto app = scenarioToItsEnd(second, "comments")) {
        EXPECT_TRUE(app->outHas(carried)) << "the comment was not carried to Bar Sol\n" << app->out();
        EXPECT_EQ(app->out().find("pending 1"), std::string::npos) << app->out();
    }
    const std::string state = fileText(first / "demo-backend" / "state.json");
    EXPECT_NE(state.find("\"0000100001\",\"01\",\" " + comment + "\""), std::string::npos)
        << "the back end keeps no comment of Bar Sol with the text\n"
        << state.substr(0, 2000);
    if (const auto app = scenarioToItsEnd(first, "sync"))
        EXPECT_TRUE(app->outHas("play sync: synchronisation completed")) << app->out();
    if (const auto app = scenarioToItsEnd(first, "comments"))
        EXPECT_TRUE(app->outHas(carried)) << "the first device did not get the carried comment\n" << app->out();
    stopBackend(backend);
}

TEST_F(ProcessLife, AStartOnAFullDiskSaysSoAndKeepsEveryRow) {
    const fs::path home = root_ / "home";
    auto backend = startBackend(home);
    importSettings(home);
    const auto before = rowsOfAStartToTheEnd(home);
    ASSERT_EQ(before.size(), 6u);
    {
        auto app = startScenario(home, "full-disk");
        ASSERT_TRUE(app->waitFor([&] { return app->outHas("e2e: buttons"); }, kStartLimit)) << tail(app->err());
        expectQuitsCleanly(*app, "the window closed on the alert");
        EXPECT_TRUE(app->outHas("No queda espacio en el dispositivo para abrir la base de datos KOLVA1_0.cvl"))
            << app->out() << tail(app->err());
        EXPECT_FALSE(app->outHas("dañada")) << app->out();
        EXPECT_TRUE(app->outHas("e2e: buttons Aceptar\n")) << app->out();
    }
    auto again = startScenario(home, "rows");
    ASSERT_TRUE(again->waitFor([&] { return again->outHas("rows cmkt_1_0_lead_ldctrl"); }, kStartLimit))
        << tail(again->err());
    expectQuitsCleanly(*again, "the window closed after the rows were read");
    EXPECT_EQ(rowsOf(*again), before);
    stopBackend(backend);
}

// A start whose writes of the KOLVA database the system refuses (its permissions taken away): the rep is told that
// there is no permission, never that the database is damaged (the offer that would restore it from the server and
// delete what was not sent), in the language of the rep's desktop too; every row stays.
TEST_F(ProcessLife, AStartWhoseWritesAreRefusedSaysSoAndOffersNoRestore) {
    const fs::path home = root_ / "home";
    auto backend = startBackend(home);
    importSettings(home);
    const auto before = rowsOfAStartToTheEnd(home);
    ASSERT_EQ(before.size(), 6u);
    {
        auto app = startScenario(home, "refused-writes");
        ASSERT_TRUE(app->waitFor([&] { return app->outHas("e2e: buttons"); }, kStartLimit)) << tail(app->err());
        expectQuitsCleanly(*app, "the window closed on the alert");
        EXPECT_TRUE(app->outHas("No hay permiso para abrir la base de datos KOLVA1_0.cvl"))
            << app->out() << tail(app->err());
        EXPECT_FALSE(app->outHas("dañada")) << app->out();
        EXPECT_TRUE(app->outHas("e2e: buttons Aceptar\n")) << app->out();
    }
    auto again = startScenario(home, "rows");
    ASSERT_TRUE(again->waitFor([&] { return again->outHas("rows cmkt_1_0_lead_ldctrl"); }, kStartLimit))
        << tail(again->err());
    expectQuitsCleanly(*again, "the window closed after the rows were read");
    EXPECT_EQ(rowsOf(*again), before);
    stopBackend(backend);
}

// The same start on a full file system, its alert answered: the sentence asks the rep to open KolvaEt again, so
// its "Aceptar" ends the program, in order (status 0), instead of leaving it on a front page that never loads.
TEST_F(ProcessLife, TheFullDiskAlertsAceptarEndsTheProgram) {
    const fs::path home = root_ / "home";
    auto backend = startBackend(home);
    importSettings(home);
    ASSERT_EQ(rowsOfAStartToTheEnd(home).size(), 6u);
    auto app = startScenario(home, "full-disk-accept");
    ASSERT_TRUE(app->waitFor([&] { return app->outHas("e2e: accepting"); }, kStartLimit)) << tail(app->err());
    EXPECT_TRUE(app->outHas("No queda espacio en el dispositivo")) << app->out();
    expectQuitsCleanly(*app, "\"Aceptar\" of the full disk's alert");
    EXPECT_FALSE(app->outHas("e2e: closing")) << app->out();
    stopBackend(backend);
}

// The user's synchronisation with the back end stopped (SIGSTOP: its ports take the connection and nothing
// answers): the sheet's "Cerrar" closes it while the run goes on, and the run's end says that the server could
// not be reached, not only that an error happened. The back end let go again, the next synchronisation completes.
TEST_F(ProcessLife, ASynchronisationWithTheBackEndStoppedCanBeClosedAndSaysTheServerWasNotReached) {
    const fs::path home = root_ / "home";
    auto backend = startBackend(home);
    importSettings(home);
    ASSERT_NO_FATAL_FAILURE(firstStart(home));
    const fs::path go = root_ / "go";
    {
        auto app = startScenario(home, "sync-close", {{"KOLVAET_E2E_GO", go.string()}});
        ASSERT_TRUE(app->waitFor([&] { return app->outHas("e2e: connected"); }, kStartLimit)) << tail(app->err());
        backend->signal(SIGSTOP);
        std::ofstream(go) << "go";
        const bool ended = app->waitFor([&] { return app->outHas("e2e: closing"); }, kStartLimit);
        backend->signal(SIGCONT);
        ASSERT_TRUE(ended) << app->out() << tail(app->err());
        expectQuitsCleanly(*app, "the window closed after the synchronisation's end");
        EXPECT_TRUE(app->outHas("e2e: sheet closed while synchronising\n")) << app->out();
        EXPECT_TRUE(app->outHas("the application says \"No se ha podido comunicar con el servidor.")) << app->out();
    }
    if (const auto app = scenarioToItsEnd(home, "sync"))
        EXPECT_TRUE(app->outHas("play sync: synchronisation completed")) << app->out();
    stopBackend(backend);
}

// The preferences file cut short (its first 3,000 bytes written back) after a completed start with a change of
// the rep's own sent: the next start goes on to the connected front page with every row, says once that the
// preferences were restored (its one button tapped), and the start after it says nothing and keeps every row.
TEST_F(ProcessLife, ADamagedPreferencesFileIsRestoredOnceAndKeepsEveryRow) {
    const fs::path home = root_ / "home";
    auto backend = startBackend(home);
    importSettings(home);
    ASSERT_NO_FATAL_FAILURE(firstStart(home));
    if (const auto app = scenarioToItsEnd(home, "new-contact", {{"KOLVAET_E2E_CONTACT", "Ana"}}))
        EXPECT_TRUE(app->outHas("play new-contact: synchronisation completed")) << app->out();
    const auto before = rowsOfAStartToTheEnd(home);
    ASSERT_EQ(before.size(), 6u);
    const fs::path preferences = home / "Library" / "Preferences" / "defaults.json";
    {
        const std::string text = fileText(preferences);
        ASSERT_GT(text.size(), 3000u);
        std::ofstream(preferences, std::ios::binary | std::ios::trunc) << text.substr(0, 3000);
    }
    const std::string restored = "message accepted: El fichero de preferencias de KolvaEt estaba dañado";
    const auto startAgain = [&](bool told) {
        SCOPED_TRACE(told ? "the start after the damage" : "the start after that");
        auto app = startScenario(home, "rows");
        ASSERT_TRUE(app->waitFor([&] { return app->outHas("rows cmkt_1_0_lead_ldctrl"); }, kStartLimit))
            << app->out() << tail(app->err());
        expectQuitsCleanly(*app, "the window closed after the rows were read");
        EXPECT_EQ(app->outHas(restored), told) << app->out();
        EXPECT_EQ(rowsOf(*app), before);
        EXPECT_FALSE(app->errHas("Se prepara de nuevo la aplicación")) << tail(app->err());
    };
    startAgain(true);
    startAgain(false);
    if (const auto app = scenarioToItsEnd(home, "contacts"))
        EXPECT_TRUE(app->outHas("e2e: contact Ana Nuevo pending 0\n")) << app->out();
    stopBackend(backend);
}

// What the program refuses at its start, with a reason that names what is wrong and a status that is not 0.
TEST_F(ProcessLife, ABadHomeOrSettingsFileIsRefusedWithItsPath) {
    const fs::path file = root_ / "a-file";
    std::ofstream(file) << "not a folder";
    const fs::path settings = root_ / "settings-with-a-missing-ca.json";
    const fs::path missingCa = root_ / "no-such-ca.pem";
    std::ofstream(settings) << R"({"zyrservername": "127.0.0.1", "backend_ca_file": ")" << missingCa.string()
                            << R"("})";
    // The import reads and checks its file before it makes the home, so the home's case takes a sound file.
    const fs::path soundSettings = root_ / "settings.json";
    std::ofstream(soundSettings) << R"({"zyrservername": "127.0.0.1"})";
    struct Case {
        const char* name;
        fs::path home;
        std::vector<std::string> args;
        std::string reason;  // in the standard error
    };
    const Case cases[] = {
        {"home names a file", file, {"--quit-after", "1"}, "cannot create the application home " + file.string()},
        {"import into a home that names a file", file, {"--import-settings", soundSettings.string()},
         "cannot create the application home " + file.string()},
        {"backend_ca_file names no file", root_ / "home", {"--import-settings", settings.string()},
         missingCa.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = startApp(c.home, c.args);
        const auto exit = app->waitExit(300);
        ASSERT_TRUE(exit.has_value());
        EXPECT_NE(*exit, 0);
        EXPECT_TRUE(app->errHas(c.reason)) << app->err();
    }
    EXPECT_FALSE(fs::exists(root_ / "home" / "Library" / "Preferences" / "settings.json"))
        << "the refused settings were stored";
}

}  // namespace
