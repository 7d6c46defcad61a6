// Comparisons in the shapes the evaluator computes without its tree walk (a column against a constant, a
// column against a column) and over integer operands compared in place: the rows must be SQLite's over
// NULLs, each integer width, the extremes of each width, mixed widths and text under the database order.
#include "SqlTwinFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <string>
#include <vector>

namespace {

class ComparisonShapesTest : public SqlTwinTest {
  protected:
    void SetUp() override {
        SqlTwinTest::SetUp();
        Table("w", {{"id", kCVInteger}, {"s", kCVSmallint, 0, true}, {"i", kCVInteger, 0, true},
                    {"b", kCVBigint, 0, true}, {"t", kCVVarchar, 8, true}},
              {KitIndex{{0}, kCVIndexUniqueKey, 8, "pkw"}});
        Lite("CREATE TABLE w (id INTEGER PRIMARY KEY, s SMALLINT, i INTEGER, b BIGINT, t VARCHAR(8))");
        const std::vector<std::string> rows = {
            "1, 0, 0, 0, 'a'",
            "2, -1, -1, -1, 'b'",
            "3, 32767, 2147483647, 9223372036854775807, 'B'",
            "4, -32768, -2147483648, -9223372036854775807, 'ab'",
            "5, NULL, NULL, NULL, NULL",
            "6, 7, 7, 7, 'a'",
            "7, 7, 70000, 5000000000, ''",
            "8, NULL, 3, NULL, 'c'",
        };
        for (const std::string& r : rows)
            Both("INSERT INTO w VALUES (" + r + ")");
    }
};

TEST_F(ComparisonShapesTest, ColumnAgainstConstantAgreesWithSqlite) {
    const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    const std::vector<std::string> operands = {"s", "i", "b", "id"};
    const std::vector<std::string> constants = {"0", "-1", "7", "32767", "-32768", "2147483647", "NULL"};
    for (const std::string& column : operands)
        for (const char* op : ops)
            for (const std::string& k : constants) {
                Same("SELECT id FROM w WHERE " + column + " " + op + " " + k);
                Same("SELECT id FROM w WHERE " + k + " " + op + " " + column);
            }
}

TEST_F(ComparisonShapesTest, ColumnAgainstColumnAgreesWithSqlite) {
    const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    const std::vector<std::string> columns = {"s", "i", "b", "id"};
    for (const std::string& x : columns)
        for (const std::string& y : columns)
            for (const char* op : ops) {
                Same("SELECT id FROM w WHERE " + x + " " + op + " " + y);
                Same("SELECT p.id, q.id FROM w p JOIN w q ON p." + x + " " + op + " q." + y);
            }
}

TEST_F(ComparisonShapesTest, TextComparisonsKeepTheDatabaseOrder) {
    // The walked form (an operand under a concatenation) and the direct one must agree in the database order;
    // NULL text is left out, as a concatenation reads it as empty text.
    const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    for (const char* op : ops) {
        const std::string o = std::string(" ") + op + " ";
        const SqlKit::Rows direct = Query("SELECT id FROM w WHERE t IS NOT NULL AND t" + o + "'ab'");
        EXPECT_GE(kit_->lastCode(), 0) << kit_->errorText();
        EXPECT_EQ(Sorted(direct), Sorted(Query("SELECT id FROM w WHERE t IS NOT NULL AND t || ''" + o + "'ab'"))) << op;
        const SqlKit::Rows joined = Query("SELECT p.id, q.id FROM w p JOIN w q ON p.t" + o + "q.t WHERE p.t IS NOT NULL");
        EXPECT_EQ(Sorted(joined), Sorted(Query("SELECT p.id, q.id FROM w p JOIN w q ON p.t || ''" + o + "q.t WHERE p.t IS NOT NULL")))
            << op;
    }
}

}  // namespace

#endif
