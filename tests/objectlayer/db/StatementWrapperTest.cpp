#include "DbTestSupport.h"
#include "objectlayer/util/ZYRNumberUtil.h"

namespace objectlayer::dbtest {
namespace {

class StatementWrapperTest : public DbTest {
  protected:
    void SetUp() override {
        exec(
            {u"CREATE TABLE d (id INTEGER PRIMARY KEY, body LONG VARCHAR NULL, data LONG BINARY NULL, "
             u"flag BIT NULL, small SMALLINT NULL, big BIGINT NULL, ratio DOUBLE NULL, name VARCHAR(20) NULL)"});
        cw_ = connect();
    }
    void TearDown() override { cw_->releaseToPool(); }

    std::shared_ptr<ZYRResultSetWrapper> select(const std::u16string& sql) {
        statement_ = cw_->prepareStatement(sql);
        return statement_->executeQuery();
    }

    std::shared_ptr<Wrapper> cw_;
    std::shared_ptr<ZYRStatementWrapper> statement_;
};

TEST_F(StatementWrapperTest, LongTextsGoInAndComeOutWhole) {
    for (size_t length : {size_t{10}, size_t{32767}, size_t{40000}, size_t{100000}}) {
        const std::u16string text(length, u'x');
        auto insert = cw_->prepareStatement(u"INSERT INTO d (id, body) VALUES (?, ?)");
        insert->setInt(1, u"id", static_cast<int32_t>(length));
        insert->setString(2, u"body", text);
        insert->executeInsert();
        auto rows = select(platform::format(u"SELECT body, LENGTH(body) FROM d WHERE id = %d", length));
        ASSERT_TRUE(rows->next());
        EXPECT_EQ(rows->getLong(2, u"len"), static_cast<int64_t>(length));
        EXPECT_EQ(rows->getString(1, u"body"), text);
        // A second read of the same value gives it whole again.
        EXPECT_EQ(rows->getString(1, u"body"), text);
        rows->close();
    }
}

TEST_F(StatementWrapperTest, TypedValuesRoundTrip) {
    auto insert =
        cw_->prepareStatement(u"INSERT INTO d (id, flag, small, big, ratio, name, data) VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert->setInt(1, u"id", 1);
    insert->setBoolean(2, u"flag", true);
    insert->setShort(3, u"small", -1234);
    insert->setLong(4, u"big", INT64_C(-9000000000000));
    insert->setDouble(5, u"ratio", 2.5);
    insert->setString(6, u"name", u"\u00e9t\u00e9");
    insert->setBinary(7, u"data", ZYRStatementWrapper::Binary{1, 2, 0, 255});
    insert->executeInsert();
    insert->setInt(1, u"id", 2);
    insert->setNullableBoolean(2, u"flag", nullptr);
    insert->setNullableShort(3, u"small", nullptr);
    insert->setInteger(4, u"big", std::nullopt);
    insert->setNull(5, u"ratio");
    insert->setString(6, u"name", std::nullopt);
    insert->setBinary(7, u"data", ZYRStatementWrapper::Binary{});
    insert->executeInsert();

    auto rows = select(u"SELECT flag, small, big, ratio, name, data FROM d ORDER BY id");
    ASSERT_TRUE(rows->next());
    EXPECT_TRUE(rows->getBoolean(1, u"flag"));
    EXPECT_EQ(rows->getShort(2, u"small"), -1234);
    EXPECT_EQ(ZYRNumberUtil::getShort_n(rows->getNullableShort(2, u"small")), -1234);
    EXPECT_EQ(rows->getLong(3, u"big"), INT64_C(-9000000000000));
    EXPECT_EQ(rows->getDouble(4, u"ratio"), 2.5);
    EXPECT_EQ(rows->getString(5, u"name"), u"\u00e9t\u00e9");
    EXPECT_EQ(rows->getBinary(6, u"data"), (ZYRStatementWrapper::Binary{1, 2, 0, 255}));
    ASSERT_TRUE(rows->next());
    EXPECT_TRUE(rows->isNull(1, u"flag"));
    EXPECT_EQ(rows->getNullableLong(3, u"big"), nullptr);
    EXPECT_EQ(rows->getNullableBoolean(1, u"flag"), nullptr);
    EXPECT_EQ(rows->getNullableString(5, u"name"), std::nullopt);
    EXPECT_EQ(rows->getBinary(6, u"data"), std::nullopt) << "empty binary reads as absent";
    EXPECT_EQ(rows->getBigString(5, u"name"), std::nullopt);
    rows->close();
}

TEST_F(StatementWrapperTest, UpdatesThatChangeNothingRaise3201DeletesDoNot) {
    auto update = cw_->prepareStatement(u"UPDATE d SET name = 'x' WHERE id = 404");
    try {
        update->executeUpdate(false);
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3201);
        EXPECT_EQ(error.message(), u"update affected no rows");
    }
    auto remove = cw_->prepareStatement(u"DELETE FROM d WHERE id = 404");
    EXPECT_NO_THROW(remove->executeDelete(false));
    EXPECT_EQ(remove->rowsExecuted(), 0u);
    auto failing = cw_->prepareStatement(u"INSERT INTO d (id) VALUES (?)");
    failing->setInt(1, u"id", 7);
    failing->execute();
    try {
        failing->execute();
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3201);
        EXPECT_EQ(error.message()->substr(0, 1), u"-");
    }
}

TEST_F(StatementWrapperTest, CursorMovesKeepThePosition) {
    for (int i = 1; i <= 5; ++i)
        cw_->executeNonQuery(platform::format(u"INSERT INTO d (id) VALUES (%d)", i));
    ASSERT_TRUE(cw_->commit());
    auto rows = select(u"SELECT id FROM d ORDER BY id");
    EXPECT_EQ(statement_->executeQuery(), rows) << "a second executeQuery returns the same result set";
    EXPECT_EQ(rows->count(), 5);
    EXPECT_EQ(rows->getRow(), 0);
    EXPECT_FALSE(rows->absolute(0));
    EXPECT_TRUE(rows->absolute(3));
    EXPECT_EQ(rows->getRow(), 3);
    EXPECT_EQ(rows->getInt(1, u"id"), 3);
    EXPECT_FALSE(rows->relative(3));
    EXPECT_EQ(rows->getInt(1, u"id"), 3);
    EXPECT_TRUE(rows->first());
    EXPECT_FALSE(rows->previous());
    EXPECT_EQ(rows->getRow(), 1);
    EXPECT_EQ(rows->getInt(1, u"id"), 1);
    EXPECT_TRUE(rows->last());
    EXPECT_EQ(rows->getRow(), 5);
    EXPECT_TRUE(rows->previous());
    EXPECT_EQ(rows->getInt(1, u"id"), 4);
    EXPECT_TRUE(rows->afterLast());
    EXPECT_EQ(rows->getRow(), 6);
    EXPECT_TRUE(rows->absolute(2));
    EXPECT_EQ(rows->getInt(1, u"id"), 2);
    EXPECT_EQ(rows->count(), 5);
    EXPECT_EQ(rows->getInt(1, u"id"), 2) << "count leaves the cursor where it was";
    rows->close();
    EXPECT_EQ(rows->getRow(), 0);
    EXPECT_FALSE(rows->next());
}

TEST_F(StatementWrapperTest, ObjectsOutlivingTheirConnectionStayInert) {
    auto statement = cw_->prepareStatement(u"SELECT id FROM d");
    auto rows = statement->executeQuery();
    cw_->close();
    EXPECT_FALSE(rows->next());
    EXPECT_THROW(statement->setInt(1, u"id", 1), ZYRPersistenceException);
    rows->close();
    statement->close();
}

}  // namespace
}  // namespace objectlayer::dbtest
