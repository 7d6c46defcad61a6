// The text functions over long varchar and long binary columns see the whole value, however long: each
// call's result is compared with the text computed here from the stored value. Results are typed varchar
// (binary) and cut at the call's declared length, 2000 bytes for a result derived from a long argument.
#include "engine/sql/SqlRunFixture.h"

#ifdef KOLVAET_HAVE_SQLKIT

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "engine/core/values/CVValue.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVStatement.h"
#include "engine/sql/functions/CVBuiltinFunctions.h"

namespace {

constexpr size_t kLimit = 2000;  // the declared length of a text result derived from a long argument

// Works on table t, created anew in SetUp. Store puts one text into both memo and data of a row,
// and One brings a single result back whole together with its type. Query is used where short
// values are enough, since the kit shows no more than the first 511 bytes of a long one.
class LongFunctionTest : public SqlRunTest {
  protected:
    void SetUp() override {
        SqlRunTest::SetUp();
        cvInstallBuiltinFunctions();
        ASSERT_EQ(Exec("CREATE TABLE t (id INT PRIMARY KEY, memo LONG VARCHAR NULL, data LONG BINARY NULL)"), 0)
            << kit_->errorText();
    }
    void TearDown() override {
        // Takes the functions installed by SetUp away again before the base fixture ends, so they
        // do not stay set after this test.
        cvSetScalarFunctions(nullptr);
        SqlRunTest::TearDown();
    }

    // A row whose memo and data both hold text, written as long values through bound markers (a statement's
    // literal is limited in length).
    void Store(int id, const std::string& text) {
        const std::string sql = "INSERT INTO t (id, memo, data) VALUES (" + std::to_string(id) + ", ?, ?)";
        // A failed ASSERT inside the lambda leaves the lambda, not Store. Control then reaches the
        // check of the code that run returned.
        const int32_t code = kit_->run([&] {
            CVStatement st;
            ASSERT_TRUE(cvStatementCompile(&st, kit_->context(), sql.c_str(), kCVCompileNormal));
            // Markers are numbered from 1: marker 1 is memo, marker 2 is data.
            for (uint16_t n = 1; n <= 2; ++n) {
                // The marking comes first because the lines below take the bound node's address,
                // type and length, and these have to be those of a long parameter.
                ASSERT_TRUE(cvStatementMarkParameterLong(&st, n));
                CVHostVariable* h = cvStatementParameter(&st, n);
                CVValue v;
                // Points v at the marker's own value place inside the statement, so that writing
                // through v fills the parameter. The text is passed with its size and may
                // therefore be longer than any literal.
                v.Set(st.tempTableId, h->bound->ValueAddress(&st), h->bound->type, h->bound->length);
                v.WriteLongText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr);
                // The null flag is held twice, in the host variable and in its bound node, and
                // both are cleared. A node whose flag stays set counts as NULL whatever its value
                // place holds, as readAll shows. The cast is needed because ~ yields an int.
                h->flags &= static_cast<uint8_t>(~kCVNodeNull);
                h->bound->flags &= static_cast<uint8_t>(~kCVNodeNull);
            }
            cvStatementExecute(&st);
            cvStatementDrop(&st);
        });
        // In a helper like this a failed ASSERT ends the helper alone. The calling test goes on
        // with the failure recorded.
        ASSERT_EQ(code, 0) << kit_->errorText();
    }

    struct Value {
        std::string text;  // "NULL" for NULL
        unsigned type = 0;
    };
    // The first selected value of the first row, read whole.
    Value One(const std::string& sql) {
        // The "?" stays when the statement does not compile, no cursor opens or no row is fetched.
        // No test here expects that text, so a missing row cannot pass for a result.
        Value out{"?", 0};
        kit_->run([&] {
            CVStatement st;
            if (!cvStatementCompile(&st, kit_->context(), sql.c_str(), kCVCompileNormal))
                return;
            if (CVCursor* cursor = cvStatementOpenCursor(&st); cursor != nullptr) {
                if (cvCursorFetch(cursor, false, 1) != nullptr) {
                    // Select items are numbered from 1. The value is read while the cursor still
                    // stands on the row, because readAll goes through the node's address in the
                    // statement; closing or dropping first would take the value away.
                    CVExprNode* node = cvStatementSelectItem(&st, 1);
                    out.type = node->type;
                    out.text = readAll(&st, node);
                }
                cvStatementCloseCursor(&st);
            }
            cvStatementDrop(&st);
        });
        // Negative codes are errors; zero and positive codes pass. This is an EXPECT because an
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_GE(kit_->lastCode(), 0) << sql << ": " << kit_->errorText();
        return out;
    }

  private:
    // Collects the value in parts of at most 4096 bytes. A text of 39,999 bytes takes at least ten
    // calls: nine full parts make 36,864 bytes and the rest is 3,135.
    static std::string readAll(CVStatement* st, CVExprNode* node) {
        if (node->flags & kCVNodeNull)
            return "NULL";
        CVValue v;
        v.Set(st->tempTableId, node->ValueAddress(st), node->type, node->length);
        std::string text;
        // Lives outside the loop so that each call goes on where the one before stopped. With a
        // new position per call the first part would be read again and again.
        CVLongPosition position;
        for (bool more = true; more;) {
            char buffer[4096];
            size_t got = 0;
            v.ReadTextPart(buffer, sizeof buffer, &got, false, &more, &position);
            // Appended by count, not as a terminated string, so zero bytes in binary data are
            // kept.
            text.append(buffer, got);
            // An empty value ends here after one call, and the loop cannot run on if a call
            // reports more but delivers nothing.
            if (got == 0)
                break;
        }
        return text;
    }
};

// Blanks at both ends, a text that does not repeat itself, and one marker near the end.
std::string Sample(size_t n) {
    // The result has n - 1 characters: for 300 the fill stops at 288 and the 11-character tail
    // makes 299. n must be at least 12, since n - 12 is unsigned and would wrap to a huge number.
    std::string s = "  ";
    // Steps of 7 pass through all 26 letters before one recurs, and the next run of 26 starts one
    // letter further on, so a part read twice or left out changes the text. The fill is lower
    // case, which leaves XYZ to the tail alone: index 289 for 300, index 39,989 for 40,000.
    while (s.size() < n - 12)
        s += static_cast<char>('a' + (s.size() * 7 + s.size() / 26) % 26);
    return s + "qXYZq.end  ";
}

// s must have at least n characters. Otherwise the subtraction wraps and substr throws.
std::string Last(const std::string& s, size_t n) {
    return s.substr(s.size() - n);
}
std::string Upper(std::string s) {
    // The parameter is unsigned char because toupper is undefined for negative char values other
    // than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
// Removes blanks only, not tabs or line ends. With leading set, s must hold a non-blank character:
// find_first_not_of would otherwise give npos and substr would throw. Sample's tail meets this.
std::string Trimmed(const std::string& s, bool leading, bool trailing) {
    size_t from = leading ? s.find_first_not_of(' ') : 0;
    // The + 1 turns the index of the last non-blank into an exclusive end.
    size_t to = trailing ? s.find_last_not_of(' ') + 1 : s.size();
    return s.substr(from, to - from);
}
std::string Replaced(std::string s, const std::string& search, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement that contains the search text
    // is not replaced again. The search text must not be empty, as it would then match without
    // end.
    for (size_t at = s.find(search); at != std::string::npos; at = s.find(search, at + with.size()))
        s.replace(at, search.size(), with);
    return s;
}

struct LongCase {
    const char* expression;                                   // over memo (long varchar) or data (long binary)
    std::function<std::string(const std::string&)> expected;  // from the stored text
    size_t limit;                                             // the result's declared length (0: a number)
    unsigned type;                                            // the result's type
};

TEST_F(LongFunctionTest, TextFunctionsSeeTheWholeLongValue) {
    using S = const std::string&;
    // SQL positions count from 1 and the lambdas' from 0: over 299 characters, substr(memo,
    // length(memo) - 9, 6) starts at position 290, index 289, and gives "XYZq.e". The lambdas
    // return uncut text, which the loop below cuts. Nested calls are the exception: the inner
    // result is already cut at kLimit, so right(upper(memo), 9) takes the end of the first 2000
    // characters, not the end of the memo.
    const LongCase cases[] = {
        {"length(memo)", [](S s) { return std::to_string(s.size()); }, 0, kCVInteger},
        {"byte_length(memo)", [](S s) { return std::to_string(s.size()); }, 0, kCVInteger},
        {"right(memo, 7)", [](S s) { return s.substr(s.size() - 7); }, kLimit, kCVVarchar},
        {"left(memo, 5)", [](S s) { return s.substr(0, 5); }, kLimit, kCVVarchar},
        {"substr(memo, length(memo) - 9, 6)", [](S s) { return s.substr(s.size() - 10, 6); }, kLimit, kCVVarchar},
        {"substring(memo, length(memo) - 3)", [](S s) { return s.substr(s.size() - 4); }, kLimit, kCVVarchar},
        {"byte_substr(memo, -4, 4)", [](S s) { return s.substr(s.size() - 4); }, 4, kCVVarchar},
        {"locate(memo, 'XYZ')", [](S s) { return std::to_string(s.find("XYZ") + 1); }, 0, kCVInteger},
        {"locate(memo, 'XYZ', 100)", [](S s) { return std::to_string(s.find("XYZ") + 1); }, 0, kCVInteger},
        {"charindex('XYZ', memo)", [](S s) { return std::to_string(s.find("XYZ") + 1); }, 0, kCVInteger},
        {"replace(memo, 'XYZ', '<>')", [](S s) { return Replaced(s, "XYZ", "<>"); }, kLimit, kCVVarchar},
        {"replace(memo, 'q', '')", [](S s) { return Replaced(s, "q", ""); }, kLimit, kCVVarchar},
        {"right(replace(memo, 'a', 'AA'), 6)", [](S s) { return Last(Replaced(s, "a", "AA").substr(0, kLimit), 6); },
         kLimit, kCVVarchar},
        {"upper(memo)", [](S s) { return Upper(s); }, kLimit, kCVVarchar},
        {"lower(memo)", [](S s) { return Lower(s); }, kLimit, kCVVarchar},
        {"right(upper(memo), 9)", [](S s) { return Last(Upper(s).substr(0, kLimit), 9); }, kLimit, kCVVarchar},
        {"trim(memo)", [](S s) { return Trimmed(s, true, true); }, kLimit, kCVVarchar},
        {"ltrim(memo)", [](S s) { return Trimmed(s, true, false); }, kLimit, kCVVarchar},
        {"rtrim(memo)", [](S s) { return Trimmed(s, false, true); }, kLimit, kCVVarchar},
        {"stuff(memo, 3, 2, 'S')", [](S s) { return s.substr(0, 2) + "S" + s.substr(4); }, kLimit, kCVVarchar},
        {"insertstr(2, memo, 'I')", [](S s) { return s.substr(0, 2) + "I" + s.substr(2); }, kLimit, kCVVarchar},
        {"repeat(memo, 2)", [](S s) { return s + s; }, kLimit, kCVVarchar},
        // Long binary: its bytes, by byte positions.
        {"length(data)", [](S s) { return std::to_string(s.size()); }, 0, kCVInteger},
        {"byte_length(data)", [](S s) { return std::to_string(s.size()); }, 0, kCVInteger},
        {"substr(data, length(data) - 3, 4)", [](S s) { return s.substr(s.size() - 4); }, kLimit, kCVBinary},
        {"byte_substr(data, -4, 4)", [](S s) { return s.substr(s.size() - 4); }, 4, kCVBinary},
        {"substr(data, 2, 3)", [](S s) { return s.substr(1, 3); }, kLimit, kCVBinary},
    };
    // With 300 even repeat(memo, 2) stays below kLimit, at 598 characters; with 40000 the
    // whole-text results are cut.
    const size_t sizes[] = {300, 40000};
    for (size_t i = 0; i < 2; ++i)
        Store(static_cast<int>(i + 1), Sample(sizes[i]));
    // Row 3 has NULL in both long columns and serves the NULL check at the end of each case.
    ASSERT_EQ(Exec("INSERT INTO t (id) VALUES (3)"), 0) << kit_->errorText();
    for (const LongCase& c : cases) {
        for (size_t i = 0; i < 2; ++i) {
            const std::string text = Sample(sizes[i]);
            std::string expected = c.expected(text);
            // A limit of 0 marks a number, which is compared as it stands. Otherwise upper(memo)
            // over the large text shrinks from 39,999 to 2000 characters, while right(memo, 7)
            // keeps its 7.
            if (c.limit != 0 && expected.size() > c.limit)
                expected.resize(c.limit);
            const Value got =
                One(std::string("SELECT ") + c.expression + " FROM t WHERE id = " + std::to_string(i + 1));
            EXPECT_EQ(got.type, c.type) << c.expression;
            EXPECT_EQ(got.text.size(), expected.size()) << c.expression << " over " << sizes[i];
            // EXPECT_TRUE keeps thousands of characters out of the failure message; the size check
            // above already tells a cut from a wrong byte.
            EXPECT_TRUE(got.text == expected) << c.expression << " over " << sizes[i];
        }
        EXPECT_EQ(One(std::string("SELECT ") + c.expression + " FROM t WHERE id = 3").text, "NULL") << c.expression;
    }
}

// The whole-value results take part in conditions and sorts like any varchar.
TEST_F(LongFunctionTest, ResultsFilterAndSort) {
    // The added letter is the last character, behind the two blanks that end Sample. Rows 1 and 2
    // differ in nothing else, so a result taken from a cut value could not tell them apart.
    Store(1, Sample(40000) + "b");
    Store(2, Sample(40000) + "a");
    Store(3, Sample(300) + "c");
    EXPECT_EQ(Query("SELECT id FROM t WHERE right(memo, 1) = 'a'"), (SqlKit::Rows{{"2"}}));
    EXPECT_EQ(Query("SELECT id, right(memo, 2) FROM t ORDER BY right(memo, 1) DESC"),
              (SqlKit::Rows{{"3", " c"}, {"1", " b"}, {"2", " a"}}))
        << kit_->errorText();
    // XYZ is at position 39,990 in rows 1 and 2 and at 290 in row 3, so two rows count.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM t WHERE locate(memo, 'XYZ') > 30000"), (SqlKit::Rows{{"2"}}));
}

// Concatenation with a long operand is a long value holding both operands whole: it stores whole through
// UPDATE and INSERT ... SELECT and reads whole, where a varchar result would have cut it at 2000 bytes.
struct ConcatCase {
    const char* statement;  // run over row {id} (a stored 300- or 40,000-character text); may be empty
    const char* select;     // reads the result back from the row {id} names
    std::function<std::string(const std::string&)> expected;
    unsigned type;  // the type read back
};

std::string WithId(std::string sql, int id) {
    // Starting again from the front is fine because the digits put in never form a new {id}. A
    // text without the mark, such as an empty statement, comes back unchanged.
    for (size_t at = sql.find("{id}"); at != std::string::npos; at = sql.find("{id}"))
        sql.replace(at, 4, std::to_string(id));
    return sql;
}

TEST_F(LongFunctionTest, ConcatenationWithALongOperandKeepsTheWholeValue) {
    using S = const std::string&;
    // The 14 cases in two sizes use ids 1 to 28, so the rows inserted under id + 100 meet no
    // existing key. More than 100 ids would need a larger offset.
    const ConcatCase cases[] = {
        {"UPDATE t SET memo = memo || 'x' WHERE id = {id}", "SELECT memo FROM t WHERE id = {id}",
         [](S s) { return s + "x"; }, kCVLongVarchar},
        {"UPDATE t SET memo = 'x' || memo WHERE id = {id}", "SELECT memo FROM t WHERE id = {id}",
         [](S s) { return "x" + s; }, kCVLongVarchar},
        {"UPDATE t SET memo = memo || memo WHERE id = {id}", "SELECT memo FROM t WHERE id = {id}",
         [](S s) { return s + s; }, kCVLongVarchar},
        {"UPDATE t SET memo = memo || 12 WHERE id = {id}", "SELECT memo FROM t WHERE id = {id}",
         [](S s) { return s + "12"; }, kCVLongVarchar},
        {"UPDATE t SET memo = string('<', memo, NULL, '>') WHERE id = {id}", "SELECT memo FROM t WHERE id = {id}",
         [](S s) { return "<" + s + ">"; }, kCVLongVarchar},
        {"UPDATE t SET memo = string(memo, '-', memo) WHERE id = {id}", "SELECT memo FROM t WHERE id = {id}",
         [](S s) { return s + "-" + s; }, kCVLongVarchar},
        {"INSERT INTO t (id, memo) SELECT id + 100, memo || '!' FROM t WHERE id = {id}",
         "SELECT memo FROM t WHERE id = {id} + 100", [](S s) { return s + "!"; }, kCVLongVarchar},
        {"INSERT INTO t (id, memo) SELECT id + 100, string(memo, '') FROM t WHERE id = {id}",
         "SELECT memo FROM t WHERE id = {id} + 100", [](S s) { return s; }, kCVLongVarchar},
        // Long binary with binary: a long binary of both byte strings.
        {"UPDATE t SET data = data || substr(data, 1, 3) WHERE id = {id}", "SELECT data FROM t WHERE id = {id}",
         [](S s) { return s + s.substr(0, 3); }, kCVLongBinary},
        {"UPDATE t SET data = string(substr(data, 1, 2), data) WHERE id = {id}", "SELECT data FROM t WHERE id = {id}",
         [](S s) { return s.substr(0, 2) + s; }, kCVLongBinary},
        // Read through a query, without being stored.
        {"", "SELECT memo || '|' || memo FROM t WHERE id = {id}", [](S s) { return s + "|" + s; }, kCVLongVarchar},
        {"", "SELECT length(memo || 'abc') FROM t WHERE id = {id}", [](S s) { return std::to_string(s.size() + 3); },
         kCVInteger},
        {"", "SELECT right(memo || 'abc', 5) FROM t WHERE id = {id}", [](S s) { return Last(s + "abc", 5); },
         kCVVarchar},
        {"", "SELECT count(*) FROM t WHERE id = {id} AND memo || 'z' LIKE '%.end  z'", [](S) { return "1"; },
         kCVInteger},
    };
    const size_t sizes[] = {300, 40000};
    int id = 0;
    for (const ConcatCase& c : cases) {
        for (size_t size : sizes) {
            const std::string text = Sample(size);
            // A new row for each run, so no case sees a memo or data that an earlier UPDATE
            // changed.
            Store(++id, text);
            // Tests for an empty string, not a null pointer: the cases that only read have ""
            // here.
            if (*c.statement != 0) {
                ASSERT_EQ(Exec(WithId(c.statement, id)), 0) << c.statement << ": " << kit_->errorText();
            }
            const Value got = One(WithId(c.select, id));
            // Not cut at any limit, unlike in the function test: memo || '|' || memo over the
            // large text must come back with 79,999 characters.
            const std::string expected = c.expected(text);
            EXPECT_EQ(got.type, c.type) << c.statement << " / " << c.select;
            EXPECT_EQ(got.text.size(), expected.size()) << c.statement << " / " << c.select << " over " << size;
            EXPECT_TRUE(got.text == expected) << c.statement << " / " << c.select << " over " << size;
        }
    }
}

// NULL operands: NULL is absent, the result NULL only when every operand is; varchars stay varchars.
TEST_F(LongFunctionTest, ConcatenationOfNullAndShortOperands) {
    Store(1, Sample(300));
    ASSERT_EQ(Exec("INSERT INTO t (id) VALUES (2)"), 0) << kit_->errorText();
    // The type follows from the operands' types, not from their values: memo || 'x' is a long
    // varchar even when memo is NULL and the result is one character, and so is a result that is
    // NULL itself.
    const struct {
        const char* select;
        const char* expected;
        unsigned type;
    } cases[] = {
        {"SELECT memo || 'x' FROM t WHERE id = 2", "x", kCVLongVarchar},
        {"SELECT 'x' || memo FROM t WHERE id = 2", "x", kCVLongVarchar},
        {"SELECT memo || memo FROM t WHERE id = 2", "NULL", kCVLongVarchar},
        {"SELECT string(memo, memo) FROM t WHERE id = 2", "NULL", kCVLongVarchar},
        {"SELECT string(memo, 'y', memo) FROM t WHERE id = 2", "y", kCVLongVarchar},
        {"SELECT data || data FROM t WHERE id = 2", "NULL", kCVLongBinary},
        {"SELECT 'ab' || 'cd' FROM t WHERE id = 2", "abcd", kCVVarchar},
        {"SELECT string('ab', 3) FROM t WHERE id = 2", "ab3", kCVVarchar},
    };
    for (const auto& c : cases) {
        const Value got = One(c.select);
        EXPECT_EQ(got.text, c.expected) << c.select;
        EXPECT_EQ(got.type, c.type) << c.select;
    }
    // The same rule when storing: the NULL memo counts as absent, and the column goes from NULL to
    // "x".
    ASSERT_EQ(Exec("UPDATE t SET memo = memo || 'x' WHERE id = 2"), 0) << kit_->errorText();
    EXPECT_EQ(One("SELECT memo FROM t WHERE id = 2").text, "x");
}

}  // namespace

#endif
