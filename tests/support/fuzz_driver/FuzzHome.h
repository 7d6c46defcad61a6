// A fuzz run's own application home: a new folder (in the test's folder when KOLVAET_TEST_TMP names one, else the
// system's temporary folder) made the home through KOLVAET_HOME, and removed at an ordinary exit. Keep one in a
// function-local static, made before the first use of the home.
#pragma once

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files/ApplicationHome.h"
#include "support/fuzz_driver/FuzzScratch.h"

namespace testsupport {

struct FuzzHome {
    // `prefix` starts the folder's name.
    explicit FuzzHome(const std::string& prefix) {
        std::string pattern = (fuzzScratchFolder() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            root = pattern;
            ::setenv("KOLVAET_HOME", root.c_str(), 1);
            platform::ApplicationHome::reset();
        }
    }
    FuzzHome(const FuzzHome&) = delete;
    FuzzHome& operator=(const FuzzHome&) = delete;
    ~FuzzHome() {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    std::string root;
};

}  // namespace testsupport
