// A result set's current row: no value is read off a row, and a row changed while the result set stands on
// it is met again in its place when the walk comes back to it.
#include <functional>
#include <string>
#include <vector>

#include "ApiFixture.h"

namespace {

constexpr int32_t kNoCurrentRow = -197;

using CurrentRowTest = SqlConnectionTest;

// Every getter of the interface, by number and by name, with the name of the one that answered otherwise.
struct Getter {
    const char* name;
    std::function<void(CVResultSet*)> read;
};

std::vector<Getter> everyGetter() {
    static char text[64];
    static uint8_t bytes[64];
    static uint16_t wide[64];
    static CVDateParts parts;
    return {
        {"IsNull", [](CVResultSet* r) { r->IsNull(1); }},
        {"IsNullByName", [](CVResultSet* r) { r->IsNullByName("id"); }},
        {"GetInt", [](CVResultSet* r) { r->GetInt(1); }},
        {"GetIntByName", [](CVResultSet* r) { r->GetIntByName("id"); }},
        {"GetIntegerOfType", [](CVResultSet* r) { r->GetIntegerOfType(1, kCVValueInt64); }},
        {"GetIntegerOfTypeByName", [](CVResultSet* r) { r->GetIntegerOfTypeByName("id", kCVValueInt32); }},
        {"GetFloat", [](CVResultSet* r) { r->GetFloat(3); }},
        {"GetFloatByName", [](CVResultSet* r) { r->GetFloatByName("price"); }},
        {"GetDouble", [](CVResultSet* r) { r->GetDouble(3); }},
        {"GetDoubleByName", [](CVResultSet* r) { r->GetDoubleByName("price"); }},
        {"GetDateTime", [](CVResultSet* r) { r->GetDateTime(4, &parts); }},
        {"GetDateTimeByName", [](CVResultSet* r) { r->GetDateTimeByName("ts", &parts); }},
        {"GetGuid", [](CVResultSet* r) { r->GetGuid(5, bytes); }},
        {"GetGuidByName", [](CVResultSet* r) { r->GetGuidByName("g", bytes); }},
        {"GetString", [](CVResultSet* r) { r->GetString(2, text, sizeof text); }},
        {"GetStringByName", [](CVResultSet* r) { r->GetStringByName("name", text, sizeof text); }},
        {"GetString of a number", [](CVResultSet* r) { r->GetString(1, text, sizeof text); }},
        {"GetBinary", [](CVResultSet* r) { r->GetBinary(6, bytes, sizeof bytes - 2); }},
        {"GetBinaryByName", [](CVResultSet* r) { r->GetBinaryByName("bin", bytes, sizeof bytes - 2); }},
        {"GetStringLength", [](CVResultSet* r) { r->GetStringLength(2); }},
        {"GetStringLengthByName", [](CVResultSet* r) { r->GetStringLengthByName("name"); }},
        {"GetStringLength of a long text", [](CVResultSet* r) { r->GetStringLength(7); }},
        {"GetBinaryLength", [](CVResultSet* r) { r->GetBinaryLength(6); }},
        {"GetBinaryLengthByName", [](CVResultSet* r) { r->GetBinaryLengthByName("blob"); }},
        {"ReadTextPart", [](CVResultSet* r) { r->ReadTextPart(7, text, sizeof text, 0); }},
        {"ReadTextPartByName", [](CVResultSet* r) { r->ReadTextPartByName("body", text, sizeof text, 0); }},
        {"ReadWideTextPart", [](CVResultSet* r) { r->ReadWideTextPart(7, wide, 64, 0); }},
        {"ReadBytePart", [](CVResultSet* r) { r->ReadBytePart(8, bytes, sizeof bytes, 0); }},
        {"ReadBytePartByName", [](CVResultSet* r) { r->ReadBytePartByName("blob", bytes, sizeof bytes, 0); }},
    };
}

}  // namespace

// Off a row (after the end, before the first row, after BeforeFirst or AfterLast) every getter answers -197,
// not the values of the row the cursor stood on last; back on a row the getters read it again.
TEST_F(CurrentRowTest, EveryGetterOffARowAnswersNoCurrentRow) {
    exec(
        "CREATE TABLE kinds (id INT PRIMARY KEY, name VARCHAR(20) NULL, price DOUBLE NULL, ts TIMESTAMP NULL, "
        "g UNIQUEIDENTIFIER NULL, bin BINARY(8) NULL, body LONG VARCHAR NULL, blob LONG BINARY NULL)");
    exec(
        "INSERT INTO kinds VALUES (5, 'quinto', 2.5, '2026-12-17 13:45:07.250', NEWID(), CAST('ab' AS BINARY(8)), "
        "'the long text body', CAST('0123456789' AS BINARY(10)))");
    const struct {
        const char* where;
        std::function<void(CVResultSet*)> place;
    } places[] = {
        {"before the first Next", [](CVResultSet*) {}},
        {"after Next returned false",
         [](CVResultSet* r) {
             ASSERT_TRUE(r->Next());
             ASSERT_FALSE(r->Next());
         }},
        {"after BeforeFirst",
         [](CVResultSet* r) {
             ASSERT_TRUE(r->Next());
             r->BeforeFirst();
         }},
        {"after AfterLast",
         [](CVResultSet* r) {
             ASSERT_TRUE(r->Next());
             r->AfterLast();
         }},
        {"after Previous returned false",
         [](CVResultSet* r) {
             ASSERT_TRUE(r->Last());
             ASSERT_FALSE(r->Previous());
         }},
    };
    // A plain select list, and one whose values the engine computes.
    for (const char* sql : {"SELECT id, name, price, ts, g, bin, body, blob FROM kinds",
                            "SELECT id + 0 AS id, name || '' AS name, price, ts, g, bin, body, blob FROM kinds "
                            "WHERE id > 0 ORDER BY name"}) {
        CVPreparedStatement* q = c_->PrepareStatement(sql);
        ASSERT_NE(q, nullptr) << sql << " " << code(c_);
        for (const auto& place : places) {
            for (const Getter& g : everyGetter()) {
                CVResultSet* r = q->ExecuteQuery();
                ASSERT_NE(r, nullptr) << sql;
                place.place(r);
                g.read(r);
                EXPECT_EQ(code(c_), kNoCurrentRow) << g.name << " " << place.where << " of " << sql;
                r->Close();
            }
        }
        // The row read whole first, as a screen reads it, then off the row: the copy of the row does not answer.
        CVResultSet* r = q->ExecuteQuery();
        ASSERT_TRUE(r->Next());
        EXPECT_EQ(r->GetIntegerOfType(1, kCVValueInt32), 5);
        char name[32] = {};
        EXPECT_TRUE(r->GetString(2, name, sizeof name));
        EXPECT_STREQ(name, "quinto");
        EXPECT_FALSE(r->Next());
        EXPECT_EQ(r->GetIntegerOfType(1, kCVValueInt32), 0);
        EXPECT_EQ(code(c_), kNoCurrentRow);
        name[0] = 'x';
        EXPECT_FALSE(r->GetString(2, name, sizeof name));
        EXPECT_EQ(code(c_), kNoCurrentRow);
        EXPECT_STREQ(name, "");
        ASSERT_TRUE(r->Previous());
        EXPECT_EQ(r->GetInt(1), 5);
        EXPECT_EQ(code(c_), 0);
        r->Close();
        q->Close();
    }
}

// A row changed while the result set stands on it (by another statement, by the result set's own positioned
// update, its key changed) comes again where its key puts it when the walk returns: each step lands on the
// next row by key.
TEST_F(CurrentRowTest, ARowChangedUnderTheCursorIsMetAgainByKey) {
    struct Step {
        char move;       // N next, P previous, A after last; u the change
        int32_t landed;  // the key the move lands on, 0 for none
    };
    struct Walk {
        const char* name;
        const char* sql;
        const char* change;  // run by another statement; null: the result set's own positioned update
        std::vector<Step> steps;
    };
    constexpr const char* kByKey = "SELECT id, a FROM t ORDER BY id";
    constexpr const char* kChangeA = "UPDATE t SET a = 20 WHERE id = 2";  // another statement's change of row 2
    const Walk walks[] = {
        {"forward", kByKey, kChangeA, {{'N', 1}, {'N', 2}, {'u', 0}, {'P', 1}, {'N', 2}, {'N', 3}, {'N', 0}}},
        {"forward on at once",
         kByKey,
         kChangeA,
         {{'N', 1}, {'N', 2}, {'u', 0}, {'N', 3}, {'P', 2}, {'P', 1}, {'P', 0}}},
        {"backward",
         kByKey,
         kChangeA,
         {{'A', 0}, {'P', 3}, {'P', 2}, {'u', 0}, {'N', 3}, {'P', 2}, {'P', 1}, {'P', 0}}},
        {"descending",
         "SELECT id, a FROM t ORDER BY id DESC",
         kChangeA,
         {{'N', 3}, {'N', 2}, {'u', 0}, {'P', 3}, {'N', 2}, {'N', 1}, {'N', 0}}},
        {"filtered",
         "SELECT id, a FROM t WHERE a < 100 ORDER BY id",
         kChangeA,
         {{'N', 1}, {'N', 2}, {'u', 0}, {'P', 1}, {'N', 2}, {'N', 3}, {'N', 0}}},
        {"computed column",
         "SELECT id, a * 2 + 1 FROM t ORDER BY id",
         kChangeA,
         {{'N', 1}, {'N', 2}, {'u', 0}, {'P', 1}, {'N', 2}, {'N', 3}, {'N', 0}}},
        {"own positioned update",
         "SELECT id, a FROM t ORDER BY id FOR UPDATE",
         nullptr,
         {{'N', 1}, {'N', 2}, {'u', 0}, {'N', 3}, {'P', 2}, {'P', 1}, {'N', 2}}},
        {"own positioned update, back at once",
         "SELECT id, a FROM t ORDER BY id FOR UPDATE",
         nullptr,
         {{'N', 1}, {'N', 2}, {'u', 0}, {'P', 1}, {'N', 2}, {'N', 3}}},
        {"key moved ahead",
         kByKey,
         "UPDATE t SET id = 5 WHERE id = 2",
         {{'N', 1}, {'N', 2}, {'u', 0}, {'P', 1}, {'N', 3}, {'N', 5}, {'N', 0}, {'P', 5}, {'P', 3}}},
        {"key moved behind",
         kByKey,
         "UPDATE t SET id = -2 WHERE id = 2",
         {{'N', 1}, {'N', 2}, {'u', 0}, {'N', 3}, {'P', 1}, {'P', -2}, {'P', 0}, {'N', -2}, {'N', 1}}},
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.name);
        exec("CREATE TABLE t (id INT PRIMARY KEY, a INT NOT NULL)");
        for (const char* row : {"(1, 10)", "(2, 2)", "(3, 30)"})
            exec(std::string("INSERT INTO t VALUES ") + row);
        ASSERT_TRUE(c_->Commit());
        CVPreparedStatement* q = c_->PrepareStatement(walk.sql);
        ASSERT_NE(q, nullptr) << code(c_);
        CVResultSet* r = q->ExecuteQuery();
        ASSERT_NE(r, nullptr) << code(c_);
        std::string path;
        for (const Step& step : walk.steps) {
            bool on = false;
            switch (step.move) {
                case 'N':
                    on = r->Next();
                    break;
                case 'P':
                    on = r->Previous();
                    break;
                case 'A':
                    on = r->AfterLast();
                    break;
                default:
                    if (walk.change != nullptr) {
                        exec(walk.change);
                    } else {
                        ASSERT_TRUE(r->UpdateBegin()) << code(c_);
                        ASSERT_TRUE(r->SetInt(2, 20)) << code(c_);
                        ASSERT_TRUE(r->Update()) << code(c_);
                    }
                    path += "u ";
                    continue;
            }
            const int32_t landed = on ? r->GetInt(1) : 0;
            path += std::string(1, step.move) + std::to_string(landed) + " ";
            EXPECT_EQ(landed, step.landed) << "walk " << path;
            if (on && landed == 2 && path.find('u') != std::string::npos)
                EXPECT_TRUE(r->GetInt(2) == 20 || r->GetInt(2) == 41) << "row 2 read unchanged, walk " << path;
        }
        r->Close();
        q->Close();
        ASSERT_TRUE(c_->Rollback());
        exec("DROP TABLE t");
    }
}

// A row deleted or changed by another statement (of the same connection or another) while a result set stands on
// it: the result set is still on the row it fetched and reads the values it fetched, as a list read on one thread
// while another thread deletes one of its rows; the next step goes on to the row after it.
TEST_F(CurrentRowTest, ARowDeletedByAnotherStatementUnderTheCursorIsStillReadAsFetched) {
    exec("CREATE TABLE heads (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL, city VARCHAR(20) NULL)");
    CVError error;
    CVConnection* other = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
    ASSERT_NE(other, nullptr) << error.sqlcode;
    const struct {
        const char* what;
        const char* change;
    } changes[] = {
        {"deleted", "DELETE FROM heads WHERE id = 2"},
        {"updated", "UPDATE heads SET city = 'Valencia' WHERE id = 2"},
        {"given a longer name", "UPDATE heads SET name = 'dos y algo más largo' WHERE id = 2"},
    };
    for (const char* sql : {"SELECT id, name, city FROM heads", "SELECT id, name, city FROM heads ORDER BY id"}) {
        for (const auto& change : changes)
            for (CVConnection* by : {c_, other}) {
                SCOPED_TRACE(std::string(change.what) + (by == c_ ? " by the same connection" : " by another") +
                             " under " + sql);
                exec("DELETE FROM heads");
                exec("INSERT INTO heads VALUES (1, 'uno', 'Madrid')");
                exec("INSERT INTO heads VALUES (2, 'dos', 'Sevilla')");
                exec("INSERT INTO heads VALUES (3, 'tres', 'Málaga')");
                exec("COMMIT");
                CVPreparedStatement* q = c_->PrepareStatement(sql);
                ASSERT_NE(q, nullptr) << code(c_);
                CVResultSet* r = q->ExecuteQuery();
                ASSERT_NE(r, nullptr);
                ASSERT_TRUE(r->Next());
                ASSERT_TRUE(r->Next());
                ASSERT_EQ(r->GetInt(1), 2);
                const uint32_t length = r->GetStringLength(2);
                ASSERT_TRUE(by->ExecuteStatement(change.change)) << code(by);
                ASSERT_TRUE(by->ExecuteStatement("COMMIT")) << code(by);
                EXPECT_EQ(r->GetStringLength(2), length);
                std::vector<char> name(length + 1, 'x');
                EXPECT_TRUE(r->GetString(2, name.data(), length + 1)) << code(c_);
                EXPECT_STREQ(name.data(), "dos");
                EXPECT_EQ(r->GetInt(1), 2);
                EXPECT_EQ(code(c_), 0);
                EXPECT_FALSE(r->IsNull(3));
                EXPECT_EQ(code(c_), 0);
                ASSERT_TRUE(r->Next());
                EXPECT_EQ(r->GetInt(1), 3);
                EXPECT_FALSE(r->Next());
                r->Close();
                q->Close();
            }
    }
    other->Close(nullptr);
}
