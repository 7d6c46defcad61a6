// A parameter or a literal compared by equality with an indexed DECIMAL(20,0), INTEGER or DATE column seeks the
// index with the value converted to the column's type. Where the conversion keeps the value the walk alone holds
// the equality; where it changes it (a fraction cut off or rounded, a time of day dropped) the equality must still
// be tested. Either way the rows are those a plain scan of an unindexed copy finds, for values of every kind:
// NULL, zero and minus zero, fractions, the column's limits and values past them, texts, dates and timestamps.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ApiFixture.h"

// Named: the test programs compile their files in batches, where another file's unnamed helpers are seen too.
namespace numberkey {

// Binds one value of a kind of its own to parameter n.
using Bind = std::function<bool(CVPreparedStatement*, uint16_t)>;

struct Value {
    const char* name;
    Bind bind;
};

CVDateParts dateParts(int year, int month, int day, int hour = 0, int minute = 0) {
    CVDateParts parts;
    parts.year = static_cast<uint16_t>(year);
    parts.month = static_cast<uint8_t>(month - 1);
    parts.day = static_cast<uint8_t>(day);
    parts.hour = static_cast<uint8_t>(hour);
    parts.minute = static_cast<uint8_t>(minute);
    return parts;
}

Value asDouble(const char* name, double v) {
    return {name, [v](CVPreparedStatement* q, uint16_t n) { return q->SetParameterDouble(n, v); }};
}
Value asInt(const char* name, int32_t v) {
    return {name, [v](CVPreparedStatement* q, uint16_t n) { return q->SetParameterInt(n, v); }};
}
Value asBigint(const char* name, int64_t v) {
    return {name, [v](CVPreparedStatement* q, uint16_t n) { return q->SetParameterIntegerOfType(n, v, kCVBigint); }};
}
Value asText(const char* name, const char* v) {
    return {name, [v](CVPreparedStatement* q, uint16_t n) { return q->SetParameterString(n, v, -1); }};
}
Value asDate(const char* name, CVDateParts parts) {
    return {name, [parts](CVPreparedStatement* q, uint16_t n) { return q->SetParameterDateTime(n, &parts); }};
}

const std::vector<Value>& values() {
    static const std::vector<Value> all = {
        {"NULL", [](CVPreparedStatement* q, uint16_t n) { return q->SetParameterNull(n); }},
        asInt("int 5", 5),
        asInt("int 0", 0),
        asInt("int -7", -7),
        asInt("int 2147483647", 2147483647),
        asBigint("bigint 5", 5),
        asBigint("bigint 2147483648", 2147483648LL),
        asBigint("bigint -9223372036854775807", -9223372036854775807LL),
        asDouble("double 5", 5.0),
        asDouble("double 5.5", 5.5),
        asDouble("double 4.5", 4.5),
        asDouble("double 5.0000001", 5.0000001),
        asDouble("double -0", -0.0),
        asDouble("double -7.25", -7.25),
        asDouble("double 1e19", 1e19),
        asText("text 5", "5"),
        asText("text 5.5", "5.5"),
        asText("text  -7 ", " -7 "),
        asText("text 2024-03-01", "2024-03-01"),
        asDate("date 2024-03-01", dateParts(2024, 3, 1)),
        asDate("timestamp 2024-03-01 10:30", dateParts(2024, 3, 1, 10, 30)),
        asDate("date 1999-12-31", dateParts(1999, 12, 31)),
    };
    return all;
}

// The ids a prepared query returns with parameter 1 bound to the value, sorted, as "1 2 3"; "bind failed" or
// "error" where the value is refused.
std::string ids(CVPreparedStatement* q, const Value& value) {
    if (!value.bind(q, 1))
        return "bind failed";
    return sortedIds(q);
}

class BoundNumberKeyTest : public ApiTest {
  protected:
    void SetUp() override {
        ApiTest::SetUp();
        CVError error;
        c_ = CVDatabaseManager::CreateDatabase(dbf("numbers.db").c_str(), nullptr, &error);
        ASSERT_NE(c_, nullptr) << error.sqlcode;
        for (const char* table : {"t", "t_copy"})
            ASSERT_TRUE(c_->ExecuteStatement((std::string("CREATE TABLE ") + table +
                                              " (id INTEGER NOT NULL PRIMARY KEY, k DECIMAL(20,0), i INTEGER, d DATE)")
                                                 .c_str()));
        for (const char* index : {"CREATE INDEX t_k ON t (k)", "CREATE INDEX t_i ON t (i)", "CREATE INDEX t_d ON t (d)"})
            ASSERT_TRUE(c_->ExecuteStatement(index));
        // Several rows per key, the neighbours of the values bound among them.
        const char* const keys[] = {"5",           "6",     "4",     "0",     "-7",         "-8",
                                    "2147483647",  "2147483648",    "99999999999999999999", "-99999999999999999999",
                                    "10000000000000000000", "NULL"};
        const char* const dates[] = {"'2024-03-01'", "'2024-03-02'", "'2024-02-29'", "'1999-12-31'", "NULL"};
        int id = 0;
        for (int copy = 0; copy < 3; ++copy) {
            for (const char* key : keys) {
                ++id;
                const std::string integer =
                    std::string(key) == "NULL" || std::string(key).size() > 10 || std::string(key) == "2147483648"
                        ? "NULL"
                        : key;
                const std::string row = " VALUES (" + std::to_string(id) + ", " + key + ", " + integer + ", " +
                                        dates[(id + copy) % 5] + ")";
                for (const char* table : {"t", "t_copy"})
                    ASSERT_TRUE(c_->ExecuteStatement(("INSERT INTO " + std::string(table) + row).c_str()))
                        << row << ": " << code(c_);
            }
        }
        ASSERT_TRUE(c_->Commit());
    }
    void TearDown() override {
        if (c_ != nullptr)
            c_->Close(nullptr);
        ApiTest::TearDown();
    }
    CVPreparedStatement* prepare(const std::string& sql) {
        CVPreparedStatement* q = c_->PrepareStatement(sql.c_str());
        EXPECT_NE(q, nullptr) << sql << ": " << code(c_);
        return q;
    }
    // Over the indexed table and its copy, for every value: the same ids. Returns the plan over the indexed table.
    std::string expectSameAsCopy(const std::string& where) {
        CVPreparedStatement* indexed = prepare("SELECT id FROM t WHERE " + where);
        CVPreparedStatement* plain = prepare("SELECT id FROM t_copy WHERE " + where);
        if (indexed == nullptr || plain == nullptr)
            return "";
        const std::string plan = planOf(indexed);
        for (const Value& v : values()) {
            // Run each twice: the second run walks again what the first worked out.
            const std::string first = ids(indexed, v);
            EXPECT_EQ(first, ids(plain, v)) << where << " with " << v.name;
            EXPECT_EQ(first, ids(indexed, v)) << where << " with " << v.name << ", run again";
        }
        indexed->Close();
        plain->Close();
        return plan;
    }

    CVConnection* c_ = nullptr;
};

}  // namespace numberkey

using numberkey::BoundNumberKeyTest;

TEST_F(BoundNumberKeyTest, EqualitiesWithAParameterFindWhatAScanFinds) {
    const struct {
        const char* where;
        const char* plan;
    } cases[] = {
        {"k = ?", "index-scan(t,t_k)"},
        {"? = k", "index-scan(t,t_k)"},
        {"k = ? AND id <> 20", "index-scan(t,t_k)"},
        {"id <> 20 AND k = ?", "index-scan(t,t_k)"},
        {"i = ?", "index-scan(t,t_i)"},
        {"i = ? AND id <> 20", "index-scan(t,t_i)"},
        {"d = ?", "index-scan(t,t_d)"},
        {"d = ? AND id <> 20", "index-scan(t,t_d)"},
    };
    for (const auto& c : cases) {
        const std::string plan = expectSameAsCopy(c.where);
        EXPECT_NE(plan.find(c.plan), std::string::npos) << c.where << ": " << plan;
    }
}

// Literals of other types and sizes than the column's: a fraction the key cannot hold finds no row, a value with
// trailing zeros of its fraction finds the rows of its whole number.
TEST_F(BoundNumberKeyTest, EqualitiesWithALiteralFindWhatAScanFinds) {
    const char* const wheres[] = {
        "k = 5",        "k = 5.0",          "k = 5.5",           "k = 4.5",         "k = -7.25",
        "k = 5.000001", "k = -0.0",         "k = 2147483648",    "k = 1e19",        "i = 5.5",
        "i = 5.0",      "i = 2147483647.5", "d = '2024-03-01'",  "k = 5 AND id > 3", "i = -7.5 AND id > 3",
        "d = CAST('2024-03-01 10:30:00' AS TIMESTAMP)",
    };
    for (const char* where : wheres) {
        CVPreparedStatement* indexed = prepare(std::string("SELECT id FROM t WHERE ") + where);
        CVPreparedStatement* plain = prepare(std::string("SELECT id FROM t_copy WHERE ") + where);
        if (indexed == nullptr || plain == nullptr)
            continue;
        const numberkey::Value none{"none", [](CVPreparedStatement*, uint16_t) { return true; }};
        EXPECT_EQ(ids(indexed, none), ids(plain, none)) << where;
        EXPECT_EQ(ids(indexed, none), ids(plain, none)) << where << ", run again";
        indexed->Close();
        plain->Close();
    }
}

