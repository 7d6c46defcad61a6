// Synchronisation groups and their server-initiated synchronisation rows ("zyr_sis_subscription"), on the test
// package's database.
#include <gtest/gtest.h>

#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/sync/ZYRSISSubscription.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroupImpl.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/persistence/ZYRLocalKeyGenerator.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer {
namespace {

using testpkg::TestPackageDB;

// Answers every question with nothing or false except the connection id, so whatever else a saved
// row holds comes from the subscription's own defaults, the profile or the test.
class Settings final : public ZYRApplicationSettings {
  public:
    std::optional<std::u16string> getStringFromSettings(std::u16string_view) const override { return std::nullopt; }
    bool getBooleanProperty(int32_t) const override { return false; }
    std::optional<std::u16string> getStringProperty(int32_t) const override { return std::nullopt; }
    std::optional<std::u16string> domainName() const override { return std::nullopt; }
    std::optional<std::u16string> connectionId() const override { return u"CONN-1"; }
};

// Reports a configured connection and hands out the same settings object on each call.
class Application final : public ZYRApplication {
  public:
    bool connectionInfoConfigured() const override { return true; }
    std::optional<std::u16string> applicationDomainName() const override { return std::nullopt; }
    std::shared_ptr<ZYRApplicationSettings> applicationSettings() const override { return settings_; }

  private:
    std::shared_ptr<Settings> settings_ = std::make_shared<Settings>();
};

class SisSubscriptionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // install returns the application that was in place, and TearDown puts it back, because
        // the installed one is shared by the whole process.
        previous_ = ZYRApplication::install(std::make_shared<Application>());
        db_->getSynchronizationProfile()->setUser(std::u16string(u"juan"));
        db_->getConnectionWrapper()->releaseToPool();  // the package is open, as before any group is asked for
        const std::u16string package(TestPackageDB::kPackageName);
        // The generator reads its ids from test_1_0_keygenerator and is registered under the
        // package name. That registration is static, so TearDown clears it with nullptr and no
        // later test meets a generator bound to this database.
        auto server = ZYRKeyGenerator::getInstance();
        server->initWithParameters(db_->delegate(), u"test_1_0_keygenerator", 100000);
        ZYRKeyGenerator::setObjectInstance(package, server);
        installKeyGenerators(*db_->delegate(), package);
    }
    void TearDown() override {
        ZYRKeyGenerator::setObjectInstance(std::u16string(TestPackageDB::kPackageName), nullptr);
        ZYRApplication::install(previous_);
    }
    // Runs one statement past the objects under test, so a test can change the table while a
    // subscription still holds its older values.
    void exec(const std::u16string& sql) {
        auto wrapper = db_->getConnectionWrapper();
        auto statement = wrapper->prepareStatement(sql);
        statement->execute();
        statement->close();
        wrapper->releaseToPool();
    }
    // Every stored row, its columns joined by "|" in table order ("-" for null), by group.
    std::vector<std::u16string> rows() {
        auto wrapper = db_->getConnectionWrapper();
        auto statement = wrapper->prepareStatement(
            u"select \"device_id\",\"user_name\",\"h\",\"i\",\"admin_lock\",\"l\",\"m\",\"n\",\"domain\",\"pkg\","
            u"\"sync_group\",\"cid\" from zyr_sis_subscription order by \"sync_group\"");
        auto result = statement->executeQuery();
        std::vector<std::u16string> values;
        while (result->next()) {
            std::u16string row;
            for (int32_t column = 1; column <= 12; ++column) {
                // The bar goes in front of each column but the first, so an empty last column
                // still shows: a row without a client id ends in "default|".
                if (column > 1)
                    row += u"|";
                // Null is asked for first, which keeps a null address ("-") apart from an empty
                // client id (no text at all).
                row += result->isNull(column, u"c") ? u"-" : result->getString(column, u"c").value_or(u"");
            }
            values.push_back(row);
        }
        result->close();
        statement->close();
        wrapper->releaseToPool();
        return values;
    }
    // The cast gives null when the delegate returns no group or one of another class, which is why
    // the first test asserts the result before using it.
    std::shared_ptr<ZYRSynchronizationGroupImpl> group(const char16_t* name) {
        return std::dynamic_pointer_cast<ZYRSynchronizationGroupImpl>(db_->delegate()->getSynchronizationGroup(name));
    }
    // The default client id is empty, matching rows written while no remote id is assigned.
    ZYRSISSubscriptionKey key(const char16_t* group, const char16_t* clientId = u"") {
        ZYRSISSubscriptionKey k;
        k.domain = std::u16string(TestPackageDB::kDomainName);
        k.package = std::u16string(TestPackageDB::kPackageName);
        k.syncGroup = group;
        k.clientId = clientId;
        return k;
    }

    // Members are built in this order and destroyed in reverse, so the home directory exists
    // before the database is created and outlives it.
    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::create();
    std::shared_ptr<ZYRApplication> previous_;
};

TEST_F(SisSubscriptionTest, AGroupWritesItsRowOnlyWhenSavedAndLaterGroupsReadIt) {
    const auto first = group(u"default");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), u"default");
    EXPECT_FALSE(first->enableSIS());
    EXPECT_EQ(first->interval(), 0);
    first->setEnableSIS(true);
    first->setInterval(5);
    EXPECT_TRUE(rows().empty()) << "building and setting write nothing";

    first->save();
    // Read against the select in rows(): appname "zyr" is h, the enabled flag 1 is i, admin_lock
    // is 0, the interval 5 is l, the protocol is m and the unset address is a null n.
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"qdca://CONN-1|juan|zyr|1|0|5|TCN|-|TESTDOMAIN|TEST:1.0|default|"}));

    const auto second = group(u"default");
    EXPECT_TRUE(second->enableSIS());
    EXPECT_EQ(second->interval(), 5);
    EXPECT_FALSE(second->sisSubscription()->isNew());
    db_->getSynchronizationProfile()->add(u"address", std::u16string(u"tcn://device"));
    db_->getSynchronizationProfile()->add(u"appname", std::u16string(u"ventas"));
    second->setInterval(7);
    second->save();
    EXPECT_EQ(rows(), (std::vector<std::u16string>{
                          u"qdca://CONN-1|juan|ventas|1|0|7|TCN|tcn://device|TESTDOMAIN|TEST:1.0|default|"}))
        << "the second save updates the one row";
    EXPECT_EQ(group(u"system")->interval(), 0) << "another group has a row of its own";
}

TEST_F(SisSubscriptionTest, TheClientIdIsTheFirstAssignedRemoteIdOfTheKeyGenerator) {
    // A remote id of "." counts as not assigned. getClientId passes over such a row and goes on to
    // the next, whereas getRemoteId looks at the first row only, so the two differ until this row
    // is deleted.
    exec(u"insert into test_1_0_keygenerator (\"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\") "
         u"values (0,0,0,'.',1)");
    EXPECT_EQ(ZYRSynchronizationGroupImpl::getClientId(*db_->delegate()), std::nullopt);
    EXPECT_EQ(group(u"default")->sisSubscription()->clientId(), u"") << "no remote id yet: the empty client id";
    exec(u"insert into test_1_0_keygenerator (\"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\") "
         u"values (100,199,100,'R-9',2)");
    EXPECT_EQ(ZYRSynchronizationGroupImpl::getClientId(*db_->delegate()), u"R-9");
    EXPECT_EQ(db_->delegate()->getRemoteId(), std::nullopt) << "the remote id is the first row's";

    // A group built before the id was known takes it when saved.
    const auto early = group(u"default");
    exec(u"delete from test_1_0_keygenerator where \"remote_id\"='.'");
    early->save();
    EXPECT_EQ(early->sisSubscription()->clientId(), u"R-9");
    EXPECT_EQ(group(u"default")->sisSubscription()->isNew(), false) << "found by the client id";
    // With the "." row gone the R-9 row is the first one, so getRemoteId now agrees with
    // getClientId.
    EXPECT_EQ(db_->delegate()->getRemoteId(), u"R-9");
}

TEST_F(SisSubscriptionTest, RowStateAndWrites) {
    auto s = ZYRSISSubscription::getInstanceWithDBDelegate(db_->delegate());
    EXPECT_TRUE(s->isNew());
    // A fresh object is both new and dirty; the save below inserts it and clears both flags.
    EXPECT_TRUE(s->isDirty());
    EXPECT_EQ(s->appname(), u"zyr");
    EXPECT_EQ(s->protocol(), u"TCN");
    s->setDomain(u"D");
    s->setPackage(u"P");
    s->setSyncGroup(u"g");
    s->save();
    EXPECT_FALSE(s->isNew());
    EXPECT_FALSE(s->isDirty());
    // Setters compare before they mark: "g" and 0 are the values already held, so the object stays
    // clean.
    s->setSyncGroup(u"g");
    s->setInterval(0);
    EXPECT_FALSE(s->isDirty()) << "the same values change nothing";

    // Neither new nor dirty: save writes nothing (a row deleted behind its back stays deleted).
    exec(u"delete from zyr_sis_subscription");
    s->save();
    EXPECT_TRUE(rows().empty());
    // 3 differs from the stored 0, so the object is dirty but not new. Its save therefore takes
    // the update path, finds no row and raises 3201.
    s->setInterval(3);
    try {
        s->save();
        // ADD_FAILURE records the failure and carries on, so the checks after the try block still
        // run.
        ADD_FAILURE() << "an update without a row succeeded";
    } catch (const ZYRPersistenceException& e) {
        EXPECT_EQ(e.errorCode(), 3201);
    }
    EXPECT_TRUE(rows().empty()) << "rolled back";
    s->delete_();
    EXPECT_TRUE(s->isDeleted()) << "deleting a missing row succeeds";
    // A missing row is an error for load but an ordinary answer for find, which returns null
    // below.
    try {
        (void)s->load(*s->_pk());
        ADD_FAILURE() << "load of a missing row succeeded";
    } catch (const ZYRObjectNotFoundException& e) {
        EXPECT_EQ(e.errorCode(), 3004);
        EXPECT_EQ(e.message(), u"-load: in ZYRSISSubscription: entity not found in database");
    }
    EXPECT_EQ(s->find(key(u"g")), nullptr);
}

TEST_F(SisSubscriptionTest, FindAllRefreshAndMerge) {
    for (const char16_t* name : {u"a", u"b", u"c"}) {
        auto s = ZYRSISSubscription::getInstanceWithDBDelegate(db_->delegate());
        s->setDomain(std::u16string(TestPackageDB::kDomainName));
        s->setPackage(std::u16string(TestPackageDB::kPackageName));
        // The three rows share domain, package and client id, so the group name alone keeps their
        // keys apart.
        s->setSyncGroup(name);
        s->create();
    }
    const auto searcher = ZYRSISSubscription::getInstanceWithDBDelegate(db_->delegate());
    EXPECT_EQ(searcher->findAll()->size(), 3);
    const auto page = searcher->findAll(1, 1);
    ASSERT_EQ(page->size(), 1);
    const auto found = std::dynamic_pointer_cast<ZYRSISSubscription>(page->item(0));
    EXPECT_EQ(found->dbDelegate(), db_->delegate()) << "bound to the searcher's delegate";

    auto b = searcher->load(key(u"b"));
    // The table now says 9 while b still holds the value it loaded. The unsaved 1 set next must
    // lose to the 9 on refresh, which also leaves b clean.
    exec(u"update zyr_sis_subscription set \"l\"=9 where \"sync_group\"='b'");
    b->setInterval(1);
    b->refresh();
    EXPECT_EQ(b->interval(), 9);
    EXPECT_FALSE(b->isDirty());

    // This instance has no delegate of its own; the merge goes through the searcher's delegate and
    // writes at once, as the reload of b shows.
    auto other = ZYRSISSubscription::getInstance();
    other->copyAll(*b);
    other->setEnable(true);
    const auto merged = searcher->merge(*other);
    EXPECT_TRUE(searcher->load(key(u"b"))->enable());
    EXPECT_FALSE(merged->isDirty());
    // Changing the group changes the key from b to d, which has no row. The merge then inserts,
    // taking the count from 3 to 4, and leaves b's row in place.
    other->setSyncGroup(u"d");
    other->setIsNew(true);
    (void)searcher->merge(*other);
    EXPECT_EQ(searcher->findAll()->size(), 4) << "a key without a row is inserted";
}

TEST_F(SisSubscriptionTest, JsonForms) {
    auto s = ZYRSISSubscription::getInstance();
    s->setDomain(u"D");
    s->setSyncGroup(u"g");
    s->setAddress(std::u16string(u"addr"));
    const auto json = s->toJSON();
    EXPECT_EQ(json->getChar(u"_op"), u'C') << "new wins over dirty";
    // Key members that were never set are written as empty strings and not left out, so the key
    // text keeps the same four members in the same order.
    EXPECT_EQ(platform::u8(s->keyToString()), "{\"domain\":\"D\",\"package\":\"\",\"syncGroup\":\"g\",\"clientId\":\"\"}");

    const auto back = ZYRSISSubscription::fromJSON(json);
    EXPECT_EQ(back->syncGroup(), u"g");
    EXPECT_EQ(back->address(), u"addr");
    EXPECT_TRUE(back->isNew());
    // Setting members while reading the JSON would leave the object dirty; "C" restores it as new
    // and clean instead.
    EXPECT_FALSE(back->isDirty()) << "the flags come from \"_op\"";
    auto plain = ZYRJsonObject::getInstance();
    // Without "_op" the object stays new, as getInstance made it.
    plain->setInt(u"interval", 4);
    const auto fromPlain = ZYRSISSubscription::fromJSON(plain);
    EXPECT_EQ(fromPlain->interval(), 4);
    EXPECT_TRUE(fromPlain->isNew());
    EXPECT_EQ(fromPlain->appname(), u"zyr") << "members not given keep their values";

    auto list = ZYRObjectList::getInstance();
    list->add(s);
    list->add(back);
    const auto array = ZYRSISSubscription::toJSONList(list);
    EXPECT_EQ(ZYRSISSubscription::fromJSONList(array)->size(), 2);
    // Null converts to null in both directions, without raising.
    EXPECT_EQ(ZYRSISSubscription::fromJSON(nullptr), nullptr);
    EXPECT_EQ(ZYRSISSubscriptionKey::toJSON(nullptr), nullptr);
}

}  // namespace
}  // namespace objectlayer
