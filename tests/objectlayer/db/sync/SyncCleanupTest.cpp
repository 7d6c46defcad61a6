// Cleaning a package's data and unsubscribing, on the test package's database.
#include <gtest/gtest.h>

#include "objectlayer/db/sync/SyncTestSupport.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"

namespace objectlayer::synctest {
namespace {

class SyncCleanupTest : public PackageSyncTest {
  protected:
    void SetUp() override {
        PackageSyncTest::SetUp();
        exec(u"insert into \"co_clientonlyitem\" (\"id\") values (1)");
        exec(u"insert into \"test_1_0_customer\" (\"id\", \"name\", \"pending\") values (1, 'Ann', 0)");
        exec(u"insert into \"test_1_0_customer_os\" (\"id\", \"name\", \"pending\") values (1, 'Ann', 0)");
        exec(u"insert into \"test_1_0_keygenerator\" (\"remote_id\", \"batch_id\", \"first_id\", \"last_id\", "
             u"\"next_id\") values ('r1', 1, 5, 99, 5)");
        exec(u"insert into \"test_1_0_customerfindbyname_pull_pq\" (\"username\", \"remoteId\", \"nameParam\", \"id\") "
             u"values ('u', 'r', 'Ann', 1)");
        exec(u"insert into \"test_1_0_packageproperties\" (\"key\", \"value\") values ('protocol_version', '4')");
    }
    size_t rows(const std::u16string& table) {
        const auto values = column(u"select count(*) from \"" + table + u"\"");
        return values.empty() ? 0 : std::stoul(platform::u8(values[0]));
    }
};

TEST_F(SyncCleanupTest, CleanAllDataKeepsClientOnlyAndKeyGeneratorRows) {
    db_->delegate()->cleanAllData();
    EXPECT_EQ(rows(u"co_clientonlyitem"), 1u);
    EXPECT_EQ(rows(u"test_1_0_keygenerator"), 1u);
    EXPECT_EQ(rows(u"test_1_0_customer"), 0u);
    EXPECT_EQ(rows(u"test_1_0_customer_os"), 0u);
    EXPECT_EQ(rows(u"test_1_0_customerfindbyname_pull_pq"), 0u);
    EXPECT_EQ(rows(u"test_1_0_packageproperties"), 0u);

    db_->delegate()->cleanAllData(false);
    EXPECT_EQ(rows(u"co_clientonlyitem"), 0u);
    EXPECT_EQ(rows(u"test_1_0_keygenerator"), 1u);
}

TEST_F(SyncCleanupTest, UnsubscribeDeletesOnlySubscriptionAndPullQueryRows) {
    exec(u"insert into \"zyr_sis_subscription\" (\"device_id\", \"user_name\", \"h\", \"domain\", \"pkg\", "
         u"\"sync_group\", \"cid\") values ('d', 'u', 'zyr', 'D', 'TEST:1.0', 'default', '')");
    db_->delegate()->unsubscribe();
    EXPECT_EQ(rows(u"zyr_sis_subscription"), 0u);
    EXPECT_EQ(rows(u"test_1_0_customer"), 1u);
    EXPECT_EQ(rows(u"co_clientonlyitem"), 1u);
    EXPECT_FALSE(db_->delegate()->mSubscribed());
}

TEST_F(SyncCleanupTest, ATableNameThatIsNotAnIdentifierIsRefused) {
    EXPECT_THROW(db_->delegate()->executeDeleteForTable(u"test_1_0_customer; drop table x"), ZYRPersistenceException);
    EXPECT_EQ(rows(u"test_1_0_customer"), 1u);
}

}  // namespace
}  // namespace objectlayer::synctest
