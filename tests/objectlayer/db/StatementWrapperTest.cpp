/*
 * Drives prepared statements and result sets against a real engine database: values bound and read
 * back, cursor moves, and what a move answers when pages cannot be read. The first fixture works
 * on a small table through one connection per test. The second fills a table far larger than the
 * cache, wraps the database file and steers its page reads through global flags. Its tests open a
 * query on a fresh connection, position it, arm a fault, move, disarm and close. A flag armed
 * before the positioning would hit that step instead of the move under test.
 */
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "DbTestSupport.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/storage/CVDbFile.h"
#include "engine/core/storage/CVDbFormat.h"
#include "objectlayer/util/ZYRNumberUtil.h"

namespace objectlayer::dbtest {
namespace {

// Each test gets one connection, taken in SetUp and given back in TearDown, and a table whose
// columns all accept null except the key.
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
        // Kept in a member so that the statement lives on while the caller reads its rows; the
        // next select replaces it.
        statement_ = cw_->prepareStatement(sql);
        return statement_->executeQuery();
    }

    std::shared_ptr<Wrapper> cw_;
    std::shared_ptr<ZYRStatementWrapper> statement_;
};

TEST_F(StatementWrapperTest, LongTextsGoInAndComeOutWhole) {
    // The lengths lie below, at and beyond 32767, the largest signed 16-bit value, so texts that
    // such a length cannot describe are covered too.
    for (size_t length : {size_t{10}, size_t{32767}, size_t{40000}, size_t{100000}}) {
        const std::u16string text(length, u'x');
        auto insert = cw_->prepareStatement(u"INSERT INTO d (id, body) VALUES (?, ?)");
        // The length doubles as the primary key, which keeps the ids distinct and lets the query
        // below pick out this row.
        insert->setInt(1, u"id", static_cast<int32_t>(length));
        insert->setString(2, u"body", text);
        insert->executeInsert();
        auto rows = select(platform::format(u"SELECT body, LENGTH(body) FROM d WHERE id = %d", length));
        ASSERT_TRUE(rows->next());
        // The engine measures the stored text itself, so a text cut short on the way in can be
        // told from one cut on the way out.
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
    // Far outside the 32-bit range, so a value narrowed on either path would not compare equal.
    insert->setLong(4, u"big", INT64_C(-9000000000000));
    insert->setDouble(5, u"ratio", 2.5);
    insert->setString(6, u"name", u"\u00e9t\u00e9");
    // The zero byte in the middle shows that the length comes from the container and not from a
    // terminator.
    insert->setBinary(7, u"data", ZYRStatementWrapper::Binary{1, 2, 0, 255});
    insert->executeInsert();
    // The same statement runs again for a row of nulls. Every parameter is bound anew, each by a
    // different way of saying null.
    insert->setInt(1, u"id", 2);
    insert->setNullableBoolean(2, u"flag", nullptr);
    insert->setNullableShort(3, u"small", nullptr);
    insert->setInteger(4, u"big", std::nullopt);
    insert->setNull(5, u"ratio");
    insert->setString(6, u"name", std::nullopt);
    // This one is an empty value and not an absent one, yet it reads back as nullopt: callers
    // cannot tell an empty binary from null.
    insert->setBinary(7, u"data", ZYRStatementWrapper::Binary{});
    insert->executeInsert();

    auto rows = select(u"SELECT flag, small, big, ratio, name, data FROM d ORDER BY id");
    ASSERT_TRUE(rows->next());
    EXPECT_TRUE(rows->getBoolean(1, u"flag"));
    EXPECT_EQ(rows->getShort(2, u"small"), -1234);
    // The nullable getters return a boxed number, null for a null column, and getShort_n takes the
    // value out of the box.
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
    // The table is empty here, so neither this update nor the delete below can match a row.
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
        // The bound 7 is still in place, so the second run repeats the primary key and the engine
        // refuses it. The code is 3201 again, as for an update without rows; only the message
        // tells the two apart.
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
    // Counting has just gone over five rows, and the cursor is still before the first one, which
    // is row 0.
    EXPECT_EQ(rows->getRow(), 0);
    EXPECT_FALSE(rows->absolute(0));
    EXPECT_TRUE(rows->absolute(3));
    EXPECT_EQ(rows->getRow(), 3);
    EXPECT_EQ(rows->getInt(1, u"id"), 3);
    // From row 3 this would land on row 6 of 5. The move answers false and the cursor stays on row
    // 3 with its values readable.
    EXPECT_FALSE(rows->relative(3));
    EXPECT_EQ(rows->getInt(1, u"id"), 3);
    EXPECT_TRUE(rows->first());
    // The same holds at the other end: a refused step back leaves the cursor on row 1 and not
    // before it.
    EXPECT_FALSE(rows->previous());
    EXPECT_EQ(rows->getRow(), 1);
    EXPECT_EQ(rows->getInt(1, u"id"), 1);
    EXPECT_TRUE(rows->last());
    EXPECT_EQ(rows->getRow(), 5);
    EXPECT_TRUE(rows->previous());
    EXPECT_EQ(rows->getInt(1, u"id"), 4);
    EXPECT_TRUE(rows->afterLast());
    // After the last row the position is one past the count, 5 + 1.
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
    // The connection goes first, on purpose. Moves on the rows then answer false, binding a
    // parameter raises, and closing the rows and the statement afterwards must still be possible.
    cw_->close();
    EXPECT_FALSE(rows->next());
    EXPECT_THROW(statement->setInt(1, u"id", 1), ZYRPersistenceException);
    rows->close();
    statement->close();
}

// A database file whose page reads fail (EIO) while armed, as a failing disk does; or, while its main copy is
// damaged, whose pages read from the main copy fail their check (another page's number) beside a mirror copy
// that reads whole.
std::atomic<bool> gReadsFail{false};
// Checked after gReadsFail, so a read fails outright when both are set.
std::atomic<bool> gMainCopyDamaged{false};
// Counts mirror reads only while the main copy is damaged. Tests set it to zero before and require
// more than zero after; otherwise a run served wholly from the cache would pass without testing
// anything.
std::atomic<int> gMirrorReads{0};

class FailingReadsFile final : public CVForwardingDbFile {
  public:
    using CVForwardingDbFile::CVForwardingDbFile;
    bool ReadPage(uint32_t physical, uint8_t* buffer, bool fromMirror) override {
        if (gReadsFail) {
            // The error is reported before the read returns false, because the test expects the
            // system's text for EIO to arrive in the exception.
            cvReportFileError(kCVStorageRead, EIO, cvPhysicalOffset(physical, PageSize()), PageSize());
            return false;
        }
        if (!gMainCopyDamaged)
            return inner()->ReadPage(physical, buffer, fromMirror);
        // Both copies are served from the inner file's main copy, so the file needs no real
        // mirror; the difference between them is made below.
        if (!inner()->ReadPage(physical, buffer, false))
            return false;
        // A mirror read is passed on whole and counted. In a main read the exclusive or with a
        // nonzero value always changes the byte, so the page never carries its own number.
        if (fromMirror)
            ++gMirrorReads;
        else
            buffer[kCVPgNumber] ^= 0x5A;
        return true;
    }
    // Claims a mirror while the damage is on, so that the engine has a second copy to turn to.
    bool HasMirror() const override { return gMainCopyDamaged || inner()->HasMirror(); }
};

// A move of a result set from where `position` leaves it (with every page readable); its answer.
struct Move {
    const char* name;
    // Run by rowsAt before any fault is armed.
    std::function<void(ZYRResultSetWrapper&)> position;
    std::function<bool(ZYRResultSetWrapper&)> move;
};

// Every row is read once more, so that each step stands on a row of its own.
bool scanForward(ZYRResultSetWrapper& rows) {
    while (rows.next()) {
    }
    // A scan that ends without raising answers false, like the move that ended it, so scans and
    // single moves fit the same table of cases.
    return false;
}

bool scanBack(ZYRResultSetWrapper& rows) {
    while (rows.previous()) {
    }
    return false;
}

// Far more rows than the smallest engine cache holds, so that a move away from the rows last read needs pages from
// the file.
class ResultSetMovesTest : public DbTest {
  protected:
    // 8000 notes of 300 characters make 2,400,000 characters, about nine times the 262,144 bytes
    // of cache set in SetUp.
    static constexpr int32_t kRows = 8000;

    void SetUp() override {
        gReadsFail = false;
        gMainCopyDamaged = false;
        // Put in place before this fixture runs its first statement, so that the file is wrapped
        // when the engine opens it for the test's connections. The hook is global, hence its
        // removal in TearDown.
        cvDbSetTestFileWrapper(
            [](std::unique_ptr<CVDbFile> file) { return std::make_unique<FailingReadsFile>(std::move(file)); });
        profile_->setCacheSize(256 * 1024);
        exec({u"CREATE TABLE d (id INTEGER PRIMARY KEY, note VARCHAR(300) NULL)"});
        auto cw = connect();
        auto insert = cw->prepareStatement(u"INSERT INTO d (id, note) VALUES (?, ?)");
        for (int32_t id = 1; id <= kRows; ++id) {
            insert->setInt(1, u"id", id);
            insert->setString(2, u"note", std::u16string(300, u'n'));
            insert->executeInsert();
        }
        insert->close();
        // The rows must be committed here, since rowsAt closes the connection before each query.
        ASSERT_TRUE(cw->commit());
        cw->releaseToPool();
    }
    void TearDown() override {
        // Cleared here as well as in the tests, because a failed ASSERT leaves a test early with
        // its flag still set.
        gReadsFail = false;
        gMainCopyDamaged = false;
        cvDbSetTestFileWrapper(nullptr);
    }
    // The rows of the query on a connection opened anew (nothing of the table cached), positioned.
    std::shared_ptr<ZYRResultSetWrapper> rowsAt(const std::u16string& sql, const Move& m) {
        // Closing the connection drops the pages it had cached. Without this, a move could be
        // answered from memory and the armed fault never met.
        manager_->closeConnection(profile_);
        cw_ = connect();
        statement_ = cw_->prepareStatement(sql);
        auto rows = statement_->executeQuery();
        // An ASSERT that fails inside position leaves only that lambda, so the caller still goes
        // on to the move.
        m.position(*rows);
        return rows;
    }
    // Closes from the inside out: rows, then their statement, and only then the connection goes
    // back to the pool.
    void closeRows(const std::shared_ptr<ZYRResultSetWrapper>& rows) {
        rows->close();
        statement_->close();
        cw_->releaseToPool();
    }

    std::shared_ptr<Wrapper> cw_;
    std::shared_ptr<ZYRStatementWrapper> statement_;
};

// A move the engine fails (here a page that cannot be read) raises 3203 with the system's reason: answered as the
// end of the rows, a list would come out short, or a lookup would call a stored row missing, without a word.
TEST_F(ResultSetMovesTest, AMoveTheEngineFailsRaisesTheEnginesReason) {
    const auto none = [](ZYRResultSetWrapper&) {};
    const auto onFirst = [](ZYRResultSetWrapper& r) { ASSERT_TRUE(r.next()); };
    const auto onLast = [](ZYRResultSetWrapper& r) { ASSERT_TRUE(r.last()); };
    // Each move starts where it has to fetch pages it does not hold. From row 8000,
    // relative(-4000) heads for row 4000, far from the rows last read.
    const Move moves[] = {
        {"next, over the rows", onFirst, scanForward},
        {"previous, back over the rows", onLast, scanBack},
        {"first, from the last row", onLast, [](ZYRResultSetWrapper& r) { return r.first(); }},
        {"last, before the first row", none, [](ZYRResultSetWrapper& r) { return r.last(); }},
        {"relative, to the middle", onLast, [](ZYRResultSetWrapper& r) { return r.relative(-kRows / 2); }},
        {"absolute, to the middle", onLast, [](ZYRResultSetWrapper& r) { return r.absolute(kRows / 2); }},
        {"count", none, [](ZYRResultSetWrapper& r) { return r.count() == kRows; }},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        const auto rows = rowsAt(u"SELECT id, note FROM d ORDER BY id", m);
        gReadsFail = true;
        try {
            const bool answer = m.move(*rows);
            ADD_FAILURE() << "answered " << answer << " without an error";
        } catch (const ZYRPersistenceException& error) {
            EXPECT_EQ(error.errorCode(), 3203);
            EXPECT_NE(std::string(error.what()).find("Input/output error"), std::string::npos) << error.what();
        }
        // Disarmed before closing, so that neither the close nor the next case's setup meets the
        // fault.
        gReadsFail = false;
        closeRows(rows);
    }
}

// Pages whose main copy fails its check come from the mirror copy, and the engine's move that read one answers the
// warning 143 with its row: a row still, so every row comes back, in both directions, and nothing raises.
TEST_F(ResultSetMovesTest, RowsReadFromTheMirrorCopyAreRows) {
    for (const bool backward : {false, true}) {
        SCOPED_TRACE(backward ? "previous" : "next");
        // Only the position of a Move is used by rowsAt, so the name and the move can stay empty.
        const auto rows = rowsAt(u"SELECT id, note FROM d ORDER BY id", {"", [](ZYRResultSetWrapper&) {}, {}});
        gMirrorReads = 0;
        gMainCopyDamaged = true;
        int32_t seen = 0;
        // Going back the ids run from 8000 down to 1, going forward from 1 up. Checking each id
        // catches a repeated or swapped row, while the final count catches a scan that stops
        // early.
        int32_t expected = backward ? kRows : 1;
        try {
            if (backward) {
                // Runs with the damage already on, so the jump behind the last row has to cope
                // with the mirror too.
                ASSERT_TRUE(rows->afterLast());
            }
            while (backward ? rows->previous() : rows->next()) {
                EXPECT_EQ(rows->getInt(1, u"id"), expected);
                expected += backward ? -1 : 1;
                ++seen;
            }
        } catch (const ZYRPersistenceException& error) {
            ADD_FAILURE() << error.what();
        }
        gMainCopyDamaged = false;
        EXPECT_EQ(seen, kRows);
        EXPECT_GT(gMirrorReads.load(), 0) << "no page came from the mirror copy";
        closeRows(rows);
    }
}

// A change whose statement reads pages from the mirror copy has done its work, warning and all: the wrapper raises
// nothing, counts the rows it changed and commits them.
TEST_F(ResultSetMovesTest, AChangeThatReadsTheMirrorCopyIsDone) {
    // A fresh connection holds none of the table's pages, which forces the update to read them
    // from the file.
    manager_->closeConnection(profile_);
    cw_ = connect();
    // The ids start at 1, so the condition matches all 8000 rows.
    statement_ = cw_->prepareStatement(u"UPDATE d SET note = 'x' WHERE id > 0");
    gMirrorReads = 0;
    gMainCopyDamaged = true;
    EXPECT_NO_THROW(statement_->executeUpdate(true));
    gMainCopyDamaged = false;
    EXPECT_GT(gMirrorReads.load(), 0) << "no page came from the mirror copy";
    statement_->close();
    // rowsAt closes the connection first, so the count comes from what was stored and not from the
    // updating connection's own view.
    const auto rows = rowsAt(u"SELECT count(*) FROM d WHERE note = 'x'", {"", [](ZYRResultSetWrapper&) {}, {}});
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->getInt(1, u"n"), kRows);
    closeRows(rows);
}

// The end of the rows, a query without rows and a result set closed (or whose connection closed) answer false and
// raise nothing.
TEST_F(ResultSetMovesTest, TheEndOfTheRowsAndAClosedResultSetAnswerFalse) {
    const auto none = [](ZYRResultSetWrapper&) {};
    const auto onFirst = [](ZYRResultSetWrapper& r) { ASSERT_TRUE(r.first()); };
    const auto onLast = [](ZYRResultSetWrapper& r) { ASSERT_TRUE(r.last()); };
    const auto closed = [](ZYRResultSetWrapper& r) {
        ASSERT_TRUE(r.next());
        r.close();
    };
    const std::u16string all = u"SELECT id, note FROM d ORDER BY id";
    const std::u16string empty = u"SELECT id, note FROM d WHERE id < 0 ORDER BY id";
    const struct {
        // A reference: the two query texts above must outlive this array.
        const std::u16string& sql;
        Move m;
    } cases[] = {
        {all, {"next, over every row", none, scanForward}},
        {all, {"next, after the last row", onLast, [](ZYRResultSetWrapper& r) { return r.next(); }}},
        {all, {"previous, back over every row", onLast, scanBack}},
        {all, {"previous, on the first row", onFirst, [](ZYRResultSetWrapper& r) { return r.previous(); }}},
        {all, {"relative, past the last row", onLast, [](ZYRResultSetWrapper& r) { return r.relative(1); }}},
        {all, {"absolute, past the last row", none, [](ZYRResultSetWrapper& r) { return r.absolute(kRows + 1); }}},
        {empty, {"next, without rows", none, [](ZYRResultSetWrapper& r) { return r.next(); }}},
        {empty, {"first, without rows", none, [](ZYRResultSetWrapper& r) { return r.first(); }}},
        {empty, {"last, without rows", none, [](ZYRResultSetWrapper& r) { return r.last(); }}},
        {all, {"next, closed", closed, [](ZYRResultSetWrapper& r) { return r.next(); }}},
        {all, {"first, closed", closed, [](ZYRResultSetWrapper& r) { return r.first(); }}},
        {all, {"last, closed", closed, [](ZYRResultSetWrapper& r) { return r.last(); }}},
        {all, {"absolute, closed", closed, [](ZYRResultSetWrapper& r) { return r.absolute(1); }}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m.name);
        const auto rows = rowsAt(c.sql, c.m);
        // Starts as true so that a move which raised cannot pass for one that answered false.
        bool answer = true;
        EXPECT_NO_THROW(answer = c.m.move(*rows));
        EXPECT_FALSE(answer);
        closeRows(rows);
    }
    // A connection closed under the result set: every move answers false.
    const auto rows = rowsAt(all, {"", onFirst, {}});
    cw_->close();
    EXPECT_FALSE(rows->next());
    EXPECT_FALSE(rows->first());
    EXPECT_FALSE(rows->last());
    EXPECT_FALSE(rows->relative(1));
    EXPECT_EQ(rows->count(), 0);
    // The connection is already closed, so closeRows, which would also release it to the pool, is
    // not used here.
    rows->close();
    statement_->close();
}

}  // namespace
}  // namespace objectlayer::dbtest
