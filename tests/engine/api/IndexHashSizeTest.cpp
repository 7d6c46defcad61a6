// The database's max_hash_size creation option sets the key prefix of every index made without WITH MAX HASH
// SIZE (4 bytes when the option is not given), and the keys so made find their rows.
#include <string>

#include "ApiFixture.h"

namespace {

// The hash size sysindex records for the index, or -1.
int hashSizeOf(CVConnection* c, const std::string& index) {
    CVPreparedStatement* q =
        c->PrepareStatement(("SELECT hash_size FROM sysindex WHERE index_name = '" + index + "'").c_str());
    if (q == nullptr)
        return -1;
    CVResultSet* rows = q->ExecuteQuery();
    int size = -1;
    if (rows != nullptr && rows->Next())
        size = rows->GetInt(1);
    if (rows != nullptr)
        rows->Close();
    q->Close();
    return size;
}

}  // namespace

TEST_F(ApiTest, IndexKeysTakeTheDatabasesMaxHashSize) {
    struct Case {
        const char* creation;  // null: no creation parameters
        int expected;
    };
    const Case cases[] = {{nullptr, 4}, {"max_hash_size=16", 16}, {"max_hash_size=32", 32}, {"max_hash_size=0", 0}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "h" + std::to_string(++n) + ".db";
        CVError error;
        CVConnection* db = CVDatabaseManager::CreateDatabase(dbf(name).c_str(), c.creation, &error);
        ASSERT_NE(db, nullptr) << error.sqlcode;
        ASSERT_TRUE(db->ExecuteStatement("CREATE TABLE pdv (pdv_key VARCHAR(40) NOT NULL PRIMARY KEY, name VARCHAR(40))"));
        ASSERT_TRUE(db->ExecuteStatement("CREATE INDEX pdv_name ON pdv (name)"));
        ASSERT_TRUE(db->ExecuteStatement("CREATE INDEX pdv_name2 ON pdv (name) WITH MAX HASH SIZE 2"));
        // Ten-digit keys that share their first four bytes.
        for (int i = 0; i < 50; ++i) {
            const std::string key = std::to_string(1000000000 + i);
            ASSERT_TRUE(db->ExecuteStatement(
                ("INSERT INTO pdv VALUES ('" + key + "', 'nombre " + key + "')").c_str()));
        }
        ASSERT_TRUE(db->Commit());
        const char* label = c.creation != nullptr ? c.creation : "(none)";
        EXPECT_EQ(hashSizeOf(db, "pdv_name"), c.expected) << label;
        EXPECT_EQ(hashSizeOf(db, "pdv_name2"), 2) << label;
        CVPreparedStatement* q = db->PrepareStatement("SELECT name FROM pdv WHERE pdv_key = '1000000042'");
        ASSERT_NE(q, nullptr);
        CVResultSet* rows = q->ExecuteQuery();
        ASSERT_NE(rows, nullptr);
        ASSERT_TRUE(rows->Next()) << label;
        char text[64] = {};
        ASSERT_TRUE(rows->GetString(1, text, sizeof text));
        EXPECT_STREQ(text, "nombre 1000000042") << label;
        EXPECT_FALSE(rows->Next()) << label;
        rows->Close();
        q->Close();
        db->Close(nullptr);

        // The size stays the database's once it is opened again.
        db = CVDatabaseManager::OpenConnection(dbf(name).c_str(), &error);
        ASSERT_NE(db, nullptr) << error.sqlcode;
        ASSERT_TRUE(db->ExecuteStatement("CREATE INDEX pdv_later ON pdv (name, pdv_key)"));
        EXPECT_EQ(hashSizeOf(db, "pdv_later"), c.expected) << label;
        db->Close(nullptr);
    }
}
