// Points the application home (and the user defaults kept there) at a fresh folder under $KOLVAET_TEST_TMP for one
// test, and removes it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/defaults/UserDefaults.h"
#include "platform/files/ApplicationHome.h"

class TestHome : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path().string();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        home_ = root / (std::string("msgc-") + info->test_suite_name() + "-" + info->name() + "-" +
                        std::to_string(::getpid()));
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
        ::setenv("KOLVAET_HOME", home_.c_str(), 1);
        platform::ApplicationHome::reset();
        // The user defaults follow the test's home.
        platform::UserDefaults::resetStandard();
    }
    void TearDown() override {
        // The defaults write on a background queue: finish that write before its folder goes away.
        platform::UserDefaults::resetStandard();
        platform::ApplicationHome::reset();
        std::filesystem::remove_all(home_);
    }

    std::filesystem::path home_;
};
