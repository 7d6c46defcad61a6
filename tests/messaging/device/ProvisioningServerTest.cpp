// Hybrid-application provisioning through a started device client against the loopback messaging server: a
// module record the server stores asks for the module's components, the server's module assignment reports the
// module's deleted inbox message as a soft delete, a credential request injects an inbox message, and the
// server's "GetDeviceLogs" is answered by the device's upload.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DeviceServerFixture.h"
#include "messaging/client/provisioning/Provisioning.h"
#include "messaging/common/Paths.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/ClientEngineStartAndStop.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "messaging/device/SyncAgent.h"
#include "messaging/device/SyncAgentQdManager.h"
#include "messaging/pim/store/EmailItems.h"
#include "support/msgserver/DeviceRequests.h"

namespace provisioning_server_test {

using namespace std::chrono_literals;
using testsupport::findParam;
using testsupport::rmiLong;
using testsupport::RmiParam;
using testsupport::RmiRequest;
using testsupport::RmiResponse;
using testsupport::rmiText;

std::mutex g_changesMutex;
std::vector<std::vector<long long>> g_changes;

void recordChange(UI32 a, UI32 b, I32 c, I32 d, I32 e) {
    std::lock_guard<std::mutex> lock(g_changesMutex);
    g_changes.push_back({a, b, c, d, e});
}

std::vector<std::vector<long long>> changes() {
    std::lock_guard<std::mutex> lock(g_changesMutex);
    return g_changes;
}

class ProvisioningServerTest : public DeviceServerTest {
  protected:
    void SetUp() override {
        DeviceServerTest::SetUp();
        {
            std::lock_guard<std::mutex> lock(g_changesMutex);
            g_changes.clear();
        }
        SetChangeEventCallback(recordChange);
        SetEngineRestartReceiver([] {});
        SetApplicationIdSource([] { return std::string("KOLVA_APP"); });
    }
    void TearDown() override {
        stopClient();
        SetChangeEventCallback(nullptr);
        SetApplicationIdSource({});
        DeviceServerTest::TearDown();
    }
    void startClient(const testsupport::MsgServer& server, bool hybridApps) {
        ASSERT_NO_FATAL_FAILURE(configureClient(server));
        ASSERT_EQ(config().WriteUserProperty(PROP_APP_SUPPORT_HWA, hybridApps ? "1" : "0"), CFGERR_VELKO_SUCCESS);
        DeviceServerTest::startClient();
        ASSERT_TRUE(GetClientApp()->GetSyncAgent()->Manager().HasProvisioning());
    }
};

TEST_F(ProvisioningServerTest, AModuleRecordRequestsItsComponentsAndTheAgentReportsAndInjectsMessages) {
    testsupport::MsgServer server([](const RmiRequest&) { return RmiResponse{}; });
    server.setPollHold(300ms);
    startClient(server, false);

    // The server stores an inbox message of module 42 version 3 that the device does not have.
    const int64_t stored = server.queueServerRequest(testsupport::syncAgentUpdateRecord(
        DSType_Inbox, {}, 0,
        "<XMLRec Version=\"1\"><Field ID=\"4300000A\">Pedido 7</Field><Field ID=\"19000001\">42</Field>"
        "<Field ID=\"19000003\">3</Field><Field ID=\"19000005\">1</Field><Field ID=\"49000002\">Pedidos</Field>"
        "<Field ID=\"49000004\">datos</Field>"
        "</XMLRec>"));
    ASSERT_TRUE(server.waitForResults(1, 120s)) << logText();
    const std::vector<uint8_t> id = findParam(server.serverResults().at(stored), "Id")->bytes;
    ASSERT_EQ(id.size(), 4u);
    // The components are asked for in the queued form (the server's version is not known).
    ASSERT_TRUE(eventually([&] { return !server.callsOf("GetClientComponents6").empty(); })) << logText();
    const RmiRequest request = server.callsOf("GetClientComponents6").front();
    EXPECT_EQ(request.objectName, kAmpDeployer);
    EXPECT_EQ(findParam(request.params, "sDeviceName")->text.rfind(testDeviceId(), 0), 0u);
    EXPECT_EQ(findParam(request.params, "ModuleId")->integer, 42);
    EXPECT_EQ(findParam(request.params, "ModuleVersion")->integer, 3);

    // The server assigns the module: the device drops what it kept for it, and the server's sync engine hears
    // of the deleted message by its four-byte id.
    const int64_t assigned = server.queueServerRequest({kAmpAgentName,
                                                        "AMPClientModuleAssigned",
                                                        {rmiLong("ModuleId", 42), rmiLong("ModuleVersion", 3),
                                                         rmiLong("IconIdx", 1), rmiText("ModuleName", "Pedidos", 1)}});
    ASSERT_TRUE(server.waitForResults(2, 120s)) << logText();
    EXPECT_EQ(findParam(server.serverResults().at(assigned), "EC"), nullptr);
    ASSERT_TRUE(eventually([&] { return !server.callsOf(kClientRecordsSoftDeletedMethod).empty(); })) << logText();
    const RmiRequest softDelete = server.callsOf(kClientRecordsSoftDeletedMethod).front();
    const RmiParam* table = findParam(softDelete.params, "pRecordSet");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->records.size(), 1u);
    EXPECT_EQ(table->records[0][0].integer, DSType_Inbox);
    EXPECT_EQ(table->records[0][1].text, std::string(id.begin(), id.end()));

    // A credential request puts a new message into the inbox, reported as an added mail row.
    (void)server.queueServerRequest(
        {kAmpAgentName,
         "AMPCredentialRequest",
         {rmiLong("ModuleId", 42), rmiLong("ModuleVersion", 3), rmiText("RequestSubject", "Clave", 1),
          rmiText("RequestFrom", "srv", 1), rmiText("RequestTransformData", "<t/>", 1)}});
    ASSERT_TRUE(server.waitForResults(3, 120s)) << logText();
    std::optional<long long> row;
    for (const auto& change : changes())
        if (change[0] == 2 && change[1] == kPimChangeAdded && change[4] > 0)
            row = change[4];
    ASSERT_TRUE(row.has_value());
    EmailItem* mail = nullptr;
    ASSERT_EQ(GetEmailFromDb(&mail, static_cast<ETINT32>(*row), 1), 0);
    EXPECT_STREQ(mail->pcSubject, "Clave");
    EXPECT_STREQ(mail->pcFromAddr, "srv");
    EXPECT_STREQ(mail->pcToAddr, "user");
    EXPECT_EQ(mail->lModuleId, 42);
    EXPECT_TRUE(mail->bIsAmpMessage);
    FreeEmail(mail, 1);
    for (const auto& f : server.failures())
        ADD_FAILURE() << f;
}

TEST_F(ProvisioningServerTest, TheServersDeviceLogRequestIsAnsweredByTheDevicesUpload) {
    testsupport::MsgServer server([](const RmiRequest&) { return RmiResponse{}; });
    server.setPollHold(300ms);
    ECString documents;
    ASSERT_EQ(GetDocumentsDirectory(documents), 0);
    {
        std::ofstream log(std::string(documents.GetString()) + "/PerfLog.txt", std::ios::binary);
        log << "t=1 ok\n";
    }
    startClient(server, true);
    const int64_t request = server.queueServerRequest({kGetDeviceLogsName, "Invoke", {rmiLong("x", 1)}});
    ASSERT_TRUE(server.waitForResults(1, 120s)) << logText();
    EXPECT_EQ(findParam(server.serverResults().at(request), "EC"), nullptr);

    const std::vector<RmiRequest> uploads = server.callsOf("Execute");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].objectName, kMessageChannelObject);
    ASSERT_NE(findParam(uploads[0].params, "sHandlerId"), nullptr);
    EXPECT_EQ(findParam(uploads[0].params, "sHandlerId")->text, kDeviceLogHandlerId);
    const std::vector<uint8_t>& headers = findParam(uploads[0].params, "baHeaders")->bytes;
    EXPECT_EQ(std::string(headers.begin(), headers.end()),
              R"({"applicationId":"KOLVA_APP","logType":"perf","fileName":"PerfLog.txt","fileLength":7})");
}

}  // namespace provisioning_server_test
