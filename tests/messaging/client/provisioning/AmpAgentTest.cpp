// The "AMPAgent" commands over a real message store: dispatch, missing parameters, module assignment (new,
// existing, the packaged application's adoption), files, completion, default module, injected messages, metadata
// and the token request.
#include <gtest/gtest.h>

#include <variant>

#include "ProvisioningFixture.h"

namespace {

using Value = std::variant<I32, const char*, bool, std::string>;

class AmpAgentTest : public ProvisioningTest {
  protected:
    RecordingHost host;
    std::unique_ptr<qd::CqdConnection> connection;
    std::unique_ptr<RecordingClient> client;
    std::unique_ptr<CQdAMP> amp;
    std::unique_ptr<CQdcaAMPAgent> agent;

    void SetUp() override {
        ProvisioningTest::SetUp();
        configureServer(1);
        knowVersion("2.2.1.0");  // requests are queued
        ASSERT_EQ(CQdAMP::CreateAmpConnection(connection), 0);
        host.connection = connection.get();
        client = std::make_unique<RecordingClient>(1);
        amp = std::make_unique<CQdAMP>(connection.get(), host);
        agent = std::make_unique<CQdcaAMPAgent>(*amp, host);
    }
    void TearDown() override {
        agent.reset();
        amp.reset();
        client.reset();
        ProvisioningTest::TearDown();
    }
    // Runs the command with the parameters in order; the thread's last error afterwards.
    I32 run(const char* method, std::initializer_list<std::pair<const char*, Value>> values) {
        qd::CqdParamList params;
        for (const auto& [name, value] : values) {
            qd::CqdParam* p = params.AddNew();
            p->setName(name);
            if (const I32* i = std::get_if<I32>(&value))
                (void)p->SetLong(*i);
            else if (const char* const* t = std::get_if<const char*>(&value))
                (void)p->SetString(*t);
            else if (const bool* b = std::get_if<bool>(&value))
                (void)p->SetBool(*b);
            else {
                const std::string& bytes = std::get<std::string>(value);
                (void)p->SetBinary(bytes.data(), static_cast<UI32>(bytes.size()));
            }
        }
        GetLastErr()->Clear();
        agent->Run(method, params);
        return GetLastErr()->ErrorCode();
    }
    static void installRow(I32 id, I32 version, const char* name, bool packaged = false, const char* vars = nullptr) {
        WidgetItem* item = NewWidgetItem();
        ASSERT_NE(item, nullptr);
        item->ModuleId = id;
        item->ModuleVersion = version;
        item->IsPackaged = packaged;
        item->UserInvocable = true;
        ASSERT_TRUE(SetWidgetText(item->ModuleName, name));
        ASSERT_TRUE(SetWidgetText(item->Status, "Installed"));
        ASSERT_TRUE(SetWidgetText(item->PrepackagedPath, packaged ? "/bundle/pre" : ""));
        ASSERT_TRUE(SetWidgetText(item->clientvariables, vars));
        I32 row = 0;
        ASSERT_EQ(InsertWidgetRecordToDB(item, &row), 0);
        FreeWidgetItemRecord(item, 1);
    }
    static void storeFile(I32 id, I32 version, const char* name) {
        CqdBinary content;
        content.SetData("x", 1);
        ASSERT_EQ(SaveAppFile(name, content, id, version), 0);
    }
    I32 injectFor(I32 id, I32 version) {
        EDSRecord record;
        (void)record.SetFieldValue(0x19000001, ECField(id));
        (void)record.SetFieldValue(0x19000003, ECField(version));
        I32 row = 0;
        EXPECT_EQ(host.injectInboxRecord(record, &row), 0);
        return row;
    }
    static bool rowExists(I32 id, I32 version) {
        WidgetItem* item = nullptr;
        if (ReadWidgetRecordFromDB(id, version, &item) != 0)
            return false;
        FreeWidgetItemRecord(item, 1);
        return true;
    }
};

}  // namespace

TEST_F(AmpAgentTest, MethodNamesAreExactExceptForTheDeleteCommand) {
    installRow(30, 1, "Rutas");
    EXPECT_EQ(run("ampdeletecomponents", {{"ModuleId", 30}, {"ModuleVersion", 1}}), 0);
    EXPECT_FALSE(rowExists(30, 1));
    ASSERT_EQ(host.changes.size(), 1u);
    EXPECT_EQ(host.changes[0].subKind, kModuleRemoved);

    EXPECT_EQ(run("ampgetfiles", {{"ModuleId", 30}}), 0);
    ASSERT_EQ(host.clientErrors.size(), 1u);
    EXPECT_EQ(host.clientErrors[0].first, kAmpErrUnknownCommand);
    EXPECT_EQ(host.clientErrors[0].second, "ampgetfiles");
}

TEST_F(AmpAgentTest, AMissingParameterEndsTheCommandWithError1304AndNoEffect) {
    installRow(31, 1, "Rutas");
    EXPECT_EQ(run("AMPIconIndexChanged", {{"ModuleId", 31}, {"ModuleVersion", 1}}), qd::kErrParamNotFound);
    EXPECT_NE(std::string(GetLastErr()->Detail()).find("Param Name: IconIdx"), std::string::npos);
    EXPECT_TRUE(host.changes.empty());
    EXPECT_EQ(run("AMPIconIndexChanged", {{"ModuleId", 31}, {"ModuleVersion", 1}, {"IconIdx", -1}}), 0);
    EXPECT_EQ(GetAmpComponentIconIndex(31, 1), 1);
}

TEST_F(AmpAgentTest, AssigningANewModuleMakesItsRowAndQueuesItsComponentRequest) {
    EXPECT_EQ(run("AMPClientModuleAssigned",
                  {{"ModuleId", 32}, {"ModuleVersion", 2}, {"IconIdx", -1}, {"ModuleName", "Visitas"}}),
              0);
    EXPECT_EQ(status(32, 2), "Queued");
    EXPECT_EQ(GetAmpComponentIconIndex(32, 2), 1);
    EXPECT_EQ(queued(kAmpDeployer, "GetClientComponents6"), 1);
    EXPECT_TRUE(host.notifiedRows.empty());
}

TEST_F(AmpAgentTest, AssigningAnExistingModuleRemovesItsDataFirst) {
    installRow(33, 1, "Visitas");
    storeFile(33, 1, "old.html");
    const I32 message = injectFor(33, 1);
    EXPECT_EQ(run("AMPClientModuleAssigned",
                  {{"ModuleId", 33}, {"ModuleVersion", 1}, {"IconIdx", 4}, {"ModuleName", "Visitas"}}),
              0);
    EXPECT_TRUE(fileNames(33, 1).empty());
    EXPECT_EQ(host.notifiedRows, std::vector<I32>{message});
    EXPECT_EQ(status(33, 1), "Queued");  // the fresh row, queued for its components
    EXPECT_EQ(GetAmpComponentIconIndex(33, 1), 4);
}

TEST_F(AmpAgentTest, ThePackagedApplicationIsAdoptedUnderItsNameAndAsksForMetadata) {
    installRow(kPrepackagedModuleId, 1, "Pre", true, R"({"version":3})");
    storeFile(kPrepackagedModuleId, 1, "index.html");
    EXPECT_EQ(
        run("AMPClientModuleAssigned", {{"ModuleId", 40}, {"ModuleVersion", 1}, {"IconIdx", 2}, {"ModuleName", "Pre"}}),
        0);
    EXPECT_TRUE(rowExists(40, 1));
    EXPECT_FALSE(rowExists(kPrepackagedModuleId, 1));
    EXPECT_EQ(fileNames(40, 1), std::vector<std::string>{"index.html"});
    EXPECT_EQ(queued(kAmpDeviceManagement, "ClientRequestMetadata"), 1);
    EXPECT_EQ(queued(kAmpDeployer, "GetClientComponents6"), 0);
    ASSERT_FALSE(host.changes.empty());
    EXPECT_EQ(host.changes.back().subKind, kModuleChanged);

    // Another name is an ordinary assignment.
    installRow(kPrepackagedModuleId, 2, "Pre", true);
    EXPECT_EQ(run("AMPClientModuleAssigned",
                  {{"ModuleId", 41}, {"ModuleVersion", 2}, {"IconIdx", 2}, {"ModuleName", "Other"}}),
              0);
    EXPECT_TRUE(rowExists(kPrepackagedModuleId, 2));
    EXPECT_EQ(queued(kAmpDeployer, "GetClientComponents6"), 1);
}

TEST_F(AmpAgentTest, FinishedFilesInstallUnlessMarkedForDeletion) {
    announce(50, 1);
    EXPECT_EQ(run("AMPGetFilesFinished", {{"ModuleId", 50}, {"ModuleVersion", 1}, {"bAMPGetFilesFinished", false}}), 0);
    EXPECT_EQ(status(50, 1), "Queued");
    ASSERT_EQ(SetAmpComponentStatus(50, 1, "MarkedForDelete"), 0);
    EXPECT_EQ(run("AMPGetFilesFinished", {{"ModuleId", 50}, {"ModuleVersion", 1}, {"bAMPGetFilesFinished", true}}), 0);
    EXPECT_EQ(status(50, 1), "MarkedForDelete");
    ASSERT_EQ(SetAmpComponentStatus(50, 1, ""), 0);
    EXPECT_EQ(run("AMPGetFiles", {{"ModuleId", 50},
                                  {"ModuleVersion", 1},
                                  {"AmpGetFileName", "a.html"},
                                  {"AmpGetFile", std::string("<p/>")}}),
              0);
    EXPECT_EQ(fileData(50, 1, "a.html"), "<p/>");
    EXPECT_EQ(run("AMPGetFilesFinished", {{"ModuleId", 50}, {"ModuleVersion", 1}, {"bAMPGetFilesFinished", true}}), 0);
    EXPECT_EQ(status(50, 1), "Installed");
    ASSERT_EQ(host.changes.size(), 1u);
    EXPECT_EQ(host.changes[0].subKind, kModuleInstalled);
}

TEST_F(AmpAgentTest, TheDefaultModuleFollowsTheServerAndIsLogged) {
    installRow(60, 1, "A");
    installRow(61, 1, "B");
    EXPECT_EQ(run("DefaultWorkflowChanged", {{"ModuleId", 60}, {"ModuleVersion", 1}}), 0);
    EXPECT_EQ(run("DefaultWorkflowChanged", {{"ModuleId", 61}, {"ModuleVersion", 1}}), 0);
    I32 id = 0;
    I32 version = 0;
    ASSERT_EQ(GetDefaultWorkflow(&id, &version), 0);
    EXPECT_EQ(id, 61);
    EXPECT_EQ(run("DefaultWorkflowChanged", {{"ModuleId", 0}, {"ModuleVersion", 0}}), 0);
    EXPECT_NE(GetDefaultWorkflow(&id, &version), 0);
    const std::vector<std::pair<std::string, I32>> expected = {{"Set Default Hybrid App", 14},
                                                               {"Unset Default Hybrid App", 15},
                                                               {"Set Default Hybrid App", 14},
                                                               {"Unset Default Hybrid App", 15}};
    EXPECT_EQ(host.appLog, expected);
}

TEST_F(AmpAgentTest, RemovingThePackagedDefaultKeepsTheOtherModuleAsDefault) {
    installRow(kPrepackagedModuleId, 1, "Pre", true);
    installRow(70, 1, "A");
    ASSERT_EQ(SetDefaultWorkflow(70, 1), 0);
    EXPECT_EQ(run("AMPDeleteComponents", {{"ModuleId", 70}, {"ModuleVersion", 1}}), 0);
    // Only the packaged application is left: it becomes the default.
    I32 id = 0;
    I32 version = 0;
    ASSERT_EQ(GetDefaultWorkflow(&id, &version), 0);
    EXPECT_EQ(id, kPrepackagedModuleId);
}

TEST_F(AmpAgentTest, ErrorNotificationsAndCredentialRequestsInjectInboxMessages) {
    EXPECT_EQ(run("InsertAsyncRequestErrorNotification", {{"ModuleName", "Visitas"},
                                                          {"ModuleVersion", 1},
                                                          {"AsyncRequestErrorNotificationSubject", "s"},
                                                          {"AsyncRequestErrorNotificationFrom", "f"},
                                                          {"AsyncRequestErrorNotificationData", "d"}}),
              0);
    EXPECT_EQ(host.injected, 0);
    installRow(80, 1, "Visitas");
    EXPECT_EQ(run("InsertAsyncRequestErrorNotification", {{"ModuleName", "Visitas"},
                                                          {"ModuleVersion", 1},
                                                          {"AsyncRequestErrorNotificationSubject", "Fallo"},
                                                          {"AsyncRequestErrorNotificationFrom", "srv"},
                                                          {"AsyncRequestErrorNotificationData", "<d/>"}}),
              0);
    EXPECT_EQ(host.injected, 1);
    EmailItem ordinary;
    ordinary.pcFolder = const_cast<char*>("Inbox");
    ordinary.pcSubject = const_cast<char*>("Pedido");
    I32 ordinaryRow = 0;
    ASSERT_EQ(InsertEmailIntoDb(&ordinary, &ordinaryRow, nullptr), 0);

    // A module without credentials: the refresh message is injected; no other message is touched.
    EXPECT_EQ(run("AMPCredentialRequest", {{"ModuleId", 80},
                                           {"ModuleVersion", 1},
                                           {"RequestSubject", "Clave"},
                                           {"RequestFrom", "srv"},
                                           {"RequestTransformData", "<t/>"}}),
              0);
    EXPECT_EQ(host.injected, 2);
    EmailItem* mail = nullptr;
    ASSERT_EQ(GetEmailFromDb(&mail, ordinaryRow, 1), 0);
    FreeEmail(mail, 1);
    ECList<ETINT32> deleted;
    ASSERT_EQ(DeleteWorkflowMessages(80, 1, &deleted), 0);
    EXPECT_EQ(deleted.GetLength(), 2);

    // With a credential, the earlier refresh message of that credential is replaced.
    WidgetItem* row = nullptr;
    ASSERT_EQ(ReadWidgetRecordFromDB(80, 1, &row), 0);
    row->WidgetCredentialId = 5;
    ASSERT_EQ(UpdateWidgetRecordToDB(80, 1, row), 0);
    FreeWidgetItemRecord(row, 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(run("AMPCredentialRequest", {{"ModuleId", 80},
                                               {"ModuleVersion", 1},
                                               {"RequestSubject", "Clave"},
                                               {"RequestFrom", "srv"},
                                               {"RequestTransformData", "<t/>"}}),
                  0);
    ECList<ETINT32> refreshes;
    ASSERT_EQ(DeleteWorkflowMessages(80, 1, &refreshes), 0);
    EXPECT_EQ(refreshes.GetLength(), 1);
    ASSERT_EQ(GetEmailFromDb(&mail, ordinaryRow, 1), 0);
    FreeEmail(mail, 1);
}

TEST_F(AmpAgentTest, MetadataAreOptionalAndTheTokenRequestRenewsTheHeaders) {
    installRow(90, 1, "A", false, R"({"version":1})");
    EXPECT_EQ(run("AMPMetadataChanged", {{"ModuleId", 90}, {"ModuleVersion", 1}}), qd::kErrParamNotFound);
    WidgetItem* item = nullptr;
    ASSERT_EQ(ReadWidgetRecordFromDB(90, 1, &item), 0);
    EXPECT_STREQ(item->clientvariables, "");
    FreeWidgetItemRecord(item, 1);
    EXPECT_EQ(run("AMPMetadataChanged", {{"ModuleId", 90}, {"ModuleVersion", 1}, {"Metadata", R"({"version":2})"}}), 0);

    EXPECT_EQ(run("AMPTokenRequest", {{"ErrorCode", 401}, {"ErrorMessage", "expired"}}), 0);
    ASSERT_EQ(host.tokenErrors.size(), 1u);
    EXPECT_EQ(host.tokenErrors[0], (std::pair<I32, std::string>{401, "expired"}));
    EXPECT_EQ(queued(kAmpResponseProcessor, "UpdateHttpHeaders"), 1);
}
