// The front end's log upload and the server's device-log requests, against the loopback messaging server: a
// refusal raises the uploader's code with its message, an upload reaches the server with the messaging log and
// the queued trace files, and "GetDeviceLogs" is the device client's object while hybrid apps are supported and
// the application's own otherwise.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "FrontEndFixture.h"
#include "messaging/client/ClientConfig.h"
#include "messaging/client/CqdcaObject.h"
#include "messaging/client/provisioning/DeviceLogs.h"
#include "messaging/client/provisioning/LogUploader.h"
#include "messaging/common/Paths.h"
#include "support/msgserver/DeviceRequests.h"

using namespace std::chrono_literals;

namespace objectlayer {
namespace {

// An application object of the device-log name that counts the requests it runs.
class AppDeviceLogs final : public qd::CqdcaObject {
  public:
    AppDeviceLogs() : CqdcaObject(kGetDeviceLogsName) {}
    void Run(const TCHAR*, qd::CqdParamList&) override { runs.fetch_add(1); }
    std::atomic<int> runs{0};
};

TEST_F(FrontEndTest, SendLogsToServerRaisesTheRefusalAndOtherwiseTheUploadReachesTheServer) {
    ASSERT_EQ(config().WriteUserProperty(PROP_LOG_RETRIEVAL_ENABLED, "0"), CFGERR_VELKO_SUCCESS);
    // A shut-down client is brought to the initialised state first.
    const auto refused = raised([&] { frontEnd_->sendLogsToServer(); });
    EXPECT_EQ(refused.first, kErrLogRetrievalDisabled);
    EXPECT_EQ(refused.second, u"LogUploaderQd::SendLogsToServer failed.  Sending logs to server is not allowed.");
    EXPECT_EQ(MessagingClientFrontEnd::clientState(), MessagingClientFrontEnd::kInitialized);

    ASSERT_EQ(config().WriteUserProperty(PROP_LOG_RETRIEVAL_ENABLED, "1"), CFGERR_VELKO_SUCCESS);
    ECString documents;
    ASSERT_EQ(GetDocumentsDirectory(documents), 0);
    const std::string folder = documents.GetString();
    {
        std::ofstream trace(folder + "/pedidos_trace.txt", std::ios::binary);
        trace << "select 1\n";
    }
    frontEnd_->addTraceFileForUpload(platform::u16(folder), std::u16string(u"pedidos_trace.txt"));
    frontEnd_->startClient();
    EXPECT_EQ(raised([&] { frontEnd_->sendLogsToServer(); }).first, 0);
    ASSERT_TRUE(pumpUntil([&] { return !server_->callsOf(kTraceFilesMethod).empty(); })) << logText();
    const testsupport::RmiRequest upload = server_->callsOf(kTraceFilesMethod).front();
    EXPECT_EQ(upload.objectName, kFileTransferHelper);
    std::vector<std::string> names;
    for (int i = 1; i <= kTraceFilePairs; ++i)
        if (const auto* name = testsupport::findParam(upload.params, "TraceFileName" + std::to_string(i));
            name && !name->text.empty())
            names.push_back(name->text);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "qdcaLog.txt");
    EXPECT_EQ(names.back(), "pedidos_trace.txt");
    // The names are the device client's connection's.
    ASSERT_NE(testsupport::findParam(upload.params, "DeviceName"), nullptr);
    EXPECT_EQ(testsupport::findParam(upload.params, "DeviceName")->text,
              GetClientApp()->GetConnection()->GetDeviceId());
    for (const auto& f : server_->failures())
        ADD_FAILURE() << f;
}

TEST_F(FrontEndTest, GetDeviceLogsIsTheDeviceClientsWithHybridAppsAndTheApplicationsWithout) {
    ECString documents;
    ASSERT_EQ(GetDocumentsDirectory(documents), 0);
    {
        std::ofstream log(std::string(documents.GetString()) + "/PerfLog.txt", std::ios::binary);
        log << "t=1 ok\n";
    }
    AppDeviceLogs appObject;
    for (const bool hybridApps : {true, false}) {
        SCOPED_TRACE(hybridApps ? "hybrid apps" : "no hybrid apps");
        ASSERT_EQ(config().WriteUserProperty(PROP_APP_SUPPORT_HWA, hybridApps ? "1" : "0"), CFGERR_VELKO_SUCCESS);
        const size_t uploadsBefore = server_->callsOf("Execute").size();
        const int runsBefore = appObject.runs.load();
        mclRegisterQdcaObject(&appObject);
        frontEnd_->startClient();
        const size_t answered = server_->serverResults().size();
        (void)server_->queueServerRequest({kGetDeviceLogsName, "Invoke", {}});
        ASSERT_TRUE(server_->waitForResults(answered + 1, 120s)) << logText();
        EXPECT_EQ(server_->callsOf("Execute").size(), uploadsBefore + (hybridApps ? 1 : 0));
        EXPECT_EQ(appObject.runs.load(), runsBefore + (hybridApps ? 0 : 1));
        frontEnd_->shutdownClient();
    }
}

}  // namespace
}  // namespace objectlayer
