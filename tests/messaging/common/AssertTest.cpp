/*
 * Captures what the assertion and client debug-log functions emit by installing lambdas as their
 * handler and sinks, then compares the captured text. The lambdas refer to locals of the test, so
 * each hook is set back to nullptr once the calls are made.
 */
#include "messaging/common/Assert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AssertTest, FailureGoesToTheHandlerAndTheCallerContinues) {
    std::vector<std::string> seen;
    setAssertionHandler([&](const AssertionFailure& f) { seen.push_back(std::string(f.expression)); });
    EXPECT_TRUE(qdipAssert(true, "ok", "f()", "a.cpp", 1));
    EXPECT_FALSE(qdipAssert(false, "pnew", "f()", "a.cpp", 2));
    int* none = nullptr;
    EXPECT_FALSE(QDAssertFunc(none != nullptr));
    setAssertionHandler(nullptr);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("pnew", seen[0]);
    EXPECT_EQ("none != nullptr", seen[1]);

    // With the handler cleared, a failed assertion shows up as a log line instead.
    std::vector<std::string> log;
    MLogSetSink([&](const char* line) { log.emplace_back(line); });
    qdipAssert(false, "EVFALSE", "g()", "b.cpp", 3);
    MLogSetSink(nullptr);
    ASSERT_EQ(1u, log.size());
    EXPECT_NE(std::string::npos, log[0].find("EVFALSE"));
}

TEST(AssertTest, ClientDebugLine) {
    std::vector<std::pair<UI32, std::string>> lines;
    ClientLogPrintf(kClientLogStoreMask, "dropped %d", 1);  // no sink yet
    TMSetDebugLogSink([&](UI32 level, const char* line) { lines.emplace_back(level, line); });
    ClientLogPrintf(0, "never");
    ClientLogPrintf(kClientLogStoreMask, "open %s: %d", "db", 14);
    ClientLogPrintf(1, "%s", std::string(600, 'x').c_str());
    TMSetDebugLogSink(nullptr);
    // Four calls leave two lines: the first came before the sink was set, and the second passes
    // mask 0. The 600-character text is cut to 499, not counting the 12 spaces in front.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(kClientLogSinkLevel, lines[0].first);
    EXPECT_EQ(std::string(12, ' ') + "open db: 14", lines[0].second);
    EXPECT_EQ(std::string(12, ' ') + std::string(499, 'x'), lines[1].second);
}

}  // namespace
