// The package database class of KOLVA on a database file in a temporary home: its identity, the pending check, its
// schema and the delegate's operations on it; what every package database shares (DatabaseBehaviour.h) runs here
// on KOLVA's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "KolvaTestPackage.h"
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"
#include "objectlayer/persistence/ZYRAbstractStructure.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/query/metadata/ZYRClassRegistry.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/KolvaPackage.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "packages/support/DatabaseBehaviour.h"
#include "platform/text/Utf.h"

namespace kolva {
namespace {

using namespace objectlayer;

// Checks a package database at three levels: its settings, the SQL text its delegate generates,
// and a real file created from that SQL. The first two need only a fresh object from make(), while
// tests that read or write rows call createDatabase() first. Row changes go through a pooled
// connection and a transaction that is committed, and the connection is released before the
// database object is asked about the result. The last lines run the shared package database tests
// with this package's traits.
class KolvaDatabaseTest : public ::testing::Test {
  protected:
    // Builds a new object on each call instead of using instance(), so no test inherits
    // connections or profile changes from another. The file itself does not exist until the caller
    // runs createDatabase().
    std::shared_ptr<ZYR_KOLVAKOLVADB> make() {
        auto db = std::make_shared<ZYR_KOLVAKOLVADB>(ZYR_KOLVAKOLVADB::Token{});
        db->getConnectionProfile()->setFlushForTesting(false);  // as the package fixtures open their files
        return db;
    }

    // GoogleTest creates a fixture object per test, so each test has its own home. It outlives the
    // databases, which are local to the test bodies.
    objectlayer::testing::TempHome home_;
};

TEST_F(KolvaDatabaseTest, IdentityAndDefaultsWithoutPushedSettings) {
    const auto db = make();
    EXPECT_EQ(db->name(), u"KOLVA1_0");
    EXPECT_EQ(db->getPackageName(), u"KOLVA:1.0");
    EXPECT_EQ(db->getProtocolVersion(), 4);
    EXPECT_EQ(db->syncParamsVersion(), u"KOLVAET_kolva.1_0");
    EXPECT_EQ(db->connectionProfile()->getPageSize(), 4096);
    const auto sync = db->getSynchronizationProfile();
    EXPECT_EQ(sync->item(u"qzPort"), u"2480");
    EXPECT_EQ(sync->item(u"qzStreamType"), u"https") << "certificate-checked TLS unless the server says otherwise";
    EXPECT_EQ(sync->item(u"qzStreamParams"), u"trusted_certificates=");
    EXPECT_EQ(sync->item(u"qzUrlSuffix"), u"url_suffix=");
    EXPECT_EQ(sync->item(u"qzHost"), std::u16string(ZYR_KOLVAKOLVADB::kDefaultSyncHost));
    EXPECT_FALSE(sync->isUserDefinedNetworkProtocol());
    // Repeated calls answer the same shared object, in contrast to make().
    EXPECT_EQ(ZYR_KOLVAKOLVADB::instance(), ZYR_KOLVAKOLVADB::instance());
}

TEST_F(KolvaDatabaseTest, PendingOperationsAreReadFromTheRows) {
    const auto db = make();
    // Asking before the file exists must answer false and not raise an error.
    EXPECT_FALSE(db->hasPendingOperations()) << "no database yet";
    db->createDatabase();
    EXPECT_FALSE(db->hasPendingOperations());
    const auto connection = db->getConnectionWrapper();
    {
        const auto transaction = connection->beginTransaction();
        const auto statement =
            connection->prepareStatement(u"insert into kolva_1_0_pdv_ldctrl (c, a, pending) values (1, 'P1', 0)");
        // executeDelete() serves here for statements that change rows and return none, including
        // this insert and the update below.
        statement->executeDelete(false);
        statement->close();
        transaction->commit();
    }
    connection->releaseToPool();
    EXPECT_FALSE(db->hasPendingOperations()) << "a row that is not pending";
    const auto again = db->getConnectionWrapper();
    {
        const auto transaction = again->beginTransaction();
        // Only the flag of the existing row changes, so the switch from false to true below can
        // come from nothing but the "pending" column.
        const auto statement = again->prepareStatement(u"update kolva_1_0_pdv_ldctrl set pending = 1 where c = 1");
        statement->executeDelete(false);
        statement->close();
        transaction->commit();
    }
    again->releaseToPool();
    EXPECT_TRUE(db->hasPendingOperations());
    // No replay row was written here; one pending entity row is enough for this check to answer
    // true as well.
    EXPECT_TRUE(db->checkAllReplayPending());
}

TEST_F(KolvaDatabaseTest, TheSchemaHasATablePerEntityAndOriginalStatesForPendingOnes) {
    const auto db = make();
    // The statements are generated from the metadata, so this test needs no database file.
    const auto statements = db->delegate()->sqlCreateStatements();
    // Counts statements by how they begin. Callers include the closing quote and bracket where a
    // name could be the start of another: the prefix for "kolva_1_0_pdv" then does not also count
    // "kolva_1_0_pdv_os".
    const auto count = [&](const std::u16string& prefix) {
        return std::count_if(statements.begin(), statements.end(),
                             [&](const std::u16string& sql) { return sql.starts_with(prefix); });
    };
    const auto& entities = db->metaData()->entityList();
    ASSERT_EQ(entities->size(), 233);
    int32_t pending = 0;
    for (int32_t i = 0; i < entities->size(); ++i) {
        const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities->item(i));
        ASSERT_TRUE(entity && entity->table());
        const std::u16string table = *entity->table();
        EXPECT_EQ(count(u"create table \"" + table + u"\" ("), 1) << platform::u8(table);
        // The table with the suffix _os must exist exactly once for an entity that allows pending
        // changes and must be absent for the others.
        EXPECT_EQ(count(u"create table \"" + table + u"_os\" ("), entity->allowPending() ? 1 : 0)
            << platform::u8(table);
        pending += entity->allowPending() ? 1 : 0;
        // The catalogue is a second description of the same entities. Comparing table name and
        // pending flag for each one shows when the two drift apart.
        const CatalogueEntity* catalogued = catalogueEntity(*entity->name());
        ASSERT_TRUE(catalogued);
        EXPECT_EQ(catalogued->table, table);
        EXPECT_EQ(catalogued->allowPending, entity->allowPending());
    }
    EXPECT_EQ(pending, 56);
    // The total of 291 catches surplus tables, which the checks by name in the loop would not see.
    // Adding an entity changes the first number, and one that allows pending changes also the
    // second.
    EXPECT_EQ(count(u"create table "), 233 + 56 + 2) << "with the client properties and the local storage";
    // A pull-query table: the template's columns and its key, under the kind's clause.
    EXPECT_EQ(count(u"create table \"kolva_1_0_reseller_ldctrl_pull_pq\" (\"username\" varchar(300) null,\"remoteId\" "
                    u"varchar(300) null,\"SyncpUseridParam\" varchar(48) null,\"id\" decimal(20,0) null, primary key "
                    u"(\"id\") , SYNCHRONIZE ON)"),
              1);
    EXPECT_EQ(count(u"create index \"kolva_1_0_reseller_ldctrl_pull_pq_remoteId\" on"), 1);
    // A generated entity's indexes over its business columns stand.
    EXPECT_EQ(count(u"create index \"kolva_1_0_reseller_comments_findByPrimaryKeyIndex\""), 1);
    EXPECT_EQ(count(u"create index \"kolva_1_0_pdv_prldctrl_findByPrimaryKeyIndex\""), 1);

    // One publication per group, naming its members' tables (with the original-state tables of those that keep
    // pending changes) in member order.
    EXPECT_EQ(count(u"create publication "), 25 + 1) << "and the operation replay's own";
    const auto publication = std::find_if(statements.begin(), statements.end(), [](const std::u16string& sql) {
        return sql.starts_with(u"create publication \"SyncGrpPdvLoadCtrl\"");
    });
    // Guards the dereference of the iterator below.
    ASSERT_NE(publication, statements.end());
    // The whole statement is compared, so a missing, additional or reordered table fails the test.
    EXPECT_EQ(
        *publication,
        u"create publication \"SyncGrpPdvLoadCtrl\" ( table \"kolva_1_0_pdv_ldctrl\", table "
        u"\"kolva_1_0_pdv_ldctrl_os\", table \"kolva_1_0_pdv_head_ldctrl\", table \"kolva_1_0_pdv_head_ldctrl_os\", "
        u"table \"kolva_1_0_changelogimpl\", table \"kolva_1_0_logrecordimpl\", table \"kolva_1_0_operationreplay\", "
        u"table \"zyr_sis_subscription\", table \"kolva_1_0_packageproperties\", table "
        u"\"kolva_1_0_pdv_head_ldctrl_pull_pq\", table \"kolva_1_0_pdv_ldctrl_pull_pq\", table "
        u"\"kolva_1_0_keygenerator\" )");
    EXPECT_EQ(count(u"create publication \"initialSync\" ( table \"kolva_1_0_packageproperties\", table "
                    u"\"kolva_1_0_keygenerator\" )"),
              1);
    // The name "test" gets no publication, in line with the group lookup further down, which does
    // not find it either.
    EXPECT_EQ(count(u"create publication \"test\""), 0);
    EXPECT_EQ(count(u"create publication \"operationReplay\" ( table \"kolva_1_0_operationreplay\" )"), 1);
}

TEST_F(KolvaDatabaseTest, TheEngineTakesTheWholeSchema) {
    const auto db = make();
    db->createDatabase();
    ASSERT_TRUE(db->databaseExists());
    const auto connection = db->getConnectionWrapper();
    // A failed ASSERT in the loop returns from the test early, and the destructor still gives the
    // connection back. The struct refers to the variable declared just before it, which is
    // destroyed after it, so the reference stays valid.
    struct Release {
        const std::shared_ptr<ZYRConnectionWrapper>& connection;
        ~Release() { connection->releaseToPool(); }
    } release{connection};
    // A sample of the different kinds of table: entity, original state, client-only, pull query
    // and system. Selecting from each shows that the engine accepted the statement that creates
    // it.
    for (const std::u16string table : {u"kolva_1_0_pdv", u"kolva_1_0_pdv_os", u"co_kolva_1_0_pdvsp",
                                       u"kolva_1_0_pdv_pull_pq", u"zyr_sis_subscription", u"kolva_1_0_pdv_ldctrl"}) {
        const auto statement = connection->prepareStatement(u"select count(*) from \"" + table + u"\"");
        const auto result = statement->executeQuery();
        // A count answers one row even for an empty table, so a missing row here means that the
        // query itself went wrong.
        ASSERT_TRUE(result->next()) << platform::u8(table);
        EXPECT_EQ(result->getLong(1, u"count"), 0);
        result->close();
        statement->close();
    }
}

TEST_F(KolvaDatabaseTest, TheDelegatesOperationsAreThePackages) {
    const auto db = make();
    db->createDatabase();
    EXPECT_TRUE(db->getSynchronizationGroup(u"SyncGrpEmployee"));
    EXPECT_FALSE(db->getSynchronizationGroup(u"test"));
    // Group names are matched with their exact case.
    EXPECT_FALSE(db->getSynchronizationGroup(u"syncgrpemployee"));
    EXPECT_TRUE(db->isReplayQueueEmpty());
    EXPECT_FALSE(db->isSynchronized(u"SyncGrpPdvLoadCtrl"));
    EXPECT_FALSE(db->getLastSynchronizationTime(u"SyncGrpPdvLoadCtrl"));
    EXPECT_EQ(db->getBackgroundSyncRequests()->size(), 0);
    EXPECT_TRUE(db->getDbPath().ends_with(u"/KOLVA1_0.cvl")) << platform::u8(db->getDbPath());
    // No online login has taken place in this test, and asking for its status raises an exception
    // instead of answering an empty value.
    EXPECT_THROW(db->getOnlineLoginStatus(), platform::Exception);

    db->enableChangeLog();
    // The switch is kept in the synchronisation profile as text, so "true" and "false" are
    // compared as strings.
    EXPECT_EQ(db->getSynchronizationProfile()->item(u"changeLogEnabled"), u"true");
    db->disableChangeLog();
    EXPECT_EQ(db->getSynchronizationProfile()->item(u"changeLogEnabled"), u"false");

    // Takes and releases its own connection on every call, so it can be used between the cleaning
    // calls below. An answer of -1 means that no row came back, which keeps a failed read apart
    // from an empty table.
    const auto rowsOf = [&](const std::u16string& table) {
        const auto connection = db->getConnectionWrapper();
        const auto statement = connection->prepareStatement(u"select count(*) from " + table);
        const auto result = statement->executeQuery();
        const int64_t rows = result->next() ? result->getLong(1, u"count") : -1;
        result->close();
        statement->close();
        connection->releaseToPool();
        return rows;
    };
    {
        const auto connection = db->getConnectionWrapper();
        const auto transaction = connection->beginTransaction();
        // One row goes into an entity table and one into a client-only table, committed together,
        // so that the two forms of cleanAllData() can be told apart.
        for (const std::u16string sql : {u"insert into kolva_1_0_pdv_ldctrl (c, a, pending) values (1, 'P1', 0)",
                                         u"insert into co_kolva_1_0_pdv_ldctrlsp (user_sp) values ('alice')"}) {
            const auto statement = connection->prepareStatement(sql);
            statement->executeDelete(false);
            statement->close();
        }
        transaction->commit();
        connection->releaseToPool();
    }
    db->cleanAllData();
    EXPECT_EQ(rowsOf(u"kolva_1_0_pdv_ldctrl"), 0);
    EXPECT_EQ(rowsOf(u"co_kolva_1_0_pdv_ldctrlsp"), 1) << "client-only rows stay by default";
    // Passing false gives up the default protection: the client-only table, still at 1 after the
    // first call, now drops to 0.
    db->cleanAllData(false);
    EXPECT_EQ(rowsOf(u"co_kolva_1_0_pdv_ldctrlsp"), 0);
}

}  // namespace
}  // namespace kolva

// What every package database shares, on KOLVA's.
namespace packagetest {
// The macro has to stand in the namespace in which the typed suite is defined. "Kolva" becomes the
// prefix of the generated test names.
INSTANTIATE_TYPED_TEST_SUITE_P(Kolva, PackageDatabaseTest, kolva::testing::KolvaTraits);
}  // namespace packagetest
