/*
 * Checks the service that puts named, typed intervals on top of the agent, and the listeners that
 * feed it. Starting an interaction switches measuring on for the whole process; stopping it adds
 * the request figures to "EndToEnd", writes the log line and switches measuring off. A request
 * listener turns each request's begin and end into an interval with byte counts and network time.
 * A second listener registers the log for upload and the request listener with the messaging
 * client. Because some of this state is process-wide, the fixture resets it around each test.
 */
#include "objectlayer/trace/ZYRPerfAgentServiceImpl.h"

#include <gtest/gtest.h>

#include <thread>

#include "PerfTestSupport.h"
#include "objectlayer/mbs/requestInfo.h"
#include "objectlayer/trace/ZYRPerformanceRequestListener.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/text/Utf.h"

using objectlayer::MessagingClientLib;
using objectlayer::PerformanceListener;
using objectlayer::requestInfo;
using objectlayer::ZYRPerfAgentServiceImpl;
using objectlayer::ZYRPerferenceAgentServiceException;
using objectlayer::ZYRPerformanceRequestListener;
using perftest::fields;

namespace {

class PerfServiceTest : public perftest::HomeFixture {
  protected:
    // The home comes first so that the service works against the private folder. The fake client
    // is then installed as the process's messaging client, and the request listener registration,
    // which also outlives a single test, is cleared.
    void SetUp() override {
        HomeFixture::SetUp();
        service_ = std::make_shared<ZYRPerfAgentServiceImpl>(512);
        client_ = std::make_shared<perftest::FakeMessagingClient>();
        MessagingClientLib::install(client_);
        PerformanceListener::resetRequestListenerForTesting();
    }
    // The base runs last because it drains the queued writes and deletes the folder, which the
    // service may still be using until it is reset.
    void TearDown() override {
        service_->resetForTesting();  // switches measurement off for the whole process
        MessagingClientLib::install(nullptr);
        objectlayer::MBOLogger::setSinkForTesting(nullptr);
        HomeFixture::TearDown();
    }
    std::shared_ptr<requestInfo> request(int32_t sent, int32_t received) {
        auto r = std::make_shared<requestInfo>();
        r->setRequestByteCount(sent);
        r->setResponseByteCount(received);
        return r;
    }
    // Tells a missing counter from a counter without that figure, so a failed check shows which of
    // the two was absent.
    std::u16string figure(const std::u16string& counter, const std::u16string& name) {
        auto c = service_->delegate()->getInterval(counter);
        return c ? c->getCounterValue(name).value_or(u"(none)") : u"(no counter)";
    }
    // The fields of the log file's last line.
    std::vector<std::string> lastLine() {
        // The final newline goes first, otherwise the search for the last one would find it and
        // return an empty line. This relies on the log ending in one newline, as it does when the
        // file has not been cut.
        std::string content = logFile();
        content.pop_back();
        return fields(content.substr(content.rfind('\n') + 1));
    }

    std::shared_ptr<ZYRPerfAgentServiceImpl> service_;
    std::shared_ptr<perftest::FakeMessagingClient> client_;
};

// Turns the expected exception into its reason so a test can compare texts. A call that does not
// throw gives a marker text, and an exception of another type passes through and fails the test.
std::u16string reasonOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ZYRPerferenceAgentServiceException& e) {
        EXPECT_EQ(e.name(), u"ZYRPerferenceAgentServiceException");
        return e.reason().value_or(u"");
    }
    return u"(nothing thrown)";
}

}  // namespace

// While measuring is off, a double start and an unmatched stop are ignored; the same calls raise
// once an interaction is running.
TEST_F(PerfServiceTest, IntervalsDoNothingWhileOff) {
    EXPECT_FALSE(ZYRPerfAgentServiceImpl::isEnabled());
    service_->startInterval(u"[x create]", u"PersistenceWrite");
    service_->startInterval(u"[x create]", u"PersistenceWrite");
    service_->stopInterval(u"never");
    EXPECT_TRUE(service_->intervals().empty());
}

// The agent's counter is keyed by name and type joined with "_", but the check for a running
// interval goes by name alone. A start with another type is therefore refused and leaves the
// recorded type as it was. After the stop, the name is free again for any type.
TEST_F(PerfServiceTest, StartTwiceAndStopUnstartedRaiseWithTheExactReasons) {
    service_->startInteraction(u"i");
    EXPECT_TRUE(ZYRPerfAgentServiceImpl::isEnabled());
    service_->startInterval(u"[transaction commit]", u"Transaction");
    EXPECT_TRUE(service_->delegate()->getInterval(u"[transaction commit]_Transaction"));
    EXPECT_EQ(reasonOf([&] { service_->startInterval(u"[transaction commit]", u"PersistenceRead"); }),
              u"Failed to start interval for [transaction commit].  An interval with the same is started.  Please "
              u"stop that interval before starting this interval.");
    EXPECT_EQ(service_->startedType(u"[transaction commit]"), u"Transaction");
    EXPECT_EQ(reasonOf([&] { service_->stopInterval(u"[y find]"); }),
              u"Failed to stop interval for [y find].  The interval is not started.");

    service_->stopInterval(u"[transaction commit]");
    EXPECT_TRUE(service_->delegate()->getInterval(u"[transaction commit]_Transaction")->isStopped());
    service_->startInterval(u"[transaction commit]", u"SubmitPending");
    EXPECT_TRUE(service_->delegate()->getInterval(u"[transaction commit]_SubmitPending"));
}

// Each request gets its own counter, numbered from 0 in order of arrival. Ending the interaction
// sums them: 100 + 50 sent, 1000 + 0 received, 1150 in total and 2 round trips.
TEST_F(PerfServiceTest, TwoRequestsAddUpOnEndToEndAndInTheLine) {
    ZYRPerformanceRequestListener listener(service_);
    service_->startInteraction(u"sync");
    auto first = request(100, 1000);
    auto second = request(50, 0);
    listener.onBeginRequest(first);
    listener.onEndResponse(first);
    listener.onBeginRequest(second);
    listener.onEndResponse(second);
    // The single requests have to be read before the interaction stops, because stopping moves
    // their figures to "EndToEnd".
    EXPECT_EQ(figure(u"Qdca Callback 0_HttpRequest", u"sentBytes"), u"100");
    EXPECT_EQ(figure(u"Qdca Callback 1_HttpRequest", u"roundTrips"), u"1");
    service_->stopInteraction();
    EXPECT_FALSE(ZYRPerfAgentServiceImpl::isEnabled());

    EXPECT_EQ(figure(u"EndToEnd", u"sentBytes"), u"150");
    EXPECT_EQ(figure(u"EndToEnd", u"receivedBytes"), u"1000");
    EXPECT_EQ(figure(u"EndToEnd", u"totalBytes"), u"1150");
    EXPECT_EQ(figure(u"EndToEnd", u"roundTrips"), u"2");
    // Moved, not copied: the request counters no longer hold the added figures.
    EXPECT_EQ(figure(u"Qdca Callback 0_HttpRequest", u"sentBytes"), u"(none)");
    EXPECT_TRUE(service_->intervals().empty());

    auto line = lastLine();
    // The size is asserted first because the checks below index the fields directly.
    ASSERT_EQ(line.size(), 31u);
    EXPECT_EQ(line[1], "sync");
    EXPECT_EQ(line[14], "2");     // roundTrips
    EXPECT_EQ(line[15], "1150");  // totalBytes
    EXPECT_EQ(line[16], "150");   // sentBytes
    EXPECT_EQ(line[17], "1000");  // receivedBytes
    EXPECT_EQ(listener.pendingRequests(), 0u);
}

// Fractions of a millisecond are cut off: 1.2345 s is 1234.5 ms and is reported as 1234.
TEST_F(PerfServiceTest, NetworkTimeIsTruncatedToMilliseconds) {
    EXPECT_EQ(ZYRPerformanceRequestListener::networkMilliseconds(platform::Date(1000.0), platform::Date(1001.2345)),
              1234);
    ZYRPerformanceRequestListener listener(service_);
    platform::Date t(5000.0);
    // The clock reads t by reference, so moving t forward between begin and end sets the measured
    // duration exactly.
    listener.setClockForTesting([&] { return t; });
    service_->startInteraction(u"i");
    auto r = request(1, 2);
    listener.onBeginRequest(r);
    t = t + 1.2345;
    listener.onEndResponse(r);
    EXPECT_EQ(figure(u"Qdca Callback 0_HttpRequest", u"networkTime"), u"1234");
}

// An interrupted request is closed like a finished one and still counts as a round trip. Its byte
// count is set after the begin, so the 42 shows that the figures are read when the request ends.
TEST_F(PerfServiceTest, InterruptedRequestIsMeasuredUpToTheFailure) {
    ZYRPerformanceRequestListener listener(service_);
    service_->startInteraction(u"i");
    auto r = request(0, 0);
    listener.onBeginRequest(r);
    r->setRequestByteCount(42);
    listener.onInterrupted(r, 6400);
    EXPECT_EQ(figure(u"Qdca Callback 0_HttpRequest", u"sentBytes"), u"42");
    EXPECT_EQ(figure(u"Qdca Callback 0_HttpRequest", u"roundTrips"), u"1");
    EXPECT_NE(figure(u"Qdca Callback 0_HttpRequest", u"networkTime"), u"(none)");

    listener.onEndResponse(request(1, 1));  // never began: nothing changes
    EXPECT_EQ(listener.pendingRequests(), 0u);
}

TEST_F(PerfServiceTest, ListenerCatchesTheServiceExceptions) {
    // Two listeners number their requests alike, so the second start collides; a request that began while off
    // ends while on with a stop of an unstarted interval. Neither may throw into the messaging client.
    ZYRPerformanceRequestListener a(service_), b(service_);
    // Begun while measuring is off, this request gets no interval but still uses up number 0 of
    // listener a.
    auto early = request(1, 1);
    a.onBeginRequest(early);
    service_->startInteraction(u"i");
    EXPECT_NO_THROW(a.onEndResponse(early));
    // The stop raised inside the listener, yet the request was dropped from the pending ones, so a
    // failure leaves nothing behind.
    EXPECT_EQ(a.pendingRequests(), 0u);

    auto r = request(3, 4);
    EXPECT_NO_THROW(a.onBeginRequest(r));  // a's second request: "Qdca Callback 1"
    EXPECT_NO_THROW(b.onBeginRequest(r));  // b's first: "Qdca Callback 0"
    auto c = request(0, 0);
    EXPECT_NO_THROW(b.onBeginRequest(c));  // b's second collides with a's running "Qdca Callback 1"
    // The refused request is not kept as pending; the one left is b's first.
    EXPECT_EQ(b.pendingRequests(), 1u);
    EXPECT_NO_THROW(a.onEndResponse(r));
    EXPECT_NO_THROW(b.onEndResponse(r));
    EXPECT_EQ(figure(u"Qdca Callback 1_HttpRequest", u"sentBytes"), u"3");
}

// A stop without a start is tolerated: a full line with zero figures is written and measuring
// stays off.
TEST_F(PerfServiceTest, StopWithoutStartStillWritesALine) {
    service_->stopInteraction();
    auto line = lastLine();
    ASSERT_EQ(line.size(), 31u);
    EXPECT_EQ(line[14], "0");
    EXPECT_FALSE(ZYRPerfAgentServiceImpl::isEnabled());
}

// The trace level is asked for at the start of an interaction, so a level raised later takes
// effect at the next start. Level 2 registers nothing and level 3 does. Once that has worked, the
// flag keeps a further start from adding the file again.
TEST_F(PerfServiceTest, PerfLogIsRegisteredForUploadFromTraceLevelThree) {
    auto listener = PerformanceListener::getInstance();
    client_->traceLevel = 2;
    listener->onStartInteraction();
    EXPECT_FALSE(listener->logfileAdded());
    EXPECT_TRUE(client_->traceFiles.empty());

    client_->traceLevel = 3;
    listener->onStartInteraction();
    listener->onStartInteraction();
    EXPECT_TRUE(listener->logfileAdded());
    ASSERT_EQ(client_->traceFiles.size(), 1u);
    EXPECT_EQ(client_->traceFiles[0].second, u"PerfLog.txt");
    EXPECT_EQ(client_->traceFiles[0].first, platform::u16(platform::ApplicationHome::documents().string()));
}

// Whether the request listener is registered is kept for the process, not for an interaction, so
// three starts leave the client with one listener. A second one would measure each request twice.
TEST_F(PerfServiceTest, RequestListenerIsRegisteredOncePerProcess) {
    PerformanceListener::getInstance()->onStartInteraction();
    PerformanceListener::getInstance()->onStartInteraction();
    PerformanceListener::getInstance()->onStartInteraction();
    EXPECT_EQ(client_->listeners.size(), 1u);
    EXPECT_TRUE(PerformanceListener::requestListenerRegistered());
}

// The exception is caught inside addLogFile, which reports it both to the logger and to the
// messaging client. The flag stays false, so a later call tries again and succeeds once the
// configuration can be read.
TEST_F(PerfServiceTest, ConfigurationFailureIsLoggedAndRetried) {
    std::vector<std::u16string> logged;
    objectlayer::MBOLogger::setSinkForTesting([&](const std::u16string& line) { logged.push_back(line); });
    client_->failConfig = true;
    auto listener = PerformanceListener::getInstance();
    listener->addLogFile();
    EXPECT_FALSE(listener->logfileAdded());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(u"[ERROR]"), std::u16string::npos);
    EXPECT_NE(logged[0].find(u"PerformanceAgentServiceImpl: addLogfile Exception: RuntimeException: Failure in "
                             u"getConfigProperty"),
              std::u16string::npos);
    ASSERT_EQ(client_->logLines.size(), 1u);
    EXPECT_EQ(client_->logLines[0].second, 1);

    client_->failConfig = false;
    client_->traceLevel = 5;
    listener->addLogFile();
    EXPECT_TRUE(listener->logfileAdded());
}

// A listener set on the service hears of each start and stop once. The shared service is one
// object for the process and comes with a limit of 512 * 1024 = 524288 bytes, writing to the file
// and not to the console.
TEST_F(PerfServiceTest, ServiceListenerIsToldAndSharedServiceStartsOff) {
    struct Recorder : objectlayer::ZYRPerfAgentServiceListener {
        int starts = 0, stops = 0;
        void onStartInteraction() override { ++starts; }
        void onStopInteraction() override { ++stops; }
    };
    auto recorder = std::make_shared<Recorder>();
    service_->setListener(recorder);
    service_->startInteraction(u"i");
    service_->stopInteraction();
    EXPECT_EQ(recorder->starts, 1);
    EXPECT_EQ(recorder->stops, 1);
    auto shared = ZYRPerfAgentServiceImpl::getInstance();
    EXPECT_EQ(shared, ZYRPerfAgentServiceImpl::getInstance());
    EXPECT_EQ(shared->delegate()->logFileSize(), 524288);
    EXPECT_TRUE(shared->delegate()->useLogFile());
    EXPECT_FALSE(shared->delegate()->useLogConsole());
}

// Four threads run 50 rounds each, with one named interval and one request per round, all on the
// same service and listener. A lost update would make one of the totals too small.
TEST_F(PerfServiceTest, ConcurrentIntervalsAndRequestsKeepEveryMeasurement) {
    ZYRPerformanceRequestListener listener(service_);
    service_->startInteraction(u"busy");
    constexpr int kThreads = 4, kRounds = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // The name contains the thread number because a name that is still running cannot
                // be started again. Within a thread it is reused after each stop, and every run is
                // still counted.
                std::u16string name = platform::u16("[t" + std::to_string(t) + " find]");
                service_->startInterval(name, u"PersistenceRead");
                auto r = request(1, 2);
                listener.onBeginRequest(r);
                listener.onEndResponse(r);
                service_->stopInterval(name);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Two intervals in each of 4 * 50 rounds make 400. They are counted before the interaction
    // stops, since stopping empties the list.
    EXPECT_EQ(service_->intervals().size(), static_cast<size_t>(2 * kThreads * kRounds));
    service_->stopInteraction();
    // Every request sent 1 byte in one round trip, so both sums come to 200.
    EXPECT_EQ(figure(u"EndToEnd", u"sentBytes"), platform::u16(std::to_string(kThreads * kRounds)));
    EXPECT_EQ(figure(u"EndToEnd", u"roundTrips"), platform::u16(std::to_string(kThreads * kRounds)));
}
