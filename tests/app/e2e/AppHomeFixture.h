// The end-to-end tests' application home: each test runs the application over a new, empty folder named by
// KOLVAET_HOME (under $KOLVAET_TEST_TMP, else the system's temporary folder), and the process-wide defaults and
// home are read afresh, as a new process of the application reads them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app::testing {

class AppHomeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ui::qt::testing::ensureTestApplication(); }
    void TearDown() override {
        endOrLeave();
        resetHome();
        ::unsetenv("KOLVAET_HOME");
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    // An empty folder of this run named by the kind and the process; it goes at the end of the test. The
    // application's home is the folder itself, or the given folder inside it.
    std::filesystem::path useNewHome(const std::string& kind, const std::string& inside = {}) {
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        const std::filesystem::path top = base && *base ? std::filesystem::path(base)
                                                        : std::filesystem::temp_directory_path();
        folder_ = top / ("e2e-" + kind + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        const std::filesystem::path home = inside.empty() ? folder_ : folder_ / inside;
        ::setenv("KOLVAET_HOME", home.c_str(), 1);
        resetHome();
        return home;
    }
    // What a new process of the application reads.
    static void resetHome() {
        platform::UserDefaults::resetStandard();
        platform::ApplicationHome::reset();
    }

    // Work that the application left on a background thread would go on reading the home, the defaults and the
    // packages while they go, here or at the program's end (where the sanitizer's report of such a read and its
    // leak check at exit wait for each other for ever). It is given time to end, the main queue served; when some
    // still runs, the test fails and the program ends at once.
    static void endOrLeave() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (platform::backgroundTasksRunning() > 0 && std::chrono::steady_clock::now() < end)
            (void)platform::MainQueue::runFor(platform::Interval(0.02));
        if (const auto left = platform::backgroundTasksRunning(); left > 0) {
            ADD_FAILURE() << left << " background task(s) still running after the application's end";
            std::cerr << "[  FAILED  ] " << left << " background task(s) still running after the application's end\n";
            std::fflush(nullptr);
            std::_Exit(1);
        }
    }

  private:
    std::filesystem::path folder_;
};

// The count that a `select count(*) ...` statement answers over a package database; -1 without a row.
template <typename Db>
int64_t countWith(Db& db, const std::u16string& sql) {
    const auto connection = db.getConnectionWrapper();
    const auto statement = connection->prepareStatement(sql);
    const auto result = statement->executeQuery();
    int64_t n = -1;
    if (result->next())
        n = std::stoll(platform::u8(result->getString(1, u"n").value_or(u"-1")));
    result->close();
    statement->close();
    connection->releaseToPool();
    return n;
}

}  // namespace app::testing
