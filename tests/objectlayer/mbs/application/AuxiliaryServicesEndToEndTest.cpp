// The application object's auxiliary services against the loopback messaging server: the customisation bundle
// download into the caller's stream (no stream, success, a failure of the handler), the call-trace records of
// connection start and stop, and the server-trust settings taken from the user defaults when the client starts.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "ApplicationFixture.h"
#include "objectlayer/mbs/frontend/ServerTrustPolicy.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using testsupport::RmiRequest;
using testsupport::RmiResponse;

// One finished download as reported, with the thread that reported it. The code starts at -1 so
// that an unfilled record does not look like success, which is 0.
struct Completion {
    std::optional<std::u16string> bundleId;
    int32_t code = -1;
    std::u16string text;
    std::thread::id thread;
};

// With a stream, the completion is reported from another thread than the test's, so the list is
// guarded and snapshot() returns a copy to examine without the lock.
class DownloadCallback final : public ZYRApplicationCallback {
  public:
    void onCustomizationBundleDownloadComplete(const std::optional<std::u16string>& bundleId, int32_t code,
                                               const std::u16string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        completions.push_back({bundleId, code, text, std::this_thread::get_id()});
    }
    std::vector<Completion> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return completions;
    }
    std::mutex mutex;
    std::vector<Completion> completions;
};

// A stream whose bytes and end the test can still see once the download has closed (destroyed) it.
struct StreamWatch {
    std::mutex mutex;
    std::string bytes;
    bool closed = false;
};
class WatchedStream final : public std::ostringstream {
  public:
    explicit WatchedStream(std::shared_ptr<StreamWatch> watch) : watch_(std::move(watch)) {}
    // The stream's own text still exists while this body runs, since the base class is destroyed
    // after it. Bytes and flag are set under one lock, so whoever sees `closed` also finds the
    // bytes complete.
    ~WatchedStream() override {
        std::lock_guard<std::mutex> lock(watch_->mutex);
        watch_->bytes = str();
        watch_->closed = true;
    }

  private:
    std::shared_ptr<StreamWatch> watch_;
};

class AuxiliaryServicesEndToEndTest : public ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        // Takes the place of the callback the base fixture installed, so it has to follow
        // ApplicationTest::SetUp(); the fixture's `callback` gets no reports in these tests.
        app->setApplicationCallback(download_);
        answerCalls([](const RmiRequest& call) {
            RmiResponse r;
            // "Execute" is the call that fetches a bundle and is answered with six bytes; other
            // calls get an empty response.
            if (call.methodName == "Execute")
                r.params.push_back(testsupport::rmiBinary("baData", {'B', 'U', 'N', 'D', 'L', 'E'}));
            return r;
        });
    }
    bool closed(const std::shared_ptr<StreamWatch>& watch) {
        std::lock_guard<std::mutex> lock(watch->mutex);
        return watch->closed;
    }

    std::shared_ptr<DownloadCallback> download_ = std::make_shared<DownloadCallback>();
};

// A null stream is refused before any work is handed on: the report comes on the calling thread
// and the server sees no "Execute".
TEST_F(AuxiliaryServicesEndToEndTest, WithoutAStreamTheDownloadFailsAtOnceOnTheCallersThread) {
    app->beginDownloadCustomizationBundle(u"bundle1", nullptr);
    const auto completions = download_->snapshot();  // no waiting: it was reported before the call returned
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].bundleId, u"bundle1");
    EXPECT_EQ(completions[0].code, kAppErrNullStream);
    EXPECT_EQ(completions[0].text, u"null stream error");
    EXPECT_EQ(completions[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(server_->callsOf("Execute").empty());
}

TEST_F(AuxiliaryServicesEndToEndTest, TheBundleReachesTheStreamWhichIsClosedAfterTheReport) {
    setLogin(u"rep", u"pw");
    auto watch = std::make_shared<StreamWatch>();
    app->beginDownloadCustomizationBundle(u"bundle1", std::make_unique<WatchedStream>(watch));
    // Waits for the closing, not for the report. The stream is closed after the report, so once it
    // is closed the completion must already be in the list.
    ASSERT_TRUE(pumpUntil([&] { return closed(watch); })) << logText();
    const auto completions = download_->snapshot();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].bundleId, u"bundle1");
    EXPECT_EQ(completions[0].code, 0);
    EXPECT_EQ(completions[0].text, u"");
    EXPECT_NE(completions[0].thread, std::this_thread::get_id());
    // Read without the lock: the destructor that wrote the bytes has set `closed`, and nothing
    // writes them afterwards.
    EXPECT_EQ(watch->bytes, "BUNDLE");
    const auto calls = server_->callsOf("Execute");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_GE(calls[0].params.size(), 3u);
    // The third parameter carries the bundle id as UTF-8 JSON under the key "mdc".
    EXPECT_EQ(std::string(calls[0].params[2].bytes.begin(), calls[0].params[2].bytes.end()), R"({"mdc":"bundle1"})");
}

// Without credentials the handler fails before it calls the server. Its own text reaches the
// callback, and the stream is still destroyed, with nothing written to it. The overload without a
// bundle id reports an absent id, not an empty one.
TEST_F(AuxiliaryServicesEndToEndTest, AFailedDownloadReportsTheHandlersTextAndStillClosesTheStream) {
    properties->setLoginCredentials(nullptr);
    auto watch = std::make_shared<StreamWatch>();
    app->beginDownloadCustomizationBundle(std::make_unique<WatchedStream>(watch));  // the default bundle
    ASSERT_TRUE(pumpUntil([&] { return closed(watch); }));
    const auto completions = download_->snapshot();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].bundleId, std::nullopt);
    EXPECT_EQ(completions[0].code, kAppErrCustomizationDownload);
    EXPECT_EQ(completions[0].text, u"user name not set");
    EXPECT_TRUE(watch->bytes.empty());
    EXPECT_TRUE(server_->callsOf("Execute").empty());
}

TEST_F(AuxiliaryServicesEndToEndTest, StartingAndStoppingTheConnectionLeaveTraceRecords) {
    const int32_t saved = ZYRCFSCTrace::getTraceLevel();
    // The trace level is global, so the former one is saved above and put back once both calls are
    // done. It has to be raised before the calls, as they are what leaves the records.
    ZYRCFSCTrace::setTraceLevel(kTracePlain);
    // A negative timeout is rejected with an exception, yet the failed start still leaves a trace
    // record with the reason. The stop after it is recorded as a success.
    EXPECT_THROW(app->startConnection(-1), ZYRApplicationRuntimeException);
    app->stopConnection(0);
    ZYRCFSCTrace::setTraceLevel(saved);
    // Finds the first record of the function and searches for the context from there to the end of
    // the log, so the context need not directly follow the function name.
    const auto recorded = [&](const std::string& function, const std::string& context) {
        const std::string text = logText();
        const size_t at = text.find("FUNC:" + function);
        return at != std::string::npos && text.find(context, at) != std::string::npos;
    };
    // Fetches the log text anew on each try, since records may reach it after the calls have
    // returned.
    EXPECT_TRUE(pumpUntil([&] {
        return recorded("startConnection", "the timeout value should be greater than or equal to zero") &&
               recorded("stopConnection", "MESSAGE:success");
    })) << logText();
}

TEST_F(AuxiliaryServicesEndToEndTest, TheServerTrustSettingsComeFromTheDefaultsWhenTheClientStarts) {
    // The safe defaults: no user overrides, two minutes for an answer.
    EXPECT_FALSE(app->serverTrust()->settings().allowUserOverride);
    EXPECT_EQ(app->serverTrust()->settings().answerWait, std::chrono::seconds(120));

    auto& defaults = platform::UserDefaults::standard();
    defaults.setBool(true, ServerTrustSettings::kUserOverrideKey);
    defaults.setInteger(30, ServerTrustSettings::kAnswerTimeoutKey);
    properties->setActivationCode(u"ACT-1");
    app->setRegistrationStatus(kRegistrationRegistered);
    // Starting the client is the step that takes over the two defaults; the 30 is read as seconds
    // and replaces the 120 seen above.
    app->startConnectionAction();
    EXPECT_TRUE(app->serverTrust()->settings().allowUserOverride);
    EXPECT_EQ(app->serverTrust()->settings().answerWait, std::chrono::seconds(30));
    defaults.removeObjectForKey(ServerTrustSettings::kUserOverrideKey);
    defaults.removeObjectForKey(ServerTrustSettings::kAnswerTimeoutKey);
}

}  // namespace
}  // namespace objectlayer
