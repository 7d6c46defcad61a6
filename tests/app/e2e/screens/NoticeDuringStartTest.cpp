// A new alert typed on the demo back end ("alerta") while the first start subscribes: the server's notice must
// not start a synchronisation beside the start-up's subscriptions (both failed with -1305 when it did). No two
// synchronisations run at once until the split view, both packages end subscribed, the first start completes,
// and the new alert reaches the KOLVA database.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "app/e2e/AppHomeFixture.h"
#include "app/e2e/ForwardingLink.h"
#include "app/main/AppMain.h"
#include "app/shell/PackageLink.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace notice_during_start {
namespace {

namespace fs = std::filesystem;

// The real link of a package; its subscription first has the back end add an alert and tell the device.
class NoticeBeforeSubscribing final : public testing::ForwardingLink {
  public:
    NoticeBeforeSubscribing(PackageLink& real, std::function<void()> beforeSubscribe)
        : ForwardingLink(real), beforeSubscribe_(std::move(beforeSubscribe)) {}
    void subscribe() override {
        if (beforeSubscribe_)
            std::exchange(beforeSubscribe_, nullptr)();
        ForwardingLink::subscribe();
    }

  private:
    std::function<void()> beforeSubscribe_;
};

class NoticeDuringStart : public testing::AppHomeTest {};

TEST_F(NoticeDuringStart, ANoticeDuringTheFirstSubscriptionWaitsAndItsAlertArrives) {
    const fs::path root = useNewHome("notice", "home").parent_path();
    fs::create_directories(root);
    auto options = demobackend::demoTestOptions(root / "backend", testsupport::localToday());
    options.stateFile = root / "backend" / "state.json";
    auto backend = std::make_unique<demobackend::DemoBackend>(options);
    {
        const fs::path settings = root / "demo-settings.json";
        backend->writeSettings(settings);
        std::ostringstream out, err;
        ASSERT_EQ(importSettings(settings.string(), out, err), 0) << err.str();
        resetHome();
    }

    // The notice reached the application: held for the start-up's end (a log line says so), or it started a
    // synchronisation of its own (the start of a synchronisation is announced).
    std::atomic<bool> noticeArrived{false};
    objectlayer::MBOLogger::setSinkForTesting([&noticeArrived](const std::u16string& line) {
        if (line.find(u"Aviso del servidor durante el inicio") != std::u16string::npos)
            noticeArrived = true;
        std::cerr << platform::u8(line) << "\n";
    });
    struct SinkReset {
        ~SinkReset() { objectlayer::MBOLogger::setSinkForTesting({}); }
    } sinkReset;
    auto& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver syncStart(
        center, center.addObserver(std::u16string(u"kINICIO_SINCRONIZACION"), nullptr,
                                   [&noticeArrived](const platform::Notification&) { noticeArrived = true; }));

    // From the first subscription to the split view, synchronisations run one at a time (their starts and ends
    // are announced on the main thread, in order).
    std::atomic<bool> measuring{false};
    int running = 0;
    int mostRunning = 0;
    platform::ScopedObserver syncStarts(
        center,
        center.addObserver(std::u16string(u"kINICIO_SINCRONIZACION"), nullptr, [&](const platform::Notification&) {
            if (measuring.load())
                mostRunning = std::max(mostRunning, ++running);
        }));
    platform::ScopedObserver syncEnds(
        center, center.addObserver(std::u16string(u"kFIN_SINCRONIZACION"), nullptr, [&](const platform::Notification&) {
            if (measuring.load() && running > 0)
                --running;
        }));

    // "alerta" is typed when the first subscription (CMKT's) starts; the second (KOLVA's, the package the notice
    // names) starts once the notice has reached the application.
    const PackageLinks real = realPackageLinks();
    NoticeBeforeSubscribing cmkt(*real.cmkt, [&backend, &measuring] {
        measuring = true;
        ASSERT_TRUE(backend->command("alerta"));
    });
    NoticeBeforeSubscribing kolva(*real.kolva, [&noticeArrived] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!noticeArrived.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    ScopedPackageLinks links(PackageLinks{&kolva, &cmkt});

    std::map<std::u16string, int> posted{{u"SYNC_KZ01_COMPLETED", 0}, {u"XoDailySincError", 0}};
    std::vector<platform::ScopedObserver> observers;
    for (auto& [name, count] : posted) {
        observers.emplace_back(
            center, center.addObserver(name, nullptr, [&count = count](const platform::Notification&) { ++count; }));
    }
    {
        KolvaetApp app(AppOptions{});
        app.start();
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return app.window().navigator().stack(ui::Pane::detail).size() == 1; }, 240))
            << "the first start did not reach the split view";
        measuring = false;
        EXPECT_EQ(mostRunning, 1) << "a synchronisation ran beside the start-up's";
        EXPECT_EQ(app.window().alerts().visibleCount(), 0) << "no subscription alert";
        EXPECT_EQ(posted[u"SYNC_KZ01_COMPLETED"], 1);
        EXPECT_EQ(posted[u"XoDailySincError"], 0);
        EXPECT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
        // The alert that "alerta" added (its id is the back end's first key for typed alerts).
        EXPECT_TRUE(ui::qt::testing::processUntil(
            [] {
                return testing::countWith(*kolva::ZYR_KOLVAKOLVADB::instance(),
                                          u"select count(*) from kolva_1_0_alert_active where a = 'A900000001'") == 1;
            },
            120))
            << "the new alert did not reach the device";
        EXPECT_TRUE(noticeArrived.load());
    }
}

}  // namespace
}  // namespace notice_during_start
}  // namespace app
