// Queries that read only some columns of a table whose index puts a later column first in storage: every
// selected or tested column is read, whether the row comes from the row cache or from its page.
#include <string>

#include "ApiFixture.h"

TEST_F(ApiTest, QueriesReadEveryColumnTheyNameWhateverTheCache) {
    struct Case {
        const char* sql;
        const char* rows;  // "id/b " per row
    };
    const Case cases[] = {
        {"SELECT id, b FROM t WHERE id < 6", "0/0 1/1 2/2 3/3 4/4 5/0 "},
        {"SELECT id, b FROM t WHERE b = 3", "3/3 8/3 13/3 18/3 "},
        {"SELECT b, id FROM t WHERE b = 4 AND id > 10", "4/14 4/19 "},
        {"SELECT id, b, c FROM t WHERE id = 7", "7/2 "},
    };
    for (const char* cache : {"", ";cache_size=32M"}) {
        SCOPED_TRACE(cache);
        CVError error;
        const std::string name = std::string("c") + std::to_string(std::string(cache).size()) + ".db";
        CVConnection* c = CVDatabaseManager::CreateDatabase((dbf(name) + cache).c_str(), nullptr, &error);
        ASSERT_NE(c, nullptr) << error.sqlcode;
        ASSERT_TRUE(
            c->ExecuteStatement("CREATE TABLE t (id INTEGER PRIMARY KEY, b INTEGER NOT NULL, c VARCHAR(20) NOT NULL)"));
        ASSERT_TRUE(c->ExecuteStatement("CREATE INDEX tc ON t (c)"));
        CVPreparedStatement* insert = c->PrepareStatement("INSERT INTO t (id, b, c) VALUES (?, ?, ?)");
        ASSERT_NE(insert, nullptr);
        for (int i = 0; i < 20; ++i) {
            const std::string text = "c" + std::to_string(i);
            ASSERT_TRUE(insert->SetParameterInt(1, i));
            ASSERT_TRUE(insert->SetParameterInt(2, i % 5));
            ASSERT_TRUE(insert->SetParameterString(3, text.c_str(), -1));
            ASSERT_TRUE(insert->ExecuteStatement()) << code(c);
        }
        insert->Close();
        ASSERT_TRUE(c->Commit());
        for (const Case& k : cases) {
            CVPreparedStatement* query = c->PrepareStatement(k.sql);
            ASSERT_NE(query, nullptr) << k.sql;
            CVResultSet* rows = query->ExecuteQuery();
            ASSERT_NE(rows, nullptr) << k.sql;
            std::string got;
            while (rows->Next())
                got += std::to_string(rows->GetInt(1)) + "/" + std::to_string(rows->GetInt(2)) + " ";
            EXPECT_EQ(got, k.rows) << k.sql;
            rows->Close();
            query->Close();
        }
        c->Close(nullptr);
    }
}
