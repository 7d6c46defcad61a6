#include <gtest/gtest.h>

#include "engine/api/CVApi.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRLocalStorage.h"
#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer {
namespace {

using testpkg::TestPackageDB;

std::shared_ptr<ZYRAttributeMetaDataRBS> attribute(const char16_t* name, const char16_t* column, const char16_t* type,
                                                   const char16_t* sqlDefault = u"") {
    auto a = ZYRAttributeMetaDataRBS::getInstance();
    a->setName(std::u16string(name));
    a->setColumn(std::u16string(column));
    a->setSqlType(std::u16string(type));
    a->setSqlDefault(std::u16string(sqlDefault));
    return a;
}

std::shared_ptr<ZYREntityMetaDataRBS> entityOf(const char16_t* table,
                                               std::initializer_list<std::shared_ptr<ZYRAttributeMetaDataRBS>> list,
                                               std::initializer_list<int> keys) {
    auto entity = ZYREntityMetaDataRBS::getInstance();
    entity->setName(std::u16string(table));
    entity->setTable(std::u16string(table));
    auto attributes = ZYRObjectList::getInstance();
    for (const auto& a : list)
        attributes->add(a);
    entity->setAttributes(attributes);
    auto map = ZYRAttributeMap::getInstance();
    map->setAttributes(attributes);
    entity->setAttributeMap(map);
    auto keyList = ZYRObjectList::getInstance();
    for (int k : keys)
        keyList->add(attributes->item(k));
    entity->setKeyList(keyList);
    entity->setIndexList(ZYRObjectList::getInstance());
    return entity;
}

TEST(PackageSchema, TheTableStatementOfTheWorkedExample) {
    auto entity = entityOf(u"t",
                           {attribute(u"a", u"a", u"varchar(10)"), attribute(u"pending", u"pending", u"tinyint"),
                            attribute(u"pendingChange", u"_pc", u"char(1)", u"default 'N'"),
                            attribute(u"link", u"none", u""), attribute(u"empty", u"", u"int")},
                           {0});
    std::vector<std::u16string> statements;
    ZYRDatabaseDelegate::createTable(statements, *entity, u"\"t\"", false);
    ASSERT_EQ(statements.size(), 1u) << "no index, one statement";
    EXPECT_EQ(platform::u8(statements[0]),
              "create table \"t\" (\"a\" varchar(10) null,\"pending\" tinyint null,\"_pc\" char(1) null default 'N', "
              "primary key (\"a\", \"pending\") , SYNCHRONIZE DOWNLOAD)");
}

TEST(PackageSchema, AnIndexOverAColumnTheTableLacksWaitsOnlyWhenAsked) {
    auto entity = entityOf(u"t", {attribute(u"a", u"a", u"varchar(10)"), attribute(u"k", u"k", u"integer")}, {1});
    const auto index = [&](const char16_t* name, std::initializer_list<std::shared_ptr<ZYRAttributeMetaDataRBS>> on) {
        auto made = ZYRIndexMetaData::getInstance();
        made->setName(std::u16string(name));
        for (const auto& column : on)
            made->attributes()->add(column);
        entity->indexList()->add(made);
    };
    index(u"present", {entity->tryGetAttribute(u"a")});
    auto missing = ZYRAttributeMetaDataRBS::getInstance();
    missing->setName(std::u16string(u"b"));
    missing->setColumn(std::u16string(u"b"));
    index(u"later", {entity->tryGetAttribute(u"a"), missing});

    std::vector<std::u16string> all;
    ZYRDatabaseDelegate::createTable(all, *entity, u"\"t\"", false);
    ASSERT_EQ(all.size(), 3u) << "a registered class's indexes are all written";
    std::vector<std::u16string> present;
    ZYRDatabaseDelegate::createTable(present, *entity, u"\"t\"", false, true);
    ASSERT_EQ(present.size(), 2u);
    EXPECT_EQ(platform::u8(present[1]), "create index \"t_present\" on \"t\" (\"a\")");
}

TEST(PackageSchema, SynchronisationClauses) {
    struct Case {
        const char16_t* table;
        const char16_t* clause;
    };
    const Case cases[] = {
        {u"\"co_x\"", u", SYNCHRONIZE OFF"},
        {u"\"co_x_keygenerator\"", u", SYNCHRONIZE OFF"},  // client-only wins
        {u"\"co_x_os\"", u", SYNCHRONIZE OFF"},
        {u"\"personalization_key_values\"", u", SYNCHRONIZE ON"},
        {u"\"zyr_sis_subscription\"", u", SYNCHRONIZE ON"},
        {u"\"p_keygenerator\"", u", SYNCHRONIZE ON"},
        {u"\"p_operationreplay\"", u", SYNCHRONIZE ON"},
        {u"\"p_changelogimpl\"", u", SYNCHRONIZE ON"},
        {u"\"p_q_pull_pq\"", u", SYNCHRONIZE ON"},
        {u"\"p_keygenerator_os\"", u", SYNCHRONIZE DOWNLOAD"},
        {u"\"zyr_sis_subscription_os\"", u", SYNCHRONIZE DOWNLOAD"},
        {u"\"p_customer\"", u", SYNCHRONIZE DOWNLOAD"},
        {u"\"cox\"", u", SYNCHRONIZE DOWNLOAD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZYRDatabaseDelegate::sychronizeType(c.table), c.clause) << platform::u8(c.table);
}

TEST(PackageSchema, NamesThatCouldChangeAStatementAreRefused) {
    EXPECT_EQ(ZYRDatabaseDelegate::quotedStringFor(u"Ab_9"), u"\"Ab_9\"");
    for (const char16_t* bad : {u"", u"a\"b", u"a b", u"t\"); drop table x; --", u"a.b", u"ä"}) {
        try {
            ZYRDatabaseDelegate::quotedStringFor(bad);
            ADD_FAILURE() << "accepted " << platform::u8(bad);
        } catch (const ZYRPersistenceException& error) {
            EXPECT_EQ(error.errorCode(), ZYRDatabaseDelegate::kErrInvalidIdentifier);
        }
    }
    auto entity = entityOf(u"t", {attribute(u"a", u"a\" int, \"b", u"int")}, {0});
    std::vector<std::u16string> statements;
    EXPECT_THROW(ZYRDatabaseDelegate::createTable(statements, *entity, u"\"t\"", false), ZYRPersistenceException);
    EXPECT_TRUE(statements.empty());
}

TEST(PackageSchema, SystemEntities) {
    for (const char16_t* name : {u"PackageProperties", u"SISSubscription", u"OfflineAuthentication", u"XKeyGenerator",
                                 u"PersonalizationParameters", u"CustomerSynchronizationParameters", u"LogRecordImpl"})
        EXPECT_TRUE(ZYRDatabaseDelegate::isSystemEntity(name)) << platform::u8(name);
    for (const char16_t* name : {u"Customer", u"packageproperties", u"SISSubscriptions"})
        EXPECT_FALSE(ZYRDatabaseDelegate::isSystemEntity(name)) << platform::u8(name);
}

TEST(PackageSchema, APublicationListsOriginalStateTablesOfPendingEntitiesButNotOfSystemEntities) {
    auto business = entityOf(u"p_customer", {attribute(u"id", u"id", u"int"), attribute(u"pending", u"pending", u"tinyint")},
                             {0});
    auto system = entityOf(u"p_keygen", {attribute(u"id", u"id", u"int"), attribute(u"pending", u"pending", u"tinyint")},
                           {0});
    system->setName(std::u16string(u"XKeyGenerator"));
    auto entities = ZYRObjectList::getInstance();
    entities->add(business);
    entities->add(system);
    std::vector<std::u16string> statements;
    ZYRDatabaseDelegate::createPublication(statements, std::u16string(u"g"), entities);
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(platform::u8(statements[0]),
              "create publication \"g\" ( table \"p_customer\", table \"p_customer_os\", table \"p_keygen\" )");
}

class TestPackageSchema : public ::testing::Test {
  protected:
    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::create();
};

TEST_F(TestPackageSchema, StatementsFollowRegistrationOrder) {
    const auto statements = db_->delegate()->sqlCreateStatements();
    std::vector<std::string> heads;
    for (const auto& s : statements)
        heads.push_back(platform::u8(s.substr(0, s.find(u" (") == std::u16string::npos ? s.size() : s.find(u" ("))));
    const std::vector<std::string> expected = {
        "create table \"co_clientonlyitem\"",
        "create table \"test_1_0_customer_os\"",
        "create index \"test_1_0_customer_os_nameIdx\" on \"test_1_0_customer_os\"",
        "create table \"test_1_0_customer\"",
        "create index \"test_1_0_customer_nameIdx\" on \"test_1_0_customer\"",
        "create table \"test_1_0_customeraddress_os\"",
        "create index \"test_1_0_customeraddress_os_customerFK\" on \"test_1_0_customeraddress_os\"",
        "create table \"test_1_0_customeraddress\"",
        "create index \"test_1_0_customeraddress_customerFK\" on \"test_1_0_customeraddress\"",
        "create table \"test_1_0_operationreplay\"",
        "create table \"test_1_0_packageproperties\"",
        "create table \"test_1_0_keygenerator\"",
        "create table \"zyr_sis_subscription\"",
        "create table \"test_1_0_customerfindbyname_pull_pq\"",
        "create table \"co_test_1_0_localkeygenerator\"",
        "create table \"test_1_0_order_os\"",
        "create table \"test_1_0_order\"",
        "create table \"test_1_0_orderline_os\"",
        "create table \"test_1_0_orderline\"",
        "create table \"client_props\"",
        "create table \"co_localstorage\"",
        "create publication \"default\"",
        "create publication \"system\"",
        "create publication \"operationReplay\"",
    };
    EXPECT_EQ(heads, expected);
    EXPECT_EQ(statements[20], ZYRLocalStorage::getCreateTableSql());
    EXPECT_EQ(platform::u8(statements[14]),
              "create table \"co_test_1_0_localkeygenerator\" (\"first_id\" decimal(20,0) null,\"last_id\" "
              "decimal(20,0) null,\"next_id\" decimal(20,0) null,\"remote_id\" varchar(300) null,\"batch_id\" "
              "decimal(20,0) null, primary key (\"remote_id\", \"batch_id\") , SYNCHRONIZE OFF)");
    EXPECT_EQ(platform::u8(statements[19]),
              "create table \"client_props\" (\"key\" varchar(255) not null , \"value\" varchar(255) not null , "
              "primary key(\"key\"), SYNCHRONIZE OFF)");
    EXPECT_EQ(platform::u8(statements[21]),
              "create publication \"default\" ( table \"test_1_0_customer\", table \"test_1_0_customer_os\", table "
              "\"test_1_0_customeraddress\", table \"test_1_0_customeraddress_os\", table "
              "\"test_1_0_customerfindbyname_pull_pq\" )");
    EXPECT_EQ(platform::u8(statements[22]),
              "create publication \"system\" ( table \"test_1_0_packageproperties\", table "
              "\"test_1_0_keygenerator\", table \"zyr_sis_subscription\" )");
    EXPECT_EQ(platform::u8(statements[23]),
              "create publication \"operationReplay\" ( table \"test_1_0_operationreplay\" )");
    EXPECT_NE(statements[0].find(u", SYNCHRONIZE OFF)"), std::u16string::npos);
}

// The schema objects of the created file.
struct TableFacts {
    bool exists = false;
    int syncType = -1;
    int indexCount = -1;
    bool inDefault = false;
    bool inSystem = false;
};

TableFacts factsOf(ZYRConnectionWrapper& wrapper, const char* table) {
    TableFacts facts;
    CVDatabaseSchema* schema = wrapper.getConnection()->GetDatabaseSchema();
    if (schema == nullptr)
        return facts;
    if (CVTableSchema* t = schema->GetTableSchema(table)) {
        facts.exists = true;
        facts.syncType = t->GetTableSyncType();
        facts.indexCount = t->GetIndexCount();
        facts.inDefault = t->BelongsToPublication("default");
        facts.inSystem = t->BelongsToPublication("system");
        t->Close();
    }
    schema->Close();
    return facts;
}

TEST_F(TestPackageSchema, TheFirstConnectionCreatesTheDatabaseFromTheSchema) {
    EXPECT_FALSE(db_->databaseExists());
    auto wrapper = db_->getConnectionWrapper();
    EXPECT_TRUE(db_->databaseExists());

    // The engine's table kinds: "SYNCHRONIZE ON" is its ordinary synchronised table (0).
    constexpr int kSynchronized = 0, kNoSync = 1, kDownloadOnly = 3;
    struct Case {
        const char* table;
        int syncType;
        bool inDefault;
        bool inSystem;
    };
    const Case cases[] = {
        {"co_clientonlyitem", kNoSync, false, false},
        {"test_1_0_customer", kDownloadOnly, true, false},
        {"test_1_0_customer_os", kDownloadOnly, true, false},
        {"test_1_0_customeraddress", kDownloadOnly, true, false},
        {"test_1_0_operationreplay", kSynchronized, false, false},
        {"test_1_0_keygenerator", kSynchronized, false, true},
        {"test_1_0_packageproperties", kDownloadOnly, false, true},
        {"zyr_sis_subscription", kSynchronized, false, true},
        {"test_1_0_customerfindbyname_pull_pq", kSynchronized, true, false},
        {"co_test_1_0_localkeygenerator", kNoSync, false, false},
        {"client_props", kNoSync, false, false},
        {"co_localstorage", kNoSync, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const TableFacts facts = factsOf(*wrapper, c.table);
        ASSERT_TRUE(facts.exists);
        EXPECT_EQ(facts.syncType, c.syncType);
        EXPECT_EQ(facts.inDefault, c.inDefault);
        EXPECT_EQ(facts.inSystem, c.inSystem);
    }
    // The primary key and the name index.
    EXPECT_EQ(factsOf(*wrapper, "test_1_0_customer").indexCount, 2);
    wrapper->releaseToPool();
}

}  // namespace
}  // namespace objectlayer
