#include "platform/files/ApplicationHome.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace platform {
namespace {

struct HomeState {
    std::mutex mutex;
    std::optional<std::filesystem::path> root;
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

std::filesystem::path ensured(std::filesystem::path dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

}  // namespace

std::filesystem::path ApplicationHome::root() {
    HomeState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.root) {
        s.root = rootFromEnvironment();
    }
    return ensured(*s.root);
}

std::filesystem::path ApplicationHome::documents() {
    return ensured(root() / "Documents");
}

std::filesystem::path ApplicationHome::library() {
    return ensured(root() / "Library");
}

std::filesystem::path ApplicationHome::caches() {
    return ensured(library() / "Caches");
}

std::filesystem::path ApplicationHome::preferences() {
    return ensured(library() / "Preferences");
}

std::error_code ApplicationHome::ensureCreated() {
    std::filesystem::path base;
    {
        HomeState& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.root) {
            s.root = rootFromEnvironment();
        }
        base = *s.root;
    }
    for (const auto& dir :
         {base, base / "Documents", base / "Library", base / "Library" / "Caches", base / "Library" / "Preferences"}) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            return ec;
        }
        if (!std::filesystem::is_directory(dir, ec)) {
            return ec ? ec : std::make_error_code(std::errc::not_a_directory);
        }
    }
    return {};
}

void ApplicationHome::reset() {
    HomeState& s = state();
    std::lock_guard lock(s.mutex);
    s.root.reset();
}

}  // namespace platform
