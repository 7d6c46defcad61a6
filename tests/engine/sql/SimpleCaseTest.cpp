// A simple CASE with several WHENs, through compilation, query analysis and evaluation: its later WHENs
// share the first one's operand, which no walk over the resolved tree may follow round again.
#include <gtest/gtest.h>

#include "engine/sqlkit/SqlKit.h"

namespace {

TEST(SimpleCaseTest, LaterWhensCompareTheSharedOperand) {
    SqlKit kit;
    ASSERT_TRUE(kit.ok()) << kit.errorText();
    ASSERT_EQ(kit.exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v INTEGER)"), 0) << kit.errorText();
    for (int k = 1; k <= 4; ++k)
        ASSERT_EQ(kit.exec("INSERT INTO t VALUES (" + std::to_string(k) + ", " + std::to_string(k % 3) + ")"), 0);
    struct Case {
        const char* sql;
        SqlKit::Rows rows;
    };
    const Case cases[] = {
        {"SELECT CASE 2 WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE NULL END FROM dummy", {{"b"}}},
        {"SELECT CASE 3 WHEN 1 THEN 'a' WHEN 2 THEN 'b' END FROM dummy", {{"NULL"}}},
        {"SELECT k, CASE v WHEN 0 THEN 'zero' WHEN 1 THEN 'one' WHEN 2 THEN 'two' END FROM t ORDER BY k",
         {{"1", "one"}, {"2", "two"}, {"3", "zero"}, {"4", "one"}}},
        {"SELECT k FROM t WHERE CASE v WHEN 1 THEN 10 WHEN 2 THEN 20 ELSE 0 END > 5 ORDER BY k", {{"1"}, {"2"}, {"4"}}},
        {"SELECT COUNT(*) FROM t WHERE CASE v WHEN 1 THEN 'x' WHEN 2 THEN 'y' ELSE 'z' END = 'x'", {{"2"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kit.query(c.sql), c.rows) << c.sql << ": " << kit.errorText();
    }
}

}  // namespace
