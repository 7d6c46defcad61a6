#include "platform/files/ApplicationHome.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <sys/stat.h>

namespace platform {
namespace {

struct HomeState {
    std::mutex mutex;
    std::optional<std::filesystem::path> root;
    bool created = false;  // every folder of `root` was made once; checked again only after reset()
};

HomeState& state() {
    static HomeState s;
    return s;
}

std::filesystem::path rootFromEnvironment() {
    if (const char* home = std::getenv("KOLVAET_HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home);
    }
    const char* user = std::getenv("HOME");
    std::filesystem::path base = (user != nullptr && *user != '\0') ? std::filesystem::path(user) : ".";
    return base / ".kolvaet";
}

std::error_code createAll(const std::filesystem::path& base) {
    for (const auto& dir :
         {base, base / "Documents", base / "Library", base / "Library" / "Caches", base / "Library" / "Preferences",
          base / "tmp"}) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            return ec;
        }
        if (!std::filesystem::is_directory(dir, ec)) {
            return ec ? ec : std::make_error_code(std::errc::not_a_directory);
        }
        // The home holds the keychain, the databases, the messaging store and the logs: the home and every
        // folder of it are the owner's only, whatever the umask (folders made earlier under a loose umask are
        // tightened too).
        if (::chmod(dir.c_str(), 0700) != 0) {
            return std::error_code(errno, std::generic_category());
        }
    }
    return {};
}

// The root, with its folders made on first use; a failure is tried again by the next call.
std::filesystem::path preparedRoot(std::error_code* error = nullptr) {
    HomeState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.root) {
        s.root = rootFromEnvironment();
    }
    if (!s.created) {
        std::error_code ec = createAll(*s.root);
        s.created = !ec;
        if (error != nullptr) {
            *error = ec;
        }
    }
    return *s.root;
}

}  // namespace

std::filesystem::path ApplicationHome::root() {
    return preparedRoot();
}

std::filesystem::path ApplicationHome::documents() {
    return preparedRoot() / "Documents";
}

std::filesystem::path ApplicationHome::library() {
    return preparedRoot() / "Library";
}

std::filesystem::path ApplicationHome::caches() {
    return preparedRoot() / "Library" / "Caches";
}

std::filesystem::path ApplicationHome::temporary() {
    return preparedRoot() / "tmp";
}

std::filesystem::path ApplicationHome::preferences() {
    return preparedRoot() / "Library" / "Preferences";
}

std::error_code ApplicationHome::ensureCreated() {
    std::error_code ec;
    preparedRoot(&ec);
    return ec;
}

void ApplicationHome::reset() {
    HomeState& s = state();
    std::lock_guard lock(s.mutex);
    s.root.reset();
    s.created = false;
}

}  // namespace platform
