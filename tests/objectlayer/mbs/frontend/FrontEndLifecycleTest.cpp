// The front end's life against the loopback messaging server: start runs the engine thread and the QDCA client
// with its two queues, stop ends every thread, connection states reach the listeners on the main queue, a restart
// asked on a queue thread goes to the restarter, the state errors, and the wipe at the engine stop.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "FrontEndFixture.h"
#include "messaging/client/queues/ClientQueue.h"
#include "messaging/client/queues/CqdcaAsyncResponse.h"
#include "messaging/client/queues/ServerQueue.h"
#include "messaging/device/ClientEngineStartAndStop.h"
#include "messaging/pim/store/ClientQueueTable.h"
#include "messaging/pim/store/MessageStore.h"

using namespace std::chrono_literals;

namespace objectlayer {
namespace {

// Asks for an engine restart from the client queue's thread, on the first answer it gets.
class RestartingResponse final : public qd::CqdcaAsyncResponse {
  public:
    RestartingResponse() : CqdcaAsyncResponse("Restarter") {}
    void Response(I32, CqdError*, const TCHAR*, qd::CqdParamList*) override {
        if (asked_.exchange(true))
            return;
        CVelkoQdcaClient* client = GetClientApp()->GetQdcaClient();
        onQueueThread_.store(client != nullptr && client->IsQDCAThread(std::this_thread::get_id()));
        (void)GetClientApp()->RequestEngineRestart();
        // Still the same client: the restart has not happened yet.
        returnedBeforeRestart_.store(GetClientApp()->GetQdcaClient() == client && client != nullptr);
        done_.store(true);
    }
    std::atomic<bool> asked_{false};
    std::atomic<bool> onQueueThread_{false};
    std::atomic<bool> returnedBeforeRestart_{false};
    std::atomic<bool> done_{false};
};

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(FrontEndTest, StartRunsTheEngineAndBothQueuesAndStopEndsEveryThread) {
    auto states = std::make_shared<StateRecorder>();
    frontEnd_->addConnectionStateListener(states);
    const int before = threadCount();

    frontEnd_->startClient();
    EXPECT_EQ(MessagingClientFrontEnd::clientState(), MessagingClientFrontEnd::kStarted);
    ASSERT_TRUE(pumpUntil([&] { return states->count(qd::Connected) == 1; })) << logText();
    CVelkoQdcaClient* client = GetClientApp()->GetQdcaClient();
    ASSERT_NE(client, nullptr);
    EXPECT_NE(client->ServerQueue(), nullptr);
    EXPECT_NE(client->ClientQueue(), nullptr);
    EXPECT_FALSE(client->IsStopped());
    // The engine thread marks itself running once its client start returns, which may come after the server
    // queue has connected.
    EXPECT_TRUE(pumpUntil([] { return ZYREngine::getZYREngine().engineRunning(); }));
    EXPECT_FALSE(ZYREngine::getZYREngine().isItDeadYet());
    EXPECT_GE(threadCount(), before + 3);  // the engine thread and the two queue threads at least
    // The device client reported "disconnected" before its queues ran, then the server queue connected.
    const auto seen = states->states();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), qd::Disconnected);
    EXPECT_TRUE(states->allOnMain());
    for (int32_t type : states->types())
        EXPECT_EQ(type, kConnectionTypeAlwaysOn);
    // A second engine start while the thread runs starts nothing.
    EXPECT_EQ(ZYREngine::getZYREngine().BRNFNstartEngine(), 0);

    frontEnd_->shutdownClient();
    EXPECT_EQ(MessagingClientFrontEnd::clientState(), MessagingClientFrontEnd::kShutdown);
    EXPECT_TRUE(ZYREngine::getZYREngine().isItDeadYet());
    EXPECT_FALSE(ZYREngine::getZYREngine().engineRunning());
    EXPECT_EQ(GetClientApp()->GetQdcaClient(), nullptr);
    EXPECT_EQ(qd::CqdcaClient::InstanceCount(), 0);
    EXPECT_TRUE(pumpUntil([&] { return threadCount() == before; }, 5000ms)) << threadCount() << " vs " << before;
    EXPECT_TRUE(frontEnd_->connStateListenerDelegateArray().empty());
    EXPECT_GE(occurrences(logText(), "App Log - Status Event: Engine Shutdown"), 1);
    for (const auto& f : server_->failures()) ADD_FAILURE() << f;
}

TEST_F(FrontEndTest, StatusesOneToSevenReachTheListenersOnTheMainQueueInOrder) {
    auto first = std::make_shared<StateRecorder>();
    auto second = std::make_shared<StateRecorder>();
    frontEnd_->addConnectionStateListener(first);
    frontEnd_->addConnectionStateListener(std::make_shared<ConnectionStateListenerDelegate>());  // answers nothing
    frontEnd_->addConnectionStateListener(second);
    frontEnd_->startClient();
    ASSERT_TRUE(pumpUntil([&] { return first->count(qd::Connected) == 1; })) << logText();
    const size_t already = first->states().size();

    CVelkoQdcaClient* client = GetClientApp()->GetQdcaClient();
    std::thread reporter([client] {
        for (I32 status = 1; status <= 7; ++status)
            client->SetConnectStatus(static_cast<qd::eConnectionStatus>(status), 30, 0, status == 5 ? "late" : nullptr);
    });
    reporter.join();
    // Nothing reaches a listener off the main queue.
    EXPECT_EQ(first->states().size(), already);
    ASSERT_TRUE(pumpUntil([&] { return first->states().size() >= already + 7; }));
    const auto seen = first->states();
    for (I32 status = 1; status <= 7; ++status)
        EXPECT_EQ(seen[already + static_cast<size_t>(status) - 1], status);
    EXPECT_EQ(first->messages()[already], u"");  // no text: the empty text
    EXPECT_EQ(first->messages()[already + 4], u"late");
    EXPECT_TRUE(first->allOnMain());
    EXPECT_EQ(second->states(), first->states());
    const std::string log = logText();
    for (const char* line : {"Status Event: Connected", "Status Event: Disconnected", "Status Event: Flight Mode - Retry in: 30",
                             "Status Event: Out of Network - Retry in: 30", "Status Event: Waiting to Connect - Retry in: 30",
                             "Status Event: Disabled: Roaming - Retry in: 30", "Status Event: Disabled: Low Storage - Retry in: 30"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(FrontEndTest, ARestartAskedOnAQueueThreadGoesToTheRestarter) {
    auto states = std::make_shared<StateRecorder>();
    frontEnd_->addConnectionStateListener(states);
    RestartingResponse response;
    mclRegisterQdcaAsyncResponse(&response);
    frontEnd_->startClient();
    ASSERT_TRUE(pumpUntil([&] { return states->count(qd::Connected) == 1; })) << logText();

    qd::CqdParamList params;
    ASSERT_NE(GetClientApp()->GetQdcaClient()->QueueAsyncInvoke("Echo", "ping", 30, &params, "Restarter"), 0);
    ASSERT_TRUE(pumpUntil([&] { return response.done_.load(); })) << logText();
    EXPECT_TRUE(response.onQueueThread_.load());
    EXPECT_TRUE(response.returnedBeforeRestart_.load());
    // The restart stops the engine (the queue thread with it) and starts it again with the saved handler.
    ASSERT_TRUE(pumpUntil([&] { return states->count(qd::Connected) == 2; })) << logText();
    EXPECT_EQ(MessagingClientFrontEnd::clientState(), MessagingClientFrontEnd::kStarted);
    EXPECT_EQ(occurrences(logText(), "register QdcaAsyncResponse.  Name:Restarter"), 2);
    EXPECT_NE(GetClientApp()->GetQdcaClient(), nullptr);
}

TEST_F(FrontEndTest, StateErrorsAre14810WithTheStatesMessage) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char16_t* message;
    };
    auto listener = std::make_shared<StateRecorder>();
    EXPECT_EQ(raised([&] { frontEnd_->suspendConnection(); }),
              std::make_pair(kMclErrClientState, std::u16string(u"Client state error. Client is shutdown")));
    frontEnd_->checkClientState(MessagingClientFrontEnd::kInitialized);
    EXPECT_EQ(MessagingClientFrontEnd::clientState(), MessagingClientFrontEnd::kInitialized);
    EXPECT_EQ(raised([&] { frontEnd_->resumeConnection(); }),
              std::make_pair(kMclErrClientState,
                             std::u16string(u"Client state error. Client is initialized, but not started.")));
    frontEnd_->startClient();
    const std::u16string started = u"Client state error. Client is already started.";
    EXPECT_EQ(raised([&] { frontEnd_->startClient(); }), std::make_pair(kMclErrClientState, started));
    EXPECT_EQ(raised([&] { frontEnd_->addConnectionStateListener(listener); }),
              std::make_pair(kMclErrClientState, started));
    EXPECT_TRUE(frontEnd_->connStateListenerDelegateArray().empty());
    RestartingResponse response;
    EXPECT_EQ(raised([&] { mclRegisterQdcaAsyncResponse(&response); }), std::make_pair(kMclErrClientState, started));
    // Suspend and resume only stop and start the queues.
    frontEnd_->suspendConnection();
    EXPECT_TRUE(GetClientApp()->GetQdcaClient()->IsStopped());
    frontEnd_->resumeConnection();
    EXPECT_FALSE(GetClientApp()->GetQdcaClient()->IsStopped());
    EXPECT_EQ(MessagingClientFrontEnd::clientState(), MessagingClientFrontEnd::kStarted);
}

// The start returns before the engine thread has made and started the device client: a suspend and a resume
// right after it act on that client, not beside its start.
TEST_F(FrontEndTest, ASuspendRightAfterTheStartStopsTheClientTheEngineStarts) {
    frontEnd_->startClient();
    frontEnd_->suspendConnection();
    ASSERT_NE(GetClientApp()->GetQdcaClient(), nullptr);
    EXPECT_TRUE(GetClientApp()->GetQdcaClient()->IsStopped());
    frontEnd_->resumeConnection();
    EXPECT_FALSE(GetClientApp()->GetQdcaClient()->IsStopped());
}

TEST_F(FrontEndTest, IncompleteSettingsRaise14802AndLeaveTheClientShutDown) {
    configure(false);
    EXPECT_FALSE(frontEnd_->isConfigured());
    const auto [code, message] = raised([&] { frontEnd_->startClient(); });
    EXPECT_EQ(code, kMclErrSettingsIncomplete);
    EXPECT_EQ(message, u"MessagingClientLib: connection settings incomplete");
    EXPECT_EQ(MessagingClientFrontEnd::clientState(), MessagingClientFrontEnd::kShutdown);
    EXPECT_EQ(GetClientApp()->GetQdcaClient(), nullptr);
    frontEnd_->restartClient();  // state 1: nothing
    EXPECT_EQ(MessagingClientFrontEnd::clientState(), MessagingClientFrontEnd::kShutdown);
}

TEST_F(FrontEndTest, TheApplicationIdIsRequiredAndImmutable) {
    frontEnd_.reset();
    MessagingClientFrontEnd::forgetInstanceForTesting();
    EXPECT_EQ(raised([] { MessagingClientFrontEnd::getInstance(); }).first, kMclErrAppIdImmutable);
    EXPECT_EQ(MessagingClientLib::getInstance(), nullptr);
    MessagingClientFrontEnd::initInstance(u"");
    EXPECT_EQ(GetLastErr()->ErrorCode(), kMclErrAppIdEmpty);
    EXPECT_EQ(MessagingClientFrontEnd::instanceIfCreated(), nullptr);

    MessagingClientFrontEnd::initInstance(std::u16string(kTestAppId));
    frontEnd_ = MessagingClientFrontEnd::getInstance();
    EXPECT_EQ(MessagingClientLib::getInstance(), frontEnd_);
    MessagingClientFrontEnd::initInstance(std::u16string(kTestAppId));
    EXPECT_EQ(MessagingClientFrontEnd::getInstance(), frontEnd_);
    EXPECT_EQ(raised([] { MessagingClientFrontEnd::initInstance(u"other"); }),
              std::make_pair(kMclErrAppIdImmutable, std::u16string(u"MessagingClientLib: : Application ID is immutable")));
    EXPECT_EQ(frontEnd_->getAppID(), std::u16string(kTestAppId));
    EXPECT_EQ(frontEnd_->getDeviceID(), platform::u16(testDeviceId() + "__kolvaet"));
}

TEST_F(FrontEndTest, TheWipeMarkClearsTheDataFolderAtTheEngineStop) {
    frontEnd_->startClient();
    ECString documents;
    ASSERT_EQ(GetDocumentsDirectory(documents), 0);
    const std::filesystem::path data = std::filesystem::path(documents.GetString()) / "WLData";
    std::filesystem::create_directories(data / "QdcaQ");
    for (const char* name : {"QDCAReq7", "QDCAResp7", "qddo7", "wlset7", "other.dat"})
        std::ofstream(data / name) << "x";
    std::ofstream(data / "QdcaQ" / "queued") << "x";
    MarkDirectoryForWipe();

    frontEnd_->shutdownClient();
    for (const char* name : {"QDCAReq7", "QDCAResp7", "qddo7", "wlset7"})
        EXPECT_FALSE(std::filesystem::exists(data / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(data / "QdcaQ"));
    EXPECT_TRUE(std::filesystem::exists(data / "other.dat"));
    EXPECT_TRUE(std::filesystem::exists(data / "qdcaLog.txt"));
    ASSERT_EQ(PrepareMsgDbToStartEngine(), 0);
    EXPECT_EQ(DoesNeedDirectoryWipe(), 0);
}

// Whether the client still has requests to send, as a change of user asks before it deletes the store: the
// store it had to open is closed again, so a store deleted afterwards is not held open.
TEST_F(FrontEndTest, QueuedRequestsAreToldWithoutKeepingTheStoreOpen) {
    ASSERT_EQ(PrepareMsgDbToStartEngine(), 0);
    CloseDb();
    EXPECT_EQ(MessagingClientFrontEnd::hasQueuedRequests(), std::optional<bool>(false));
    std::string object = "quelm:ZYRBridge.dll:ZYRBridge", method = "sendMessage", handler = "";
    QDCARequestItem item;
    item.pcObjectName = object.data();
    item.pcMethodName = method.data();
    item.pcResponse = handler.data();
    ETINT32 id = 0;
    ASSERT_EQ(InsertQDCARequest(&item, &id), 0);
    CloseDb();
    EXPECT_EQ(MessagingClientFrontEnd::hasQueuedRequests(), std::optional<bool>(true));
    {
        csLock lock(&DbCriticalSection(), "test");
        EXPECT_EQ(MsgDb(), nullptr) << "the store was left open";
    }
    ASSERT_EQ(DeleteQDCARequest(id), 0);
    CloseDb();
    EXPECT_EQ(MessagingClientFrontEnd::hasQueuedRequests(), std::optional<bool>(false));
}

TEST_F(FrontEndTest, RegisteredObjectsAreSavedOnceAndRegisteredAgainAfterARestartInStateTwo) {
    RestartingResponse response;
    mclRegisterQdcaAsyncResponse(&response);
    mclRegisterQdcaAsyncResponse(&response);
    EXPECT_EQ(MessagingClientFrontEnd::clientState(), MessagingClientFrontEnd::kInitialized);
    CVelkoQdcaClient* before = GetClientApp()->GetQdcaClient();
    ASSERT_NE(before, nullptr);
    frontEnd_->restartClient();
    EXPECT_EQ(MessagingClientFrontEnd::clientState(), MessagingClientFrontEnd::kInitialized);
    EXPECT_NE(GetClientApp()->GetQdcaClient(), nullptr);
    EXPECT_EQ(occurrences(logText(), "register QdcaAsyncResponse.  Name:Restarter"), 3);
}

}  // namespace
}  // namespace objectlayer
