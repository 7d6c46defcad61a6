/*
 * Exercises the engine through its public entry points: starting and stopping the library, turning
 * error codes into text, and opening, using and closing a connection. The first test calls Init
 * and Fini itself and the second needs only an error block, while the ApiTest cases work on a
 * database that the fixture supplies. Failures show up as a null or false return, with the code
 * read either from the CVError passed in or from the connection through code(c).
 */
#include <cstring>

#include "engine/api/ApiFixture.h"

namespace {

TEST(ApiEntryTest, InitTwiceAndConnectBeforeInit) {
    CVDatabaseManager::Fini();  // without Init: nothing happens
    CVError error;
    // A stale nonzero value, so that -739 below proves the refused open overwrites the block.
    error.sqlcode = 5;
    EXPECT_EQ(CVDatabaseManager::OpenConnection("DBF=x.db", &error), nullptr);
    EXPECT_EQ(error.sqlcode, -739);
    EXPECT_EQ(cvErrorGetParameterCount(&error), 0u);
    ASSERT_EQ(CVDatabaseManager::Init(), 1);
    EXPECT_EQ(CVDatabaseManager::Init(), 0);  // already initialised: stays so
    CVDatabaseManager::Fini();
}

TEST(ApiErrorTextTest, TextsNamesAndCutBuffers) {
    CVError e;
    e.Format(-143, "d", 3);
    char buffer[64];
    EXPECT_EQ(cvErrorGetString(&e, buffer, sizeof buffer), std::strlen("-143 (ERROR) %1:3") + 1);
    EXPECT_STREQ(buffer, "-143 (ERROR) %1:3");
    // Five bytes hold four characters and the terminator, so the text is cut to "-143", yet the
    // return value is still the 18 bytes the whole text needs.
    char small[5];
    EXPECT_EQ(cvErrorGetString(&e, small, sizeof small), std::strlen("-143 (ERROR) %1:3") + 1);
    EXPECT_STREQ(small, "-143");
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {{0, "0 (OK)"},
                 {100, "100 (WARNING)"},
                 {-954, "-954 (CORVALDEN_DATABASE_NOT_FOUND)"},
                 {-956, "-956 (SYNC_INFO_INVALID)"},
                 {-1305, "-1305 (TESSARO_COMMUNICATIONS_ERROR)"}};
    for (const Case& c : cases) {
        CVError block;
        block.sqlcode = c.code;
        cvErrorGetString(&block, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text);
    }
    // Parameters count from 1. This error has one, so 0 and 2 give 0, and parameter 1 gives 2
    // bytes: "d" and its terminator.
    EXPECT_EQ(cvErrorGetParameter(&e, 0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(cvErrorGetParameter(&e, 2, buffer, sizeof buffer), 0u);
    EXPECT_EQ(cvErrorGetParameter(&e, 1, buffer, sizeof buffer), 2u);
}

TEST_F(ApiTest, MissingFileGivesNotFoundAndNoConnection) {
    CVError error;
    EXPECT_EQ(CVDatabaseManager::OpenConnection(dbf("missing.db").c_str(), &error), nullptr);
    EXPECT_EQ(error.sqlcode, -954);
}

TEST_F(ApiTest, CreateCloseReopenKeepsRows) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVError closed;
    c->Close(&closed);
    EXPECT_EQ(closed.sqlcode, 0);
    CVError error;
    c = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
    ASSERT_NE(c, nullptr) << error.sqlcode;
    int32_t count = 0;
    EXPECT_TRUE(c->QueryFirstValue(&count, 4, kCVValueInt32, "SELECT qty FROM items WHERE id = 2", nullptr));
    EXPECT_EQ(count, 24) << code(c);
    CVPreparedStatement* st = c->PrepareStatement("SELECT id FROM items");
    ASSERT_NE(st, nullptr);
    CVResultSet* rs = st->ExecuteQuery();
    ASSERT_NE(rs, nullptr);
    int rows = 0;
    while (rs->Next())
        ++rows;
    EXPECT_EQ(rows, 3);
    // Closed from the inside out: result set, statement, connection.
    rs->Close();
    st->Close();
    c->Close(nullptr);
}

TEST_F(ApiTest, CloseShutsChildrenFirst) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    CVPreparedStatement* kept = c->PrepareStatement("SELECT id FROM items");
    ASSERT_NE(kept, nullptr);
    // The result set's pointer is dropped on purpose, leaving it open for the connection's Close
    // to deal with.
    ASSERT_NE(kept->ExecuteQuery(), nullptr);
    CVPreparedStatement* other = c->PrepareStatement("SELECT name FROM items");
    ASSERT_NE(other, nullptr);
    CVResultSet* cursor = c->OpenTable("items", nullptr);
    ASSERT_NE(cursor, nullptr);
    ASSERT_TRUE(cursor->Next());
    ASSERT_TRUE(cursor->AppendTextPart(2, "a medio escribir", 16));  // an open column stream
    ASSERT_NE(cursor->GetTableSchema(), nullptr);
    // Two statements, one result set, the table cursor and the schema make five; the open column
    // stream is not counted by itself.
    EXPECT_EQ(c->CountOpenChildren(), 5);
    other->Close();  // a child closed by itself leaves the list
    EXPECT_EQ(c->CountOpenChildren(), 4);
    CVError error;
    // The statement, its open result set, the table cursor with its stream and the schema go first; ASan
    // checks that nothing leaks or is used after it was freed.
    c->Close(&error);
    EXPECT_EQ(error.sqlcode, 0);
}

TEST_F(ApiTest, QueryFirstValueCases) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    char name[16] = "untouched";
    // The value for the placeholder is passed as text, and a null pointer ends the argument list.
    EXPECT_TRUE(
        c->QueryFirstValue(name, sizeof name, kCVValueText, "SELECT name FROM items WHERE id = ?", "2", nullptr));
    EXPECT_STREQ(name, "cerveza");
    // Refilled so that the next check can tell that a query without rows leaves the buffer alone.
    std::strcpy(name, "untouched");
    EXPECT_FALSE(c->QueryFirstValue(name, sizeof name, kCVValueText, "SELECT name FROM items WHERE id = 9", nullptr));
    EXPECT_STREQ(name, "untouched");
    EXPECT_FALSE(c->QueryFirstValue(name, sizeof name, kCVValueText, "SELECT name FROM items WHERE id = 3", nullptr));
    EXPECT_EQ(code(c), 0);  // a null first column: false without an error
    double d = 0;
    // The query is valid here; it is the value type 15 that is refused with -735.
    EXPECT_FALSE(c->QueryFirstValue(&d, 8, 15, "SELECT qty FROM items WHERE id = 1", nullptr));
    EXPECT_EQ(code(c), -735);
    EXPECT_FALSE(c->QueryFirstValue(&d, 8, kCVValueDouble, "SELECT nonsense FROM", nullptr));
    EXPECT_LT(code(c), 0);
    // No call above, failed or successful, may leave a statement or result set open on the
    // connection.
    EXPECT_EQ(c->CountOpenChildren(), 0);
    EXPECT_FALSE(c->SetDatabaseOption(nullptr, "x"));
    EXPECT_EQ(code(c), -735);
    c->Close(nullptr);
}

}  // namespace
