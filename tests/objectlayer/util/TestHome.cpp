// Points the application home at a private folder before any test opens the user defaults.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path& homeFolder() {
    static std::filesystem::path home;
    return home;
}

const bool kHomeSet = [] {
    const char* base = std::getenv("KOLVAET_TEST_TMP");
    const auto home = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
                      ("objectlayer-util-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("KOLVAET_HOME", home.c_str(), 1);
    homeFolder() = home;
    // Registered before the user defaults are opened, so it runs after they are written and closed.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(homeFolder(), ignored);
    });
    return true;
}();

}  // namespace
