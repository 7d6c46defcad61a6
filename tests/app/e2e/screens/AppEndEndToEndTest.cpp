// The application's end with work still running on a background thread, as the front page's alert list leaves
// its reading when the application ends right after it asked: the reading hands a first result to the main queue
// once the end has begun, then reads the KOLVA database. The end waits for it, serving the main queue, before the
// package databases close: when the application object is gone the reading has ended, it read the database open,
// and nothing of the application runs on a background thread any more.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/dispatch/MainQueue.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace app_end_end_to_end {
namespace {

class AppEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("app-end"); }
};

TEST_F(AppEnd, AReadingStillRunningEndsBeforeThePackagesClose) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    const auto served = static_cast<int64_t>(backend->rows("kolva_1_0_alert_active").size());

    // The end has begun once the messaging connection is being stopped.
    std::atomic<bool> ending{false};
    objectlayer::MBOLogger::setSinkForTesting([&ending](const std::u16string& line) {
        if (line.find(u"Parando aplicación") != std::u16string::npos)
            ending = true;
    });
    struct SinkReset {
        ~SinkReset() { objectlayer::MBOLogger::setSinkForTesting({}); }
    } sinkReset;

    std::atomic<bool> ended{false};
    std::atomic<int64_t> read{-2};
    {
        KolvaetApp app(AppOptions{});
        app.start();
        ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
        platform::performInBackground(
            [&ending, &ended, &read] {
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(600);
                while (!ending.load() && std::chrono::steady_clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                platform::MainQueue::sync([] {});
                try {
                    read = testing::countWith(*kolva::ZYR_KOLVAKOLVADB::instance(),
                                              u"select count(*) from kolva_1_0_alert_active");
                } catch (const std::exception&) {
                    read = -1;
                }
                ended = true;
            },
            "test-reading");
    }
    EXPECT_TRUE(ending.load());
    EXPECT_TRUE(ended.load()) << "the application's end did not wait for the reading";
    EXPECT_EQ(platform::backgroundTasksRunning(), 0u);
    endOrLeave();  // before the fixture's end, so that what is read next is the reading's result
    EXPECT_EQ(read.load(), served) << "the reading did not find the database open";
}

}  // namespace
}  // namespace app_end_end_to_end
}  // namespace app
