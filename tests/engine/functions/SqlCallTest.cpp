// The bodies reached from SQL: parsed, typed by the call typing and run by the evaluator through the entry
// that cvInstallBuiltinFunctions registers. One row per call: the expression and its value or error code.
#include <gtest/gtest.h>

#include <string>

#include "engine/sql/ExprHarness.h"
#include "engine/sql/functions/CVBuiltinFunctions.h"

namespace {

struct SqlCase {
    const char* expression;
    const char* expected;  // the value's text, "NULL", or "ERR <code>"
};

const SqlCase kSqlCases[] = {
    {"round(2.5, 0)", "3.0"},
    {"round(-2.5, 0)", "-3.0"},
    {"power(0, 0)", "1"},
    {"power(-8, 1.0e0/3)", "NULL"},
    {"sqrt(-1)", "NULL"},
    {"mod(-7, 3)", "-1"},
    {"mod(7, 0)", "ERR -628"},
    {"str(123456, 5, 0)", "*****"},
    {"str(123.456, 6, 1)", " 123.5"},
    {"substr('banana', 0, 2)", "b"},
    {"substr('banana', 2)", "anana"},
    {"substr('banana', 2, -1)", "ERR -158"},
    {"left('banana', 0)", ""},
    {"right('banana', -1)", ""},
    {"locate('banana', 'ana', -3)", "0"},
    {"patindex('%na%', 'banana')", "3"},
    {"length(repeat('ab', 2000000000))", "2000"},
    {"length(space(2000000000))", "2000"},
    {"soundex('Robert') = soundex('Rupert')", "TRUE"},
    {"similar('abc', 'abc')", "100"},
    {"hextoint('zz')", "ERR -735"},
    {"inttohex(255)", "000000ff"},
    {"months('2000-01-15 10:00:00')", "23999"},
    {"datename(tzoffset, todatetimeoffset('2024-01-05 10:00:00', -330))", "-05:30"},
    {"todatetimeoffset('2024-01-05 10:00:00', 900)", "ERR -735"},
    {"st_point(181, 0, 4326)", "NULL"},
    {"st_astext(st_point(181, 0, 0))", "Point( 181 0 )"},
    {"st_astext(st_pointfromtext('point(1 2)', 0))", "Point( 1 2 )"},
    {"st_pointfromtext('point(1 2) x', 0)", "ERR -735"},
    {"st_srid(st_pointfromexttext('SRID=4326;POINT(1 2)'))", "4326"},
    {"st_point(1, 2, -1)", "ERR -1409"},
    {"cast(st_distance(st_point(0, 0, 4326), st_point(1, 0, 4326)) * 100 as integer)", "11131949"},
    {"stuff('abcdef', 2, 3, NULL)", "aef"},
    {"qkfunc('ver', '')", "16.0.0.2087"},
    {"qkfunc('nothing', '')", "ERR -148"},
    {"db_property('Name')", "NULL"},
    {"convert(varchar(20), CAST('2024-01-31' AS date), 101)", "01/31/2024"},
    {"convert(date, '01/31/2024', 101) = CAST('2024-01-31' AS date)", "TRUE"},
    {"convert(date, '2024-31-01', 23)", "ERR -157"},
};

class SqlCallTest : public ExprTest {
  protected:
    void SetUp() override {
        ExprTest::SetUp();
        cvInstallBuiltinFunctions();
    }
    void TearDown() override {
        cvSetScalarFunctions(nullptr);
        ExprTest::TearDown();
    }
};

TEST_F(SqlCallTest, CallsRunTheBodies) {
    for (const SqlCase& c : kSqlCases) {
        context.ClearError();
        cvCurrent().errorPosted = 0;
        ExprHarness h(c.expression);
        ASSERT_TRUE(h.parsed) << c.expression;
        ASSERT_EQ(h.compileCode, 0) << c.expression << " " << h.compileParameters;
        std::string got = h.runCode < 0 ? "ERR " + std::to_string(h.runCode) : h.value();
        EXPECT_EQ(got, c.expected) << c.expression;
        if (h.runCode < 0) {
            EXPECT_GT(h.runPosition, 0) << c.expression;
        }
    }
}

// A call's argument count is a 16-bit number: calls past a one-byte count run whole. What bounds a call in
// practice is the statement's list items (16384, the parser's guard of the stack): one past it is -685.
TEST_F(SqlCallTest, CallsTakeArgumentsUpToASixteenBitCount) {
    // argn(n, 1, 2, ..., last): the n-th of the values.
    const auto argn = [](size_t pick, size_t last) {
        std::string text = "argn(" + std::to_string(pick);
        for (size_t i = 1; i <= last; ++i)
            text += ", " + std::to_string(i);
        return text + ")";
    };
    std::string nulls = "coalesce(";
    for (int i = 0; i < 299; ++i)
        nulls += "NULL, ";
    nulls += "7)";
    const struct {
        std::string expression;
        const char* expected;  // the value, or "ERR <code>" when it does not compile
    } cases[] = {
        {argn(255, 255), "255"},       {argn(256, 300), "256"},      {nulls, "7"},
        {argn(16383, 16383), "16383"}, {argn(1, 16384), "ERR -685"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression.substr(0, 40));
        context.ClearError();
        cvCurrent().errorPosted = 0;
        ExprHarness h(c.expression.c_str());
        if (!h.parsed || h.compileCode < 0) {
            const int32_t code = h.parsed ? h.compileCode : h.statement.error.sqlcode;
            EXPECT_EQ("ERR " + std::to_string(code), c.expected) << h.compileParameters;
            continue;
        }
        ASSERT_EQ(h.runCode, 0);
        EXPECT_EQ(h.value(), c.expected);
    }
}

}  // namespace
