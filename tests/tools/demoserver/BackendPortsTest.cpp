// The demo back end's ports across runs: with a state file, a second start listens on the ports of the first
// (a registered device keeps the messaging and synchronisation ports it was given), a kept port that another
// program holds is replaced by a free one with a warning that names it, and the new port is kept from then on; the
// kept ports are claimed, so that another home's first start does not take them while the back end is stopped.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoPortClaims.h"
#include "support/demobackend/DemoState.h"
#include "support/demobackend/DemoTestOptions.h"

// A namespace of its own: the test files of this program are compiled together.
namespace backendports {
namespace {

namespace fs = std::filesystem;

// Holds a loopback TCP port as another program would, listening.
class PortHolder {
  public:
    explicit PortHolder(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 1) == 0;
    }
    ~PortHolder() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    bool bound() const { return bound_; }

  private:
    int fd_ = -1;
    bool bound_ = false;
};

class BackendPorts : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("demo-ports-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::unique_ptr<demobackend::DemoBackend> start() {
        auto options = demobackend::demoTestOptions(folder_);
        options.stateFile = folder_ / "state.json";
        options.portClaims = folder_ / "claims";
        options.warn = [this](const std::string& line) { warnings_.push_back(line); };
        return std::make_unique<demobackend::DemoBackend>(options);
    }
    static std::array<uint16_t, 4> portsOf(const demobackend::DemoBackend& b) {
        return {b.messagingPort(), b.syncPort(), b.httpsPort(), b.httpPort()};
    }
    fs::path folder_;
    std::vector<std::string> warnings_;
};

TEST_F(BackendPorts, ASecondStartListensOnThePortsOfTheFirst) {
    auto first = start();
    const auto ports = portsOf(*first);
    const demobackend::Model model = first->model();
    first.reset();
    // The state file keeps them from the first start on, before any device has changed anything. (Read as a start
    // reads it: the rows of the whole data set make a JSON value of it the dearest part of the test.)
    const auto state = demobackend::readState(folder_ / "state.json", model);
    EXPECT_EQ(state.ports.at("messaging"), ports[0]);
    EXPECT_EQ(state.ports.at("synchronisation"), ports[1]);

    const auto second = start();
    EXPECT_EQ(portsOf(*second), ports);
    EXPECT_TRUE(warnings_.empty());
    // The settings the run command imports name the same messaging and HTTPS ports.
    second->writeSettings(folder_ / "settings.json");
    std::ifstream settingsIn(folder_ / "settings.json");
    const auto settings = nlohmann::json::parse(settingsIn);
    EXPECT_EQ(settings["zyrserverport"], std::to_string(ports[0]));
    EXPECT_EQ(settings["backend_https_port"], std::to_string(ports[2]));
}

TEST_F(BackendPorts, AKeptPortThatIsTakenIsReplacedWithAWarningAndTheNewOneIsKept) {
    auto first = start();
    const auto ports = portsOf(*first);
    first.reset();
    std::array<uint16_t, 4> moved{};
    {
        PortHolder other(ports[1]);
        ASSERT_TRUE(other.bound()) << "the synchronisation port " << ports[1] << " could not be held";
        const auto second = start();
        moved = portsOf(*second);
        EXPECT_NE(moved[1], ports[1]);
        EXPECT_EQ(moved[0], ports[0]);
        EXPECT_EQ(moved[2], ports[2]);
        ASSERT_EQ(warnings_.size(), 1u);
        for (const std::string& part : {std::string("synchronisation port ") + std::to_string(ports[1]),
                                        std::string("taken"), std::to_string(moved[1])})
            EXPECT_NE(warnings_[0].find(part), std::string::npos) << part << " in: " << warnings_[0];
    }
    warnings_.clear();
    const auto third = start();
    EXPECT_EQ(portsOf(*third), moved);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(BackendPorts, TheKeptPortsAreClaimedForTheStateFile) {
    const auto first = start();
    for (const uint16_t port : portsOf(*first)) {
        std::ifstream claim(folder_ / "claims" / std::to_string(port));
        std::string holder;
        std::getline(claim, holder);
        EXPECT_EQ(fs::path(holder), fs::absolute(folder_ / "state.json")) << "port " << port;
    }
}

// A port's claim holds while its state file exists, passes to another home when that file is gone, and a home's
// own claim is its own again.
TEST_F(BackendPorts, AClaimHoldsWhileItsStateFileExists) {
    const fs::path claims = folder_ / "claims";
    const fs::path a = folder_ / "a" / "state.json";
    const fs::path b = folder_ / "b" / "state.json";
    for (const fs::path& state : {a, b}) {
        fs::create_directories(state.parent_path());
        std::ofstream(state) << "{}";
    }
    const uint16_t port = 20001;
    EXPECT_TRUE(demobackend::claimPort(claims, port, a));
    EXPECT_TRUE(demobackend::claimPort(claims, port, a));
    EXPECT_FALSE(demobackend::claimPort(claims, port, b));
    EXPECT_TRUE(demobackend::claimPort(claims, port + 1, b));  // another port is free
    fs::remove(a);
    EXPECT_TRUE(demobackend::claimPort(claims, port, b));
    EXPECT_FALSE(demobackend::claimPort(claims, port, a));  // b's now, and b's state file exists
    // Only the claims are left in the folder, no drafts.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(claims))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{std::to_string(port), std::to_string(port + 1)}));
}

}  // namespace
}  // namespace backendports
