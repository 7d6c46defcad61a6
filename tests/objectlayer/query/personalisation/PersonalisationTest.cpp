// The personalisation parameters of the personalised test package on a real database file: the three stores and
// their precedence, the rows of a first start, encrypted keys, the traces and headers, and the failures.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/WrapperTestSupport.h"
#include "objectlayer/query/personalisation/ZYRPersonalizationCipher.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/keychain/Keychain.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"
#include "support/testpkg/TestPersonalisation.h"
#include "objectlayer/persistence/PersistenceTestSupport.h"

namespace objectlayer {
namespace personalisation_test {

using testpkg::TestPackageDB;
using testpkg::TestPersonalizationParameters;
using Params = TestPersonalizationParameters;

class PersonalisationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db_->getSynchronizationProfile()->setUser(u"alice");
        db_->delegate()->setKeySources([this] { return ++nextId_; }, [this] { return ++nextLocalId_; });
    }
    void exec(const std::u16string& sql) { db_->execute(sql); }
    // The rows of a query, each as its columns' texts joined by "|".
    std::vector<std::u16string> rows(const std::u16string& sql, int32_t columns = 1) {
        return dbtest::joinedRows(db_->getConnectionWrapper(), sql, columns);
    }
    std::shared_ptr<Params> parameters() {
        return std::dynamic_pointer_cast<Params>(db_->delegate()->personalizationParameters());
    }
    static std::map<std::u16string, std::u16string> asMap(const ZYRPersonalizationSource::KeyValues& values) {
        std::map<std::u16string, std::u16string> map;
        for (const auto& [name, value] : values)
            map[name] = value.value_or(u"(null)");
        return map;
    }
    static std::string decodeHeader(const std::u16string& base64) {
        const auto bytes = ZYRBase64Encoding::decode(base64);
        return std::string(bytes.begin(), bytes.end());
    }

    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::createPersonalised();
    int64_t nextId_ = 5000;
    int64_t nextLocalId_ = 100;
};

TEST_F(PersonalisationTest, FirstStartMakesTheUserIdRowAndAFreshObjectReadsIt) {
    const auto params = parameters();
    ASSERT_TRUE(params);
    EXPECT_EQ(db_->delegate()->personalizationParameters(), params) << "made once and kept";
    EXPECT_EQ(params->PK_USERID(), u"");
    EXPECT_FALSE(params->PK_USERIDUserDefined());
    EXPECT_EQ(params->username(), std::nullopt);
    ASSERT_EQ(params->clients().size(), 2u) << "a new row per client key";
    EXPECT_TRUE(params->clients()[0]->isNew());
    EXPECT_TRUE(rows(u"select key_name from co_test_1_0_clientpersonalization").empty()) << "nothing stored yet";

    params->reset();
    params->setPK_USERID(u"ALICE");
    params->save();
    EXPECT_EQ(rows(u"select key_name, \"user\", value, user_defined from co_test_1_0_clientpersonalization where "
                   u"key_name = 'PK_USERID'",
                   4),
              std::vector<std::u16string>{u"PK_USERID|alice|ALICE|1"});
    EXPECT_EQ(rows(u"select key_name, value, user_defined, package_name, domain_name, package_script_version from "
                   u"personalization_key_values",
                   6),
              std::vector<std::u16string>{u"SK_REGION|NORTE|0|TEST:1.0|TESTDOMAIN|TEST.1_0"});

    const auto fresh = Params::getInstance(*db_->delegate());
    EXPECT_EQ(db_->delegate()->personalizationParameters(), params) << "another object does not take its place";
    EXPECT_EQ(fresh->PK_USERID(), u"ALICE");
    EXPECT_TRUE(fresh->PK_USERIDUserDefined());
    EXPECT_FALSE(fresh->clients()[0]->isNew());

    // Setting the value a key already holds still marks it as given; an unchanged row writes nothing.
    fresh->setPK_USERID(u"ALICE");
    EXPECT_TRUE(fresh->PK_USERIDUserDefined());
    exec(u"drop table co_test_1_0_clientpersonalization");
    EXPECT_NO_THROW(fresh->save()) << "rows that are neither new nor dirty run no statement";
}

TEST_F(PersonalisationTest, CleaningTheClientDataMakesTheParametersReadTheirRowsAgain) {
    const auto params = parameters();
    params->reset();
    params->setPK_USERID(u"ALICE");
    params->save();
    EXPECT_FALSE(params->clients()[0]->isNew());
    db_->delegate()->cleanAllData(false);
    EXPECT_TRUE(params->needReload());
    params->getAllPersonalizationKeys();
    EXPECT_TRUE(params->clients()[0]->isNew()) << "the stored row is gone; the value waits for the next save";
    EXPECT_EQ(params->PK_USERID(), u"ALICE");
}

TEST_F(PersonalisationTest, ClientRowsWinOverServerRowsAndBothOverSessionValues) {
    exec(u"insert into personalization_key_values (\"value\",\"user_defined\",\"package_script_version\",\"key_name\","
         u"\"user_name\",\"package_name\",\"domain_name\") values ('SRV',1,'TEST.1_0','PK_USERID','alice','TEST:1.0',"
         u"'TESTDOMAIN')");
    exec(u"insert into personalization_key_values (\"value\",\"user_defined\",\"package_script_version\",\"key_name\","
         u"\"user_name\",\"package_name\",\"domain_name\") values ('SRVUSER',1,'TEST.1_0','username','alice','TEST:1.0',"
         u"'TESTDOMAIN')");
    // Rows of another user, package or domain are not the current ones.
    exec(u"insert into personalization_key_values (\"value\",\"user_defined\",\"package_script_version\",\"key_name\","
         u"\"user_name\",\"package_name\",\"domain_name\") values ('SUR',1,'TEST.1_0','SK_REGION','alice','TEST:1.0',"
         u"'OTHER')");
    exec(u"insert into co_test_1_0_clientpersonalization (\"key_name\",\"user\",\"value\",\"user_defined\",\"id\") "
         u"values ('PK_USERID','alice','CLI',1,1)");
    exec(u"insert into co_test_1_0_clientpersonalization (\"key_name\",\"user\",\"value\",\"user_defined\",\"id\") "
         u"values ('PK_USERID','bob','BOB',1,2)");

    const auto params = parameters();
    params->setUsername(u"alice");
    params->setPassword(u"s3cret");
    params->saveUserNamePassword();
    const auto all = asMap(params->getAllPersonalizationKeys());
    EXPECT_EQ(all.at(u"PK_USERID"), u"CLI") << "client over server";
    EXPECT_EQ(all.at(u"username"), u"SRVUSER") << "server over session";
    EXPECT_EQ(all.at(u"password"), u"s3cret") << "session values as they are";
    EXPECT_EQ(all.at(u"SK_REGION"), u"NORTE") << "another domain's row is not read";
    EXPECT_FALSE(all.contains(u"PK_TOKEN")) << "a stored row without a value removes the key";
    EXPECT_EQ(params->PK_USERID(), u"CLI");

    // What the synchronisation sends and masks.
    const auto sent = asMap(db_->delegate()->personalizationValues());
    EXPECT_EQ(sent, all);
    const auto masked = db_->delegate()->encodedPersonalizationKeys();
    EXPECT_EQ(masked, (std::vector<std::u16string>{u"PK_TOKEN", u"password"}));
}

TEST_F(PersonalisationTest, AnEncryptedKeyIsSealedInItsRowAndNeverTraced) {
    const auto params = parameters();
    params->reset();
    params->setKeyValue(u"PK_TOKEN", u"abc");
    params->save();
    const auto stored = rows(u"select value from co_test_1_0_clientpersonalization where key_name = 'PK_TOKEN'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].starts_with(ZYRPersonalizationCipher::kPrefix)) << platform::u8(stored[0]);
    EXPECT_EQ(stored[0].find(u"abc"), std::u16string::npos);
    EXPECT_EQ(stored[0].find(u"616263"), std::u16string::npos) << "not merely hexadecimal";
    EXPECT_EQ(asMap(params->getAllPersonalizationKeys()).at(u"PK_TOKEN"), u"abc");

    platform::KeychainQuery query;
    query.itemClass = platform::KeychainClass::Key;
    query.attributes.service = std::string(ZYRPersonalizationCipher::kKeychainService);
    query.attributes.account = "TEST:1.0";
    platform::KeychainItem item;
    EXPECT_EQ(platform::Keychain::standard().find(query, item), platform::KeychainStatus::Success);
    EXPECT_EQ(item.data.size(), 32u);

    // A later save of the same value keeps the sealed text; a fresh object opens it.
    params->save();
    EXPECT_EQ(rows(u"select value from co_test_1_0_clientpersonalization where key_name = 'PK_TOKEN'"), stored);
    const auto fresh = Params::getInstance(*db_->delegate());
    EXPECT_EQ(fresh->getAttributeNullableString(Params::kToken), u"abc");

    // The trace names the key with a mask; credentials are left out in any case.
    params->setUsername(u"alice");
    params->setPassword(u"s3cret");
    params->saveUserNamePassword();
    const std::u16string listed = params->getPksList()->concat();
    EXPECT_NE(listed.find(u"PK_TOKEN=********;"), std::u16string::npos) << platform::u8(listed);
    EXPECT_NE(listed.find(u"PK_USERID=;"), std::u16string::npos) << platform::u8(listed);
    EXPECT_EQ(listed.find(u"abc"), std::u16string::npos);
    EXPECT_EQ(listed.find(u"s3cret"), std::u16string::npos);
    EXPECT_EQ(listed.find(u"alice"), std::u16string::npos);

    // A value that does not open (moved to another key's row, or some other text) reads as no value.
    exec(u"update co_test_1_0_clientpersonalization set \"value\" = '616263' where key_name = 'PK_TOKEN'");
    EXPECT_FALSE(asMap(Params::getInstance(*db_->delegate())->getAllPersonalizationKeys()).contains(u"PK_TOKEN"));
    EXPECT_EQ(ZYRPersonalizationCipher::open(stored[0], u"TEST:1.0", u"PK_USERID"), std::nullopt);
    EXPECT_EQ(ZYRPersonalizationCipher::open(stored[0], u"TEST:1.0", u"PK_TOKEN"), u"abc");
}

TEST_F(PersonalisationTest, ThePersonalisationHeaderLeavesTheSessionPasswordOut) {
    const auto params = parameters();
    params->setUsername(u"alice");
    params->setPassword(u"s3cret");
    params->saveUserNamePassword();
    const std::string header = decodeHeader(params->ppmHeader());
    EXPECT_NE(header.find("\"username\":\"alice\""), std::string::npos) << header;
    EXPECT_NE(header.find("\"PK_USERID\":\"\""), std::string::npos) << header;
    EXPECT_EQ(header.find("s3cret"), std::string::npos) << header;
    EXPECT_NE(decodeHeader(params->ppmHeader(true)).find("\"password\":\"s3cret\""), std::string::npos);

    // A null password removes the session entry.
    params->setPassword(std::nullopt);
    params->saveUserNamePassword();
    EXPECT_FALSE(asMap(params->getAllPersonalizationKeys()).contains(u"password"));
}

TEST_F(PersonalisationTest, AFailingServerFindAnswersNoRowsAndWritesRaise) {
    const auto params = parameters();
    exec(u"drop table personalization_key_values");
    EXPECT_TRUE(params->serverDelegate()->findAll().empty());
    params->reset();
    EXPECT_EQ(asMap(params->getAllPersonalizationKeys()).at(u"SK_REGION"), u"NORTE")
        << "the reload goes on with a new row for the key";
    EXPECT_NE(errorCodeOf([&] { params->save(); }), -1) << "a write raises";

    // An update of a row that is not stored: 3201, and nothing stays of the transaction.
    auto client = ZYRClientPersonalization::initWithDelegate(params->clientDelegate());
    client->setKey_name(u"PK_USERID");
    client->setId_(77);
    client->setIsNew(false);
    EXPECT_EQ(errorCodeOf([&] { client->update(); }), 3201);
    client->setIsNew(true);
    client->save();
    EXPECT_NE(errorCodeOf([&] { client->create(); }), -1) << "a second create of the same id fails";
    client->delete_();
    EXPECT_TRUE(client->isDeleted());
    EXPECT_TRUE(rows(u"select key_name from co_test_1_0_clientpersonalization where id = 77").empty());
}

TEST_F(PersonalisationTest, AStoredKeyTheClassDoesNotDeclareFailsTheLoad) {
    exec(u"insert into co_test_1_0_clientpersonalization (\"key_name\",\"user\",\"value\",\"user_defined\",\"id\") "
         u"values ('NOPE','alice','x',1,1)");
    EXPECT_EQ(errorCodeOf([&] { db_->delegate()->personalizationParameters(); }), 22100);
}

}  // namespace personalisation_test
}  // namespace objectlayer
