#include "support/demobackend/DemoPortClaims.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace demobackend {

namespace fs = std::filesystem;

fs::path defaultPortClaims() {
    std::error_code ec;
    fs::path temporary = fs::temp_directory_path(ec);
    if (ec)
        temporary = "/tmp";
    return temporary / ("kolvaet-demo-ports-" + std::to_string(::geteuid()));
}

bool claimPort(const fs::path& folder, uint16_t port, const fs::path& stateFile) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    struct stat info {};
    // Only a folder of this user's, so that no one else can steer which ports a back end passes over.
    if (ec || ::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return true;
    ::chmod(folder.c_str(), 0700);
    const std::string owner = fs::absolute(stateFile, ec).lexically_normal().string();
    const fs::path claim = folder / std::to_string(port);
    std::ifstream in(claim, std::ios::binary);
    const std::string held{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (held == owner)
        return true;
    const bool stale = held.empty() || !fs::exists(held, ec);  // no claim, an unreadable one, or its home gone
    if (!stale)
        return false;
    // Written whole beside the claim, then linked (no claim yet) or renamed (a stale one replaced) into place: a
    // reader never meets a claim half written, and of two homes making a new claim at once one is refused.
    const fs::path draft = folder / (std::to_string(port) + "." + std::to_string(::getpid()) + ".new");
    bool written = false;
    {
        std::ofstream out(draft, std::ios::binary | std::ios::trunc);
        out << owner;
        written = static_cast<bool>(out.flush());
    }
    // A failed write claims nothing and refuses nothing (see the header).
    const bool ours = !written || (fs::exists(claim, ec) ? ::rename(draft.c_str(), claim.c_str())
                                                        : ::link(draft.c_str(), claim.c_str())) == 0;
    ::unlink(draft.c_str());
    return ours;
}

}  // namespace demobackend
