// The database's max_hash_size creation option sets the key prefix of every index made without WITH MAX HASH
// SIZE (4 bytes when the option is not given), primary keys, UNIQUE constraints and foreign keys included, and
// the keys so made find their rows.
#include <string>
#include <utility>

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

// How many indexes (other than the one named) sysindex lists, and how many of them have another hash size.
std::pair<int, int> indexesAndOthers(CVConnection* c, const std::string& except, int size) {
    const std::string where = " FROM sysindex WHERE index_name <> '" + except + "'";
    std::pair<int, int> counts{-1, -1};
    for (int* n : {&counts.first, &counts.second}) {
        const std::string sql =
            "SELECT count(*)" + where + (n == &counts.second ? " AND hash_size <> " + std::to_string(size) : "");
        CVPreparedStatement* q = c->PrepareStatement(sql.c_str());
        if (q == nullptr)
            return counts;
        CVResultSet* rows = q->ExecuteQuery();
        if (rows != nullptr && rows->Next())
            *n = rows->GetInt(1);
        if (rows != nullptr)
            rows->Close();
        q->Close();
    }
    return counts;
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
        // Primary keys, UNIQUE constraints and foreign keys take the database's size as well.
        ASSERT_TRUE(
            db->ExecuteStatement("CREATE TABLE visit (id INTEGER NOT NULL PRIMARY KEY, pdv_key VARCHAR(40), "
                                 "code VARCHAR(20), UNIQUE (code), "
                                 "FOREIGN KEY (pdv_key) REFERENCES pdv (pdv_key))"));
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
        const std::pair<int, int> counts = indexesAndOthers(db, "pdv_name2", c.expected);
        EXPECT_EQ(counts.first, 5) << label;  // pdv's key and pdv_name; visit's key, UNIQUE and foreign key
        EXPECT_EQ(counts.second, 0) << label;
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
