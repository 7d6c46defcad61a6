/*
 * Classifies the interfaces that are up and returns the best kind found. An unreadable folder
 * gives none, because the iterator then starts at its end.
 */
#include "platform/net/ConnectionKind.h"

#include <fstream>
#include <string>
#include <system_error>

namespace platform {

namespace {

// A file that is missing or cannot be read gives an empty line, which matches none of the states
// compared below.
std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool isUp(const std::filesystem::path& interface) {
    const std::string state = firstLine(interface / "operstate");
    if (state == "up")
        return true;
    // Some drivers report "unknown" while the link works; the carrier says so.
    return state == "unknown" && firstLine(interface / "carrier") == "1";
}

bool isMobile(const std::filesystem::path& interface) {
    std::ifstream in(interface / "uevent");
    std::string line;
    while (std::getline(in, line)) {
        if (line == "DEVTYPE=wwan")
            return true;
    }
    // The name decides when uevent has no such line, as for an interface called "wwan0".
    return interface.filename().string().starts_with("wwan");
}

}  // namespace

ConnectionKind currentConnectionKind(const std::filesystem::path& sysClassNet) {
    std::error_code ec;
    ConnectionKind best = ConnectionKind::none;
    for (const auto& entry : std::filesystem::directory_iterator(sysClassNet, ec)) {
        const std::filesystem::path interface = entry.path();
        // Loopback is up on nearly every machine but leads nowhere.
        if (interface.filename() == "lo" || !isUp(interface))
            continue;
        if (std::filesystem::exists(interface / "wireless", ec) || !isMobile(interface))
            return ConnectionKind::wifi;  // Wi-Fi (or wired) wins over a mobile link
        // The search goes on after a mobile link: with wwan0 listed before eth0 and both up, the
        // answer is still wifi.
        best = ConnectionKind::mobile;
    }
    return best;
}

}  // namespace platform
