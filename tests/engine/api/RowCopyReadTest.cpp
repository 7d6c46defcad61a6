// Reads of a query's current row, whichever way they are answered (a request, or the copy of the row a result set
// keeps between requests), give the row's own values: in any order, over rows wider than one copied run, between
// reads of other result sets and after other statements have changed the rows.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/ApiFixture.h"
#include "engine/api/CVStmt.h"

namespace {

// A wide table: id, then groups of a NUMERIC(12,2), a VARCHAR(20), a DOUBLE and an INTEGER, every seventh value
// null. Values follow from the row and the column, so that each read has its expected value.
constexpr int kWideGroups = 12;  // 48 value columns: more than one copied run
constexpr int kWideRows = 5;
constexpr uint16_t kWideColumns = 1 + 4 * kWideGroups;

bool wideIsNull(int row, int column) {
    return (row * 31 + column) % 7 == 0;
}
double wideNumber(int row, int column) {
    return row * 100 + column + 0.25 * (column % 4);  // exact in two decimals and in a double
}
std::string wideText(int row, int column) {
    return "r" + std::to_string(row) + "c" + std::to_string(column) + std::string(static_cast<size_t>(column % 5), 'x');
}
char wideKind(int column) {
    return column == 1 ? 'i' : "ntdi"[(column - 2) % 4];
}

std::string wideCreateSql() {
    std::string sql = "CREATE TABLE wide (c1 INTEGER PRIMARY KEY";
    for (int column = 2; column <= kWideColumns; ++column) {
        const char* type = wideKind(column) == 'n'   ? "NUMERIC(12,2)"
                           : wideKind(column) == 't' ? "VARCHAR(20)"
                           : wideKind(column) == 'd' ? "DOUBLE"
                                                     : "INTEGER";
        sql += ", c" + std::to_string(column) + " " + type + " NULL";
    }
    return sql + ")";
}

std::string wideInsertSql(int row) {
    std::string sql = "INSERT INTO wide VALUES (" + std::to_string(row);
    for (int column = 2; column <= kWideColumns; ++column) {
        sql += ", ";
        if (wideIsNull(row, column)) {
            sql += "NULL";
        } else if (wideKind(column) == 't') {
            sql += sqlQuoted(wideText(row, column));
        } else if (wideKind(column) == 'i') {
            sql += std::to_string(row * 1000 + column);
        } else {
            char number[32];
            std::snprintf(number, sizeof number, "%.2f", wideNumber(row, column));
            sql += number;
        }
    }
    return sql + ")";
}

class RowCopyReadTest : public ApiTest {
  protected:
    CVConnection* createWideTable() {
        CVError error;
        CVConnection* c = CVDatabaseManager::CreateDatabase(dbf().c_str(), nullptr, &error);
        EXPECT_NE(c, nullptr) << error.sqlcode;
        if (c == nullptr)
            return nullptr;
        EXPECT_TRUE(c->ExecuteStatement(wideCreateSql().c_str())) << code(c);
        for (int row = 1; row <= kWideRows; ++row)
            EXPECT_TRUE(c->ExecuteStatement(wideInsertSql(row).c_str())) << code(c);
        EXPECT_TRUE(c->Commit());
        return c;
    }

    // Reads one column of the row the way the application's finders do (a null test, then the value) and checks
    // it against the row's own value.
    static void expectColumn(CVConnection* c, CVResultSet* rs, int row, int column) {
        const auto n = static_cast<uint16_t>(column);
        SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
        const bool null = column != 1 && wideIsNull(row, column);
        EXPECT_EQ(rs->IsNull(n), null);
        EXPECT_EQ(code(c), 0);
        if (null) {
            char text[8] = "?";
            EXPECT_TRUE(rs->GetString(n, text, sizeof text));
            EXPECT_STREQ(text, "");
            return;
        }
        switch (wideKind(column)) {
            case 'i':
                EXPECT_EQ(rs->GetInt(n), column == 1 ? row : row * 1000 + column);
                break;
            case 't': {
                char text[32] = "";
                EXPECT_TRUE(rs->GetString(n, text, sizeof text));
                EXPECT_EQ(std::string(text), wideText(row, column));
                EXPECT_EQ(rs->GetStringLength(n), wideText(row, column).size());
                // A buffer too small for the text gets its first bytes, as many as fit before the NUL.
                char cut[4] = "";
                EXPECT_TRUE(rs->GetString(n, cut, sizeof cut));
                EXPECT_EQ(std::string(cut), wideText(row, column).substr(0, 3));
                break;
            }
            default:
                EXPECT_EQ(rs->GetDouble(n), wideNumber(row, column));
                break;
        }
        EXPECT_EQ(code(c), 0);
    }
};

TEST_F(RowCopyReadTest, ColumnsReadInAnyPatternGiveTheirRowsValues) {
    CVConnection* c = createWideTable();
    ASSERT_NE(c, nullptr);
    std::string select = "SELECT c1";
    for (int column = 2; column <= kWideColumns; ++column)
        select += ", c" + std::to_string(column);
    CVPreparedStatement* st = c->PrepareStatement((select + " FROM wide WHERE c1 >= ? ORDER BY c1").c_str());
    ASSERT_NE(st, nullptr) << code(c);
    std::vector<int> all;
    for (int column = 1; column <= kWideColumns; ++column)
        all.push_back(column);
    const std::vector<int> reversed(all.rbegin(), all.rend());
    std::vector<int> twice;
    for (int column : all) {
        twice.push_back(column);
        twice.push_back(column);
    }
    const std::vector<std::vector<int>> patterns = {
        all, reversed, twice, {1}, {kWideColumns}, {1, 2, 3}, {40, 2, 45, 1}, {36, 35, 34, 33, 1, 49}};
    for (int execution = 0; execution < 2; ++execution) {
        for (const std::vector<int>& pattern : patterns) {
            const int32_t first = 1 + execution;
            ASSERT_TRUE(st->SetParameterIntegerOfType(1, first, kCVValueInt32));
            CVResultSet* rs = st->ExecuteQuery();
            ASSERT_NE(rs, nullptr) << code(c);
            for (int row = first; row <= kWideRows; ++row) {
                ASSERT_TRUE(rs->Next()) << row;
                for (const int column : pattern)
                    expectColumn(c, rs, row, column);
            }
            EXPECT_FALSE(rs->Next());
            rs->Close();
        }
    }
    st->Close();
    c->Close(nullptr);
}

// A finder executed again and again for one key each (its one row copied at the move once the row before was
// read from its copy): each execution's reads give its own row, also after an execution whose key has no row.
TEST_F(RowCopyReadTest, AFindersRowOfEachExecutionGivesItsOwnValues) {
    CVConnection* c = createWideTable();
    ASSERT_NE(c, nullptr);
    std::string select = "SELECT c1";
    for (int column = 2; column <= kWideColumns; ++column)
        select += ", c" + std::to_string(column);
    CVPreparedStatement* st = c->PrepareStatement((select + " FROM wide WHERE c1 = ?").c_str());
    ASSERT_NE(st, nullptr) << code(c);
    for (const int key : {1, 3, 3, 2, 9, 5, 4, 1}) {
        SCOPED_TRACE("key " + std::to_string(key));
        ASSERT_TRUE(st->SetParameterIntegerOfType(1, key, kCVValueInt32));
        CVResultSet* rs = st->ExecuteQuery();
        ASSERT_NE(rs, nullptr) << code(c);
        if (key > kWideRows) {
            EXPECT_FALSE(rs->Next());
            rs->Close();
            continue;
        }
        ASSERT_TRUE(rs->Next());
        for (int column = 1; column <= kWideColumns; ++column)
            expectColumn(c, rs, key, column);
        EXPECT_FALSE(rs->Next());
        rs->Close();
    }
    st->Close();
    c->Close(nullptr);
}

// Two result sets read column by column in turn, and statements run between the reads of one row, each read
// giving the row's own values.
TEST_F(RowCopyReadTest, ReadsInTurnWithOtherResultSetsAndStatementsGiveTheirRowsValues) {
    CVConnection* c = createWideTable();
    ASSERT_NE(c, nullptr);
    std::string list = "c1";
    for (int column = 2; column <= kWideColumns; ++column)
        list += ", c" + std::to_string(column);
    CVPreparedStatement* up = c->PrepareStatement(("SELECT " + list + " FROM wide ORDER BY c1").c_str());
    CVPreparedStatement* down = c->PrepareStatement(("SELECT " + list + " FROM wide ORDER BY c1 DESC").c_str());
    CVPreparedStatement* count = c->PrepareStatement("SELECT COUNT(*) FROM wide WHERE c1 = ?");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    ASSERT_NE(count, nullptr);
    CVResultSet* a = up->ExecuteQuery();
    CVResultSet* b = down->ExecuteQuery();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int i = 1; i <= kWideRows; ++i) {
        ASSERT_TRUE(a->Next());
        ASSERT_TRUE(b->Next());
        for (int column = 1; column <= kWideColumns; ++column) {
            expectColumn(c, a, i, column);
            expectColumn(c, b, kWideRows + 1 - i, column);
            expectColumn(c, a, i, column);
            if (column % 10 == 0) {
                // Another statement's request between two reads of the row.
                ASSERT_TRUE(count->SetParameterIntegerOfType(1, i, kCVValueInt32));
                CVResultSet* counted = count->ExecuteQuery();
                ASSERT_NE(counted, nullptr);
                ASSERT_TRUE(counted->Next());
                EXPECT_EQ(counted->GetInt(1), 1);
                counted->Close();
            }
        }
    }
    a->Close();
    b->Close();
    up->Close();
    down->Close();
    count->Close();
    c->Close(nullptr);
}

// A read of the current row after another statement has changed that row gives what the statement layer's own
// read gives then: a copy of the row made before the change is not used.
TEST_F(RowCopyReadTest, ARowChangedBetweenReadsIsReadAsTheStatementLayerReadsIt) {
    CVConnection* c = createWideTable();
    ASSERT_NE(c, nullptr);
    CVContext* ctx = c->GetEngineConnection();
    uint16_t n = 0;
    cvStmtPrepare(ctx, &n, "SELECT c1, c2, c3, c4 FROM wide WHERE c1 = 2", kCVStmtCompilePrepared);
    ASSERT_EQ(ctx->sqlcode, 0);
    cvStmtOpen(ctx, n);
    cvStmtFetch(ctx, n, 2, 1);
    ASSERT_EQ(ctx->sqlcode, 0);
    CVStmtRowColumns columns;
    // Each column as the result set reads it, against the statement layer's read of it.
    auto expectSameReads = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int pass = 0; pass < 2; ++pass) {
            for (uint16_t column = 1; column <= 4; ++column) {
                char viaCopy[32] = "";
                char direct[32] = "";
                int16_t copyIndicator = 0, directIndicator = 0;
                CVHostItem copyItem{kCVHostText, sizeof viaCopy, viaCopy, &copyIndicator};
                CVHostItem directItem{kCVHostText, sizeof direct, direct, &directIndicator};
                if (!cvStmtRowDataFromCopy(ctx, &columns, column, &copyItem))
                    cvStmtGetRowData(ctx, n, &columns, column, &copyItem);
                const int32_t copyCode = ctx->sqlcode;
                cvStmtGetData(ctx, n, column, &directItem);
                EXPECT_EQ(copyCode, ctx->sqlcode) << "column " << column;
                EXPECT_STREQ(viaCopy, direct) << "column " << column;
                EXPECT_EQ(copyIndicator, directIndicator) << "column " << column;
                double copyNumber = -1, directNumber = -2;
                CVHostItem copyDouble{kCVHostDouble, 8, &copyNumber, &copyIndicator};
                CVHostItem directDouble{kCVHostDouble, 8, &directNumber, &directIndicator};
                if (column != 3) {
                    if (!cvStmtRowDataFromCopy(ctx, &columns, column, &copyDouble))
                        cvStmtGetRowData(ctx, n, &columns, column, &copyDouble);
                    const int32_t doubleCode = ctx->sqlcode;
                    cvStmtGetData(ctx, n, column, &directDouble);
                    EXPECT_EQ(doubleCode, ctx->sqlcode) << "column " << column;
                    EXPECT_EQ(copyNumber, directNumber) << "column " << column;
                    EXPECT_EQ(copyIndicator, directIndicator) << "column " << column;
                }
            }
        }
    };
    expectSameReads("before the change");
    // The copy answers reads now: after the change it must not.
    char text[32] = "";
    int16_t indicator = 0;
    CVHostItem item{kCVHostText, sizeof text, text, &indicator};
    // Two reads of the row in turn: the second copies it.
    cvStmtGetRowData(ctx, n, &columns, 1, &item);
    cvStmtGetRowData(ctx, n, &columns, 2, &item);
    EXPECT_TRUE(cvStmtRowDataFromCopy(ctx, &columns, 3, &item));
    EXPECT_STREQ(text, wideText(2, 3).c_str());
    EXPECT_TRUE(c->ExecuteStatement("UPDATE wide SET c2 = 7.5, c3 = 'changed', c4 = NULL WHERE c1 = 2")) << code(c);
    EXPECT_FALSE(cvStmtRowDataFromCopy(ctx, &columns, 3, &item));
    expectSameReads("after an update");
    EXPECT_TRUE(c->ExecuteStatement("DELETE FROM wide WHERE c1 = 2")) << code(c);
    expectSameReads("after a delete");
    cvStmtClose(ctx, n);
    // No cursor: the copy answers nothing, and the read reports what the statement layer reports.
    EXPECT_FALSE(cvStmtRowDataFromCopy(ctx, &columns, 1, &item));
    cvStmtGetRowData(ctx, n, &columns, 1, &item);
    const int32_t rowDataCode = ctx->sqlcode;
    cvStmtGetData(ctx, n, 1, &item);
    EXPECT_EQ(rowDataCode, ctx->sqlcode);
    EXPECT_LT(rowDataCode, 0);
    cvStmtDrop(ctx, &n);
    c->Close(nullptr);
}

// Every host type's read of integers, whole and fractional NUMERICs, dates, times and timestamps, at the edges of
// the host types' ranges and of a double's exact integers, gives from the copy of the row what the statement
// layer's own read gives: the same bytes, indicator and error, the copy answering the reads it can.
TEST_F(RowCopyReadTest, EveryHostTypeReadFromTheCopyGivesTheStatementLayersRead) {
    CVError error;
    CVConnection* c = CVDatabaseManager::CreateDatabase(dbf().c_str(), nullptr, &error);
    ASSERT_NE(c, nullptr) << error.sqlcode;
    ASSERT_TRUE(
        c->ExecuteStatement("CREATE TABLE kinds (id INTEGER PRIMARY KEY, t TINYINT NULL, s SMALLINT NULL, "
                            "i INTEGER NULL, b BIGINT NULL, ub UNSIGNED BIGINT NULL, n0 NUMERIC(20,0) NULL, "
                            "n8 NUMERIC(28,8) NULL, d DATE NULL, tm TIME NULL, ts TIMESTAMP NULL)"))
        << code(c);
    const char* const rows[] = {
        "1, 0, 1, 2, 3, 4, 5, 0.5, '2027-01-01', '10:30:00', '2027-01-01 10:30:00.125'",
        "2, 200, -5, -70000, -1099511627776, 4294967296, -123, -1.25, '1999-12-31', '00:00:00', "
        "'1999-12-31 23:59:59'",
        "3, 255, 32767, 2147483647, 9007199254740993, 18446744073709551615, 99999999999999999999, "
        "12345678901234567890.12345678, '2000-02-29', '23:59:59', '2000-02-29 00:00:00'",
        "4, 127, -32768, -2147483648, -9007199254740992, 9007199254740992, 9007199254740991, 7.00000000, "
        "'2015-03-02', '12:00:00.5', '2015-03-02 12:00:00'",
        "5, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"};
    for (const char* row : rows)
        ASSERT_TRUE(c->ExecuteStatement((std::string("INSERT INTO kinds VALUES (") + row + ")").c_str())) << code(c);
    ASSERT_TRUE(c->Commit());
    constexpr uint16_t kColumns = 11;
    const int16_t hosts[] = {kCVHostNone,
                             kCVHostText,
                             kCVHostDouble,
                             kCVHostInt,
                             kCVHostSmallint,
                             kCVHostTinyint,
                             kCVHostBigint,
                             kCVHostUnsignedInt,
                             kCVHostUnsignedSmallint,
                             kCVHostUnsignedBigint,
                             kCVHostBit};
    CVContext* ctx = c->GetEngineConnection();
    uint16_t n = 0;
    cvStmtPrepare(ctx, &n, "SELECT id, t, s, i, b, ub, n0, n8, d, tm, ts FROM kinds ORDER BY id",
                  kCVStmtCompilePrepared);
    ASSERT_EQ(ctx->sqlcode, 0);
    cvStmtOpen(ctx, n);
    CVStmtRowColumns columns;
    struct Read {
        uint8_t bytes[64] = {};
        int16_t indicator = 7;
        int32_t code = 0;
    };
    int served = 0;
    for (int row = 1; row <= 5; ++row) {
        // As a result set moves: from the second row on, the move copies the row.
        cvStmtFetchRow(ctx, n, 2, 1, &columns);
        ASSERT_EQ(ctx->sqlcode, 0) << row;
        // Every read of the row through the copy first (on the first row, two null tests of the first column
        // make the copy), then each again as the statement layer reads it.
        std::vector<Read> viaCopy, direct;
        for (int pass = 0; pass < 2; ++pass) {
            int16_t indicator = 0;
            CVHostItem test{kCVHostNone, 0, nullptr, &indicator};
            if (!cvStmtRowDataFromCopy(ctx, &columns, 1, &test))
                cvStmtGetRowData(ctx, n, &columns, 1, &test);
        }
        for (uint16_t column = 1; column <= kColumns; ++column) {
            for (const int16_t host : hosts) {
                Read r;
                CVHostItem item{host, sizeof r.bytes, r.bytes, &r.indicator};
                if (cvStmtRowDataFromCopy(ctx, &columns, column, &item))
                    ++served;
                else
                    cvStmtGetRowData(ctx, n, &columns, column, &item);
                r.code = ctx->sqlcode;
                viaCopy.push_back(r);
            }
        }
        for (uint16_t column = 1; column <= kColumns; ++column) {
            for (const int16_t host : hosts) {
                Read r;
                CVHostItem item{host, sizeof r.bytes, r.bytes, &r.indicator};
                cvStmtGetData(ctx, n, column, &item);
                r.code = ctx->sqlcode;
                direct.push_back(r);
            }
        }
        for (size_t k = 0; k < direct.size(); ++k) {
            SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(k / std::size(hosts) + 1) +
                         " host " + std::to_string(hosts[k % std::size(hosts)]));
            EXPECT_EQ(viaCopy[k].code, direct[k].code);
            EXPECT_EQ(viaCopy[k].indicator, direct[k].indicator);
            EXPECT_EQ(std::memcmp(viaCopy[k].bytes, direct[k].bytes, sizeof direct[k].bytes), 0)
                << reinterpret_cast<const char*>(viaCopy[k].bytes) << " | "
                << reinterpret_cast<const char*>(direct[k].bytes);
        }
    }
    // The copy answered the integers', the whole NUMERICs' and the dates' reads, not only the null tests.
    EXPECT_GT(served, 5 * kColumns * 4);
    cvStmtClose(ctx, n);
    cvStmtDrop(ctx, &n);
    c->Close(nullptr);
}

// Rows of a screen share their days and times: a date, time or timestamp column read as text from the copy keeps
// its last text for the next row that holds the same value. Each read gives the text the statement layer gives
// for the row, over runs of equal values, NULLs between them and values that come back, whatever else of the
// row is read between (the same column as a number and as text, a column never read), in the default formats
// and in a database created with formats of its own.
TEST_F(RowCopyReadTest, DatesSharedByRowsReadAsTextGiveEachRowsOwnText) {
    const char* const creations[] = {
        nullptr, "date_format=DD/MM/YYYY;time_format=HH:NN;timestamp_format=DD.MM.YYYY HH:NN:SS.SSSSSS"};
    for (const char* creation : creations) {
        SCOPED_TRACE(creation == nullptr ? "default formats" : creation);
        CVError error;
        const std::string connection = dbf(creation == nullptr ? "days.db" : "days-formats.db");
        CVConnection* c = CVDatabaseManager::CreateDatabase(connection.c_str(), creation, &error);
        ASSERT_NE(c, nullptr) << error.sqlcode;
        ASSERT_TRUE(c->ExecuteStatement("CREATE TABLE days (id INTEGER PRIMARY KEY, d DATE NULL, tm TIME NULL, "
                                        "ts TIMESTAMP NULL, n INTEGER NULL, v VARCHAR(20) NULL)"))
            << code(c);
        // Runs of one day, a NULL inside and between them, and days that come back after others.
        const char* const days[] = {"2015-03-02", "2015-03-02", "2015-03-02", nullptr,      "2015-03-02",
                                    "2015-03-09", "2015-03-09", "2015-03-02", nullptr,      nullptr,
                                    "2000-02-29", "2015-03-09", "2015-03-09", "1999-12-31", "2015-03-02"};
        const char* const times[] = {"09:30:00", "09:30:00", "16:45:30.5", "09:30:00", nullptr};
        for (int id = 1; id <= 30; ++id) {
            const char* day = days[id % std::size(days)];
            const char* time = times[id % std::size(times)];
            const std::string d = day ? sqlQuoted(day) : "NULL";
            const std::string tm = time ? sqlQuoted(time) : "NULL";
            const std::string ts = day && time ? sqlQuoted(std::string(day) + " " + time) : "NULL";
            const std::string sql = "INSERT INTO days VALUES (" + std::to_string(id) + ", " + d + ", " + tm + ", " +
                                    ts + ", " + std::to_string(id % 4) + ", " + sqlQuoted("v" + std::to_string(id)) +
                                    ")";
            ASSERT_TRUE(c->ExecuteStatement(sql.c_str())) << code(c);
        }
        ASSERT_TRUE(c->Commit());
        CVContext* ctx = c->GetEngineConnection();
        uint16_t n = 0;
        cvStmtPrepare(ctx, &n, "SELECT id, d, tm, ts, n, v FROM days ORDER BY id", kCVStmtCompilePrepared);
        ASSERT_EQ(ctx->sqlcode, 0);
        cvStmtOpen(ctx, n);
        CVStmtRowColumns columns;
        int served = 0;
        for (int row = 1; row <= 30; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            cvStmtFetchRow(ctx, n, 2, 1, &columns);
            ASSERT_EQ(ctx->sqlcode, 0);
            // The columns in an order that changes with the row; the integer n read as a number and as text, v
            // only on some rows.
            std::vector<uint16_t> order = {2, 3, 4, 5, 1};
            if (row % 3 == 0)
                order = {4, 5, 2, 6, 3, 5};
            else if (row % 3 == 1)
                order = {3, 2, 2, 4, 4};
            // Every read through the copy first, then each again as the statement layer reads it (a request in
            // between would leave the copy).
            struct Read {
                uint8_t bytes[64] = {};
                int16_t indicator = 7;
                int32_t code = 0;
            };
            std::vector<Read> viaCopy, direct;
            for (const bool copy : {true, false}) {
                for (const uint16_t column : order) {
                    for (const int16_t host : {kCVHostText, kCVHostDouble}) {
                        if (host == kCVHostDouble && column != 5 && column != 1)
                            continue;
                        Read r;
                        CVHostItem item{host, sizeof r.bytes, r.bytes, &r.indicator};
                        if (!copy)
                            cvStmtGetData(ctx, n, column, &item);
                        else if (cvStmtRowDataFromCopy(ctx, &columns, column, &item))
                            ++served;
                        else
                            cvStmtGetRowData(ctx, n, &columns, column, &item);
                        r.code = ctx->sqlcode;
                        (copy ? viaCopy : direct).push_back(r);
                    }
                }
            }
            ASSERT_EQ(viaCopy.size(), direct.size());
            for (size_t k = 0; k < direct.size(); ++k) {
                SCOPED_TRACE("read " + std::to_string(k));
                EXPECT_EQ(viaCopy[k].code, direct[k].code);
                EXPECT_EQ(viaCopy[k].indicator, direct[k].indicator);
                EXPECT_EQ(std::memcmp(viaCopy[k].bytes, direct[k].bytes, sizeof direct[k].bytes), 0)
                    << reinterpret_cast<const char*>(viaCopy[k].bytes) << " | "
                    << reinterpret_cast<const char*>(direct[k].bytes);
            }
        }
        // Most reads were the copy's: the dates' texts among them.
        EXPECT_GT(served, 60);
        cvStmtClose(ctx, n);
        cvStmtDrop(ctx, &n);
        c->Close(nullptr);
    }
}

// The application's reads through a result set (a null test, then the value as text or as a double), answered from
// the copy of the row where it holds the value: each row gives its own values, a text cut to the buffer, a
// NULL an empty text and 0, an integer past a double's exact ones its nearest double, a date and a time their
// texts in the database's default formats; the next execution's rows their own again.
TEST_F(RowCopyReadTest, ResultSetReadsOfEachKindGiveTheRowsOwnValues) {
    CVError error;
    CVConnection* c = CVDatabaseManager::CreateDatabase(dbf().c_str(), nullptr, &error);
    ASSERT_NE(c, nullptr) << error.sqlcode;
    ASSERT_TRUE(c->ExecuteStatement("CREATE TABLE mixed (id INTEGER PRIMARY KEY, b BIGINT NULL, n NUMERIC(28,8) "
                                    "NULL, d DATE NULL, tm TIME NULL, v VARCHAR(20) NULL, x DOUBLE NULL)"))
        << code(c);
    ASSERT_TRUE(c->ExecuteStatement("INSERT INTO mixed VALUES (1, 9007199254740993, -1.25, '2015-03-02', "
                                    "'09:30:00', 'agenda', 0.5)"))
        << code(c);
    ASSERT_TRUE(c->ExecuteStatement("INSERT INTO mixed VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL)")) << code(c);
    ASSERT_TRUE(c->ExecuteStatement("INSERT INTO mixed VALUES (3, -7, 12345.5, '1999-12-31', '23:59:59', '', -2.25)"))
        << code(c);
    ASSERT_TRUE(c->Commit());
    struct Expected {
        const char* b;
        double bNumber;
        double n;
        const char* d;
        const char* tm;
        const char* v;
        double x;
    };
    const Expected rows[] = {
        {"9007199254740993", 9007199254740992.0, -1.25, "2015-03-02", "09:30:00.000", "agenda", 0.5},
        {nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
        {"-7", -7.0, 12345.5, "1999-12-31", "23:59:59.000", "", -2.25},
    };
    CVPreparedStatement* st = c->PrepareStatement("SELECT id, b, n, d, tm, v, x FROM mixed ORDER BY id");
    ASSERT_NE(st, nullptr) << code(c);
    for (int execution = 0; execution < 2; ++execution) {
        CVResultSet* rs = st->ExecuteQuery();
        ASSERT_NE(rs, nullptr) << code(c);
        for (int row = 1; row <= 3; ++row) {
            SCOPED_TRACE("execution " + std::to_string(execution) + " row " + std::to_string(row));
            ASSERT_TRUE(rs->Next());
            const Expected& e = rows[row - 1];
            // Read twice: the first reads of a result set's first row go through requests, the later ones not.
            for (int pass = 0; pass < 2; ++pass) {
                EXPECT_FALSE(rs->IsNull(1));
                EXPECT_EQ(rs->GetDouble(1), row);
                const auto text = [&](uint16_t column, uint32_t size) {
                    char buffer[32] = "?";
                    EXPECT_TRUE(rs->GetString(column, buffer, size));
                    EXPECT_EQ(code(c), 0);
                    return std::string(buffer);
                };
                const struct {
                    uint16_t column;
                    const char* text;
                } texts[] = {{2, e.b}, {4, e.d}, {5, e.tm}, {6, e.v}};
                for (const auto& t : texts) {
                    SCOPED_TRACE("column " + std::to_string(t.column));
                    EXPECT_EQ(rs->IsNull(t.column), t.text == nullptr);
                    EXPECT_EQ(text(t.column, 32), t.text == nullptr ? "" : t.text);
                    // Cut to the bytes before the NUL of a buffer of 5.
                    EXPECT_EQ(text(t.column, 5), std::string(t.text == nullptr ? "" : t.text).substr(0, 4));
                }
                EXPECT_EQ(rs->GetDouble(2), e.bNumber);
                EXPECT_EQ(rs->IsNull(3), e.b == nullptr);
                EXPECT_EQ(rs->GetDouble(3), e.n);
                EXPECT_EQ(rs->IsNull(7), e.b == nullptr);
                EXPECT_EQ(rs->GetDouble(7), e.x);
                EXPECT_EQ(code(c), 0);
            }
        }
        EXPECT_FALSE(rs->Next());
        rs->Close();
    }
    st->Close();
    c->Close(nullptr);
}

}  // namespace
