// Long operator chains and lists: flat text that parses into trees as deep as the chain is long. Each case runs
// in a child process, so that a stack overflow in the parser, the compiler's walks or the evaluation fails the
// case instead of ending the test program; each must give its result or a clean error.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace
