// End to end with asynchronous replay on: a device registered with the demo back end's messaging server (the real
// messaging client) uploads a pending load from a KOLVA database; the back end takes the upload, holds the result,
// and the package's database, listening on its channel, receives "asyncReplayCompleted" naming the synchronised
// groups; the background synchronisation that the message starts brings the result.
#include <gtest/gtest.h>

#include "ApplicationFixture.h"
#include <algorithm>

#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroup.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "DemoBackedKolva.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace objectlayer {
namespace {

namespace fs = std::filesystem;

// What the package's callback handler was asked around synchronisations: each status with the groups named.
class SyncReports final : public ZYRDefaultCallbackHandler {
  public:
    int32_t onSynchronize(const std::shared_ptr<ZYRObjectList>& groups,
                          const std::shared_ptr<ZYRSynchronizationContext>& context) override {
        std::vector<std::u16string> names;
        for (int32_t i = 0; groups && i < groups->size(); ++i)
            if (const auto group = std::dynamic_pointer_cast<ZYRSynchronizationGroup>(groups->item(i)))
                names.push_back(group->name());
        std::sort(names.begin(), names.end());
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.push_back({context->status(), names});
        return 1;
    }
    // The groups of the first report with this status.
    std::optional<std::vector<std::u16string>> groupsOf(int32_t status) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [s, names] : reports_)
            if (s == status)
                return names;
        return std::nullopt;
    }
    // The statuses reported after the first report of `status`.
    std::vector<int32_t> after(int32_t status) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<int32_t> out;
        bool seen = false;
        for (const auto& r : reports_) {
            if (seen)
                out.push_back(r.first);
            seen = seen || r.first == status;
        }
        return out;
    }

  private:
    std::mutex mutex_;
    std::vector<std::pair<int32_t, std::vector<std::u16string>>> reports_;
};

class BackendAsyncReplay : public ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        auto options =
            demobackend::demoTestOptions(fs::temp_directory_path() / ("demo-async-" + std::to_string(::getpid())));
        options.asyncReplay = true;
        options.e2ee = false;  // the database below synchronises without the application's pushed key
        folder_ = options.folder;
        options.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex_);
            log_ += line + "\n";
        };
        backend_ = std::make_unique<demobackend::DemoBackend>(options);
    }
    void TearDown() override {
        db_.reset();
        ApplicationTest::TearDown();
        backend_.reset();
        fs::remove_all(folder_);
    }
    bool logged(const std::string& part) {
        std::lock_guard<std::mutex> lock(logMutex_);
        return log_.find(part) != std::string::npos;
    }
    std::string backendLog() {
        std::lock_guard<std::mutex> lock(logMutex_);
        return "the back end's lines:\n" + log_;
    }
    std::mutex logMutex_;
    std::string log_;  // the back end's lines
    std::unique_ptr<demobackend::DemoBackend> backend_;
    std::shared_ptr<kolva::ZYR_KOLVAKOLVADB> db_;
    fs::path folder_;
};

TEST_F(BackendAsyncReplay, TheRegisteredDeviceReceivesTheCompletionNamingTheGroupsAfterAnUpload) {
    const uint16_t port = backend_->messagingPort();
    properties->setPortNumber(port);
    properties->setActivationCode(u"4711");
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PORT, std::to_string(port).c_str()), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_USER_NAME, "JGARCIA"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteProperty(PROP_ACTIVATION_CODE, "4711"), CFGERR_VELKO_SUCCESS);
    setLogin(u"JGARCIA", std::nullopt);
    const auto channel = ZYRQueueConnectionImpl::getInstance(nullptr, u"KOLVA:1.0");
    try {
        app->registerApplication(30);
    } catch (const std::exception& e) {
        FAIL() << e.what() << logText();
    }
    ASSERT_TRUE(pumpUntil([&] { return app->connectionStatus() == kConnectionConnected; })) << logText();
    // The channel speaks first, so that the server knows where to send the package's messages.
    auto hello = ZYRJsonMessage::getInstance();
    hello->headers()->setString(u"method", u"hello");
    channel->send(hello);

    db_ = std::make_shared<kolva::ZYR_KOLVAKOLVADB>(kolva::ZYR_KOLVAKOLVADB::Token{});
    db_->getConnectionProfile()->setFlushForTesting(false);
    int64_t serverIds = 1000, localIds = 100;
    db_->delegate()->setKeySources([&serverIds] { return ++serverIds; }, [&localIds] { return ++localIds; });
    demobackend::testing::pointAtBackend(*db_->getSynchronizationProfile(), *backend_);
    db_->createDatabase();
    const auto reports = std::make_shared<SyncReports>();
    db_->registerCallbackHandler(reports);

    auto load = kolva::ZYR_KOLVAPDV_LDCTRL::getInstance();
    load->setUSERID(u"JGARCIA");
    load->setPDV_NUMBER(u"0000106666");
    load->LOAD_PDV_LDCTRL();
    load->submitPending();
    // The upload goes once the server has heard from the channel (else the completion has nowhere to go).
    ASSERT_TRUE(pumpUntil([&] { return logged("\"method\":\"hello\""); })) << backendLog();
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl,SyncGrpPdvData"));
    ASSERT_TRUE(backend_->syncServer().refusals().empty()) << backend_->syncServer().refusals().front();
    ASSERT_EQ(backend_->replays().size(), 1u);
    // The upload is taken and its result waits for the completion message, which may already have reached the
    // database: the background synchronisation it starts is reported before it brings the result.
    using Context = ZYRSynchronizationContext;
    EXPECT_TRUE(db_->hasPendingOperations() || reports->groupsOf(Context::SYNC_CONTEXT_REPLAY_COMPLETED).has_value())
        << "the upload is taken, its result waits";

    // The package's database listens on its channel: the completion becomes a background synchronisation of the
    // groups it names, which brings the result.
    ASSERT_TRUE(pumpUntil([&] { return reports->groupsOf(Context::SYNC_CONTEXT_REPLAY_COMPLETED).has_value(); }))
        << backendLog();
    EXPECT_EQ(*reports->groupsOf(Context::SYNC_CONTEXT_REPLAY_COMPLETED),
              (std::vector<std::u16string>{u"SyncGrpPdvData", u"SyncGrpPdvLoadCtrl"}))
        << "the groups synchronised, without the engine's own replay publication";
    const auto finished = [&] {
        const auto later = reports->after(Context::SYNC_CONTEXT_REPLAY_COMPLETED);
        return std::find_if(later.begin(), later.end(), [](int32_t s) {
                   return s == Context::SYNC_CONTEXT_FINISHED || s == Context::SYNC_CONTEXT_FAILED;
               }) != later.end();
    };
    ASSERT_TRUE(pumpUntil(finished)) << backendLog();
    const auto later = reports->after(Context::SYNC_CONTEXT_REPLAY_COMPLETED);
    EXPECT_EQ(std::count(later.begin(), later.end(), Context::SYNC_CONTEXT_FAILED), 0);
    EXPECT_TRUE(pumpUntil([&] { return !db_->hasPendingOperations(); }))
        << "the result came with the synchronisation the message started";
    EXPECT_EQ(backend_->replays().size(), 1u) << "answered once";
}

}  // namespace
}  // namespace objectlayer
