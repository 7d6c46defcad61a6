// Provisioning calls against the loopback messaging server: the file-set request with its start index, the
// immediate component request with its install, file set and report, the queued forms and their fall-back, and
// the device-log upload asked for through the server queue.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "ProvisioningFixture.h"
#include "messaging/common/Paths.h"

using namespace std::chrono_literals;
using testsupport::MsgServer;
using testsupport::RmiParam;
using testsupport::RmiRequest;
using testsupport::RmiResponse;

namespace {

const RmiParam* find(const std::vector<RmiParam>& set, const std::string& name) {
    for (const RmiParam& p : set)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Answers by method name; any other call gets an empty result.
class Script {
  public:
    using Answer = std::function<RmiResponse(const RmiRequest&)>;
    void on(const std::string& method, Answer answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[method] = std::move(answer);
    }
    RmiResponse operator()(const RmiRequest& request) {
        Answer answer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = answers_.find(request.methodName);
            if (it == answers_.end())
                return RmiResponse{};
            answer = it->second;
        }
        return answer(request);
    }

  private:
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
};

RmiParam returned(std::vector<uint8_t> bytes) {
    return testsupport::rmiBinary("", std::move(bytes), 2);
}

RmiParam boolean(const std::string& name, bool value) {
    RmiParam p = testsupport::rmiInt32(name, value ? 1 : 0);
    p.dataType = 2;
    return p;
}

// A definition of application type 2 with every value the immediate form carries: flags false, texts empty.
RmiResponse plainComponents(const std::string& json) {
    RmiResponse answer;
    for (const char* name : {"MarkMessageAsProcessed", "DeleteMessageAfterProcessing", "SupportCredentialsCache",
                             "RequiresActivation", "InvokeOnClient", "SupportSharedStorage"})
        answer.params.push_back(boolean(name, false));
    for (const char* name : {"ModuleDisplayName", "CredentialsForm", "CredentialsKey", "ActivationForm",
                             "ActivationKey", "SharedStorageKey"})
        answer.params.push_back(testsupport::rmiText(name, ""));
    answer.params.push_back(testsupport::rmiInt32("ApplicationType", 2));
    answer.params.push_back(testsupport::rmiBinary("BinaryFile", {'x'}));
    answer.params.push_back(testsupport::rmiText("JsonParam", json));
    return answer;
}

// The device-log uploads (servers with the Jqd channel see them under the message channel's Jqd name).
std::vector<RmiRequest> uploadsTo(const MsgServer& server) {
    std::vector<RmiRequest> out;
    for (const RmiRequest& call : server.calls())
        if (find(call.params, "sHandlerId") != nullptr)
            out.push_back(call);
    return out;
}

class ServerCallsTest : public ProvisioningTest {
  protected:
    RecordingHost host;
    Script script;
    std::unique_ptr<qd::CqdConnection> connection_;

    // The device client's connection (not connected): the queued calls need one, the device id comes from it.
    qd::CqdConnection* clientConnection() {
        if (connection_ == nullptr) {
            EXPECT_EQ(CQdAMP::CreateAmpConnection(connection_), 0);
            host.connection = connection_.get();
        }
        return connection_.get();
    }
};

}  // namespace

TEST_F(ServerCallsTest, AFileSetRequestSendsTheSavedIndexAndResumesABrokenDownload) {
    MsgServer server([this](const RmiRequest& r) { return script(r); });
    pointAt(server, "2.3.3.0");
    const std::string whole = record("index.html", "<html/>") + record("app.js", "run();");
    script.on("GetAppFileSet", [&](const RmiRequest& r) {
        const RmiParam* start = find(r.params, "StartIdx");
        const size_t from = start != nullptr ? static_cast<size_t>(start->integer) : 0;
        // The first answer breaks off three bytes early; later ones send the rest.
        std::string part = whole.substr(std::min(from, whole.size()));
        if (from == 0)
            part.resize(part.size() - 3);
        return RmiResponse{101, {}, {returned(bytes(part))}};
    });
    announce(9, 1);
    CQdAMP amp(clientConnection(), host);
    EXPECT_EQ(amp.GetAppFileSet(9, 1), kFileSetBroken);
    const I32 saved = streamIndex(9, 1);
    EXPECT_EQ(saved, static_cast<I32>(record("index.html", "<html/>").size()));
    EXPECT_EQ(amp.GetAppFileSet(9, 1), 0);
    EXPECT_EQ(status(9, 1), "Installed");
    EXPECT_EQ(fileData(9, 1, "app.js"), "run();");

    const auto calls = server.callsOf("GetAppFileSet");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].objectName, kAmpDeploymentService);
    EXPECT_EQ(find(calls[0].params, "ModuleId")->integer, 9);
    EXPECT_EQ(find(calls[0].params, "StartIdx")->integer, 0);
    EXPECT_EQ(find(calls[1].params, "StartIdx")->integer, saved);
    EXPECT_EQ(find(calls[1].params, "StartIdx")->passType, 0);
    for (const auto& f : server.failures())
        ADD_FAILURE() << f;
}

TEST_F(ServerCallsTest, AFileSetHeldByCookieIsFetchedAndReleased) {
    MsgServer server([this](const RmiRequest& r) { return script(r); });
    pointAt(server, "2.3.3.0");
    const uint32_t cookie = server.holdCookieData(bytes(record("big.bin", std::string(70000, 'b'))));
    script.on("GetAppFileSet", [&](const RmiRequest&) {
        return RmiResponse{101, {}, {testsupport::rmiCookieBinary("", cookie, 70000 + 3 + 7 + 8, 2)}};
    });
    announce(10, 1);
    CQdAMP amp(clientConnection(), host);
    EXPECT_EQ(amp.GetAppFileSet(10, 1), 0);
    EXPECT_EQ(fileData(10, 1, "big.bin"), std::string(70000, 'b'));
    EXPECT_EQ(server.releasedCookies(), std::vector<uint32_t>{cookie});
}

TEST_F(ServerCallsTest, AnAnswerWithoutAResultOrAConnectionFailureIsAnError) {
    MsgServer server([this](const RmiRequest& r) { return script(r); });
    pointAt(server, "2.3.3.0");
    announce(11, 1);
    CQdAMP amp(clientConnection(), host);
    EXPECT_EQ(amp.GetAppFileSet(11, 1), qd::kErrParamNotFound);
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PORT, "1"), CFGERR_VELKO_SUCCESS);
    EXPECT_NE(amp.GetAppFileSet(11, 1), 0);
    EXPECT_NE(logText().find("GetAppFileSet failed with sync error"), std::string::npos);
}

TEST_F(ServerCallsTest, AnImmediateComponentAnswerIsInstalledWithItsFilesAndReported) {
    MsgServer server([this](const RmiRequest& r) { return script(r); });
    pointAt(server, "2.3.3.0");
    script.on("GetClientComponents", [](const RmiRequest& r) {
        RmiResponse answer;
        answer.params = {
            testsupport::rmiInt32("ModuleId", static_cast<int32_t>(find(r.params, "ModuleId")->integer)),
            testsupport::rmiInt32("ApplicationType", 2),
            testsupport::rmiBinary("BinaryFile", {0xEF, 0xBB, 0xBF, '<', 'w', '/', '>'}),
            testsupport::rmiText("ModuleDisplayName", "Visitas"),
            boolean("MarkMessageAsProcessed", true),
            boolean("DeleteMessageAfterProcessing", false),
            boolean("SupportCredentialsCache", false),
            boolean("RequiresActivation", false),
            boolean("InvokeOnClient", true),
            boolean("SupportSharedStorage", false),
            testsupport::rmiText("CredentialsForm", ""),
            testsupport::rmiText("CredentialsKey", ""),
            testsupport::rmiText("ActivationForm", ""),
            testsupport::rmiText("ActivationKey", ""),
            testsupport::rmiText("SharedStorageKey", ""),
            testsupport::rmiText("JsonParam", R"({"icons":[{"name":"a.png"}],"isdefault":1,"metadata":{"version":4},)"
                                              R"("designerversion":"2.3.5.7810"})"),
        };
        return answer;
    });
    script.on("GetAppFileSet", [&](const RmiRequest&) {
        return RmiResponse{101, {}, {returned(bytes(record("index.html", "hola")))}};
    });
    announce(12, 3);
    CQdAMP amp(clientConnection(), host);
    amp.SubmitGetClientComponents("DEV-1", 12, 3);

    WidgetItem* row = nullptr;
    ASSERT_EQ(ReadWidgetRecordFromDB(12, 3, &row), 0);
    EXPECT_STREQ(row->XMLWidget, "<w/>");
    EXPECT_STREQ(row->DisplayName, "Visitas");
    EXPECT_STREQ(row->custom_icon, R"([{"name":"a.png"}])");
    EXPECT_STREQ(row->clientvariables, R"({"version":4})");
    EXPECT_TRUE(row->IsDefault);
    EXPECT_TRUE(row->UserInvocable);
    FreeWidgetItemRecord(row, 1);
    EXPECT_EQ(status(12, 3), "Installed");
    EXPECT_EQ(fileData(12, 3, "index.html"), "hola");
    EXPECT_EQ(host.recordedEvents(), std::vector<UI32>{kAmpEventInstalled});

    const auto reports = server.callsOf("ReportInstalledClientModules");
    ASSERT_EQ(reports.size(), 1u);
    const RmiParam* list = find(reports[0].params, "ModuleList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->records.size(), 1u);
    EXPECT_EQ(list->records[0][0].integer, 12);
    EXPECT_EQ(list->records[0][1].integer, 3);
    const auto asked = server.callsOf("GetClientComponents");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].params.size(), 20u);
    for (const auto& f : server.failures())
        ADD_FAILURE() << f;
}

TEST_F(ServerCallsTest, ATooNewDesignerVersionIsNotInstalled) {
    MsgServer server([this](const RmiRequest& r) { return script(r); });
    pointAt(server, "2.3.3.0");
    script.on("GetClientComponents",
              [](const RmiRequest&) { return plainComponents(R"({"designerversion":"2.3.5.7811"})"); });
    announce(13, 1);
    CQdAMP amp(clientConnection(), host);
    amp.SubmitGetClientComponents("DEV-1", 13, 1);
    EXPECT_EQ(status(13, 1), "Queued");
    EXPECT_TRUE(host.recordedEvents().empty());
    EXPECT_NE(logText().find("Hybrid app designer version (2.3.5.7811) is newer"), std::string::npos);
    EXPECT_TRUE(server.callsOf("GetAppFileSet").empty());
}

TEST_F(ServerCallsTest, ARepeatedlyFailingFileSetRenewsTheComponentRequestOnlyABoundedNumberOfTimes) {
    MsgServer server([this](const RmiRequest& r) { return script(r); });
    pointAt(server, "2.3.3.0");
    script.on("GetClientComponents", [](const RmiRequest&) { return plainComponents(""); });
    // GetAppFileSet answers without a result: 1304 every time.
    announce(14, 1);
    CQdAMP amp(clientConnection(), host);
    amp.SubmitGetClientComponents("DEV-1", 14, 1);
    EXPECT_EQ(server.callsOf("GetClientComponents").size(), 1u + kAmpMaxComponentRenewals);
    EXPECT_EQ(server.callsOf("GetAppFileSet").size(), 1u + kAmpMaxComponentRenewals);
}

TEST_F(ServerCallsTest, OlderServersGetQueuedRequestsThatStepDownOnFailure) {
    MsgServer server([this](const RmiRequest& r) { return script(r); });
    pointAt(server, "2.2.1.0");
    RecordingClient client(server.port());  // queues without being started
    CQdAMP amp(clientConnection(), host);
    CQdcaAMPAsync async(amp);

    amp.SubmitGetClientComponents("DEV-1", 15, 2);
    EXPECT_EQ(queued(kAmpDeployer, "GetClientComponents6"), 1);
    EXPECT_EQ(status(15, 2), "Queued");
    I32 id = 0;
    I32 version = 0;
    QDCARequestItem* item = nullptr;
    ASSERT_EQ(ReadNextQDCARequest(&item), 0);
    const I32 handle6 = item->lRequestId;
    EXPECT_STREQ(item->pcResponse, "GetClientComponents");
    FreeQDCARequestRecord(item, 1);
    ASSERT_EQ(GetComponentByRequestHandle(handle6, &id, &version), 0);
    EXPECT_EQ(id, 15);

    CqdError notFound;
    notFound.SetErrorCode(1101);
    async.Response(handle6, &notFound, "GetClientComponents6", nullptr);
    EXPECT_EQ(queued(kAmpDeployer, "GetClientComponents5"), 1);
    EXPECT_NE(GetComponentByRequestHandle(handle6, &id, &version), 0);  // the row holds the new handle

    // The oldest variant only logs the failure; so does an answer to an unknown handle.
    async.Response(handle6, &notFound, "GetClientComponents3", nullptr);
    EXPECT_EQ(host.recordedEvents(), std::vector<UI32>{kAmpEventUpdateFailed});

    // A successful answer of variant 3 installs without activation key, shared storage, icons or metadata.
    QDCARequestItem* second = nullptr;
    ASSERT_EQ(DeleteQDCARequest(handle6), 0);
    ASSERT_EQ(ReadNextQDCARequest(&second), 0);
    const I32 handle5 = second->lRequestId;
    FreeQDCARequestRecord(second, 1);
    qd::CqdParamList results;
    const auto add = [&](const char* name, auto set) {
        qd::CqdParam* p = results.AddNew();
        p->setName(name);
        set(*p);
    };
    add("iApplicationType", [](qd::CqdParam& p) { (void)p.SetLong(2); });
    add("sModuleDisplayName", [](qd::CqdParam& p) { (void)p.SetString("Old"); });
    add("abBinaryFile", [](qd::CqdParam& p) { (void)p.SetBinary("<x/>", 4); });
    for (const char* name : {"bDeleteMessageAfterProcessing", "bMarkMessageAsProcessed", "bSupportCredentialsCache",
                             "bRequiresActivation", "bInvokeOnClient"})
        add(name, [](qd::CqdParam& p) { (void)p.SetBool(true); });
    for (const char* name : {"sCredentialsForm", "sCredentialsKey", "sActivationForm"})
        add(name, [](qd::CqdParam& p) { (void)p.SetString("k"); });
    async.Response(handle5, nullptr, "getclientcomponents3", &results);
    WidgetItem* row = nullptr;
    ASSERT_EQ(ReadWidgetRecordFromDB(15, 2, &row), 0);
    EXPECT_STREQ(row->XMLWidget, "<x/>");
    EXPECT_STREQ(row->ActivationKey, "");
    EXPECT_FALSE(row->support_shared_storage);
    EXPECT_STREQ(row->custom_icon, "");
    EXPECT_FALSE(row->IsDefault);
    FreeWidgetItemRecord(row, 1);
    EXPECT_EQ(status(15, 2), "Installed");
    // Below 2.2.2.0 no file set is asked for; the report is queued for the Deployer.
    EXPECT_TRUE(server.callsOf("GetAppFileSet").empty());
    EXPECT_EQ(queued(kAmpDeployer, "ReportInstalledClientModules"), 1);
}

TEST_F(ServerCallsTest, AFailedImmediateCallFallsBackToTheQueuedForm) {
    MsgServer server([this](const RmiRequest& r) { return script(r); });
    pointAt(server, "2.3.3.0");
    RecordingClient client(server.port());
    script.on("GetClientComponents", [](const RmiRequest&) {
        return testsupport::rmiErrorAnswer(516, 0, "down", "Error sending request to server", "srv");
    });
    announce(16, 1);
    CQdAMP amp(clientConnection(), host);
    amp.SubmitGetClientComponents("DEV-1", 16, 1);
    EXPECT_EQ(queued(kAmpDeployer, "GetClientComponents6"), 1);
    EXPECT_TRUE(host.recordedEvents().empty());
}

TEST_F(ServerCallsTest, GetDeviceLogsUploadsThePerformanceLogWithItsDescription) {
    MsgServer server([this](const RmiRequest& r) { return script(r); });
    server.setPollHold(300ms);
    pointAt(server, "2.3.3.0");
    ECString documents;
    ASSERT_EQ(GetDocumentsDirectory(documents), 0);
    const std::string logPath = std::string(documents.GetString()) + "/PerfLog.txt";
    {
        std::ofstream log(logPath, std::ios::binary);
        log << "t=1 code ACT-7731 ok\n";
    }
    RecordingClient client(server.port());
    ProvisioningObjects objects = StartProvisioning(client, clientConnection(), host);
    ASSERT_NE(objects.logRequests, nullptr);
    client.Start();
    const int64_t request = server.queueServerRequest({"GetDeviceLogs", "anything", {longParam("x", 1)}});
    ASSERT_TRUE(server.waitForResults(1, 120s));
    client.Stop();

    const std::vector<RmiRequest> uploads = uploadsTo(server);
    ASSERT_EQ(uploads.size(), 1u);
    const RmiRequest& up = uploads[0];
    EXPECT_EQ(up.command, 101);
    ASSERT_EQ(up.params.size(), 4u);
    EXPECT_EQ(up.params[0].name, "sHandlerId");
    EXPECT_EQ(up.params[0].text, "ClientLogs");
    EXPECT_EQ(up.params[1].text, "cXdlcnR6dWlvQGFzZGZnaGprbDp5eGN2Ym5tb3A=");
    const std::string headers(up.params[2].bytes.begin(), up.params[2].bytes.end());
    EXPECT_EQ(headers, R"({"applicationId":"KOLVA_APP","logType":"perf","fileName":"PerfLog.txt","fileLength":21})");
    EXPECT_EQ(up.params[3].dataType, 25);
    // The activation code the log picked up does not leave the device.
    EXPECT_EQ(std::string(up.params[3].bytes.begin(), up.params[3].bytes.end()), "t=1 code ******** ok\n");
    // The request is answered with its parameters unchanged.
    const auto results = server.serverResults();
    ASSERT_EQ(results.count(request), 1u);
    EXPECT_EQ(find(results.at(request), "EC"), nullptr);
    for (const auto& f : server.failures())
        ADD_FAILURE() << f;
}

TEST_F(ServerCallsTest, TheUploadCredentialIsASettingAndAMissingLogUploadsNothing) {
    MsgServer server([this](const RmiRequest& r) { return script(r); });
    pointAt(server, "2.3.3.0");
    EXPECT_EQ(DeviceLogUploadCredential(), kDefaultDeviceLogUploadCredential);
    ASSERT_TRUE(SetDeviceLogUploadCredential("ops@kolva:s3cret-pass"));
    EXPECT_EQ(DeviceLogUploadCredential(), "ops@kolva:s3cret-pass");

    ECString documents;
    ASSERT_EQ(GetDocumentsDirectory(documents), 0);
    const std::string logPath = std::string(documents.GetString()) + "/other.log";
    CAMPSendDeviceLogsQdObject sender(nullptr, host);
    sender.SendLogToServer("perf", logPath);  // missing
    EXPECT_TRUE(uploadsTo(server).empty());
    {
        std::ofstream log(logPath, std::ios::binary);
        log << "pw=s3cret-pass";
    }
    sender.SendLogToServer("perf", logPath);
    const auto calls = uploadsTo(server);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].params[1].text, Base64Text("ops@kolva:s3cret-pass"));
    EXPECT_EQ(std::string(calls[0].params[3].bytes.begin(), calls[0].params[3].bytes.end()), "pw=***********");
    EXPECT_EQ(sender.GetConnection(), nullptr);
    EXPECT_EQ(logText().find("s3cret"), std::string::npos);

    ASSERT_TRUE(SetDeviceLogUploadCredential(""));
    EXPECT_EQ(DeviceLogUploadCredential(), kDefaultDeviceLogUploadCredential);
}

TEST_F(ServerCallsTest, StartingRegistersTheAgentAndTheDeviceLogObjectOnlyWithHybridAppSupport) {
    configureServer(1);
    {
        RecordingClient client(1);
        ProvisioningObjects with = StartProvisioning(client, clientConnection(), host);
        EXPECT_EQ(with.agent->getName().value(), kAmpAgentName);
        EXPECT_EQ(with.async->getName().value(), kAmpAsyncComponents);
        ASSERT_NE(with.logRequests, nullptr);
        EXPECT_EQ(with.logRequests->getName().value(), kGetDeviceLogsName);
    }
    ASSERT_EQ(config().WriteUserProperty(PROP_APP_SUPPORT_HWA, "0"), CFGERR_VELKO_SUCCESS);
    RecordingClient other(1);
    ProvisioningObjects without = StartProvisioning(other, clientConnection(), host);
    EXPECT_EQ(without.logSender, nullptr);
    EXPECT_EQ(without.logRequests, nullptr);
}
