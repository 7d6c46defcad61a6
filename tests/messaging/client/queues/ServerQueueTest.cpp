// The server queue against the loopback server: connecting, polling, running requests on registered objects,
// stored results, the in-progress marker, batches, condition changes and the status it reports.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>

#include "QueueFixture.h"
#include "messaging/client/transport/HttpCommMgr.h"

using namespace std::chrono_literals;
using testsupport::MsgFault;
using testsupport::MsgServer;
using testsupport::RmiParam;
using testsupport::RmiResponse;
using testsupport::ServerRequest;

namespace {

// Adds one to its input "a" (output "sum"); counts its runs per request, and can hold its runs until released.
class AddOne final : public qd::CqdcaObject {
  public:
    AddOne() : CqdcaObject("Calc") {}
    void Run(const TCHAR* method, qd::CqdParamList& params) override {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++runs_;
            ++running_;
            released_.wait(lock, [this] { return !hold_; });
        }
        if (std::string(method) == "fail") {
            QD_SET_LAST_ERR(4242, "asked to fail", 7, nullptr);
        } else if (qd::CqdParam* a = params.GetParam("a")) {
            const I32 sum = a->GetLong() + 1;
            qd::CqdParam* out = params.AddNew();
            out->setName("sum");
            (void)out->SetLong(sum);
            out->setPassType(0);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
    }
    int runs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return runs_;
    }
    int running() {
        std::lock_guard<std::mutex> lock(mutex_);
        return running_;
    }
    void hold(bool on) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hold_ = on;
        }
        released_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    int runs_ = 0;
    int running_ = 0;
    bool hold_ = false;
};

const RmiParam* find(const std::vector<RmiParam>& set, const std::string& name) {
    for (const RmiParam& p : set)
        if (p.name == name)
            return &p;
    return nullptr;
}

bool hasPoll(const MsgServer& server, size_t count) {
    size_t polls = 0;
    for (const auto& call : server.calls())
        polls += call.command == 134 ? 1 : 0;
    return polls >= count;
}

class ServerQueueTest : public QueueTest {
  protected:
    ServerRequest add(int a, const char* object = "Calc", const char* method = "add") {
        return ServerRequest{object, method, {longParam("a", a)}};
    }
};

}  // namespace

TEST_F(ServerQueueTest, RunsRequestsOnceAndReturnsResultsWithTheNextPoll) {
    MsgServer server([](const testsupport::RmiRequest&) { return RmiResponse{}; });
    server.setPollHold(300ms);
    AddOne calc;
    auto client = std::make_unique<RecordingClient>(server.port());
    EXPECT_TRUE(client->IsStopped());
    client->RegisterObject(&calc);
    client->Start();
    ASSERT_TRUE(eventually([&] { return client->GetConnectStatus() == qd::Connected; }, 120000ms)) << logText();
    EXPECT_FALSE(client->IsStopped());
    EXPECT_EQ(qd::ConnectedEvent().Wait(0), qd::CqdEvent::eSignalled);

    const int64_t one = server.queueServerRequest(add(1));
    const int64_t two = server.queueServerRequest(add(41));
    const int64_t nobody = server.queueServerRequest(add(0, "Nobody"));
    const int64_t failing = server.queueServerRequest(add(0, "Calc", "fail"));
    const int64_t internal = server.queueServerRequest(ServerRequest{"QDInternal_Obj", "QDInternal_ACR",
                                                                     {longParam("keep", 9, 0)}});
    ASSERT_TRUE(server.waitForResults(5, 120s));
    const auto results = server.serverResults();
    ASSERT_NE(find(results.at(one), "sum"), nullptr);
    EXPECT_EQ(find(results.at(one), "sum")->integer, 2);
    EXPECT_EQ(find(results.at(two), "sum")->integer, 42);
    // Unregistered object and failed method: the five error fields.
    EXPECT_EQ(find(results.at(nobody), "EC")->integer, qd::kQdcaErrObjectNotRegistered);
    EXPECT_EQ(find(results.at(failing), "EC")->integer, 4242);
    EXPECT_EQ(find(results.at(failing), "NEC")->integer, 7);
    EXPECT_EQ(find(results.at(failing), "DET")->text, "asked to fail");
    // The internal object leaves the parameters; the request id goes last, unnamed, pass type 5.
    const auto& kept = results.at(internal);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, "keep");
    EXPECT_EQ(kept[1].passType, 5);
    EXPECT_EQ(kept[1].integer, internal);
    EXPECT_EQ(calc.runs(), 3);
    for (int64_t id : {one, two, nobody, failing, internal})
        EXPECT_EQ(server.resultArrivals(id), 1) << id;
    for (const auto& f : server.failures()) ADD_FAILURE() << f;
    EXPECT_EQ(client->count(qd::Connected), 1);
    if (server.continuation()) {
        EXPECT_GT(server.continuedRequests(), 0);  // the polls continued their sessions
    }

    client->Stop();
    EXPECT_TRUE(client->IsStopped());
    EXPECT_EQ(GetLastErr()->ErrorCode(), 0);
    const auto reports = client->reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().status, qd::Connected);
    EXPECT_EQ(reports.back().status, qd::Disconnected);
    EXPECT_EQ(reports.back().code, 0);
    EXPECT_TRUE(client->errors().empty());
}

TEST_F(ServerQueueTest, LostResultsAreSentAgainFromTheStoreWithoutRunningTheRequestAgain) {
    MsgServer server([](const testsupport::RmiRequest&) { return RmiResponse{}; });
    AddOne calc;
    RecordingClient client(server.port());
    client.RegisterObject(&calc);
    client.Start();
    ASSERT_TRUE(eventually([&] { return hasPoll(server, 1); }));
    // The poll after the one that brings the request carries its results: it is broken off unread.
    server.scriptFault(MsgFault{MsgFault::DropRequest});
    const int64_t id = server.queueServerRequest(add(5));
    ASSERT_TRUE(server.waitForResults(1, 120s));
    EXPECT_EQ(find(server.serverResults().at(id), "sum")->integer, 6);
    EXPECT_EQ(calc.runs(), 1);
    EXPECT_EQ(server.resultArrivals(id), 1);
    // Delivered twice: the second time it was found stored.
    int deliveredTimes = 0;
    for (const auto& answer : server.deliveries())
        deliveredTimes += static_cast<int>(std::count(answer.begin(), answer.end(), id));
    EXPECT_EQ(deliveredTimes, 2);
    EXPECT_NE(logText().find("Found results from previous QDCA request for RequestID = " + std::to_string(id)),
              std::string::npos);
    // A new request the server moves on to clears the stored results.
    const int64_t next = server.queueServerRequest(add(7));
    ASSERT_TRUE(server.waitForResults(2, 120s));
    ASSERT_TRUE(eventually([&] { return !IsQDCAResponseInDB(static_cast<ETINT32>(id)); }));
    EXPECT_EQ(find(server.serverResults().at(next), "sum")->integer, 8);
}

TEST_F(ServerQueueTest, ARequestStillRunningOnAWorkerIsMarkedInProgress) {
    MsgServer server([](const testsupport::RmiRequest&) { return RmiResponse{}; });
    AddOne calc;
    RecordingClient client(server.port());
    client.RegisterObject(&calc);
    client.ServerQueue()->SetWorkerThreadCount(2);
    client.Start();
    client.ServerQueue()->SetWorkerThreadCount(5);
    EXPECT_EQ(GetLastErr()->ErrorCode(), qd::kQdcaErrWorkerCountWhileRunning);
    EXPECT_EQ(client.ServerQueue()->WorkerThreadCount(), 2);
    ASSERT_TRUE(eventually([&] { return client.GetConnectStatus() == qd::Connected; }));
    calc.hold(true);
    const int64_t id = server.queueServerRequest(add(1));
    ASSERT_TRUE(eventually([&] { return calc.running() == 1; }));
    ASSERT_TRUE(eventually([&] { return server.inProgressMarks(id) >= 1; }));
    calc.hold(false);
    ASSERT_TRUE(server.waitForResults(1, 120s));
    EXPECT_EQ(find(server.serverResults().at(id), "sum")->integer, 2);
    EXPECT_EQ(calc.runs(), 1);
    client.Stop();
    EXPECT_NE(logText().find("CqdcaProcessServerQueue::Stop -- all worker threads stopped"), std::string::npos);
}

TEST_F(ServerQueueTest, ManyRequestsTravelInBatchesWithinTheOneByteCount) {
    MsgServer server([](const testsupport::RmiRequest&) { return RmiResponse{}; });
    AddOne calc;
    RecordingClient client(server.port());
    client.RegisterObject(&calc);
    constexpr int kRequests = 150;
    std::vector<int64_t> ids;
    for (int i = 0; i < kRequests; ++i)
        ids.push_back(server.queueServerRequest(ServerRequest{"Calc", "add",
                                                              {longParam("a", i), longParam("b", i), longParam("c", i)}}));
    client.Start();
    ASSERT_TRUE(server.waitForResults(kRequests, 120s));
    EXPECT_EQ(calc.runs(), kRequests);
    const auto results = server.serverResults();
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(server.resultArrivals(ids[i]), 1);
        EXPECT_EQ(find(results.at(ids[i]), "sum")->integer, i + 1);
    }
    // 6 parameters a request: at most 42 in an answer, so several answers; every poll's count was exact.
    size_t answers = 0;
    for (const auto& answer : server.deliveries()) {
        EXPECT_LE(answer.size(), 42u);
        answers += answer.empty() ? 0 : 1;
    }
    EXPECT_GE(answers, 4u);
    for (const auto& f : server.failures()) ADD_FAILURE() << f;
}

// Answers "fill" with n - 1 output parameters, so that its stored results (with the request id) hold n.
class Wide final : public qd::CqdcaObject {
  public:
    Wide() : CqdcaObject("Wide") {}
    void Run(const TCHAR*, qd::CqdParamList& params) override {
        const qd::CqdParam* n = params.GetParam("n");
        const I32 outputs = n != nullptr ? n->GetLong() - 1 : 0;
        for (I32 i = 1; i <= outputs; ++i) {
            qd::CqdParam* out = params.AddNew();
            out->setName(("p" + std::to_string(i)).c_str());
            (void)out->SetLong(i);
            out->setPassType(0);
        }
    }
};

// A result set of any size ahead of an ordinary one: the sets that fit a poll reach the server whole, one that fits
// none reaches it as error 1300, and the ordinary result behind it always comes through; nothing stays stored.
TEST_F(ServerQueueTest, AResultOfAnySizeNeverHoldsBackTheResultsBehindIt) {
    for (const int size : {2, 254, 255, 256, 300}) {
        SCOPED_TRACE(size);
        MsgServer server([](const testsupport::RmiRequest&) { return RmiResponse{}; });
        AddOne calc;
        Wide wide;
        RecordingClient client(server.port());
        client.RegisterObject(&calc);
        client.RegisterObject(&wide);
        const int64_t big = server.queueServerRequest(ServerRequest{"Wide", "fill", {longParam("n", size)}});
        const int64_t ordinary = server.queueServerRequest(add(1));
        client.Start();
        ASSERT_TRUE(server.waitForResults(2, 120s)) << logText();
        const auto results = server.serverResults();
        const auto& bigSet = results.at(big);
        if (size <= static_cast<int>(qd::kMaxPollParams)) {
            ASSERT_EQ(bigSet.size(), static_cast<size_t>(size));
            EXPECT_EQ(bigSet.back().passType, 5);
            if (size > 2) {
                EXPECT_EQ(find(bigSet, "p" + std::to_string(size - 1))->integer, size - 1);
            }
        } else {
            ASSERT_NE(find(bigSet, "EC"), nullptr);
            EXPECT_EQ(find(bigSet, "EC")->integer, 1300);
            EXPECT_EQ(find(bigSet, "DET")->text, "Param data size exceeds maximum.");
        }
        EXPECT_EQ(find(results.at(ordinary), "sum")->integer, 2);
        EXPECT_EQ(server.resultArrivals(big), 1);
        EXPECT_EQ(server.resultArrivals(ordinary), 1);
        // A later request shows that the server has them all: the stored results go.
        const int64_t later = server.queueServerRequest(add(5));
        ASSERT_TRUE(server.waitForResults(3, 120s));
        EXPECT_EQ(find(server.serverResults().at(later), "sum")->integer, 6);
        EXPECT_TRUE(eventually([&] { return !IsQDCAResponseInDB(static_cast<ETINT32>(big)); }, 120000ms));
        for (const auto& f : server.failures()) ADD_FAILURE() << f;
        client.Stop();
    }
}

TEST_F(ServerQueueTest, AConditionChangeCancelsThePollAndReconnectsAtOnce) {
    MsgServer server([](const testsupport::RmiRequest&) { return RmiResponse{}; });
    RecordingClient client(server.port());
    client.Start();
    ASSERT_TRUE(eventually([&] { return hasPoll(server, 1); }));
    // Already connected: ready-to-connect changes nothing.
    qd::CqdcaProcessServerQueue::ConnectionConditionChange(qd::CC_READY_TO_CONNECT, client.ServerQueue());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(client.count(qd::Disconnected), 0);
    qd::CqdcaProcessServerQueue::ConnectionConditionChange(qd::CC_RECONNECT, client.ServerQueue());
    ASSERT_TRUE(eventually([&] { return client.count(qd::Connected) == 2; }));
    const auto reports = client.reports();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[1].status, qd::Disconnected);
    EXPECT_EQ(reports[1].code, qd::kRmiErrCancelled);
    EXPECT_EQ(reports[2].status, qd::Connected);
    EXPECT_LT(reports[2].at - reports[1].at, 5s) << "no retry delay after a condition change";
    // Cancelled polls are no errors for OnError.
    for (I32 code : client.errors())
        EXPECT_NE(code, qd::kRmiErrCancelled);
}

TEST_F(ServerQueueTest, APollThatTimesOutReconnectsWithoutAStatusReport) {
    HttpCommMgr::setRequestTimeoutForTesting(1);
    MsgServer server([](const testsupport::RmiRequest&) { return RmiResponse{}; });
    server.setPollHold(10s);
    RecordingClient client(server.port());
    client.Start();
    ASSERT_TRUE(eventually([&] { return hasPoll(server, 3); }));
    client.Stop();
    HttpCommMgr::setRequestTimeoutForTesting(0);
    const auto errors = client.errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), 530), errors.end());
    EXPECT_GE(client.count(qd::Connected), 3);
    // The two queue threads' ends report Disconnected; nothing between the reconnects.
    const auto reports = client.reports();
    ASSERT_GE(reports.size(), 5u);
    for (size_t i = 0; i < reports.size(); ++i) {
        const bool end = i + 2 >= reports.size();
        EXPECT_EQ(reports[i].status, end ? qd::Disconnected : qd::Connected) << i << " code " << reports[i].code;
    }
}

TEST_F(ServerQueueTest, FailedConnectsBackOffAndReportWaitingToConnectSlow) {
    MsgServer server([](const testsupport::RmiRequest&) { return RmiResponse{}; });
    // The echo of the first three connects fails: delays 0, 0, then 10 seconds.
    for (int i = 0; i < 3; ++i)
        server.scriptFault(MsgFault{MsgFault::TmStatus, 0, 5});
    RecordingClient client(server.port());
    client.Start();
    ASSERT_TRUE(eventually([&] { return client.GetConnectStatus() == qd::Connected; }, 40s));
    const auto reports = client.reports();
    std::vector<qd::eConnectionStatus> statuses;
    for (const auto& r : reports)
        statuses.push_back(r.status);
    const std::vector<qd::eConnectionStatus> expected = {qd::Disconnected, qd::Disconnected, qd::Disconnected,
                                                         qd::WaitingToConnect, qd::Connected};
    EXPECT_EQ(statuses, expected);
    ASSERT_EQ(reports.size(), expected.size());
    EXPECT_EQ(reports[0].code, MapTLStatusToError(5));
    EXPECT_EQ(reports[3].value, 10u);
    EXPECT_GE(reports[4].at - reports[3].at, 10s);
    EXPECT_EQ(client.errors().size(), 3u);
}

TEST_F(ServerQueueTest, StopOfQueuesThatDoNotRunLeavesNoError) {
    MsgServer server([](const testsupport::RmiRequest&) { return RmiResponse{}; });
    RecordingClient client(server.port());
    EXPECT_EQ(RecordingClient::DefaultClient(), &client);
    client.Stop();
    EXPECT_EQ(GetLastErr()->ErrorCode(), 0);
    EXPECT_NE(logText().find("CqdcaClient Stopped"), std::string::npos);
    EXPECT_FALSE(client.IsQDCAThread(std::this_thread::get_id()));
    client.Start();
    client.Start();
    EXPECT_EQ(GetLastErr()->ErrorCode(), qd::kQdcaErrAlreadyStarted);
    {
        RecordingClient second(server.port());
        EXPECT_EQ(GetLastErr()->ErrorCode(), qd::kQdcaErrSecondInstance);
        EXPECT_EQ(RecordingClient::DefaultClient(), &client);
    }
    client.Stop();
    EXPECT_TRUE(client.IsStopped());
}
