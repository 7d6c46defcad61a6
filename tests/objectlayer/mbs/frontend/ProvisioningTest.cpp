// The provisioning file and the messaging vault unlock: the file's entry rules and what each key stores, the
// result codes, the capability flag; and the unlock's answers 0, 2 and 3 with the vault's password settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FrontEndFixture.h"
#include "messaging/client/ServerVersionInfo.h"
#include "messaging/common/CriticalSection.h"
#include "messaging/common/DataVaultBridge.h"
#include "messaging/pim/store/ClientQueueTable.h"
#include "messaging/pim/store/MessageStore.h"
#include "objectlayer/mbs/frontend/ZYRLogUpload.h"
#include "objectlayer/mbs/frontend/ZYRProvisioningData.h"
#include "objectlayer/vault/DataVault.h"
#include "objectlayer/vault/DataVaultException.h"

namespace objectlayer {
namespace {

class ProvisioningTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        configure(false);
        for (int id : {PROP_SERVER_NAME, PROP_USER_NAME, PROP_COMPANY_ID})
            (void)config().WriteProperty(id, "");
    }
    void TearDown() override {
        qd::ServerVersionInfo::Reset();  // the version cache is process-wide
        FrontEndTest::TearDown();
    }
    // Writes the bytes to a file in the home and returns its path.
    std::u16string file(const std::string& bytes) {
        const std::string path = cachesDir() + "/provisioning.txt";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return platform::u16(path);
    }
    std::string text(int id) { return config().GetPropString(id).value(); }
    int number(int id) { return config().GetPropInt(id); }
    int32_t parse(const std::string& bytes) { return ZYRProvisioningData::parseAndUpdateProvisioningData(file(bytes)); }
};

TEST_F(ProvisioningTest, EntriesAreCutAtLineEndsAndSemicolonsAndEachKeyStoresItsProperty) {
    EXPECT_EQ(parse("servername=h1;serverport=5001;username=u1"), ZYRProvisioningData::kProvisioned);
    EXPECT_EQ(text(PROP_SERVER_NAME), "h1");
    EXPECT_EQ(number(PROP_SERVER_PORT), 5001);
    EXPECT_EQ(text(PROP_USER_NAME), "u1");

    EXPECT_EQ(parse("# provisioning\r\n\r\n  servername=h2 \r\n   serverport=80abc\n"
                    "ServerName=ignored\nusername=first\nusername=second\ncompanyid=7\nactivationcode=AC1\n"
                    "autoreghint=3\nurlsuffix=a%2Fb\nprotocol=HTTP\nserververificationkey=AP8=\n"),
              ZYRProvisioningData::kProvisioned);
    EXPECT_EQ(text(PROP_SERVER_NAME), "h2 ");  // trailing blank kept
    EXPECT_EQ(number(PROP_SERVER_PORT), 80);
    EXPECT_EQ(text(PROP_USER_NAME), "second");
    EXPECT_EQ(text(PROP_COMPANY_ID), "7");
    EXPECT_EQ(text(PROP_ACTIVATION_CODE), "AC1");
    EXPECT_EQ(number(PROP_AUTO_REGISTRATION_HINT), 3);
    EXPECT_EQ(text(11), "a/b");
    EXPECT_EQ(number(PROP_USE_HTTPS), 0);
    EXPECT_EQ(text(PROP_SERVER_VERIFICATION_KEY), "AAPP");  // 0x00 0xFF

    EXPECT_EQ(parse("servername=h3\nprotocol=https\n"), ZYRProvisioningData::kPartlyProvisioned);
    EXPECT_EQ(number(PROP_USE_HTTPS), 0);  // lower case stores nothing
    EXPECT_EQ(parse("\xEF\xBB\xBFservername=h4\nprotocol=HTTPS\nserververificationkey=***\n"),
              ZYRProvisioningData::kPartlyProvisioned);
    EXPECT_EQ(text(PROP_SERVER_NAME), "h4");
    EXPECT_EQ(number(PROP_USE_HTTPS), 1);
    EXPECT_EQ(text(PROP_SERVER_VERIFICATION_KEY), "AAPP");  // not Base64: skipped
}

TEST_F(ProvisioningTest, ResultCodesOfTheFileAndOfTheStore) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t result;
    };
    const Case cases[] = {
        {"empty", "", ZYRProvisioningData::kBadFile},
        {"no server name", "serverport=1\nusername=u\n", ZYRProvisioningData::kBadFile},
        {"leading blank hides the first entry", " servername=h\n", ZYRProvisioningData::kBadFile},
        {"UTF-16 mark", std::string("\xFF\xFEs\0", 4), ZYRProvisioningData::kBadFile},
        {"4096 bytes", "servername=h\n" + std::string(4096 - 13, '#'), ZYRProvisioningData::kBadFile},
        {"4095 bytes", "servername=h\n" + std::string(4095 - 13, '#'), ZYRProvisioningData::kPartlyProvisioned},
        {"empty server name", "servername=\n", ZYRProvisioningData::kPartlyProvisioned},
        {"port of letters is refused", "servername=h\nserverport=abc\n", ZYRProvisioningData::kNotProvisioned},
        {"broken escape", "servername=h\nurlsuffix=%G1\n", ZYRProvisioningData::kNotProvisioned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.bytes), c.result);
    }
    EXPECT_EQ(ZYRProvisioningData::parseAndUpdateProvisioningData(u"/no/such/file"), ZYRProvisioningData::kBadFile);

    // A configured client is not provisioned again; the file is not read.
    configure(true);
    EXPECT_EQ(ZYRProvisioningData::provisionApplicationIfRequired(u"/no/such/file"),
              ZYRProvisioningData::kNotProvisioned);
}

TEST_F(ProvisioningTest, TheCapabilityWordBecomesAppSupportHWA) {
    ZYRProvisioningData::saveCapabilities();
    EXPECT_EQ(number(PROP_APP_SUPPORT_HWA), 0);
    ZYRProvisioningData::setCapabilities(3);
    ZYRProvisioningData::saveCapabilities();
    EXPECT_EQ(number(PROP_APP_SUPPORT_HWA), 1);
    ZYRProvisioningData::setCapabilities(0);
}

TEST_F(ProvisioningTest, UnlockAnswersZeroTwoAndThreeWithTheVaultPasswordSettings) {
    const std::u16string name = platform::u16(dataVaultMessagingVaultName());
    EXPECT_EQ(ZYRLogUpload::unlockMessagingDataVault(), ZYRLogUpload::kUnlocked);  // created
    EXPECT_FALSE(DataVault::getVault(name)->isLocked());
    EXPECT_EQ(ZYRLogUpload::unlockMessagingDataVault(), ZYRLogUpload::kUnlocked);  // already unlocked

    // A vault made with the defaults opens with them in a new process.
    DataVault::forgetOpenVaults();
    EXPECT_EQ(ZYRLogUpload::unlockMessagingDataVault(), ZYRLogUpload::kUnlocked);

    // Other settings than the vault was made with: refused.
    const std::string password = dataVaultDefaultPassword();
    const std::string salt = dataVaultDefaultSalt();
    setDataVaultMessagingSecrets("another", "salt");
    DataVault::forgetOpenVaults();
    EXPECT_EQ(ZYRLogUpload::unlockMessagingDataVault(), ZYRLogUpload::kWrongPassword);

    // Past the retry limit the vault answers with another code than a wrong password: 3.
    setDataVaultMessagingSecrets(password, salt);
    DataVault::forgetOpenVaults();
    ASSERT_EQ(ZYRLogUpload::unlockMessagingDataVault(), ZYRLogUpload::kUnlocked);
    DataVault::getVault(name)->setRetryLimit(1);
    setDataVaultMessagingSecrets("another", "salt");
    DataVault::forgetOpenVaults();
    EXPECT_EQ(ZYRLogUpload::unlockMessagingDataVault(), ZYRLogUpload::kWrongPassword);
    EXPECT_EQ(ZYRLogUpload::unlockMessagingDataVault(), ZYRLogUpload::kVaultFailure);
    setDataVaultMessagingSecrets(password, salt);
    EXPECT_EQ(std::string(dataVaultDefaultPassword()), "BaxMorlinte");
    EXPECT_EQ(std::string(dataVaultDefaultSalt()), "VonPrik");
}

// The front end's start wires the messaging data vault in (no test bridge here): a store made before, keyed with
// the key vault's key, is re-keyed with the vault's "DbKey" as the engine opens it, and keeps its queued request.
TEST_F(ProvisioningTest, StartUpKeysTheStoreWithTheDataVaultsDbKeyAndKeepsAnOlderStoresRequests) {
    frontEnd_.reset();
    MessagingClientFrontEnd::forgetInstanceForTesting();
    uninstallDataVaultBridge();
    CloseDb();
    ResetMessageStoreStateForTesting();
    std::filesystem::remove(MessageStorePath());
    {
        csLock lock(&DbCriticalSection(), "test");
        ASSERT_EQ(OpenDb(), kStoreSuccess);  // no vault yet: the key vault's key
    }
    QDCARequestItem queued;
    std::string object = "Obj", method = "Queued", handler = "H";
    queued.pcObjectName = object.data();
    queued.pcMethodName = method.data();
    queued.pcResponse = handler.data();
    ETINT32 id = 0;
    ASSERT_EQ(InsertQDCARequest(&queued, &id), 0);
    CloseDb();
    ResetMessageStoreStateForTesting();

    MessagingClientFrontEnd::initInstance(std::u16string(kTestAppId));
    frontEnd_ = MessagingClientFrontEnd::getInstance();
    EXPECT_TRUE(dataVaultBridgeInstalled());
    ASSERT_EQ(ZYRLogUpload::unlockMessagingDataVault(), ZYRLogUpload::kUnlocked);  // created beside the store
    ASSERT_EQ(PrepareMsgDbToStartEngine(), kStoreSuccess);
    ETINT32 stillQueued = 0;
    ASSERT_EQ(ReadQueuedRequestCount(&stillQueued, "Obj", "Queued"), 0);
    EXPECT_EQ(stillQueued, 1);
    CloseDb();

    const auto key = DataVault::getVault(platform::u16(dataVaultMessagingVaultName()))->getValue(u"DbKey");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 16u);
    sqlite3* db = openRaw(*key);
    EXPECT_EQ(count(db, "SELECT count(*) FROM qdcarequests"), 1);
    EXPECT_EQ(count(db, "SELECT DbVersion FROM systemsetup"), kRequiredDbVersion);
    sqlite3_close(db);
    DataVault::forgetOpenVaults();
}

TEST_F(ProvisioningTest, VersionsOfTheClientAndTheServer) {
    EXPECT_EQ(ZYRLogUpload::getClientVersion(), u"2.3.5.7810");
    server_->setVersionText("ServerVersionString=3.1.0.0\nQDProtocolVersion=12\n");
    qd::ServerVersionInfo::Reset();
    EXPECT_EQ(raised([] { (void)ZYRLogUpload::getServerVersion(); }).first, kMclErrSettingsIncomplete);
    configure(true);
    EXPECT_EQ(ZYRLogUpload::getServerVersion(), u"3.1.0.0");
    const int queries = server_->versionQueries();
    EXPECT_EQ(ZYRLogUpload::getServerVersion(), u"3.1.0.0");  // cached
    EXPECT_EQ(server_->versionQueries(), queries);
}

}  // namespace
}  // namespace objectlayer
