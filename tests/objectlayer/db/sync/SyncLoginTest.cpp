// Offline and online logins of a package's user against the offline authentication table.
#include <gtest/gtest.h>

#include "objectlayer/db/sync/SyncTestSupport.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/text/Utf.h"

namespace objectlayer::synctest {
namespace {

// The client-only offline authentication entity, added to this test's own package metadata.
std::shared_ptr<ZYREntityMetaDataRBS> offlineAuthentication() {
    auto entity = ZYREntityMetaDataRBS::getInstance();
    entity->setId(9);
    entity->setName(std::u16string(u"OfflineAuthentication"));
    entity->setTable(std::u16string(u"co_test_1_0_offlineauthentication"));
    entity->setSynchronizationGroup(std::u16string());
    entity->setIsClientOnly(true);
    auto attributes = ZYRObjectList::getInstance();
    entity->setAttributes(attributes);
    entity->setKeyList(ZYRObjectList::getInstance());
    entity->setIndexList(ZYRObjectList::getInstance());
    int32_t ident = 0;
    for (const auto& [name, sqlType, key] : {std::tuple{u"user", u"varchar(100)", true},
                                             std::tuple{u"passwordHash", u"varchar(200)", false}}) {
        auto attribute = ZYRAttributeMetaDataRBS::getInstance();
        attribute->setIdent(++ident);
        attribute->setName(std::u16string(name));
        attribute->setColumn(std::u16string(name));
        attribute->setDataType(ZYRDataType::forCode(ZYRDataType::STRING, !key));
        attribute->setSqlType(std::u16string(sqlType));
        attribute->setSqlDefault(std::u16string());
        attribute->setIsKey(key);
        attribute->setIsNullable(!key);
        attributes->add(attribute);
        if (key)
            entity->keyList()->add(attribute);
    }
    auto map = ZYRAttributeMap::getInstance();
    map->setAttributes(attributes);
    entity->setAttributeMap(map);
    return entity;
}

class SyncLoginTest : public PackageSyncTest {
  protected:
    void SetUp() override {
        db_->metaData()->entityList()->add(offlineAuthentication());
        PackageSyncTest::SetUp();
    }
    std::shared_ptr<ZYRDatabaseDelegate> delegate() { return db_->delegate(); }
};

TEST_F(SyncLoginTest, AnOfflineLoginNeedsTheStoredPassword) {
    const auto profile = db_->getSynchronizationProfile();
    EXPECT_FALSE(delegate()->offlineLogin(u"ann", u"pw1"));
    EXPECT_FALSE(profile->getUser().has_value());  // a failed login installs nothing

    delegate()->storeCredential(u"ann", u"pw1");
    EXPECT_FALSE(delegate()->offlineLogin(u"ann", u"pw2"));
    EXPECT_FALSE(delegate()->offlineLogin(u"bob", u"pw1"));
    EXPECT_FALSE(profile->getUser().has_value());
    EXPECT_TRUE(delegate()->offlineLogin(u"ann", u"pw1"));
    EXPECT_EQ(profile->getUser().value_or(u""), u"ann");
    EXPECT_EQ(profile->getPassword().value_or(u""), u"pw1");

    // Stored salted, never the password itself, and a new salt each time.
    const auto stored = column(u"select \"passwordHash\" from \"co_test_1_0_offlineauthentication\"");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].starts_with(u"pbkdf2-sha256$100000$"));
    // Salt and hash are random base64 text, which may happen to contain "pw1": no part of it is the password.
    const auto parts = ZYRStringList::split(stored[0], u"$");
    ASSERT_EQ(parts->size(), 4);
    for (int32_t i = 0; i < parts->size(); ++i)
        EXPECT_NE(parts->item(i).value_or(u""), u"pw1");
    delegate()->storeCredential(u"ann", u"pw1");
    const auto again = column(u"select \"passwordHash\" from \"co_test_1_0_offlineauthentication\"");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0], stored[0]);
}

TEST_F(SyncLoginTest, StoredFormsThatAreNotOursNeverMatch) {
    const std::u16string good = ZYRDatabaseDelegate::offlinePasswordHash(u"secret");
    EXPECT_TRUE(ZYRDatabaseDelegate::offlinePasswordMatches(good, u"secret"));
    for (const char16_t* stored : {u"", u"12345", u"pbkdf2-sha256$0$AAAA$AAAA", u"pbkdf2-sha256$x$AAAA$AAAA",
                                   u"pbkdf2-sha256$999999999$AAAA$AAAA", u"md5$1$AAAA$AAAA"})
        EXPECT_FALSE(ZYRDatabaseDelegate::offlinePasswordMatches(stored, u"secret")) << platform::u8(stored);
}

TEST_F(SyncLoginTest, ALoginFallsBackToOfflineThenOnline) {
    delegate()->storeCredential(u"ann", u"pw1");
    delegate()->loginToSync(u"ann", u"pw1");
    EXPECT_EQ(db_->getSynchronizationProfile()->getUser().value_or(u""), u"ann");
    // An online login records the password only once its synchronisation of "initialSync" has run and finished.
    // This package has no such group, so nothing runs: the login fails and leaves no credential behind.
    EXPECT_THROW(delegate()->loginToSync(u"cleo", u"pw3"), ZYRPersistenceException);
    EXPECT_FALSE(delegate()->offlineLogin(u"cleo", u"pw3"));
    EXPECT_EQ(db_->getSynchronizationProfile()->getUser().value_or(u""), u"ann");
}

TEST_F(SyncLoginTest, AnOnlineLoginWhoseSynchronisationIsDeclinedKeepsNoCredential) {
    // The group exists but the handler declines the synchronisation in onSynchronize.
    struct Declining final : ZYRDefaultCallbackHandler {
        int32_t onSynchronize(const std::shared_ptr<ZYRObjectList>&,
                              const std::shared_ptr<ZYRSynchronizationContext>&) override {
            return 0;
        }
    };
    db_->metaData()->publications()->add(std::u16string(u"initialSync"));
    db_->metaData()->publicationsMap()->set(u"initialSync", db_->metaData()->publicationsMap()->get(u"system"));
    db_->registerCallbackHandler(std::make_shared<Declining>());
    EXPECT_THROW(delegate()->onlineLogin(u"dora", u"pw4"), ZYRPersistenceException);
    EXPECT_FALSE(delegate()->offlineLogin(u"dora", u"pw4"));
    EXPECT_NE(db_->getSynchronizationProfile()->getUser().value_or(u""), u"dora");
}

TEST_F(SyncLoginTest, CleanAllDataKeepsTheOfflineLogins) {
    delegate()->storeCredential(u"ann", u"pw1");
    delegate()->cleanAllData();
    EXPECT_TRUE(delegate()->offlineLogin(u"ann", u"pw1"));
}

}  // namespace
}  // namespace objectlayer::synctest
