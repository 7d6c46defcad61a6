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

// Rows of several groups arrive interleaved, so most steps add into a group met before; a group may start
// with a NULL, meet one later, or hold nothing but NULLs.
TEST_F(RowEvaluationTest, GroupsMetAgainStepTheirSumsAndCounts) {
    ASSERT_SUPPORTED(setupCode_);
    ASSERT_EQ(Exec("CREATE TABLE s (id INT PRIMARY KEY, k VARCHAR(4) NOT NULL, v NUMERIC(12,2) NULL)"), 0)
        << kit_->errorText();
    for (const char* row : {"1, 'p', NULL", "2, 'q', 0.01", "3, 'p', 99.99", "4, 'q', NULL", "5, 'p', 0.01",
                            "6, 'q', -0.02", "7, 'r', NULL", "8, 'p', 9999999999.99", "9, 'r', NULL"}) {
        ASSERT_EQ(Exec(std::string("INSERT INTO s VALUES (") + row + ")"), 0) << row << " " << kit_->errorText();
    }
    const SqlKit::Rows rows =
        Query("SELECT k, SUM(v), COUNT(v), COUNT(*), SUM(v * 2) FROM s GROUP BY k ORDER BY k");
    ASSERT_EQ(kit_->lastCode(), 0) << kit_->errorText();
    // p: NULL first, then a carry through every digit byte of 99.99 + 0.01, then the column's largest value.
    EXPECT_EQ(rows, (SqlKit::Rows{{"p", "10000000099.99", "3", "4", "20000000199.98"},
                                  {"q", "-.01", "2", "3", "-.02"},
                                  {"r", "NULL", "0", "2", "NULL"}}));
}

// A sum is declared 8 digits wider than its argument, to at most 127: past that its group's value is refused
// with -158 however many steps added into it, and up to it every digit is kept.
TEST_F(RowEvaluationTest, AGroupSumPastItsPrecisionIsRefused) {
    ASSERT_SUPPORTED(setupCode_);
    ASSERT_EQ(Exec("CREATE TABLE w (id INT PRIMARY KEY, k INT NOT NULL, v NUMERIC(125,0) NOT NULL)"), 0)
        << kit_->errorText();
    // Group 1 takes 111 values 9 x 10^124, group 2 takes 112; their rows alternate.
    for (int id = 1; id <= 223; ++id) {
        const std::string row = std::to_string(id) + ", " + std::to_string(id % 2 == 0 || id == 223 ? 2 : 1);
        ASSERT_EQ(Exec("INSERT INTO w VALUES (" + row + ", '9E124')"), 0) << id << " " << kit_->errorText();
    }
    // 111 x 9 x 10^124 = 999 x 10^124: 127 digits; 112 of them make 128.
    const SqlKit::Rows rows = Query("SELECT SUM(v), COUNT(*) FROM w WHERE k = 1 GROUP BY k");
    ASSERT_EQ(kit_->lastCode(), 0) << kit_->errorText();
    EXPECT_EQ(rows, (SqlKit::Rows{{"999" + std::string(124, '0'), "111"}}));
    Query("SELECT k, SUM(v) FROM w GROUP BY k");
    EXPECT_EQ(kit_->lastCode(), -158) << kit_->errorText();
}

// A part that several aggregates compute alike is computed once per row for all of them: NULLs included,
// and never taken from a CASE branch (computed on some rows only) or from a part that differs in a constant.
TEST_F(RowEvaluationTest, AggregatesComputingTheSamePartAgree) {
    ASSERT_SUPPORTED(setupCode_);
    const SqlKit::Rows rows =
        Query("SELECT g, SUM(CASE WHEN b > 1 THEN a * b ELSE 0 END), SUM(a * b), SUM(a * b - a), COUNT(a * b - a), "
              "SUM(a + 1.5), SUM(a + 2.5) FROM n GROUP BY g ORDER BY g");
    ASSERT_EQ(kit_->lastCode(), 0) << kit_->errorText();
    // x: products 199.98, -0.03, -50.00; y: (10^10 - 0.01)^2, 9999999999.99 and a NULL.
    const SqlKit::Rows want{{"x", "199.9800", "149.9500", "149.9500", "3", "4.50", "7.50"},
                            {"y", "99999999999800000000.0001", "100000000009799999999.9901",
                             "99999999989800000000.0101", "2", "20000000002.98", "20000000004.98"}};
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
