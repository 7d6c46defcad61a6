// A personalised package's synchronisation against the loopback server: the personalisation keys travel in the
// authentication parameters with the session credentials, and the parameters are read again afterwards.
#include <gtest/gtest.h>

#include "objectlayer/db/sync/SyncTestSupport.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPersonalisation.h"

namespace objectlayer::synctest {
namespace {

class SyncPersonalisationTest : public PackageSyncTest {
  protected:
    SyncPersonalisationTest() { db_ = TestPackageDB::createPersonalised(); }
    void SetUp() override {
        PackageSyncTest::SetUp();
        const auto sync = db_->getSynchronizationProfile();
        sync->setUser(u"alice");
        sync->setPassword(u"s3cret");
        sync->setZlibCompression(false);
        db_->delegate()->setKeySources([this] { return ++nextId_; }, [this] { return ++nextId_; });
        exec(u"insert into \"test_1_0_packageproperties\" (\"key\", \"value\") values ('protocol_version', '4')");
    }
    int64_t nextId_ = 100;
};

TEST_F(SyncPersonalisationTest, TheKeysTravelWithTheCredentialsAndAreReadAgainAfterwards) {
    const auto params = std::dynamic_pointer_cast<testpkg::TestPersonalizationParameters>(
        db_->delegate()->personalizationParameters());
    ASSERT_TRUE(params);
    params->reset();
    params->setPK_USERID(u"ALICE");
    params->save();
    // Changed behind the parameters' back: the synchronisation sends what they hold, then reads the rows again.
    exec(u"update co_test_1_0_clientpersonalization set \"value\" = 'BOB' where key_name = 'PK_USERID'");

    SyncPlan plan;
    plan.download["default"]["test_1_0_customer"] = {upsert(customerRow(7, "Cleo"))};
    server_.setPlan(plan);
    db_->delegate()->synchronize(std::optional<std::u16string>(u"default"));

    const std::string auth = lastAuthJson();
    EXPECT_NE(auth.find("\"PK_USERID\":\"ALICE\""), std::string::npos) << auth;
    EXPECT_NE(auth.find("\"SK_REGION\":\"NORTE\""), std::string::npos) << auth;
    EXPECT_NE(auth.find("\"username\":\"alice\""), std::string::npos) << auth;
    EXPECT_NE(auth.find("\"password\":\"s3cret\""), std::string::npos) << "the synchronisation server reads it";
    EXPECT_EQ(auth.find("PK_TOKEN"), std::string::npos) << "a key without a value is not sent";
    EXPECT_EQ(params->PK_USERID(), u"BOB");
    const auto header = ZYRBase64Encoding::decode(params->ppmHeader());
    EXPECT_EQ(std::string(header.begin(), header.end()).find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace objectlayer::synctest
