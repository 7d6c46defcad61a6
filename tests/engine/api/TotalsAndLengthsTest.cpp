// What a query answers for a sum and a length: an INTEGER sum is its rows' total whatever their order, and the
// length of a long varchar counts its characters.
#include <string>

#include "ApiFixture.h"

namespace {

constexpr int32_t kOutOfRange = -158;

class TotalsAndLengthsTest : public SqlConnectionTest {
  protected:
    // The first value of the query as a 64-bit integer; its error code in *failure (0 when it answered).
    int64_t first(const std::string& sql, int32_t* failure = nullptr) {
        int64_t value = -1;
        const bool ok = c_->QueryFirstValue(&value, sizeof value, kCVValueInt64, sql.c_str(), nullptr);
        if (failure != nullptr)
            *failure = ok ? 0 : code(c_);
        else
            EXPECT_TRUE(ok) << sql << ": " << code(c_);
        return value;
    }
};

}  // namespace

// The running total may leave 32 bits while the rows come (2147483647 + 1 before the -1): only a total that does
// not fit INTEGER is refused, in one group, in groups an index gives, and in groups kept in a temporary table.
TEST_F(TotalsAndLengthsTest, AnIntegerSumIsItsTotalInEveryStorageOrder) {
    exec("CREATE TABLE up (k INT PRIMARY KEY, g INT NOT NULL, i INT NOT NULL)");
    exec("CREATE TABLE down (k INT PRIMARY KEY, g INT NOT NULL, i INT NOT NULL)");
    exec("CREATE INDEX down_g ON down (g)");
    const int values[] = {2147483647, 1, -1};
    for (int n = 0; n < 3; ++n) {
        exec("INSERT INTO up VALUES (" + std::to_string(n) + ", 7, " + std::to_string(values[n]) + ")");
        exec("INSERT INTO down VALUES (" + std::to_string(n) + ", 7, " + std::to_string(values[2 - n]) + ")");
    }
    for (const char* table : {"up", "down"}) {
        SCOPED_TRACE(table);
        const std::string t = table;
        EXPECT_EQ(first("SELECT sum(i) FROM " + t), 2147483647);
        EXPECT_EQ(first("SELECT sum(CAST(i AS BIGINT)) FROM " + t), 2147483647);
        EXPECT_EQ(first("SELECT sum(i) FROM " + t + " GROUP BY g"), 2147483647);
        EXPECT_EQ(first("SELECT sum(i) FROM " + t + " GROUP BY k / 10"), 2147483647);
    }
    // A total that does not fit is refused, wherever the groups are made.
    for (const char* sql : {"SELECT sum(i) FROM up WHERE i > 0", "SELECT sum(i) FROM down WHERE i > 0 GROUP BY g",
                            "SELECT sum(i) FROM up WHERE i > 0 GROUP BY k / 10"}) {
        int32_t failure = 0;
        first(sql, &failure);
        EXPECT_EQ(failure, kOutOfRange) << sql;
    }
}

// length and char_length count the characters of a LONG VARCHAR as of a VARCHAR (ñ is two bytes, 😀 four);
// those of a LONG BINARY count its bytes.
TEST_F(TotalsAndLengthsTest, TheLengthOfALongVarcharCountsCharacters) {
    exec("CREATE TABLE texts (id INT PRIMARY KEY, lv LONG VARCHAR NULL, v VARCHAR(400) NULL, lb LONG BINARY NULL)");
    exec("INSERT INTO texts VALUES (1, repeat('ñ', 100), repeat('ñ', 100), CAST(repeat('ñ', 100) AS BINARY(400)))");
    exec("INSERT INTO texts VALUES (2, 'a😀b', 'a😀b', CAST('a😀b' AS BINARY(10)))");
    const struct {
        int id;
        const char* expression;
        int64_t expected;
    } cases[] = {
        {1, "length(lv)", 100},      {1, "char_length(lv)", 100},
        {1, "length(v)", 100},       {1, "char_length(v)", 100},
        {1, "length(lb)", 200},      {1, "char_length(lb)", 200},
        {1, "byte_length(lv)", 200}, {1, "length(left(lv, 7))", 7},
        {2, "length(lv)", 3},        {2, "char_length(lv)", 3},
        {2, "length(v)", 3},         {2, "length(lb)", 6},
        {2, "length(upper(lv))", 3}, {2, "length(substring(lv, 2, 1))", 1},
    };
    for (const auto& k : cases)
        EXPECT_EQ(first(std::string("SELECT ") + k.expression + " FROM texts WHERE id = " + std::to_string(k.id)),
                  k.expected)
            << k.expression << " of row " << k.id;
}
