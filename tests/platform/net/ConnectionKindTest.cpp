// The connection kind from a tree shaped like /sys/class/net.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/net/ConnectionKind.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// One entry of the fake tree. The fields after operstate have defaults, so {"lo", "unknown"}
// describes a plain link whose carrier file reads 1; a case sets only what differs.
struct Interface {
    std::string name;
    std::string operstate;
    bool wireless = false;
    bool wwan = false;
    std::string carrier = "1";
};

TEST(ConnectionKind, FromTheInterfacesThatAreUp) {
    struct Case {
        const char* name;
        std::vector<Interface> interfaces;
        ConnectionKind expected;
    };
    // The loopback entry has the same state and carrier as the eth0 case that expects wifi, so
    // only its name can exclude it.
    const Case cases[] = {
        {"nothing but loopback", {{"lo", "unknown"}}, ConnectionKind::none},
        {"flight mode: every link down", {{"lo", "unknown"}, {"wlan0", "down", true}, {"wwan0", "down", false, true}},
         ConnectionKind::none},
        {"Wi-Fi", {{"lo", "unknown"}, {"wlan0", "up", true}}, ConnectionKind::wifi},
        {"mobile only", {{"wwan0", "up", false, true}, {"wlan0", "dormant", true}}, ConnectionKind::mobile},
        {"Wi-Fi wins over mobile", {{"wwan0", "up", false, true}, {"wlp2s0", "up", true}}, ConnectionKind::wifi},
        {"a wired link counts as a route", {{"eth0", "up"}}, ConnectionKind::wifi},
        {"unknown state with a carrier", {{"eth0", "unknown"}}, ConnectionKind::wifi},
        {"unknown state without a carrier", {{"eth0", "unknown", false, false, "0"}}, ConnectionKind::none},
    };
    // The process id keeps test processes running side by side out of each other's tree.
    const fs::path root = fs::temp_directory_path() / ("net-kind-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, links from the case before would stay: wlp2s0, still up, would turn later
        // cases into wifi.
        fs::remove_all(root);
        for (const Interface& i : c.interfaces) {
            const fs::path dir = root / i.name;
            fs::create_directories(dir);
            // Each temporary stream closes at the end of its statement, so the contents are on
            // disk before the tree is read.
            std::ofstream(dir / "operstate") << i.operstate << "\n";
            std::ofstream(dir / "carrier") << i.carrier << "\n";
            // Mobile links are marked by a line in uevent, wireless ones by a subfolder.
            std::ofstream(dir / "uevent") << "INTERFACE=" << i.name << "\n" << (i.wwan ? "DEVTYPE=wwan\n" : "");
            if (i.wireless)
                fs::create_directories(dir / "wireless");
        }
        EXPECT_EQ(currentConnectionKind(root), c.expected);
    }
    fs::remove_all(root);
    EXPECT_EQ(currentConnectionKind(root), ConnectionKind::none);  // no folder at all
}

}  // namespace
}  // namespace platform
