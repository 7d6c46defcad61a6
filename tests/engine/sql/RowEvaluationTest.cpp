// Per-row evaluation end to end: expressions deeper than the evaluator's recursion, NUMERIC sums, differences,
// products and comparisons over stored values, and NUMERIC results stored into columns of their own shape or
// of a narrower one.
#include "SqlRunFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <string>

namespace {

class RowEvaluationTest : public SqlRunTest {
  protected:
    void SetUp() override {
        SqlRunTest::SetUp();
        setupCode_ = Exec("CREATE TABLE n (id INT PRIMARY KEY, g VARCHAR(4) NOT NULL, a NUMERIC(12,2) NULL, "
                          "b NUMERIC(12,2) NOT NULL)");
        // Carries through every digit byte, a sign change, the largest values of the columns and a NULL.
        for (const char* sql : {"INSERT INTO n VALUES (1, 'x', 99.99, 2.00)", "INSERT INTO n VALUES (2, 'x', 0.01, -3.00)",
                                "INSERT INTO n VALUES (3, 'x', -100.00, 0.50)",
                                "INSERT INTO n VALUES (4, 'y', 9999999999.99, 9999999999.99)",
                                "INSERT INTO n VALUES (5, 'y', 9999999999.99, 1.00)",
                                "INSERT INTO n VALUES (6, 'y', NULL, 1.00)"}) {
            if (setupCode_ != 0)
                return;
            setupCode_ = Exec(sql);
        }
    }
    // a + 1 + 1 + ... (terms ones): a left-deep tree, or 1 + (1 + (... + a)) right-deep.
    static std::string Chain(int terms, bool leftDeep) {
        std::string e = "a";
        for (int i = 0; i < terms; ++i)
            e = leftDeep ? "(" + e + " + 1)" : "(1 + " + e + ")";
        return e;
    }
    int32_t setupCode_ = 0;
};

TEST_F(RowEvaluationTest, DeepExpressionsComputeEveryNodeInOrder) {
    ASSERT_SUPPORTED(setupCode_);
    for (const bool leftDeep : {true, false}) {
        for (const int terms : {3, 47, 48, 49, 120}) {
            const std::string sql = "SELECT id, " + Chain(terms, leftDeep) + " FROM n WHERE id IN (2, 6)";
            const SqlKit::Rows rows = Query(sql);
            ASSERT_EQ(kit_->lastCode(), 0) << sql << " " << kit_->errorText();
            const std::string want = std::to_string(terms) + ".01";
            EXPECT_EQ(Sorted(rows), (SqlKit::Rows{{"2", want}, {"6", "NULL"}})) << terms << (leftDeep ? " left" : " right");
        }
    }
    // The first error of a row ends it, however deep it lies: the division by zero at the bottom.
    std::string e = "(a / (id - id))";
    for (int i = 0; i < 100; ++i)
        e = "(" + e + " + 1)";
    Query("SELECT " + e + " FROM n WHERE id = 1");
    EXPECT_EQ(kit_->lastCode(), -628) << kit_->errorText();
    // A deep condition: the comparison at the top of a chain, and under AND/OR of deep operands.
    const SqlKit::Rows rows =
        Query("SELECT id FROM n WHERE " + Chain(60, true) + " > 100 OR (" + Chain(60, false) + " < 0 AND b > 0)");
    ASSERT_EQ(kit_->lastCode(), 0) << kit_->errorText();
    EXPECT_EQ(Sorted(rows), (SqlKit::Rows{{"1"}, {"3"}, {"4"}, {"5"}}));
}

TEST_F(RowEvaluationTest, NumericSumsDifferencesAndProductsOfStoredValues) {
    ASSERT_SUPPORTED(setupCode_);
    const SqlKit::Rows rows =
        Query("SELECT g, SUM(a), SUM(a - b), SUM(a * b), SUM(b * -1), COUNT(a) FROM n GROUP BY g ORDER BY g");
    ASSERT_EQ(kit_->lastCode(), 0) << kit_->errorText();
    // x: 99.99 + 0.01 - 100.00; (97.99) + (3.01) + (-100.50); 199.98 - 0.03 - 50.00.
    // y: twice the largest value; 0 + 9999999998.99; (10^10 - 0.01)^2 + 9999999999.99.
    const SqlKit::Rows want{{"x", "0.00", ".50", "149.9500", ".50", "3"},
                            {"y", "19999999999.98", "9999999998.99", "100000000009799999999.9901",
                             "-10000000001.99", "2"}};
    EXPECT_EQ(rows, want);
}

TEST_F(RowEvaluationTest, NumericComparisonsOfStoredValues) {
    ASSERT_SUPPORTED(setupCode_);
    struct Case {
        const char* condition;
        SqlKit::Rows ids;
    } cases[] = {
        {"a BETWEEN -100.00 AND 0.01", {{"2"}, {"3"}}},
        {"a > 99.99", {{"4"}, {"5"}}},
        {"a = 0.010", {{"2"}}},
        {"a < 0", {{"3"}}},
        {"a >= b", {{"1"}, {"2"}, {"4"}, {"5"}}},
        {"a <> b", {{"1"}, {"2"}, {"3"}, {"5"}}},
        {"a * b > a", {{"1"}, {"3"}, {"4"}}},
        {"a - b < -100", {{"3"}}},
    };
    for (const Case& c : cases) {
        const SqlKit::Rows rows = Query(std::string("SELECT id FROM n WHERE ") + c.condition);
        ASSERT_EQ(kit_->lastCode(), 0) << c.condition << " " << kit_->errorText();
        EXPECT_EQ(Sorted(rows), c.ids) << c.condition;
    }
}

// A NUMERIC stored into a column keeps its digits when it fits the column's shape; otherwise it is rounded
// (halves away from zero), or refused with -158 when its integer part is too long.
TEST_F(RowEvaluationTest, NumericsStoredIntoAColumnAreRoundedOrRefusedAsTheirShapeNeeds) {
    ASSERT_SUPPORTED(setupCode_);
    ASSERT_EQ(Exec("CREATE TABLE m (id INT PRIMARY KEY, v NUMERIC(5,2) NULL, w NUMERIC(5,1) NULL)"), 0)
        << kit_->errorText();
    struct Case {
        const char* value;
        const char* v;  // null: refused
        const char* w;
    } cases[] = {
        {"123.45", "123.45", "123.5"},   {"123.454", "123.45", "123.5"}, {"123.455", "123.46", "123.5"},
        {"-0.005", "-.01", "0.0"},       {"999.99", "999.99", "1000.0"}, {"1000.0", nullptr, "1000.0"},
        {"-999.994", "-999.99", "-1000.0"}, {"0.00", "0.00", "0.0"},     {"9999.95", nullptr, nullptr},
        {"12.3", "12.30", "12.3"},       {"0.04", ".04", "0.0"},
    };
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        const std::string v = c.v != nullptr ? std::string("CAST(") + c.value + " AS NUMERIC(12,4))" : "NULL";
        const std::string w = c.w != nullptr ? std::string("CAST(") + c.value + " AS NUMERIC(12,4))" : "NULL";
        ASSERT_EQ(Exec("INSERT INTO m VALUES (" + std::to_string(id) + ", " + v + ", " + w + ")"), 0)
            << c.value << " " << kit_->errorText();
        const SqlKit::Rows rows = Query("SELECT v, w FROM m WHERE id = " + std::to_string(id));
        ASSERT_EQ(kit_->lastCode(), 0) << kit_->errorText();
        EXPECT_EQ(rows, (SqlKit::Rows{{c.v != nullptr ? c.v : "NULL", c.w != nullptr ? c.w : "NULL"}})) << c.value;
        if (c.v == nullptr) {
            EXPECT_EQ(Exec(std::string("UPDATE m SET v = ") + c.value + " WHERE id = " + std::to_string(id)), -158)
                << c.value;
        }
        if (c.w == nullptr) {
            EXPECT_EQ(Exec(std::string("UPDATE m SET w = ") + c.value + " WHERE id = " + std::to_string(id)), -158)
                << c.value;
        }
    }
    // A grouping's sums are stored into its own rows: the same digits come back, with or without rounding.
    const SqlKit::Rows sums = Query("SELECT SUM(v), SUM(w), MAX(v) FROM m");
    ASSERT_EQ(kit_->lastCode(), 0) << kit_->errorText();
    EXPECT_EQ(sums, (SqlKit::Rows{{"382.69", "1382.8", "999.99"}}));
}

}  // namespace

#endif
