// Long operator chains and lists: flat text that parses into trees as deep as the chain is long. Each case runs
// in a child process, so that a stack overflow in the parser, the compiler's walks or the evaluation fails the
// case instead of ending the test program; each must give its result or a clean error.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/sql/CVParser.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

// `count` terms with the separator between them. The links after the first term are all alike, so they are put
// in by doubling a block of them rather than one by one: every death-test child builds all the cases again, and
// hundreds of thousands of appends apiece were most of the test's time in the sanitized build.
std::string chainOfTerms(const std::string& term, const std::string& separator, uint32_t count) {
    if (count == 0)
        return std::string();
    std::string out;
    out.reserve(term.size() + (separator.size() + term.size()) * (count - 1));
    out += term;
    std::string block = separator + term;
    for (uint32_t links = count - 1; links != 0; links >>= 1) {
        if ((links & 1) != 0)
            out += block;
        if (links > 1)
            block += block;
    }
    return out;
}

struct LongChainCase {
    const char* name;
    std::string sql;
    int32_t code;        // expected SQLCODE of the query (0: it answers `value`)
    const char* value;   // the single value answered, or the limit a -685 names
};

// Runs the case in the child: exit status 0 when the query ended as expected, 1 otherwise (with the outcome).
void runChain(const LongChainCase& c) {
    SqlKit kit;
    if (!kit.ok())
        std::_Exit(2);
    SqlKit::Rows rows = kit.query(c.sql);
    const int32_t code = kit.lastCode() == 100 ? 0 : kit.lastCode();
    bool ok;
    if (c.code != 0) {
        ok = code == c.code && (c.code != -685 || kit.errorText().find(c.value) != std::string::npos);
    } else {
        ok = code == 0 && rows.size() == 1 && rows[0].size() == 1 && rows[0][0] == c.value;
    }
    std::fprintf(stderr, "outcome %d %s %s\n", code, kit.errorText().c_str(),
                 rows.empty() || rows[0].empty() ? "" : rows[0][0].c_str());
    std::_Exit(ok ? 0 : 1);
}

// The walks over an accepted chain recurse once per link. An optimised build needs a few hundred bytes a level;
// a sanitized Debug build of clang several kilobytes, more than a main thread's usual 8 MB at the longest chain.
// The case runs on a thread whose stack is sized for the build, so the test checks the engine's own limits
// (a clean error before any walk could overflow), not the build's frame sizes.
[[noreturn]] void runChainInChild(const LongChainCase& c) {
    constexpr size_t kStackBytes = size_t{256} << 20;
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kStackBytes) != 0)
        std::_Exit(3);
    auto body = [](void* arg) -> void* {
        runChain(*static_cast<const LongChainCase*>(arg));
        return nullptr;
    };
    if (pthread_create(&thread, &attr, body, const_cast<LongChainCase*>(&c)) != 0)
        std::_Exit(3);
    pthread_join(thread, nullptr);
    std::_Exit(4);  // runChain always exits the process
}

TEST(LongChainTest, ChainsGiveTheirResultOrACleanErrorNeverASignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr uint32_t kTooMany = 300000;
    const uint32_t links = kCVParseLinkLimit;  // a chain of links + 1 terms is the longest accepted
    const std::string where = "SELECT COUNT(*) FROM dummy WHERE ";
    const LongChainCase cases[] = {
        {"OR", where + chainOfTerms("1=0", " OR ", kTooMany) + " OR 1=1", -685, "operators in one statement"},
        {"AND", where + chainOfTerms("1=1", " AND ", kTooMany), -685, "operators in one statement"},
        {"+", "SELECT " + chainOfTerms("1", "+", kTooMany) + " FROM dummy", -685, "operators in one statement"},
        {"||", "SELECT LENGTH(" + chainOfTerms("'a'", "||", kTooMany) + ") FROM dummy", -685,
         "operators in one statement"},
        {"comparison", where + chainOfTerms("1", "<", kTooMany), -131, nullptr},
        {"CASE", "SELECT CASE " + chainOfTerms("WHEN 1=0 THEN 1", " ", kTooMany) + " ELSE 2 END FROM dummy", -685,
         "operators in one statement"},
        {"IN", where + "1 IN (" + chainOfTerms("2", ",", kTooMany) + ")", -685, "list items in one statement"},
        {"arguments", "SELECT COALESCE(" + chainOfTerms("NULL", ",", kTooMany) + ") FROM dummy", -685,
         "list items in one statement"},
        // The longest chains accepted are evaluated.
        {"OR at the limit", where + chainOfTerms("1=0", " OR ", links) + " OR 1=1", 0, "1"},
        {"AND at the limit", where + chainOfTerms("1=1", " AND ", links + 1), 0, "1"},
        {"+ at the limit", "SELECT " + chainOfTerms("1", "+", links + 1) + " FROM dummy", 0, "4097"},
        {"|| at the limit", where + chainOfTerms("''", "||", links) + "||'abc' = 'abc'", 0, "1"},
        {"+ past the limit", "SELECT " + chainOfTerms("1", "+", links + 2) + " FROM dummy", -685,
         "operators in one statement"},
        {"CASE at the limit", "SELECT CASE " + chainOfTerms("WHEN 1=0 THEN 1", " ", links) + " ELSE 2 END FROM dummy", 0,
         "2"},
        {"IN at the limit", where + "1 IN (" + chainOfTerms("2", ",", kCVParseListLimit - 1) + ",1)", 0, "1"},
        // The deepest nesting around the longest chain.
        {"nested chain", where + std::string(kCVParseStackLimit - 8, '(') + chainOfTerms("1=1", " AND ", links + 1) +
                             std::string(kCVParseStackLimit - 8, ')'),
         0, "1"},
    };
    for (const LongChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(runChainInChild(c), ::testing::ExitedWithCode(0), "outcome");
    }
}

// Every shape a statement can grow in, at sizes up to the parser's limits, on the main thread and on a thread
// of 256 KB: each answers its value or the engine's limit in words (-685), and none overflows the stack. A
// walk that recurses per level of the tree checks the room left on its thread's stack, whatever the build's
// frame sizes, so a limit may come sooner on the small stack; the IN lists, whose walks are loops, answer at
// every length on the main thread. Each thread kind runs in a child process, so that an overflow fails the
// test (naming the last case begun) rather than ending the program.
struct StackShape {
    const char* name;
    std::string (*sql)(uint32_t n);
    std::string (*value)(uint32_t n);  // the single value answered ("#N": N rows); null: a change (SQLCODE 0 or 100)
    bool list;                         // n counts list items (else links or nesting levels)
};

std::string one(uint32_t) {
    return "1";
}
std::string seven(uint32_t) {
    return "7";
}
std::string two(uint32_t) {
    return "2";
}
std::string repeat(const char* text, uint32_t n) {
    std::string out;
    for (uint32_t i = 0; i < n; ++i)
        out += text;
    return out;
}

const StackShape kStackShapes[] = {
    {"IN on the key",
     [](uint32_t n) { return "SELECT COUNT(*) FROM b WHERE id IN (" + chainOfTerms("8", ",", n - 1) + ",7)"; }, one,
     true},
    {"IN on a column",
     [](uint32_t n) { return "SELECT COUNT(*) FROM b WHERE v IN (" + chainOfTerms("1", ",", n) + ")"; }, one, true},
    {"NOT IN", [](uint32_t n) { return "SELECT COUNT(*) FROM b WHERE id NOT IN (" + chainOfTerms("8", ",", n) + ")"; },
     one, true},
    {"IN in a join",
     [](uint32_t n) {
         return "SELECT COUNT(*) FROM b x, b y WHERE x.id = y.id AND x.id IN (" + chainOfTerms("7", ",", n) + ")";
     },
     one, true},
    {"IN of a CASE",
     [](uint32_t n) { return "SELECT CASE WHEN 7 IN (" + chainOfTerms("7", ",", n) + ") THEN 1 END FROM b"; }, one,
     true},
    {"IN in HAVING",
     [](uint32_t n) { return "SELECT id FROM b GROUP BY id HAVING SUM(v) IN (" + chainOfTerms("1", ",", n) + ")"; },
     seven, true},
    {"IN in an UPDATE", [](uint32_t n) { return "UPDATE b SET v = v WHERE id IN (" + chainOfTerms("7", ",", n) + ")"; },
     nullptr, true},
    {"IN or a key",
     [](uint32_t n) { return "SELECT COUNT(*) FROM b WHERE v IN (" + chainOfTerms("1", ",", n) + ") OR id = 3"; }, one,
     true},
    {"arguments", [](uint32_t n) { return "SELECT COALESCE(" + chainOfTerms("NULL", ",", n - 1) + ",1) FROM b"; }, one,
     true},
    {"OR", [](uint32_t n) { return "SELECT COUNT(*) FROM b WHERE " + chainOfTerms("id=8", " OR ", n) + " OR id=7"; },
     one, false},
    {"OR of a column",
     [](uint32_t n) { return "SELECT COUNT(*) FROM b WHERE " + chainOfTerms("v=8", " OR ", n) + " OR v=1"; }, one,
     false},
    {"AND", [](uint32_t n) { return "SELECT COUNT(*) FROM b WHERE " + chainOfTerms("id=7", " AND ", n + 1); }, one,
     false},
    {"NOT of an OR",
     [](uint32_t n) { return "SELECT COUNT(*) FROM b WHERE NOT (" + chainOfTerms("id=8", " OR ", n + 1) + ")"; }, one,
     false},
    {"OR in a join",
     [](uint32_t n) {
         return "SELECT COUNT(*) FROM b x, b y WHERE x.id = y.id AND (" + chainOfTerms("x.v = y.v + 1", " OR ", n - 1) +
                " OR x.v = y.v)";
     },
     one, false},
    {"LIKE OR on an index",
     [](uint32_t n) {
         return "SELECT COUNT(*) FROM s WHERE " + chainOfTerms("t LIKE 'x%'", " OR ", n) + " OR t LIKE 'a%'";
     },
     one, false},
    {"+", [](uint32_t n) { return "SELECT " + chainOfTerms("1", "+", n + 1) + " FROM b"; },
     [](uint32_t n) { return std::to_string(n + 1); }, false},
    {"||",
     [](uint32_t n) {
         return "SELECT COUNT(*) FROM b WHERE " + chainOfTerms("'a'", "||", n + 1) + " = '" + std::string(n + 1, 'a') +
                "'";
     },
     one, false},
    {"+ in ORDER BY", [](uint32_t n) { return "SELECT id FROM b ORDER BY " + chainOfTerms("v", "+", n + 1); }, seven,
     false},
    {"+ in GROUP BY",
     [](uint32_t n) {
         return "SELECT " + chainOfTerms("v", "+", n / 2) + " FROM b GROUP BY " + chainOfTerms("v", "+", n / 2);
     },
     [](uint32_t n) { return std::to_string(n / 2); }, false},
    {"+ in SUM", [](uint32_t n) { return "SELECT SUM(" + chainOfTerms("v", "+", n + 1) + ") FROM b GROUP BY id"; },
     [](uint32_t n) { return std::to_string(n + 1); }, false},
    {"CASE",
     [](uint32_t n) { return "SELECT CASE " + chainOfTerms("WHEN id=8 THEN 1", " ", n) + " ELSE 2 END FROM b"; }, two,
     false},
    {"simple CASE",
     [](uint32_t n) { return "SELECT CASE id " + chainOfTerms("WHEN 8 THEN 1", " ", n) + " ELSE 2 END FROM b"; }, two,
     false},
    {"CASE of an OR",
     [](uint32_t n) { return "SELECT CASE WHEN " + chainOfTerms("v=8", " OR ", n) + " THEN 1 ELSE 2 END FROM b"; }, two,
     false},
    {"DELETE with an OR",
     [](uint32_t n) { return "DELETE FROM b WHERE (" + chainOfTerms("v=8", " OR ", n) + ") AND id = 99"; }, nullptr,
     false},
    {"UNION ALL", [](uint32_t n) { return chainOfTerms("SELECT id FROM b", " UNION ALL ", n); },
     [](uint32_t n) { return "#" + std::to_string(n); }, false},
    {"UNION", [](uint32_t n) { return chainOfTerms("SELECT id FROM b", " UNION ", n); }, seven, false},
    {"parentheses",
     [](uint32_t n) { return "SELECT COUNT(*) FROM b WHERE " + repeat("(", n) + "id=7" + repeat(")", n); }, one, false},
    {"parentheses around an OR",
     [](uint32_t n) {
         return "SELECT COUNT(*) FROM b WHERE " + repeat("(", n) + chainOfTerms("id=8", " OR ", 200) + " OR id=7" +
                repeat(")", n);
     },
     one, false},
    {"NOT", [](uint32_t n) { return "SELECT COUNT(*) FROM b WHERE " + repeat("NOT (", n) + "id=8" + repeat(")", n); },
     [](uint32_t n) { return n % 2 == 0 ? std::string("0") : std::string("1"); }, false},
    {"signs",
     [](uint32_t n) {
         return "SELECT " + repeat("-(", n) + "1" + repeat(")", n) + " + " + repeat("- ", n) + "1 FROM b";
     },
     [](uint32_t n) { return n % 2 == 0 ? std::string("2") : std::string("-2"); }, false},
    {"functions", [](uint32_t n) { return "SELECT " + repeat("COALESCE(", n) + "1" + repeat(", 0)", n) + " FROM b"; },
     one, false},
    {"nested CASE",
     [](uint32_t n) {
         return "SELECT " + repeat("CASE WHEN v=8 THEN 1 ELSE ", n) + "2" + repeat(" END", n) + " FROM b";
     },
     two, false},
    {"nested IF",
     [](uint32_t n) { return "SELECT " + repeat("IF v=8 THEN 1 ELSE ", n) + "2" + repeat(" ENDIF", n) + " FROM b"; },
     two, false},
    {"sub-queries",
     [](uint32_t n) { return "SELECT " + repeat("(SELECT ", n) + "1" + repeat(" FROM b)", n) + " FROM b"; }, one,
     false},
};

// The sizes of each kind of shape: list items up to the list limit, links up to the link limit, nesting up to
// the parse stack's limit.
std::vector<uint32_t> sizesOf(const StackShape& shape, bool nesting) {
    // The HAVING's list costs time growing with the square of its length when the statement is prepared.
    if (std::string(shape.name) == "IN in HAVING")
        return {10, 1000};
    if (shape.list)
        return {10, 4000, 15000, kCVParseListLimit};
    if (nesting)
        return {10, 100, 300, kCVParseStackLimit - 8};
    return {10, 1000, kCVParseLinkLimit - 1};
}

bool isNesting(const StackShape& shape) {
    const std::string name = shape.name;
    return name == "parentheses" || name == "parentheses around an OR" || name == "NOT" || name == "signs" ||
           name == "functions" || name == "nested CASE" || name == "nested IF" || name == "sub-queries";
}

// Runs every shape at every size on the calling thread; exits the process with 0 when each answered as
// expected. listsAnswer: the IN lists and argument lists must give their value (no limit) at every length.
[[noreturn]] void runShapes(bool listsAnswer) {
    SqlKit kit;
    if (!kit.ok())
        std::_Exit(2);
    for (const char* sql : {"CREATE TABLE b (id INTEGER PRIMARY KEY, v INTEGER)", "INSERT INTO b VALUES (7, 1)",
                            "CREATE TABLE s (id INTEGER PRIMARY KEY, t VARCHAR(20))", "CREATE INDEX s_t ON s (t)",
                            "INSERT INTO s VALUES (1, 'abc')"}) {
        if (kit.exec(sql) != 0) {
            std::fprintf(stderr, "setup failed: %s: %s\n", sql, kit.errorText().c_str());
            std::_Exit(2);
        }
    }
    int wrong = 0;
    for (const StackShape& shape : kStackShapes) {
        for (uint32_t n : sizesOf(shape, isNesting(shape))) {
            std::fprintf(stderr, "begun: %s %u\n", shape.name, n);
            const std::string sql = shape.sql(n);
            SqlKit::Rows rows;
            int32_t code;
            if (shape.value == nullptr) {
                code = kit.exec(sql);
            } else {
                rows = kit.query(sql);
                code = kit.lastCode();
            }
            if (code == 100)
                code = 0;
            const bool limit = code == -685;
            const std::string value = shape.value != nullptr ? shape.value(n) : std::string();
            const bool answered =
                code == 0 && (shape.value == nullptr ||
                              (value[0] == '#' ? std::to_string(rows.size()) == value.substr(1)
                                               : rows.size() == 1 && !rows[0].empty() && rows[0][0] == value));
            const bool ok = answered || (limit && !(listsAnswer && shape.list));
            if (!ok) {
                ++wrong;
                std::fprintf(stderr, "WRONG %s %u: code %d %s %s\n", shape.name, n, code, kit.errorText().c_str(),
                             rows.empty() || rows[0].empty() ? "" : rows[0][0].c_str());
            }
        }
    }
    std::fprintf(stderr, "every case ran, %d wrong\n", wrong);
    std::_Exit(wrong == 0 ? 0 : 1);
}

[[noreturn]] void runShapesOnSmallStack() {
    constexpr size_t kStackBytes = size_t{256} << 10;
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kStackBytes) != 0)
        std::_Exit(3);
    auto body = [](void*) -> void* { runShapes(false); };
    if (pthread_create(&thread, &attr, body, nullptr) != 0)
        std::_Exit(3);
    pthread_join(thread, nullptr);
    std::_Exit(4);  // runShapes always exits the process
}

TEST(LongChainTest, EveryShapeAnswersOrMeetsALimitOnAnyStack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runShapes(true), ::testing::ExitedWithCode(0), "every case ran, 0 wrong") << "main thread";
    EXPECT_EXIT(runShapesOnSmallStack(), ::testing::ExitedWithCode(0), "every case ran, 0 wrong") << "thread of 256 KB";
}

}  // namespace
