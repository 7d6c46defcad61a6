// The row cache's memo of wide key prefixes of inner index pages' entries, which a search through an index
// whose stored prefix (4 bytes) is the same for most rows uses instead of reading each row it compares: it
// must follow every change of the rows and of the index. Each step seeks many keys first (so that the memo holds the rows the searches
// compare), then changes keys, reuses row ids, rolls back, rebuilds the index on other columns; after each,
// every finder finds what the same finder over an unindexed copy with the same changes finds.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "ApiFixture.h"

namespace {

// A point of sale's key as the generator writes them: ten digits that all start "3100".
std::string memoPdv(int i) {
    return std::to_string(3100000000LL + i * 7);
}
std::string memoCategory(int i) {
    return std::to_string(5000000000LL + i);
}

constexpr int kMemoPdvs = 120;
constexpr int kMemoCategories = 12;

// The ids a prepared finder returns with its texts bound, as "3 17 " in the order of the statement.
std::string memoRows(CVPreparedStatement* q, const std::vector<std::string>& values) {
    if (!bindTexts(q, values))
        return "bind failed";
    CVResultSet* rows = q->ExecuteQuery();
    if (rows == nullptr)
        return "no result set";
    std::string out;
    while (rows->Next())
        out += std::to_string(rows->GetInt(1)) + " ";
    rows->Close();
    return out;
}

class IndexKeyMemoTest : public ApiTest {
  protected:
    // Into w and w_copy, ids from firstId + 1: every pdv (from the pdv'th) with every category, plus a row
    // per pdv of category "50000000000 " (a trailing blank) or "5000000000x".
    void fillMemoRows(CVConnection* c, int firstId, int pdv) {
        for (const char* table : {"w", "w_copy"}) {
            CVPreparedStatement* insert =
                c->PrepareStatement((std::string("INSERT INTO ") + table + " VALUES (?, ?, ?, 0)").c_str());
            ASSERT_NE(insert, nullptr) << code(c);
            int id = firstId;
            auto add = [&](const std::string& a, const std::string& b) {
                EXPECT_TRUE(insert->SetParameterInt(1, ++id));
                EXPECT_TRUE(insert->SetParameterString(2, a.data(), static_cast<int32_t>(a.size())));
                EXPECT_TRUE(insert->SetParameterString(3, b.data(), static_cast<int32_t>(b.size())));
                EXPECT_TRUE(insert->ExecuteStatement()) << code(c);
            };
            for (int p = pdv; p < pdv + kMemoPdvs; ++p) {
                for (int k = 0; k < kMemoCategories; ++k)
                    add(memoPdv(p), memoCategory(k));
                add(memoPdv(p), p % 2 ? "5000000000x" : "50000000000 ");
            }
            insert->Close();
        }
    }

    // w (indexed on (a, b)) and w_copy hold the same rows (fillMemoRows).
    CVConnection* createMemoDatabase(const std::string& name, const char* creation) {
        CVError error;
        CVConnection* c = CVDatabaseManager::CreateDatabase(dbf(name).c_str(), creation, &error);
        EXPECT_NE(c, nullptr) << error.sqlcode;
        if (c == nullptr)
            return nullptr;
        for (const char* table : {"w", "w_copy"})
            EXPECT_TRUE(c->ExecuteStatement(
                (std::string("CREATE TABLE ") + table +
                 " (id INTEGER NOT NULL PRIMARY KEY, a VARCHAR(40), b VARCHAR(40), v INTEGER)")
                    .c_str()));
        EXPECT_TRUE(c->ExecuteStatement("CREATE INDEX w_ab ON w (a, b)"));
        fillMemoRows(c, 0, 0);
        EXPECT_TRUE(c->Commit());
        return c;
    }

    // Every finder by both columns and by the first, over w and over w_copy, for keys of every pdv (and
    // some between them) and of categories: the same ids. Over w_copy, which has no index to use, the finder by
    // both columns finds the ids that the finders by each column both find (each scan once per key, not once per
    // pair of keys).
    void expectFindersAgree(CVConnection* c, const char* step, const char* first = "a", const char* second = "b") {
        SCOPED_TRACE(step);
        const std::string both = std::string(" WHERE ") + first + " = ? AND " + second + " = ? ORDER BY id";
        const std::string one = std::string(" WHERE ") + first + " = ? ORDER BY id";
        CVPreparedStatement* indexedBoth = c->PrepareStatement(("SELECT id FROM w" + both).c_str());
        CVPreparedStatement* indexedOne = c->PrepareStatement(("SELECT id FROM w" + one).c_str());
        CVPreparedStatement* plainFirst = c->PrepareStatement(("SELECT id FROM w_copy" + one).c_str());
        CVPreparedStatement* plainSecond =
            c->PrepareStatement(("SELECT id FROM w_copy WHERE " + std::string(second) + " = ? ORDER BY id").c_str());
        ASSERT_TRUE(indexedBoth && indexedOne && plainFirst && plainSecond) << code(c);
        EXPECT_NE(planOf(indexedBoth).find("index-scan(w,w_ab)"), std::string::npos) << planOf(indexedBoth);
        EXPECT_EQ(planOf(plainFirst).find("index-scan"), std::string::npos) << planOf(plainFirst);
        std::vector<std::string> pdvs, categories = {"50000000000", "5000000000x", "5000000000", "9", ""};
        for (int p = -1; p <= kMemoPdvs + kMemoPdvs / 2; ++p)
            pdvs.push_back(memoPdv(p));
        for (int k = 0; k <= kMemoCategories; ++k)
            categories.push_back(memoCategory(k));
        const bool byPdv = std::string(first) == "a";
        std::vector<std::string> seconds, secondIds;
        for (size_t i = 0; i < (byPdv ? categories : pdvs).size(); i += byPdv ? 4 : 9) {
            seconds.push_back((byPdv ? categories : pdvs)[i]);
            secondIds.push_back(memoRows(plainSecond, {seconds.back()}));
        }
        for (const std::string& x : byPdv ? pdvs : categories) {
            const std::string firstIds = memoRows(plainFirst, {x});
            EXPECT_EQ(memoRows(indexedOne, {x}), firstIds) << "'" << x << "'";
            for (size_t i = 0; i < seconds.size(); ++i)
                EXPECT_EQ(memoRows(indexedBoth, {x, seconds[i]}), commonIds(firstIds, secondIds[i]))
                    << "'" << x << "', '" << seconds[i] << "'";
        }
        indexedBoth->Close();
        indexedOne->Close();
        plainFirst->Close();
        plainSecond->Close();
    }

    // The ids of both lists ("3 17 ", each in increasing order), in that order.
    static std::string commonIds(const std::string& left, const std::string& right) {
        auto parse = [](const std::string& list) {
            std::vector<long long> ids;
            for (size_t at = 0, end; (end = list.find(' ', at)) != std::string::npos; at = end + 1)
                ids.push_back(std::stoll(list.substr(at, end - at)));
            return ids;
        };
        const std::vector<long long> a = parse(left), b = parse(right);
        std::vector<long long> both;
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
        std::string out;
        for (const long long id : both)
            out += std::to_string(id) + " ";
        return out;
    }

    // The statement run on both tables (%s stands for the table's name).
    void onBoth(CVConnection* c, const std::string& sql) {
        for (const char* table : {"w", "w_copy"}) {
            std::string statement = sql;
            for (size_t at; (at = statement.find("%s")) != std::string::npos;)
                statement.replace(at, 2, table);
            EXPECT_TRUE(c->ExecuteStatement(statement.c_str())) << statement << ": " << code(c);
        }
    }
};

}  // namespace

TEST_F(IndexKeyMemoTest, FindersFollowChangedRowsAndIndexes) {
    // Small pages: the index has a few dozen leaves, and as many separators on its inner page.
    const char* const creations[] = {"page_size=1024", "page_size=1024;collation=UTF8BIN;case=respect"};
    int n = 0;
    for (const char* creation : creations) {
        SCOPED_TRACE(creation);
        CVConnection* c = createMemoDatabase("m" + std::to_string(++n) + ".db", creation);
        ASSERT_NE(c, nullptr);
        expectFindersAgree(c, "as loaded");

        // The keys of some rows change (each sorts elsewhere now), others are updated beside their keys.
        onBoth(c, "UPDATE %s SET a = '3100000' || b, b = a WHERE id % 7 = 0");
        onBoth(c, "UPDATE %s SET v = v + 1 WHERE id % 5 = 0");
        EXPECT_TRUE(c->Commit());
        expectFindersAgree(c, "keys changed");

        // Rows deleted and others inserted, whose row ids may be those just freed, with other keys.
        onBoth(c, "DELETE FROM %s WHERE id % 3 = 1");
        EXPECT_TRUE(c->Commit());
        onBoth(c, "INSERT INTO %s SELECT id + 100000, '3100' || b, a, v FROM %s WHERE id % 3 = 2");
        onBoth(c, "INSERT INTO %s SELECT id + 200000, a || '9', b, v FROM %s WHERE id % 3 = 0");
        EXPECT_TRUE(c->Commit());
        expectFindersAgree(c, "rows replaced");

        // Every row deleted one by one, and rows of other keys put in: they take the freed row ids, and some
        // of their entries the separators' places.
        onBoth(c, "DELETE FROM %s WHERE id > 0");
        EXPECT_TRUE(c->Commit());
        fillMemoRows(c, 0, kMemoPdvs / 2);
        EXPECT_TRUE(c->Commit());
        expectFindersAgree(c, "rows put in again");

        // Changes seen inside their transaction, then rolled back.
        for (const char* table : {"w", "w_copy"})
            EXPECT_TRUE(c->ExecuteStatement(
                (std::string("UPDATE ") + table + " SET a = b, b = '3100000014' WHERE id % 4 = 0").c_str()))
                << code(c);
        expectFindersAgree(c, "keys changed in the transaction");
        ASSERT_TRUE(c->Rollback());
        expectFindersAgree(c, "rolled back");

        // The index made again over other columns, with the number the old one had.
        EXPECT_TRUE(c->ExecuteStatement("DROP INDEX w.w_ab")) << code(c);
        EXPECT_TRUE(c->ExecuteStatement("CREATE INDEX w_ab ON w (b, a)")) << code(c);
        EXPECT_TRUE(c->Commit());
        expectFindersAgree(c, "index over (b, a)", "b", "a");
        c->Close(nullptr);
    }
}

// A unique index whose prefixes are all equal: a duplicate key is still refused after the searches that
// filled the memo, and a key that differs only past the prefix is taken.
TEST_F(IndexKeyMemoTest, UniqueKeysAreStillChecked) {
    CVConnection* c = createMemoDatabase("u.db", "page_size=1024");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->ExecuteStatement("DROP INDEX w.w_ab")) << code(c);
    EXPECT_TRUE(c->ExecuteStatement("CREATE UNIQUE INDEX w_ab ON w (a, b)")) << code(c);
    EXPECT_TRUE(c->Commit());
    expectFindersAgree(c, "unique");
    for (int p = 0; p < kMemoPdvs; p += 13) {
        const std::string taken = "INSERT INTO w VALUES (" + std::to_string(200000 + p) + ", '" + memoPdv(p) + "', '" +
                                  memoCategory(3) + "', 0)";
        EXPECT_FALSE(c->ExecuteStatement(taken.c_str())) << taken;
        EXPECT_EQ(code(c), -196) << taken;
        const std::string fresh = "INSERT INTO w VALUES (" + std::to_string(300000 + p) + ", '" + memoPdv(p) + "', '" +
                                  memoCategory(kMemoCategories) + "', 0)";
        EXPECT_TRUE(c->ExecuteStatement(fresh.c_str())) << fresh << ": " << code(c);
    }
    EXPECT_TRUE(c->Commit());
    c->Close(nullptr);
}
