// The application's end with work still running on a background thread, as the front page's lists and counts
// leave theirs when the application ends right after they asked: a reading that hands its result to the main queue
// once the end switches the packages' synchronisations off to close them, then reads the KOLVA database. The end
// waits for it, serving the main queue, before the package databases close: when they close no reading runs, the
// reading found the database open, and once the application object is gone nothing of it runs on a background
// thread any more.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/ForwardingLink.h"
#include "app/main/AppMain.h"
#include "app/shell/PackageLink.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/dispatch/MainQueue.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace app_end_end_to_end {
namespace {

// The real link of a package, which tells when the end switches its synchronisations off after the messaging
// connection was stopped (the close is next) and whether a reading still ran when it closed.
class WatchedLink final : public testing::ForwardingLink {
  public:
    WatchedLink(PackageLink& real, const std::atomic<bool>& connectionStopped, const std::atomic<bool>& reading)
        : ForwardingLink(real), connectionStopped_(connectionStopped), reading_(reading) {}
    void allowSynchronizations(bool on) override {
        if (!on && connectionStopped_.load())
            closing = true;
        ForwardingLink::allowSynchronizations(on);
    }
    void closeConnections() override {
        if (closes++ == 0)
            readingAtClose = reading_.load();
        ForwardingLink::closeConnections();
    }

    std::atomic<bool> closing{false};
    std::atomic<bool> readingAtClose{false};
    std::atomic<int> closes{0};

  private:
    const std::atomic<bool>& connectionStopped_;
    const std::atomic<bool>& reading_;
};

class AppEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("app-end"); }
};

TEST_F(AppEnd, AReadingStillRunningEndsBeforeThePackagesClose) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    const auto served = static_cast<int64_t>(backend->rows("kolva_1_0_alert_active").size());

    // The end stops the messaging connection before it closes the packages.
    std::atomic<bool> connectionStopped{false};
    objectlayer::MBOLogger::setSinkForTesting([&connectionStopped](const std::u16string& line) {
        if (line.find(u"Parando aplicación") != std::u16string::npos)
            connectionStopped = true;
    });
    struct SinkReset {
        ~SinkReset() { objectlayer::MBOLogger::setSinkForTesting({}); }
    } sinkReset;
    std::atomic<bool> reading{false};
    const PackageLinks real = realPackageLinks();
    WatchedLink kolva(*real.kolva, connectionStopped, reading);
    ScopedPackageLinks links(PackageLinks{&kolva, real.cmkt});

    std::atomic<int64_t> read{-2};
    {
        KolvaetApp app(AppOptions{});
        app.start();
        ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
        reading = true;
        platform::performInBackground(
            [&kolva, &reading, &read] {
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(600);
                while (!kolva.closing.load() && std::chrono::steady_clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                platform::MainQueue::sync([] {});
                try {
                    read = testing::countWith(*kolva::ZYR_KOLVAKOLVADB::instance(),
                                              u"select count(*) from kolva_1_0_alert_active");
                } catch (const std::exception&) {
                    read = -1;
                }
                reading = false;
            },
            "test-reading");
    }
    EXPECT_TRUE(kolva.closing.load());
    EXPECT_EQ(kolva.closes.load(), 1);
    EXPECT_FALSE(kolva.readingAtClose.load()) << "the packages closed under a reading";
    EXPECT_FALSE(reading.load()) << "the application's end did not wait for the reading";
    EXPECT_EQ(platform::backgroundTasksRunning(), 0u);
    endOrLeave();  // a reading left behind ends here, before its result is looked at
    EXPECT_EQ(read.load(), served) << "the reading did not find the database open";
}

}  // namespace
}  // namespace app_end_end_to_end
}  // namespace app
