// A table shaped like a KOLVA replicated table, in the database file that the object layer created for the test
// package, synchronised down and up in one session against the loopback server; the server knows the file's
// tables only as the package helper describes them from the file's catalogue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRConnectionSyncParams.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseManager.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "packages/support/PackageSyncSupport.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"

namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncDownloadOp;
using testsupport::SyncPlan;
using testsupport::SyncRow;
using testsupport::SyncTableSchema;
using testsupport::SyncTestServer;
using testsupport::SyncTime;

// varchar business columns, the decimal(20,0) key with the tinyint pending flag, char(1) _pc, two long varchars,
// a date and a time, the decimal(20,0) system columns, and an index on the city.
const char16_t* const kCreateVisit =
    u"CREATE TABLE \"test_1_0_visit\" (\"surrogateKey\" decimal(20,0) NOT NULL, \"name\" varchar(40), "
    u"\"city\" varchar(60), \"notes\" long varchar, \"cvpOperation\" long varchar, \"visitDate\" date, "
    u"\"visitTime\" time, \"amount\" decimal(28,8), \"pending\" tinyint NOT NULL, \"_pc\" char(1) DEFAULT 'N', "
    u"\"_rp\" decimal(20,0) DEFAULT 0, \"_rf\" decimal(20,0) DEFAULT 0, \"_rc\" decimal(20,0) DEFAULT 0, "
    u"\"_ds\" tinyint DEFAULT 0, PRIMARY KEY (\"surrogateKey\", \"pending\"))";

// Each test gets a fixture object of its own, and with it a new home and database handle. The
// three helpers each take a connection and hand it back, so the steps of a test pass state to one
// another through the database, not through an open connection.
class PackageTablesSync : public ::testing::Test {
  protected:
    // Runs before each test body. The operationreplay table that the tests use comes from here, as
    // no statement below creates it.
    void SetUp() override { db_->createDatabase(); }

    void exec(const std::u16string& sql) {
        // The cast is unchecked: it holds as long as getConnectionWrapper() hands out the Impl
        // class, through which executeNonQuery() is called here.
        auto wrapper =
            std::static_pointer_cast<objectlayer::zyr_qk_db_ConnectionWrapperImpl>(db_->getConnectionWrapper());
        wrapper->executeNonQuery(sql);
        // The commit makes the statement's effect visible to whichever connection the next step
        // takes. A failed commit returns from exec() alone, and the calling test carries on with
        // its next statement.
        ASSERT_TRUE(wrapper->commit()) << platform::u8(sql);
        wrapper->releaseToPool();
    }
    // Returns the first result column as UTF-8 text, one entry per row, so a query without rows
    // gives an empty vector. SQL NULL becomes the text NULL. A test that wants several values must
    // join them into one column in the query.
    std::vector<std::string> column(const std::u16string& sql) {
        const auto connection = db_->getConnectionWrapper();
        const auto statement = connection->prepareStatement(sql);
        const auto result = statement->executeQuery();
        std::vector<std::string> out;
        while (result->next())
            out.push_back(result->isNull(1, u"c") ? "NULL" : platform::u8(result->getString(1, u"c").value_or(u"")));
        // Closed from the inside out: the result hangs on the statement and the statement on the
        // connection, which goes back to the pool last.
        result->close();
        statement->close();
        connection->releaseToPool();
        return out;
    }
    // Runs one session for the named publications. The port is read from the server object, so
    // that must exist before the call. Nothing is returned: the caller judges the session by the
    // server's refusals and uploads and by the rows now in the file.
    void sync(const SyncTestServer& server, const std::u16string& publications) {
        auto p = objectlayer::ZYRConnectionSyncParams::getInstance();
        p->setVersion(u"v1");
        p->setUserName(u"alice@TESTDOMAIN");
        p->setPassword(u"s3cret");
        p->setStreamParams(u"host=127.0.0.1;port=" + platform::u16(std::to_string(server.port())));
        p->setPublications(publications);
        auto wrapper = db_->getConnectionWrapper();
        db_->manager()->synchronize(wrapper, p, nullptr, nullptr);
        wrapper->releaseToPool();
    }

    // Members are built in declaration order and destroyed in reverse, so home_ is in place when
    // create() runs for db_ and outlasts the handle. Swapping the two lines would break that.
    objectlayer::testing::TempHome home_;
    std::shared_ptr<testpkg::TestPackageDB> db_ = testpkg::TestPackageDB::create();
};

TEST_F(PackageTablesSync, TheHelperDescribesTheFileAsTheEngineHoldsIt) {
    exec(kCreateVisit);
    exec(u"CREATE INDEX \"visit_city\" ON \"test_1_0_visit\" (\"city\")");
    // The descriptions follow the order of the names asked for, so the visit table is at 0 and the
    // replay table at 1.
    const auto tables = packagetest::describeTables(*db_, {"test_1_0_visit", "test_1_0_operationreplay"});
    ASSERT_EQ(tables.size(), 2u);
    const SyncTableSchema& visit = tables[0];
    std::vector<std::string> columns;
    for (const auto& c : visit.columns)
        columns.push_back(c.name + " " + testsupport::syncTypeName(c) + (c.nullable ? " null" : ""));
    // The catalogue's types differ from the CREATE TABLE text: decimal comes back as numeric and
    // char(1) as varchar(1). The two columns without "null" are those declared NOT NULL.
    EXPECT_EQ(columns, (std::vector<std::string>{
                           "surrogateKey numeric(20,0)", "name varchar(40) null", "city varchar(60) null",
                           "notes long varchar null", "cvpOperation long varchar null", "visitDate date null",
                           "visitTime time null", "amount numeric(28,8) null", "pending tinyint",
                           "_pc varchar(1) null", "_rp numeric(20,0) null", "_rf numeric(20,0) null",
                           "_rc numeric(20,0) null", "_ds tinyint null"}));
    // Keys and indexes are given as zero-based column positions: surrogateKey is 0, pending is 8,
    // and the indexed city is 2.
    EXPECT_EQ(visit.key, (std::vector<int>{0, 8}));
    EXPECT_EQ(visit.indexed, (std::vector<int>{2}));
    EXPECT_EQ(tables[1].name, "test_1_0_operationreplay");
    EXPECT_EQ(tables[1].key, (std::vector<int>{0}));
    // A table name absent from the catalogue is an error, not a shorter result.
    EXPECT_THROW(packagetest::describeTables(*db_, {"test_1_0_nothing"}), std::invalid_argument);
}

TEST_F(PackageTablesSync, AKolvaShapedTableGoesDownAndUpInOneSession) {
    exec(kCreateVisit);
    exec(u"CREATE INDEX \"visit_city\" ON \"test_1_0_visit\" (\"city\")");
    // The publication name must match in three places: here, in the plan's download map and in the
    // call to sync().
    exec(u"CREATE PUBLICATION \"visits\" (TABLE \"test_1_0_visit\", TABLE \"test_1_0_operationreplay\")");
    // The key has 20 digits and exceeds the largest int64_t, so it survives only as a decimal. The
    // last four columns are left out and take their DEFAULT 0, which the uploaded row must then
    // show.
    exec(u"INSERT INTO \"test_1_0_visit\" (\"surrogateKey\", \"name\", \"city\", \"notes\", \"cvpOperation\", "
         u"\"visitDate\", \"visitTime\", \"amount\", \"pending\", \"_pc\") VALUES (12345678901234567890, 'Bar Sol', "
         u"'Sevilla', 'visita', '{\"op\":\"C\"}', '2024-02-29', '08:15:30.250000', -12.5, 1, 'C')");
    exec(u"INSERT INTO \"test_1_0_operationreplay\" (\"id\", \"remoteId\", \"component\", \"entityKey\", "
         u"\"operation\", \"parameters\", \"attributes\") VALUES (7, 'dev1', 'TEST.Visit', '12345678901234567890', "
         u"'create', '{\"entity\":{\"name\":\"Bar Sol\"}}', '{}')");

    // Must follow the CREATE TABLE above, because the server's idea of the tables is read from the
    // catalogue at this moment.
    SyncTestServer server(SyncTestServer::Transport::http, packagetest::describeTables(*db_));
    const std::string longText(3000, 'x');
    SyncPlan plan;
    // The 14 cells stand in the column order of kCreateVisit. Several sit at a limit: 0.00000001
    // is the smallest step of decimal(28,8), twenty nines fill decimal(20,0), and the time is one
    // microsecond short of midnight. pending is 0, which keeps this row apart from the local one
    // with 1.
    plan.download["visits"]["test_1_0_visit"] = {
        {SyncDownloadOp::upsert,
         {SyncDecimal{"1001"}, std::string("Casa Pepe"), std::string("Madrid"), longText, std::string("{}"),
          SyncDate{2023, 12, 31}, SyncTime{23, 59, 59, 999999}, SyncDecimal{"0.00000001"}, int64_t{0},
          std::string("N"), SyncDecimal{"0"}, SyncDecimal{"0"}, SyncDecimal{"99999999999999999999"}, int64_t{0}},
         0,
         {}}};
    server.setPlan(plan);
    sync(server, u"visits");
    // The streamed message is evaluated only on failure, so front() isn't called on an empty list.
    EXPECT_TRUE(server.refusals().empty()) << server.refusals().front();

    // Joined into one column for column(). The engine writes the amount without a leading zero,
    // and the length of 3000 shows that the long text arrived whole.
    EXPECT_EQ(column(u"SELECT \"name\" || '|' || \"surrogateKey\" || '|' || \"visitDate\" || '|' || \"amount\" || "
                     u"'|' || \"_rc\" || '|' || length(\"notes\") FROM \"test_1_0_visit\" WHERE \"pending\" = 0"),
              std::vector<std::string>{"Casa Pepe|1001|2023-12-31|.00000001|99999999999999999999|3000"});
    // The 999999 microseconds sent read back as .999: the text stops at milliseconds and is cut,
    // not rounded up.
    EXPECT_EQ(column(u"SELECT \"visitTime\" FROM \"test_1_0_visit\" WHERE \"surrogateKey\" = 1001"),
              std::vector<std::string>{"23:59:59.999"});

    // Kept in a local because visit points into it and replayRecords() reads it again below.
    const auto uploaded = server.committedUploads();
    const testsupport::SyncUploadedRow* visit = nullptr;
    for (const auto& row : uploaded)
        if (row.table == "test_1_0_visit")
            visit = &row;
    ASSERT_NE(visit, nullptr);
    // Cells arrive at the column's scale, so the inserted -12.5 is -12.50000000 here, and the time
    // keeps its microseconds.
    EXPECT_EQ(visit->row,
              (SyncRow{SyncDecimal{"12345678901234567890"}, std::string("Bar Sol"), std::string("Sevilla"),
                       std::string("visita"), std::string("{\"op\":\"C\"}"), SyncDate{2024, 2, 29},
                       SyncTime{8, 15, 30, 250000}, SyncDecimal{"-12.50000000"}, int64_t{1}, std::string("C"),
                       SyncDecimal{"0"}, SyncDecimal{"0"}, SyncDecimal{"0"}, int64_t{0}}));

    // The upload also holds the visit row, yet just one record comes out, built from the
    // operationreplay row with id 7.
    const auto replays = packagetest::replayRecords(*db_, uploaded);
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(replays[0].requestId, testsupport::SyncValue{int64_t{7}});
    EXPECT_EQ(replays[0].operation, "create");
    EXPECT_EQ(replays[0].component, "TEST.Visit");
    EXPECT_EQ(replays[0].entityKey, "12345678901234567890");
    // The cast gives null if the parameters were parsed into another kind of value, and the fatal
    // check stops the test before the pointer is used.
    const auto parameters = std::dynamic_pointer_cast<objectlayer::ZYRJsonObject>(replays[0].parameters);
    ASSERT_TRUE(parameters);
    const auto entity = parameters->getObject(u"entity");
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->getString(u"name"), u"Bar Sol");
}

}  // namespace
