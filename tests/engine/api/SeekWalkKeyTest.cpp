// The walk of an index by the key a seek was given: a text key longer than the index's prefix (the rows then
// decide each step), bound as parameters or taken from another table's rows in a join, and the comparison of
// the key with its value left out where the walk has already found them equal. Every query finds what the
// same query over an unindexed copy finds, under each collation and case rule: NULLs, trailing blanks, case
// and accent variants, the longest value of the column and one past it, keys that share their first bytes.
#include <algorithm>
#include <string>
#include <vector>

#include "ApiFixture.h"

namespace {

// Keys of a VARCHAR(12) column. The first ones share their first ten bytes (more than the default 4-byte
// prefix); "abcdefghij\xC3\xA9" is twelve bytes, the longest value of its kind.
const std::vector<std::string> kSeekWalkKeys = {
    "310000000001", "310000000002", "31000000000", "3100000000", "3100000000 ", "3100",
    "abcdefghijkl", "ABCDEFGHIJKL", "abcdefghijkL", "abcdefghij\xC3\xA9", "abcdefghij\xC3\x89", "abcdefghije",
    "",
};

// Values bound or joined: the keys, trailing blanks (within the column and one past it), one character past
// the column, case and accent variants, a value cut short before a two-byte character, values between keys.
const std::vector<std::string> kSeekWalkValues = {
    "310000000001",  "310000000001 ", "3100000000011", "310000000002", "31000000000", "3100000000",
    "3100000000  ",  "3100",          "31",            "abcdefghijkl", "ABCDEFGHIJKL", "abcdefghijklm",
    "abcdefghijkl ", "abcdefghij\xC3\xA9", "abcdefghij\xC3\x89", "abcdefghije", "abcdefghijk\xC3\xA9", "",
    "abcdefghijk",   "zzz",
};

// The months of each key; the first key has many more rows than a leaf holds entries.
const std::vector<std::string> kSeekWalkMonths = {"202601", "202602", "", "2026"};
constexpr int kSeekWalkManyRows = 700;

// The rows of a prepared query with its text parameters bound, each row's integer columns joined by ":",
// sorted, as "1:4 2:5 ".
std::string seekWalkRows(CVPreparedStatement* q, const std::vector<std::string>& values, int columns) {
    if (!bindTexts(q, values))
        return "bind failed";
    CVResultSet* rows = q->ExecuteQuery();
    if (rows == nullptr)
        return "no result set";
    std::vector<std::string> got;
    while (rows->Next()) {
        std::string row;
        for (int c = 1; c <= columns; ++c)
            row += (c > 1 ? ":" : "") + std::to_string(rows->GetInt(static_cast<uint16_t>(c)));
        got.push_back(row);
    }
    rows->Close();
    std::sort(got.begin(), got.end());
    std::string out;
    for (const std::string& row : got)
        out += row + " ";
    return out;
}

class SeekWalkKeyTest : public ApiTest {
  protected:
    // A database made with the creation parameters: w (indexed on its key and month) and its unindexed copy
    // hold the same rows; p holds every value, as the outer table of a join.
    CVConnection* createWalkDatabase(const std::string& name, const char* creation) {
        CVError error;
        CVConnection* c = CVDatabaseManager::CreateDatabase(dbf(name).c_str(), creation, &error);
        EXPECT_NE(c, nullptr) << error.sqlcode;
        if (c == nullptr)
            return nullptr;
        for (const char* table : {"w", "w_copy"})
            EXPECT_TRUE(c->ExecuteStatement((std::string("CREATE TABLE ") + table +
                                             " (id INTEGER NOT NULL PRIMARY KEY, k VARCHAR(12), m VARCHAR(6))")
                                                .c_str()));
        EXPECT_TRUE(c->ExecuteStatement("CREATE INDEX w_km ON w (k, m)"));
        // k13 is one byte longer than the inner key (its values may not fit), k12 as long (they always do).
        EXPECT_TRUE(c->ExecuteStatement(
            "CREATE TABLE p (id INTEGER NOT NULL PRIMARY KEY, k13 VARCHAR(13), k12 VARCHAR(12), m VARCHAR(6))"));
        for (const char* table : {"w", "w_copy"}) {
            CVPreparedStatement* insert =
                c->PrepareStatement((std::string("INSERT INTO ") + table + " VALUES (?, ?, ?)").c_str());
            EXPECT_NE(insert, nullptr) << code(c);
            if (insert == nullptr)
                return c;
            int id = 0;
            auto add = [&](const std::string* key, const std::string& month) {
                EXPECT_TRUE(insert->SetParameterInt(1, ++id));
                EXPECT_TRUE(key != nullptr ? insert->SetParameterString(2, key->data(),
                                                                        static_cast<int32_t>(key->size()))
                                           : insert->SetParameterNull(2));
                EXPECT_TRUE(insert->SetParameterString(3, month.data(), static_cast<int32_t>(month.size())));
                EXPECT_TRUE(insert->ExecuteStatement()) << code(c);
            };
            for (const std::string& key : kSeekWalkKeys)
                for (const std::string& month : kSeekWalkMonths)
                    add(&key, month);
            for (const std::string& month : kSeekWalkMonths)
                add(nullptr, month);
            for (int i = 0; i < kSeekWalkManyRows; ++i)
                add(&kSeekWalkKeys[0], std::to_string(100000 + i));
            insert->Close();
        }
        int id = 0;
        for (const std::string& value : kSeekWalkValues)
            for (const char* month : {"'202601'", "'2026'"}) {
                const std::string fits = value.size() <= 12 ? sqlQuoted(value) : "NULL";
                EXPECT_TRUE(c->ExecuteStatement(("INSERT INTO p VALUES (" + std::to_string(++id) + ", " +
                                                 sqlQuoted(value) + ", " + fits + ", " + month + ")")
                                                    .c_str()));
            }
        EXPECT_TRUE(c->ExecuteStatement(
            ("INSERT INTO p VALUES (" + std::to_string(++id) + ", NULL, NULL, '202601')").c_str()));
        EXPECT_TRUE(c->Commit());
        return c;
    }
};

}  // namespace

// A finder by a bound key, one or two of its columns, walked up and down the index: the rows of the key, and
// only those, whether the prefix holds the whole key (32 bytes) or the rows decide (4 bytes).
TEST_F(SeekWalkKeyTest, BoundKeysFindWhatTheCopyFinds) {
    const char* const creations[] = {"", "case=respect", "collation=UTF8BIN", "collation=UTF8BIN;case=respect",
                                     "max_hash_size=32"};
    struct Query {
        const char* where;
        int markers;
    };
    const Query queries[] = {
        {"k = ?", 1},
        {"? = k", 1},
        {"k = ? AND m = ?", 2},
        {"k = ? ORDER BY k DESC, m DESC", 1},
        {"k = ? AND m = ? ORDER BY k DESC, m DESC", 2},
    };
    int n = 0;
    for (const char* creation : creations) {
        SCOPED_TRACE(creation);
        CVConnection* c = createWalkDatabase("b" + std::to_string(++n) + ".db", creation);
        ASSERT_NE(c, nullptr);
        for (const Query& query : queries) {
            CVPreparedStatement* indexed = c->PrepareStatement((std::string("SELECT id FROM w WHERE ") + query.where).c_str());
            CVPreparedStatement* plain =
                c->PrepareStatement((std::string("SELECT id FROM w_copy WHERE ") + query.where).c_str());
            ASSERT_NE(indexed, nullptr) << query.where << ": " << code(c);
            ASSERT_NE(plain, nullptr) << query.where << ": " << code(c);
            EXPECT_NE(planOf(indexed).find("index-scan(w,w_km)"), std::string::npos) << planOf(indexed);
            for (const std::string& a : kSeekWalkValues) {
                if (query.markers == 1) {
                    EXPECT_EQ(seekWalkRows(indexed, {a}, 1), seekWalkRows(plain, {a}, 1))
                        << query.where << " with '" << a << "'";
                    continue;
                }
                for (const std::string& month : kSeekWalkMonths)
                    EXPECT_EQ(seekWalkRows(indexed, {a, month}, 1), seekWalkRows(plain, {a, month}, 1))
                        << query.where << " with '" << a << "', '" << month << "'";
            }
            indexed->Close();
            plain->Close();
        }
        // The same keys written as literals, typed as long as they are: those that fit leave no comparison
        // above the walk.
        for (const std::string& a : kSeekWalkValues) {
            for (const char* where : {"k = %s", "k = %s AND m = '202601'"}) {
                std::string condition = where;
                condition.replace(condition.find("%s"), 2, sqlQuoted(a));
                CVPreparedStatement* indexed = c->PrepareStatement(("SELECT id FROM w WHERE " + condition).c_str());
                CVPreparedStatement* plain = c->PrepareStatement(("SELECT id FROM w_copy WHERE " + condition).c_str());
                ASSERT_NE(indexed, nullptr) << condition << ": " << code(c);
                ASSERT_NE(plain, nullptr) << condition << ": " << code(c);
                EXPECT_EQ(seekWalkRows(indexed, {}, 1), seekWalkRows(plain, {}, 1)) << condition;
                indexed->Close();
                plain->Close();
            }
        }
        // The rows of the first key fill several leaves: every one of them is found.
        CVPreparedStatement* many = c->PrepareStatement("SELECT count(*) FROM w WHERE k = ?");
        ASSERT_NE(many, nullptr);
        EXPECT_EQ(seekWalkRows(many, {kSeekWalkKeys[0]}, 1),
                  std::to_string(kSeekWalkManyRows + static_cast<int>(kSeekWalkMonths.size())) + " ");
        many->Close();
        c->Close(nullptr);
    }
}

// A join that walks the index by each outer row's key (texts of a longer column, one past the inner one
// included): each outer row meets the inner rows the copy gives it, with a condition on the inner rows' month
// beside the key, as the dashboards join the monthly figures to the points of sale.
TEST_F(SeekWalkKeyTest, JoinedKeysFindWhatTheCopyFinds) {
    const char* const creations[] = {"", "case=respect", "collation=UTF8BIN", "max_hash_size=32"};
    const char* const joins[] = {
        "SELECT p.id, x.id FROM p JOIN %s x ON x.k = p.k12",
        "SELECT p.id, x.id FROM p JOIN %s x ON x.k = p.k12 WHERE x.m = '202601'",
        "SELECT p.id, x.id FROM p JOIN %s x ON x.k = p.k12 AND x.m = p.m",
        "SELECT p.id, x.id FROM p LEFT JOIN %s x ON x.k = p.k12 AND x.m = p.m",
        "SELECT p.id, x.id FROM p JOIN %s x ON x.k = p.k13",
        "SELECT p.id, x.id FROM p JOIN %s x ON x.k = p.k13 AND x.m = p.m",
    };
    int n = 0;
    for (const char* creation : creations) {
        SCOPED_TRACE(creation);
        CVConnection* c = createWalkDatabase("j" + std::to_string(++n) + ".db", creation);
        ASSERT_NE(c, nullptr);
        for (const char* join : joins) {
            std::string sql[2];
            for (int i = 0; i < 2; ++i) {
                sql[i] = join;
                sql[i].replace(sql[i].find("%s"), 2, i == 0 ? "w" : "w_copy");
            }
            CVPreparedStatement* indexed = c->PrepareStatement(sql[0].c_str());
            CVPreparedStatement* plain = c->PrepareStatement(sql[1].c_str());
            ASSERT_NE(indexed, nullptr) << sql[0] << ": " << code(c);
            ASSERT_NE(plain, nullptr) << sql[1] << ": " << code(c);
            EXPECT_NE(planOf(indexed).find("index-scan(w,w_km)"), std::string::npos) << planOf(indexed);
            const std::string expected = seekWalkRows(plain, {}, 2);
            EXPECT_NE(expected, "");
            EXPECT_EQ(seekWalkRows(indexed, {}, 2), expected) << sql[0];
            indexed->Close();
            plain->Close();
        }
        c->Close(nullptr);
    }
}

// A finder's rows walked to the end, then back and forth: each turn meets the rows the forward walk met, in the
// reverse order, each with its own key and month (the walk's end reads only the keys of the row past the last
// one, under a 4-byte prefix that the keys share).
TEST_F(SeekWalkKeyTest, RowsOfAKeyWalkedBackAfterTheEndAreTheForwardRowsReversed) {
    CVConnection* c = createWalkDatabase("scroll.db", "");
    ASSERT_NE(c, nullptr);
    auto rowText = [](CVResultSet* rs) {
        char k[16] = "", m[8] = "";
        rs->GetString(2, k, sizeof k);
        rs->GetString(3, m, sizeof m);
        return std::to_string(rs->GetInt(1)) + ":" + k + ":" + m;
    };
    for (const char* where : {"k = ?", "k = ? AND m = ?"}) {
        CVPreparedStatement* indexed = c->PrepareStatement((std::string("SELECT id, k, m FROM w WHERE ") + where).c_str());
        CVPreparedStatement* plain =
            c->PrepareStatement((std::string("SELECT id, k, m FROM w_copy WHERE ") + where).c_str());
        ASSERT_NE(indexed, nullptr) << code(c);
        ASSERT_NE(plain, nullptr) << code(c);
        EXPECT_NE(planOf(indexed).find("index-scan(w,w_km)"), std::string::npos) << planOf(indexed);
        const bool byMonth = std::string(where).find('m') != std::string::npos;
        for (const std::string& a : kSeekWalkValues) {
            for (const std::string& month : kSeekWalkMonths) {
                SCOPED_TRACE(std::string(where) + " with '" + a + "', '" + month + "'");
                const std::vector<std::string> values =
                    byMonth ? std::vector<std::string>{a, month} : std::vector<std::string>{a};
                ASSERT_TRUE(bindTexts(plain, values));
                CVResultSet* expected = plain->ExecuteQuery();
                ASSERT_NE(expected, nullptr);
                std::vector<std::string> copyRows;
                while (expected->Next())
                    copyRows.push_back(rowText(expected));
                expected->Close();
                ASSERT_TRUE(bindTexts(indexed, values));
                CVResultSet* rs = indexed->ExecuteQuery();
                ASSERT_NE(rs, nullptr);
                std::vector<std::string> forward;
                while (rs->Next())
                    forward.push_back(rowText(rs));
                std::vector<std::string> sortedForward = forward, sortedCopy = copyRows;
                std::sort(sortedForward.begin(), sortedForward.end());
                std::sort(sortedCopy.begin(), sortedCopy.end());
                EXPECT_EQ(sortedForward, sortedCopy);
                for (int turn = 0; turn < 2; ++turn) {
                    std::vector<std::string> backward;
                    while (rs->Previous())
                        backward.push_back(rowText(rs));
                    EXPECT_EQ(backward, std::vector<std::string>(forward.rbegin(), forward.rend())) << "turn " << turn;
                    std::vector<std::string> again;
                    while (rs->Next())
                        again.push_back(rowText(rs));
                    EXPECT_EQ(again, forward) << "turn " << turn;
                }
                rs->Close();
                if (!byMonth)
                    break;  // the month is not bound
            }
        }
        indexed->Close();
        plain->Close();
    }
    c->Close(nullptr);
}
