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
    // Written whole beside the claim, then linked (a new claim) or renamed (a stale one replaced) into place: a
    // reader never meets a claim half written.
    const fs::path draft = folder / (std::to_string(port) + "." + std::to_string(::getpid()) + ".new");
    const auto writeDraft = [&] {
        std::ofstream out(draft, std::ios::binary | std::ios::trunc);
        out << owner;
        return static_cast<bool>(out.flush());
    };
    if (!writeDraft())
        return true;
    bool ours = ::link(draft.c_str(), claim.c_str()) == 0;
    if (!ours) {
        std::ifstream in(claim, std::ios::binary);
        const std::string holder{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (holder == owner)
            ours = true;
        else if (holder.empty() || !fs::exists(holder, ec))
            ours = ::rename(draft.c_str(), claim.c_str()) == 0;  // stale, or unreadable: taken over
    }
    ::unlink(draft.c_str());
    return ours;
}

}  // namespace demobackend
