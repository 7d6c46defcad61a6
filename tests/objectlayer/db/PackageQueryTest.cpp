/*
 * Runs SQL through the package's executeQuery() and checks what comes back and which transaction
 * it ran in. SqlQuery does the work on the connection it is handed and returns a Rows object with
 * just the count. CountingHandler, registered with the package, counts the commits and rollbacks
 * of transactions. The table starts with two rows, so the remaining row count shows whether a
 * delete was kept or undone.
 */
#include <gtest/gtest.h>

#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRObjectQuery.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer {
namespace {

using testpkg::TestPackageDB;

// Holds a number and no cursor, so it stays usable after the statement and the connection are
// finished with.
struct Rows : ZYRQueryResultSetProtocol {
    explicit Rows(int32_t n) : count(n) {}
    int32_t getRowCount() override { return count; }
    int32_t count = 0;
};

// A query given as SQL: a select counts its rows, a delete runs as a statement.
struct SqlQuery : ZYRQueryProtocol {
    SqlQuery(int32_t op, std::u16string text, bool connected = false)
        : op(op), text(std::move(text)), connected(connected) {}
    int32_t operation() const override { return op; }
    bool isConnectedResultSetEnabled() const override { return connected; }
    std::shared_ptr<ZYRQueryResultSetProtocol> execute(ZYRConnectionWrapper& connection, const ZYRDatabaseMetaDataRBS&,
                                                       std::u16string* sql) override {
        // The SQL text is an optional output: it is appended to what the caller's string already
        // holds, and a null pointer means that nobody wants it.
        if (sql)
            *sql += text;
        auto statement = connection.prepareStatement(text);
        if (op == kDelete) {
            statement->execute();
            // Read before the statement is closed, as the count belongs to the statement.
            const auto n = static_cast<int32_t>(statement->rowsExecuted());
            statement->close();
            return std::make_shared<Rows>(n);
        }
        auto rows = statement->executeQuery();
        int32_t n = 0;
        // The rows are counted by stepping through them all. The result set is closed before the
        // statement it came from.
        while (rows->next())
            ++n;
        rows->close();
        statement->close();
        return std::make_shared<Rows>(n);
    }
    int32_t op;
    std::u16string text;
    bool connected;
};

// Derives from the default handler so that only the two transaction callbacks need to be written.
struct CountingHandler : ZYRDefaultCallbackHandler {
    void onTransactionCommit() override { ++commits; }
    void onTransactionRollback() override { ++rollbacks; }
    int commits = 0;
    int rollbacks = 0;
};

class PackageQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Registered before the rows are inserted, yet both counters are still 0 when a test
        // begins: committing on the wrapper does not go through the transaction callbacks.
        db_->registerCallbackHandler(handler_);
        auto wrapper = std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(db_->getConnectionWrapper());
        wrapper->executeNonQuery(u"insert into \"test_1_0_packageproperties\" (\"key\", \"value\") values ('a', '1')");
        wrapper->executeNonQuery(u"insert into \"test_1_0_packageproperties\" (\"key\", \"value\") values ('b', '2')");
        ASSERT_TRUE(wrapper->commit());
        wrapper->releaseToPool();
    }
    int32_t rowCount() {
        // Asks for a connected result on purpose. A disconnected select without rows returns null,
        // and getRowCount() would then be called on nothing once the table is empty.
        SqlQuery all(ZYRQueryProtocol::kSelect, u"select \"key\" from \"test_1_0_packageproperties\"", true);
        return db_->executeQuery(all)->getRowCount();
    }
    int32_t depth() {
        const auto record = std::dynamic_pointer_cast<ZYRReadWriteLockBase>(db_->dblock())->currentThreadObject();
        return record ? record->lockCount : 0;
    }

    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::create();
    std::shared_ptr<CountingHandler> handler_ = std::make_shared<CountingHandler>();
};

TEST_F(PackageQueryTest, ADisconnectedQueryWithoutRowsReturnsNothing) {
    const std::u16string none = u"select \"key\" from \"test_1_0_packageproperties\" where \"key\" = 'zz'";
    SqlQuery disconnected(ZYRQueryProtocol::kSelect, none);
    EXPECT_EQ(db_->executeQuery(disconnected), nullptr);
    // The same SQL as above, with only the connected flag changed, so the flag alone decides
    // between null and an empty result.
    SqlQuery live(ZYRQueryProtocol::kSelect, none, true);
    auto result = db_->executeQuery(live);
    ASSERT_TRUE(result) << "a live result set comes back even when empty";
    EXPECT_EQ(result->getRowCount(), 0);
    SqlQuery some(ZYRQueryProtocol::kSelect, u"select \"key\" from \"test_1_0_packageproperties\"");
    ASSERT_TRUE(db_->executeQuery(some));
    EXPECT_EQ(db_->executeQuery(some)->getRowCount(), 2);
    EXPECT_EQ(handler_->commits + handler_->rollbacks, 0) << "reads open no transaction";
    EXPECT_EQ(depth(), 0);
}

// A delete outside any transaction opens one, commits it on success and rolls it back on failure.
// From two rows, removing 'a' leaves one, and the failed delete changes nothing after that.
TEST_F(PackageQueryTest, ADeleteRunsInItsOwnTransaction) {
    SqlQuery removeA(ZYRQueryProtocol::kDelete, u"delete from \"test_1_0_packageproperties\" where \"key\" = 'a'");
    auto result = db_->executeQuery(removeA);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getRowCount(), 1);
    EXPECT_EQ(handler_->commits, 1);
    // Counting the rows is a read, so it leaves the commit counter at 1.
    EXPECT_EQ(rowCount(), 1);

    SqlQuery broken(ZYRQueryProtocol::kDelete, u"delete from \"no_such_table\"");
    EXPECT_THROW(db_->executeQuery(broken), ZYRPersistenceException);
    EXPECT_EQ(handler_->rollbacks, 1);
    EXPECT_EQ(depth(), 0) << "the lock is given back after a failure";
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(PackageQueryTest, ADeleteInsideAnOpenTransactionJoinsIt) {
    auto outer = db_->beginTransaction();
    SqlQuery removeAll(ZYRQueryProtocol::kDelete, u"delete from \"test_1_0_packageproperties\"");
    db_->executeQuery(removeAll);
    // The delete found the transaction already open and took no further hold on the lock.
    EXPECT_EQ(depth(), 1);
    // Ends the outer transaction and with it the joined delete, so both rows are back.
    outer->rollback();
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(rowCount(), 2) << "the joined delete committed nothing itself";
}

}  // namespace
}  // namespace objectlayer
