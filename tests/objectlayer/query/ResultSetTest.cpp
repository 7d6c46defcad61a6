/*
 * Checks the two ways a query result delivers its rows: from a list held in memory and from a live
 * database cursor. The in-memory tests build small results with rowsOf and use codeOf to turn a
 * thrown exception into a code and a reason. The connected tests run on the fixture's database,
 * where wrappers around the real cursor and statement write each close into one shared log, so
 * that the order and number of closes can be compared. In both modes rows and columns are numbered
 * from 1, and the connected tests rely on co_clientonlyitem holding four rows with the ids 1 to 4.
 */
#include <gtest/gtest.h>

#include <thread>

#include "QueryFixture.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/query/ZYRQueryResultSet.h"
#include "objectlayer/query/ZYRQueryRows.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRStringUtil.h"

namespace objectlayer::querytest {
namespace {

// A disconnected result of `n` rows over the columns "name" (text) and "n" (int, null in every second row).
std::shared_ptr<ZYRQueryResultSet> rowsOf(int32_t n) {
    auto result = ZYRQueryResultSet::getInstance();
    auto names = ZYRStringList::getInstance();
    // Names and types are parallel lists: the entry at index 0 of each describes column 1.
    names->addThis(u"name").addThis(u"n");
    auto types = ZYRObjectList::getInstance();
    types->addThis(ZYRDataType::nullableStringType()).addThis(ZYRDataType::nullableIntType());
    result->setColumnNames(names);
    result->setColumnTypes(types);
    for (int32_t i = 0; i < n; ++i) {
        auto row = ZYRDataValueList::getInstance();
        // The digit is a single character counted up from '1', so the names are "row1", "row2" and
        // so on only for n up to 9.
        row->addObject(ZYRDataValue::fromString(u"row" + std::u16string(1, static_cast<char16_t>(u'1' + i))));
        // The cast gives both branches of the conditional one type. A null value is stored as a
        // null pointer: for n = 3 the column holds 1, null, 3.
        row->addObject(i % 2 == 0 ? platform::ObjectPtr(ZYRDataValue::fromInt(i + 1)) : nullptr);
        result->add(row);
    }
    return result;
}

// Runs the action and gives the code of the library exception it throws, or 0 if it throws
// nothing. Exceptions of other types pass through and fail the test. The reason is written only
// when a library exception is caught, so after a 0 it still holds the text of an earlier call.
int32_t codeOf(const std::function<void()>& action, std::u16string* reason = nullptr) {
    try {
        action();
    } catch (const ZYRBaseException& e) {
        // An exception may carry no reason, which is reported as an empty text.
        if (reason)
            *reason = e.reason().value_or(u"");
        return e.errorCode();
    }
    return 0;
}

TEST(ResultSetTest, DisconnectedCursorMoves) {
    enum Move { First, Last, Next, Previous, BeforeFirst, AfterLast, Relative, Absolute };
    // One cursor move with its expected outcome. The argument is read only for Relative and
    // Absolute, and row is what getRow must give after the move, whether or not the move
    // succeeded.
    struct Step {
        Move move;
        int32_t argument;
        bool moved;
        int32_t row;
    };
    struct Case {
        const char* name;
        int32_t rows;
        std::vector<Step> steps;
    };
    // A refused move leaves the cursor where it was. With 3 rows, relative(2) from the start
    // reaches row 2; another relative(2) would need row 4, so it returns false and row 2 stays.
    // relative and absolute never leave the rows, while afterLast gives row 4, one past the count,
    // and beforeFirst gives row 0. On an empty result every move is refused, those two included.
    const std::vector<Case> cases = {
        {"empty",
         0,
         {{First, 0, false, 0},
          {Last, 0, false, 0},
          {Next, 0, false, 0},
          {Previous, 0, false, 0},
          {BeforeFirst, 0, false, 0},
          {AfterLast, 0, false, 0},
          {Relative, 1, false, 0},
          {Absolute, 1, false, 0}}},
        {"next to the end", 3, {{Next, 0, true, 1}, {Next, 0, true, 2}, {Next, 0, true, 3}, {Next, 0, false, 3}}},
        {"absolute",
         3,
         {{Absolute, 0, false, 0}, {Absolute, 4, false, 0}, {Absolute, 2, true, 2}, {Absolute, -1, false, 2}}},
        {"previous",
         3,
         {{Last, 0, true, 3},
          {Previous, 0, true, 2},
          {Previous, 0, true, 1},
          {Previous, 0, false, 1},
          {First, 0, true, 1}}},
        {"relative",
         3,
         {{Relative, 2, true, 2},
          {Relative, 2, false, 2},
          {Relative, -1, true, 1},
          {Relative, -1, false, 1},
          {Relative, 0, true, 1}}},
        {"off the ends",
         3,
         {{AfterLast, 0, true, 4},
          {Next, 0, false, 4},
          {Previous, 0, true, 3},
          {BeforeFirst, 0, true, 0},
          {Previous, 0, false, 0},
          {Next, 0, true, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh result, but its steps share one cursor, so an expected row
        // depends on all the steps before it.
        const auto result = rowsOf(c.rows);
        EXPECT_EQ(result->getRowCount(), c.rows);
        // A new result stands before its first row, so next must be called before the first read.
        EXPECT_EQ(result->getRow(), 0);
        int index = 0;
        for (const auto& step : c.steps) {
            // The step's index goes into the failure message, since several steps of a case can
            // look alike.
            SCOPED_TRACE(index++);
            // There is no default branch: a Move added to the enum without a case here would leave
            // this false.
            bool moved = false;
            switch (step.move) {
                case First:
                    moved = result->first();
                    break;
                case Last:
                    moved = result->last();
                    break;
                case Next:
                    moved = result->next();
                    break;
                case Previous:
                    moved = result->previous();
                    break;
                case BeforeFirst:
                    moved = result->beforeFirst();
                    break;
                case AfterLast:
                    moved = result->afterLast();
                    break;
                case Relative:
                    moved = result->relative(step.argument);
                    break;
                case Absolute:
                    moved = result->absolute(step.argument);
                    break;
            }
            EXPECT_EQ(moved, step.moved);
            EXPECT_EQ(result->getRow(), step.row);
        }
    }
}

TEST(ResultSetTest, DisconnectedValuesAndTheirChecks) {
    const auto result = rowsOf(3);
    std::u16string reason;
    result->beforeFirst();
    EXPECT_EQ(codeOf([&] { result->getString(1); }, &reason), 21999);
    // The message gives the position counted from 0, while getRow counts from 1: before the first
    // row it is -1 where getRow gives 0, and after the last of 3 rows it is 3 where getRow gives
    // 4.
    EXPECT_EQ(reason, u"Invalid cursor position :-1");
    result->afterLast();
    EXPECT_EQ(codeOf([&] { result->getString(1); }, &reason), 21999);
    EXPECT_EQ(reason, u"Invalid cursor position :3");
    // The column checks need a valid row first, or the position would be a second thing wrong with
    // the call.
    ASSERT_TRUE(result->absolute(2));
    // With two columns, 0 and 3 are the nearest numbers outside the range on either side.
    EXPECT_EQ(codeOf([&] { result->getString(0); }, &reason), 21999);
    EXPECT_EQ(reason, u"Invalid column index :0");
    // Passing a name does not help a bad number, since the column is found by number alone.
    EXPECT_EQ(codeOf([&] { result->getString(3, u"x"); }, &reason), 21999);
    EXPECT_EQ(reason, u"Invalid column index :3");
    EXPECT_EQ(codeOf([&] { result->getColumnName(3); }), 21999);

    EXPECT_EQ(result->getString(1), u"row2");
    // Row 2 is the one that rowsOf gives a null number. The nullable getter and isNull report it,
    // while the plain getter has no value to return and throws.
    EXPECT_EQ(result->getNullableInt(2), nullptr);
    EXPECT_TRUE(result->isNull(2));
    EXPECT_EQ(codeOf([&] { result->getInt(2); }), 36000) << "a null in a plain getter";
    // Column 1 holds text. In memory a value is handed out only as the type it was stored with,
    // unlike on a live cursor, where the database converts.
    EXPECT_EQ(codeOf([&] { result->getLong(1); }), 37000) << "no conversion between types";
    ASSERT_TRUE(result->first());
    EXPECT_EQ(result->getInt(2), 1);
    // No column is called "ignored"; the value still comes from column 2.
    EXPECT_EQ(result->getNullableInt(2, u"ignored")->int32Value(), 1);
    EXPECT_FALSE(result->isNull(1, u"name"));

    result->close();
    EXPECT_EQ(result->getColumnCount(), 0);
    EXPECT_EQ(result->getRowCount(), 0);
    // Closing removes the columns as well as the rows, so even column 1 is now out of range, and
    // the message names the column and not the cursor position.
    EXPECT_EQ(codeOf([&] { result->getString(1); }, &reason), 21999);
    EXPECT_EQ(reason, u"Invalid column index :1");
}

TEST(ResultSetTest, ADeleteResultCountsTheDeletedRows) {
    // No rows are ever added to this result: its row count is simply the number that was set, and
    // 0 until then.
    auto deleted = ZYRQueryDeleteResultSet::getInstance();
    EXPECT_EQ(deleted->getRowCount(), 0);
    deleted->setDeleteCount(5);
    EXPECT_EQ(deleted->getRowCount(), 5);
}

// Forwards to a real cursor and notes when it is closed.
class NotingCursor final : public ZYRResultSetWrapper {
  public:
    // The log is kept by reference, so the vector must outlive the wrapper, including a close made
    // while the owner is being destroyed.
    NotingCursor(std::shared_ptr<ZYRResultSetWrapper> inner, std::vector<std::string>& log)
        : inner_(std::move(inner)), log_(log) {}
    void close() override {
        // The entry is written before the call is passed on, so the log shows the order in which
        // closes were asked for. Nothing filters repeats here: a second close adds a second entry,
        // which is how the tests notice one.
        log_.push_back("cursor");
        inner_->close();
    }
    // The remaining methods pass their arguments and results through unchanged, so a result set
    // behaves as it would on the real cursor. A method whose signature drifts from the base class
    // fails to compile because of override.
    int32_t count() override { return inner_->count(); }
    bool next() override { return inner_->next(); }
    bool first() override { return inner_->first(); }
    bool previous() override { return inner_->previous(); }
    bool last() override { return inner_->last(); }
    bool beforeFirst() override { return inner_->beforeFirst(); }
    bool afterLast() override { return inner_->afterLast(); }
    int32_t getRow() const override { return inner_->getRow(); }
    bool relative(int32_t n) override { return inner_->relative(n); }
    bool absolute(int32_t n) override { return inner_->absolute(n); }
    bool isNull(int32_t n, std::u16string_view name) override { return inner_->isNull(n, name); }
    std::u16string getLastError() override { return inner_->getLastError(); }
    bool getBoolean(int32_t n, std::u16string_view name) override { return inner_->getBoolean(n, name); }
    Text getString(int32_t n, std::u16string_view name) override { return inner_->getString(n, name); }
    std::optional<Binary> getBinary(int32_t n, std::u16string_view name) override { return inner_->getBinary(n, name); }
    char16_t getChar(int32_t n, std::u16string_view name) override { return inner_->getChar(n, name); }
    int8_t getByte(int32_t n, std::u16string_view name) override { return inner_->getByte(n, name); }
    int16_t getShort(int32_t n, std::u16string_view name) override { return inner_->getShort(n, name); }
    int32_t getInt(int32_t n, std::u16string_view name) override { return inner_->getInt(n, name); }
    int64_t getLong(int32_t n, std::u16string_view name) override { return inner_->getLong(n, name); }
    std::optional<platform::Decimal> getInteger(int32_t n, std::u16string_view name) override {
        return inner_->getInteger(n, name);
    }
    std::optional<platform::Decimal> getDecimal(int32_t n, std::u16string_view name) override {
        return inner_->getDecimal(n, name);
    }
    float getFloat(int32_t n, std::u16string_view name) override { return inner_->getFloat(n, name); }
    double getDouble(int32_t n, std::u16string_view name) override { return inner_->getDouble(n, name); }
    std::optional<platform::Date> getDate(int32_t n, std::u16string_view name) override {
        return inner_->getDate(n, name);
    }
    std::optional<platform::Date> getTime(int32_t n, std::u16string_view name) override {
        return inner_->getTime(n, name);
    }
    std::optional<platform::Date> getDateTime(int32_t n, std::u16string_view name) override {
        return inner_->getDateTime(n, name);
    }
    platform::ObjectPtr getNullableBoolean(int32_t n, std::u16string_view name) override {
        return inner_->getNullableBoolean(n, name);
    }
    platform::ObjectPtr getNullableByte(int32_t n, std::u16string_view name) override {
        return inner_->getNullableByte(n, name);
    }
    platform::ObjectPtr getNullableShort(int32_t n, std::u16string_view name) override {
        return inner_->getNullableShort(n, name);
    }
    platform::ObjectPtr getNullableInt(int32_t n, std::u16string_view name) override {
        return inner_->getNullableInt(n, name);
    }
    platform::ObjectPtr getNullableLong(int32_t n, std::u16string_view name) override {
        return inner_->getNullableLong(n, name);
    }
    platform::ObjectPtr getNullableFloat(int32_t n, std::u16string_view name) override {
        return inner_->getNullableFloat(n, name);
    }
    platform::ObjectPtr getNullableDouble(int32_t n, std::u16string_view name) override {
        return inner_->getNullableDouble(n, name);
    }
    Text getNullableString(int32_t n, std::u16string_view name) override { return inner_->getNullableString(n, name); }
    Text getBigString(int32_t n, std::u16string_view name) override { return inner_->getBigString(n, name); }
    std::optional<Binary> getBigBinary(int32_t n, std::u16string_view name) override {
        return inner_->getBigBinary(n, name);
    }
    void updateBegin() override { inner_->updateBegin(); }
    void updateEnd() override { inner_->updateEnd(); }
    bool setInt(int32_t n, int32_t value) override { return inner_->setInt(n, value); }
    bool setLong(int32_t n, int64_t value) override { return inner_->setLong(n, value); }
    bool setColumnNull() override { return inner_->setColumnNull(); }
    // The buffer belongs to the caller and is handed on as it is, together with its length.
    int64_t getBlobInputStreamByte(int32_t n, uint32_t length, uint8_t* destination) override {
        return inner_->getBlobInputStreamByte(n, length, destination);
    }
    int64_t getBlobInputStreamString(int32_t n, uint32_t length, char* destination) override {
        return inner_->getBlobInputStreamString(n, length, destination);
    }
    bool setBlobOutputStreamByte(int32_t n, const uint8_t* bytes, uint32_t length) override {
        return inner_->setBlobOutputStreamByte(n, bytes, length);
    }
    bool setBlobOutputStreamString(int32_t n, const std::string& utf8) override {
        return inner_->setBlobOutputStreamString(n, utf8);
    }

  private:
    // Shared with whoever created the cursor, so the wrapper need not be its last owner.
    std::shared_ptr<ZYRResultSetWrapper> inner_;
    // A reference to the test's own vector, and the same one the statement wrapper writes to.
    std::vector<std::string>& log_;
};

// Forwards to a real statement and notes when it is closed.
class NotingStatement final : public ZYRStatementWrapper {
  public:
    // Takes the same log as the cursor wrapper; with two separate logs the order between cursor
    // and statement could not be seen.
    NotingStatement(std::shared_ptr<ZYRStatementWrapper> inner, std::vector<std::string>& log)
        : inner_(std::move(inner)), log_(log) {}
    void close() override {
        // Logged before forwarding and without a check for repeats, as in the cursor wrapper.
        log_.push_back("statement");
        inner_->close();
    }
    // Returns the real cursor, not a noting one, so a test that wants the cursor's close in the
    // log must wrap it itself.
    std::shared_ptr<ZYRResultSetWrapper> executeQuery() override { return inner_->executeQuery(); }
    void execute() override { inner_->execute(); }
    void executeInsert() override { inner_->executeInsert(); }
    void executeUpdate(bool flag) override { inner_->executeUpdate(flag); }
    void executeDelete(bool flag) override { inner_->executeDelete(flag); }
    uint32_t rowsExecuted() const override { return inner_->rowsExecuted(); }
    void setNull(int32_t n, std::u16string_view name) override { inner_->setNull(n, name); }
    void setBoolean(int32_t n, std::u16string_view name, bool value) override { inner_->setBoolean(n, name, value); }
    void setString(int32_t n, std::u16string_view name, const Text& value) override {
        inner_->setString(n, name, value);
    }
    void setBinary(int32_t n, std::u16string_view name, const std::optional<Binary>& value) override {
        inner_->setBinary(n, name, value);
    }
    void setChar(int32_t n, std::u16string_view name, char16_t value) override { inner_->setChar(n, name, value); }
    void setByte(int32_t n, std::u16string_view name, int8_t value) override { inner_->setByte(n, name, value); }
    void setShort(int32_t n, std::u16string_view name, int16_t value) override { inner_->setShort(n, name, value); }
    void setInt(int32_t n, std::u16string_view name, int32_t value) override { inner_->setInt(n, name, value); }
    void setLong(int32_t n, std::u16string_view name, int64_t value) override { inner_->setLong(n, name, value); }
    void setInteger(int32_t n, std::u16string_view name, const std::optional<platform::Decimal>& value) override {
        inner_->setInteger(n, name, value);
    }
    void setDecimal(int32_t n, std::u16string_view name, const std::optional<platform::Decimal>& value) override {
        inner_->setDecimal(n, name, value);
    }
    void setFloat(int32_t n, std::u16string_view name, float value) override { inner_->setFloat(n, name, value); }
    void setDouble(int32_t n, std::u16string_view name, double value) override { inner_->setDouble(n, name, value); }
    void setDate(int32_t n, std::u16string_view name, const std::optional<platform::Date>& value) override {
        inner_->setDate(n, name, value);
    }
    void setTime(int32_t n, std::u16string_view name, const std::optional<platform::Date>& value) override {
        inner_->setTime(n, name, value);
    }
    void setDateTime(int32_t n, std::u16string_view name, const std::optional<platform::Date>& value) override {
        inner_->setDateTime(n, name, value);
    }
    void setNullableBoolean(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override {
        inner_->setNullableBoolean(n, name, value);
    }
    void setNullableByte(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override {
        inner_->setNullableByte(n, name, value);
    }
    void setNullableShort(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override {
        inner_->setNullableShort(n, name, value);
    }
    void setNullableInt(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override {
        inner_->setNullableInt(n, name, value);
    }
    void setNullableLong(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override {
        inner_->setNullableLong(n, name, value);
    }
    void setNullableFloat(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override {
        inner_->setNullableFloat(n, name, value);
    }
    void setNullableDouble(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override {
        inner_->setNullableDouble(n, name, value);
    }
    void setBigString(int32_t n, std::u16string_view name) override { inner_->setBigString(n, name); }
    void setBigBinary(int32_t n, std::u16string_view name) override { inner_->setBigBinary(n, name); }

  private:
    std::shared_ptr<ZYRStatementWrapper> inner_;
    // Must stay alive until the last owner of this wrapper is gone, since a late close still
    // writes to it.
    std::vector<std::string>& log_;
};

// Adds nothing to the fixture; it gives these tests a suite name of their own. The fixture's setup
// and teardown run anew for each test, so no test sees another's connection.
class ConnectedResultSetTest : public QueryDbTest {};

TEST_F(ConnectedResultSetTest, ClosesTheCursorThenTheStatementOnceEach) {
    // Declared outside the block because releasing the result at the end of the block may still
    // write to it.
    std::vector<std::string> log;
    {
        // The order by makes the row number predictable: row 3 is the one with id 3.
        auto statement =
            connection_->prepareStatement(u"select \"id\", \"text\" from co_clientonlyitem order by \"id\"");
        // The query runs on the real statement; the wrappers go around the cursor and the
        // statement only when they are handed over.
        auto cursor = statement->executeQuery();
        auto result = ZYRQueryResultSet::getInstance();
        auto names = ZYRStringList::getInstance();
        names->addThis(u"id").addThis(u"text");
        // Only names are set and no column types, since the live cursor reads each value as the
        // getter asks for it.
        result->setColumnNames(names);
        // This call switches the result to connected mode and makes it responsible for closing
        // both objects.
        result->setCursor(std::make_shared<NotingCursor>(cursor, log),
                          std::make_shared<NotingStatement>(statement, log));
        EXPECT_TRUE(result->connectedRSMode());
        // The count is available before any move and does not depend on the cursor's position.
        EXPECT_EQ(result->getRowCount(), 4);
        ASSERT_TRUE(result->absolute(3));
        EXPECT_EQ(result->getRow(), 3);
        EXPECT_TRUE(result->isNull(2));
        EXPECT_EQ(result->getNullableString(2), std::nullopt);
        EXPECT_EQ(result->getLong(1), 3);
        // The same column was just read as a long. The in-memory result refuses such a change of
        // type with code 37000.
        EXPECT_EQ(result->getInt(1), 3) << "the live cursor reads the value as the getter's type";
        result->close();
        // The cursor has to go first, because it reads through the statement.
        EXPECT_EQ(log, (std::vector<std::string>{"cursor", "statement"}));
        EXPECT_EQ(result->getColumnCount(), 0);
        EXPECT_FALSE(result->connectedRSMode());
        // A repeated close must do nothing; if it reached the wrappers, the log would grow to four
        // entries.
        result->close();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"cursor", "statement"})) << "closed once each, the release included";

    // Emptied so that the second half, where nobody calls close, is judged on its own entries.
    log.clear();
    {
        auto statement = connection_->prepareStatement(u"select \"id\" from co_clientonlyitem");
        // No column names are set: the closing on release must not depend on them.
        auto result = ZYRQueryResultSet::getInstance();
        result->setCursor(std::make_shared<NotingCursor>(statement->executeQuery(), log),
                          std::make_shared<NotingStatement>(statement, log));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"cursor", "statement"})) << "a dropped result set closes both";
}

// The rows of a live cursor are read on the pooled connection of the thread that ran the query, after the query
// has returned: until the cursor closes, the pool must not offer that connection to another thread (two threads on
// one connection read each other's answers: a row reported where the cursor had reached the end).
TEST_F(ConnectedResultSetTest, ALiveCursorKeepsItsConnectionOutOfThePoolUntilItCloses) {
    // The idle count is offered by the concrete manager class, so the cast has to succeed before
    // the test can go on.
    const auto manager = std::dynamic_pointer_cast<zyr_qk_db_DatabaseManagerImpl>(db_->manager());
    ASSERT_TRUE(manager);
    // The value -1 marks a count that was never taken. If the callback saw no row,
    // idleWhileReading would stay -1 and the comparison below would fail.
    int idleBefore = -1, idleWhileReading = -1, idleAfter = -1;
    std::vector<int64_t> ids;
    // A thread of its own, which holds no connection before the query (the fixture's thread holds one throughout).
    std::thread reader([&] {
        auto query = ZYRQuery::getInstance();
        query->setEntity(entity(u"ClientOnlyItem"));
        query->select(u"x.id")->orderBy(u"x.id", ZYRSortOrder::kAscending);
        // Taken in the reader thread just before the query. The fixture's own connection is
        // already out of the pool, so it does not disturb the comparison.
        idleBefore = manager->idleConnectionCount();
        forEachQueryRow(*db_, *query, [&](ZYRResultSetWrapper& row) {
            // The count is taken at the first row only, while the cursor is surely open. This test
            // must come before the push_back, after which the list is no longer empty.
            if (ids.empty())
                idleWhileReading = manager->idleConnectionCount();
            ids.push_back(row.getLong(1, u"id"));
        });
        // Read while this thread is still running, so a connection that is back by now was
        // returned by the closing of the cursor and not by the end of the thread.
        idleAfter = manager->idleConnectionCount();
    });
    // The variables are shared by reference without a lock; only after the join may this thread
    // read them.
    reader.join();
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4}));
    // At least one connection must have been idle for the query to take. With 1 idle before, the
    // expected counts are 0 while reading and 1 afterwards; with 0 the comparison below would ask
    // for -1.
    ASSERT_GT(idleBefore, 0);
    EXPECT_EQ(idleWhileReading, idleBefore - 1) << "the cursor's connection stays out of the pool while it reads";
    EXPECT_EQ(idleAfter, idleBefore) << "and goes back once the cursor has closed";
}

TEST_F(ConnectedResultSetTest, PopulatingRefusesLargeColumnsUnlessSkipped) {
    auto statement = connection_->prepareStatement(u"select \"id\", \"memo\" from co_clientonlyitem order by \"id\"");
    // Builds an empty result with a long column and a large-text column. Both halves of the test
    // need a fresh one, so that rows or errors of the first cannot reach the second.
    const auto makeResult = [] {
        auto result = ZYRQueryResultSet::getInstance();
        auto names = ZYRStringList::getInstance();
        names->addThis(u"id").addThis(u"memo");
        auto types = ZYRObjectList::getInstance();
        types->addThis(ZYRDataType::longType()).addThis(ZYRDataType::bigStringType());
        result->setColumnNames(names);
        result->setColumnTypes(types);
        return result;
    };
    auto refused = makeResult();
    auto cursor = statement->executeQuery();
    std::u16string reason;
    // The memo column is declared as large text, which populate does not load unless told to skip
    // it.
    EXPECT_EQ(codeOf([&] { refused->populate(*cursor); }, &reason), 21031);
    EXPECT_EQ(reason, u"unexpected typeCode: 19");
    // The failure leaves no half-filled row behind.
    EXPECT_EQ(refused->getRowCount(), 0);
    // populate only borrows the cursor, so closing it and the statement stays with the caller.
    cursor->close();
    statement->close();

    // The first statement is closed by now, so the same text is prepared again.
    auto again = connection_->prepareStatement(u"select \"id\", \"memo\" from co_clientonlyitem order by \"id\"");
    auto skipped = makeResult();
    auto rows = again->executeQuery();
    // The second argument asks for large columns to be passed over, so the rows load without an
    // error.
    skipped->populate(*rows, true);
    // The rows were copied into the result, so the reads below work although the statement is
    // closed.
    again->close();
    EXPECT_EQ(skipped->getRowCount(), 4);
    ASSERT_TRUE(skipped->last());
    EXPECT_EQ(skipped->getLong(1), 4);
    // The skipped column keeps its place, so column numbers do not shift, and it reads as null.
    EXPECT_TRUE(skipped->isNull(2));
}

}  // namespace
}  // namespace objectlayer::querytest
