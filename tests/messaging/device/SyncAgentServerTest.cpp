// The device client against the loopback messaging server: a soft delete reaches the server's sync engine as a
// recordset, the server stores a record through "SyncAgent" and collects the logs through "VelkoFileTransfer",
// and a synchronous submit waits for the server's answer.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "DeviceServerFixture.h"
#include "messaging/device/AmpSubmit.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "messaging/device/SyncAgent.h"
#include "messaging/device/SyncAgentQdManager.h"
#include "messaging/pim/store/EmailItems.h"
#include "support/msgserver/DeviceRequests.h"

namespace sync_agent_server_test {

using testsupport::findParam;
using testsupport::RmiParam;
using testsupport::RmiRequest;
using testsupport::RmiResponse;

struct Recorder final : ISyncAmpResponseHandler {
    void processResp(const char* response) override { responses.emplace_back(response); }
    void processException(const char* message, I32 code) override { failures.push_back({message, code}); }
    std::vector<std::string> responses;
    std::vector<SubmitFailure> failures;
};

class SyncAgentServerTest : public DeviceServerTest {
  protected:
    void startClient(const testsupport::MsgServer& server) {
        ASSERT_NO_FATAL_FAILURE(configureClient(server));
        DeviceServerTest::startClient();
    }
};

TEST_F(SyncAgentServerTest, SoftDeletesRecordsTraceFilesAndASubmitTravelThroughTheServer) {
    testsupport::MsgServer server([](const RmiRequest& call) {
        RmiResponse answer;
        if (call.methodName == kSyncSubmitMethod)
            if (const RmiParam* data = findParam(call.params, "RequestData"))
                answer.params.push_back(
                    testsupport::rmiText("", "submitted:" + std::string(data->bytes.begin(), data->bytes.end()), 2));
        return answer;
    });
    server.setPollHold(std::chrono::milliseconds(300));
    SetEngineRestartReceiver([] {});
    startClient(server);
    ASSERT_NE(GetClientApp()->GetSyncAgent(), nullptr);
    ASSERT_TRUE(GetClientApp()->GetSyncAgent()->Manager().HasSyncEngine());

    // A device-side deletion of Inbox item 77.
    ECArray<ETUINT8> id(4);
    const ETUINT8 bytes[4] = {77, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        id.GetRawBufferPtr()[i] = bytes[i];
    NotifyServerOfDeletedRecord(DSType_Inbox, id);
    ASSERT_TRUE(eventually([&] { return server.firstCallOf(kClientRecordsSoftDeletedMethod).has_value(); }))
        << logText();
    const RmiRequest deleted = *server.firstCallOf(kClientRecordsSoftDeletedMethod);
    EXPECT_EQ(deleted.objectName, kSyncEngineServerObject);
    ASSERT_NE(findParam(deleted.params, "DeviceName"), nullptr);
    EXPECT_EQ(findParam(deleted.params, "DeviceName")->text.rfind(testDeviceId(), 0), 0u);
    const RmiParam* table = findParam(deleted.params, "pRecordSet");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->fields.size(), 2u);
    EXPECT_EQ(table->fields[0].name, "DsType");
    EXPECT_EQ(table->fields[0].type, 7);
    EXPECT_EQ(table->fields[1].name, "RecordId");
    EXPECT_EQ(table->fields[1].type, 3);
    ASSERT_EQ(table->records.size(), 1u);
    EXPECT_EQ(table->records[0][0].integer, DSType_Inbox);
    EXPECT_EQ(table->records[0][1].text, std::string("M\0\0\0", 4));

    // The server stores a new Inbox item and collects the logs.
    const int64_t update = server.queueServerRequest(testsupport::syncAgentUpdateRecord(
        DSType_Inbox, {}, 0, "<XMLRec Version=\"1\"><Field ID=\"4300000A\">Pedido 12</Field></XMLRec>"));
    const int64_t logs = server.queueServerRequest(testsupport::getTraceFilesRequest(3));
    ASSERT_TRUE(server.waitForResults(2, std::chrono::seconds(120))) << logText();
    const auto results = server.serverResults();
    const std::vector<RmiParam>& stored = results.at(update);
    ASSERT_NE(findParam(stored, "Id"), nullptr) << logText();
    ASSERT_EQ(findParam(stored, "Id")->bytes.size(), 4u);
    EXPECT_EQ(findParam(stored, "Version")->integer, 1);
    EmailItem* item = nullptr;
    const std::vector<uint8_t>& itemId = findParam(stored, "Id")->bytes;
    ASSERT_EQ(GetEmailFromDb(&item, static_cast<ETINT32>(itemId[0] | itemId[1] << 8), 1), 0);
    EXPECT_STREQ(item->pcSubject, "Pedido 12");
    FreeEmail(item, 1);

    const std::vector<RmiParam>& collected = results.at(logs);
    ASSERT_NE(findParam(collected, "TraceFileName1"), nullptr);
    EXPECT_EQ(findParam(collected, "TraceFileName1")->text, "qdcaLog.txt");
    const std::vector<uint8_t>& log = findParam(collected, "TraceFile1")->bytes;
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(std::string(log.begin(), log.end()).find("ACT-55x"), std::string::npos);
    EXPECT_EQ(findParam(collected, "UserName")->text, GetClientApp()->GetConnection()->GetUserName());
    EXPECT_EQ(findParam(collected, "DeviceName")->text.rfind(testDeviceId(), 0), 0u);

    // A synchronous submit: the caller has the server's answer when SubmitSync returns.
    CQdAmpSubmitProcessor* submit = GetClientApp()->GetSyncAgent()->Manager().GetAmpSubmitProcessor();
    ASSERT_NE(submit, nullptr);
    Recorder caller;
    EXPECT_TRUE(submit->SubmitSync(5, 2, {'r', 'e', 'q'}, caller, std::chrono::seconds(20))) << logText();
    EXPECT_EQ(caller.responses, std::vector<std::string>{"submitted:req"});
    EXPECT_TRUE(caller.failures.empty());
    EXPECT_FALSE(submit->IsBusy());
    const RmiRequest sent = *server.firstCallOf(kSyncSubmitMethod);
    EXPECT_EQ(sent.objectName, kAmpSubmitServerObject);
    EXPECT_EQ(findParam(sent.params, "ModuleId")->integer, 5);
    EXPECT_EQ(findParam(sent.params, "RequestData")->bytes, (std::vector<uint8_t>{'r', 'e', 'q'}));
    // The sync engine's answer was consumed by its handler: no answer went unhandled.
    EXPECT_EQ(logText().find("'RSyncEngine.SyncEngine'"), std::string::npos) << logText();
}

}  // namespace sync_agent_server_test
