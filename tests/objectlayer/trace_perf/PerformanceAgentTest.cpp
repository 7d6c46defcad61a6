/*
 * Checks the agent that times named intervals within an interaction step and writes one line per
 * step to a log file, the console or neither. Tests start a step and intervals, set figures on the
 * counters, then end the step, which stops the counters and sends the line out. File writes are
 * queued, so content is read through logFile(), which waits for them. Old logs of known content
 * show where an oversized file is cut. The counter and the ranged file read are also tested
 * directly.
 */
#include "objectlayer/trace/PerformanceAgent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "PerfTestSupport.h"
#include "platform/text/Utf.h"

using objectlayer::PerformanceAgent;
using objectlayer::PerformanceCounter;
using perftest::fields;

namespace {

class PerformanceAgentTest : public perftest::HomeFixture {
  protected:
    // The limit is given in units of 1024 bytes: with 1, a file of 1024 bytes is still within it
    // and one of 1025 is not.
    std::shared_ptr<PerformanceAgent> fileAgent(int32_t kilobytes) {
        auto agent = PerformanceAgent::create();
        agent->writeToFile(true, kilobytes);
        return agent;
    }
    // The exact bytes expected at the start of a file that the agent has created or cut: the
    // column names and one newline.
    std::string header() { return platform::u8(PerformanceAgent::getHeaderForLogFile()) + "\n"; }
    // An existing log file of `size` bytes of a known pattern.
    std::string writeOldLog(size_t size) {
        // The pattern repeats every 23 bytes, so a piece taken from a wrong offset shows up unless
        // the error is a multiple of 23. Offset 512, for example, holds 'g' because 512 % 23 is 6.
        // It holds no newline, which lets tests count those of the entries.
        std::string old(size, '\0');
        for (size_t i = 0; i < size; ++i)
            old[i] = static_cast<char>('a' + i % 23);
        // The fresh home may not have the log's folder yet, and the agent has not run to create
        // it.
        std::filesystem::create_directories(PerformanceAgent::logFilePath().parent_path());
        testsupport::writeFile(PerformanceAgent::logFilePath().string(), old);
        return old;
    }
};

}  // namespace

// One name occurs twice, so values have to be matched to columns by position, not by name. The
// other tests index the line the same way.
TEST_F(PerformanceAgentTest, HeaderHasThirtyOneNamesWithRenderingTimeTwice) {
    std::string header = platform::u8(PerformanceAgent::getHeaderForLogFile());
    auto names = fields(header);
    ASSERT_EQ(names.size(), 31u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "renderingTime"), 2);
    EXPECT_EQ(names.front(), "timestamp");
    EXPECT_EQ(names.back(), "comments");
    // Searched in the raw text because fields() trims blanks and would hide the uneven spacing,
    // which is part of the format.
    EXPECT_NE(header.find("totalPackets;sentPackets; receivedPackets"), std::string::npos);
}

TEST_F(PerformanceAgentTest, FirstEntryCreatesTheFileWithHeaderAndLine) {
    auto agent = fileAgent(512);
    agent->startInteractionStep(u"open PDV");
    agent->startInterval(u"EndToEnd");
    agent->stopInteractionStep();
    std::string content = logFile();
    ASSERT_TRUE(content.starts_with(header()));
    std::string line = content.substr(header().size());
    ASSERT_TRUE(line.ends_with(";;\n"));
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    // fields() trims only spaces, so a newline left on would become the value of the last column.
    line.pop_back();
    auto values = fields(line);
    ASSERT_EQ(values.size(), 31u);
    EXPECT_TRUE(std::regex_match(values[0], std::regex(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)"))) << values[0];
    EXPECT_EQ(values[1], "open PDV");
    EXPECT_EQ(values[13], "");                                              // requestType
    EXPECT_TRUE(std::regex_match(values[22], std::regex(R"(\d+\.\d\d)")));  // memMax with two decimals
    EXPECT_NE(values[22], "0.00");
    EXPECT_EQ(values[27], "iOS");
    EXPECT_EQ(values[28], "iOS");
    // The empty request type is written as a blank between two separators, not left out, which
    // keeps later columns in place.
    EXPECT_NE(line.find("; ; "), std::string::npos);
}

TEST_F(PerformanceAgentTest, StepWithoutCountersWritesZeros) {
    auto agent = fileAgent(512);
    agent->startInteractionStep(u"s");
    std::string line = platform::u8(agent->createLogLine());
    // The timestamp changes from run to run, so the comparison starts at the first separator.
    // After the step name come eleven zeros, the empty request type, eight zeros and the memory
    // figure with two decimals.
    std::string afterTimestamp = line.substr(line.find(';'));
    EXPECT_EQ(afterTimestamp, "; s; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; ; 0; 0; 0; 0; 0; 0; 0; 0; 0.00;;;;;iOS;iOS;;");
    EXPECT_FALSE(agent->checkHttpRquestValues());
    EXPECT_EQ(agent->sentBytes(), u"0");
    EXPECT_EQ(agent->memAllocated(), u"0");
}

// The size is checked before the entry is added, and a file exactly at the limit is just appended
// to. At 1025 bytes with a limit of 1, half is 512: bytes 512 to 1023 stay behind a new header,
// and byte 1024 is dropped.
TEST_F(PerformanceAgentTest, CutsOnlyWhenTheFileExceedsTheLimit) {
    struct Case {
        size_t oldSize;
        int32_t kilobytes;
        bool cut;
    };
    // 512 units are 524288 bytes, so the last case sits exactly on the limit and the one before it
    // lies above.
    for (Case c : {Case{1024, 1, false}, Case{1025, 1, true}, Case{614400, 512, true}, Case{524288, 512, false}}) {
        SCOPED_TRACE(c.oldSize);
        std::string old = writeOldLog(c.oldSize);
        auto agent = fileAgent(c.kilobytes);
        agent->saveEntryToFile(u"entry\n");
        std::string content = logFile();
        if (!c.cut) {
            EXPECT_EQ(content, old + "entry\n");
            continue;
        }
        size_t half = c.oldSize / 2;
        // The kept range is [n/2, n/2 + n/2): an odd length loses its last byte.
        EXPECT_EQ(content, header() + old.substr(half, half) + "entry\n\n");
    }
}

// The same cut, reached through a whole step instead of a direct save. The step's line brings its
// own newline and the cut adds another, hence two newlines after the kept 307200 bytes.
TEST_F(PerformanceAgentTest, SixHundredKilobyteFileBecomesHeaderSecondHalfEntryAndEmptyLine) {
    std::string old = writeOldLog(614400);
    auto agent = fileAgent(512);
    agent->startInteractionStep(u"big");
    agent->stopInteractionStep();
    std::string content = logFile();
    ASSERT_TRUE(content.starts_with(header() + old.substr(307200, 307200)));
    std::string rest = content.substr(header().size() + 307200);
    EXPECT_TRUE(rest.ends_with(";;\n\n"));
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 2);
}

// Restarting depends on the counter's state. A running one is reused, so the pointer stays the
// same; a stopped one moves to the archive and a new object takes its name, which keeps the
// finished measurement.
TEST_F(PerformanceAgentTest, RestartingRunningAndStoppedIntervals) {
    auto agent = PerformanceAgent::create();
    agent->startInteractionStep(u"step");
    agent->startInterval(u"a");
    auto first = agent->getInterval(u"a");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->intervalType(), u"a");
    EXPECT_EQ(first->stepName(), u"step");
    agent->startInterval(u"a");  // running: restarted in place
    EXPECT_EQ(agent->getInterval(u"a"), first);
    EXPECT_TRUE(agent->countersWithSameName().empty());

    // This figure marks the first counter, so the empty map further down shows that the
    // replacement inherits nothing.
    first->setCounterValue(u"sentBytes", u"5");
    agent->stopInterval(u"a");
    EXPECT_TRUE(first->isStopped());
    agent->startInterval(u"a");  // stopped: archived, replaced by a new counter
    auto second = agent->getInterval(u"a");
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->kpisMap().empty());
    ASSERT_EQ(agent->countersWithSameName().size(), 1u);
    EXPECT_EQ(agent->countersWithSameName()[0], first);

    // Stopping an unknown name neither fails nor creates a counter as a side effect.
    agent->stopInterval(u"never started");  // nothing
    EXPECT_FALSE(agent->getInterval(u"never started"));
}

// Switching counters off affects intervals but not the step's output. The header ends in a column
// name, so ";;" before a newline can only come from a written line.
TEST_F(PerformanceAgentTest, DeactivatedAgentIgnoresIntervalsButStillWritesItsLine) {
    auto agent = fileAgent(512);
    agent->disablePerformanceCounter();
    agent->startInterval(u"EndToEnd");
    EXPECT_FALSE(agent->getInterval(u"EndToEnd"));
    agent->stopInteractionStep();
    EXPECT_NE(logFile().find(";;\n"), std::string::npos);
    agent->enablePerformanceCounter();
    agent->startInterval(u"EndToEnd");
    EXPECT_TRUE(agent->getInterval(u"EndToEnd"));
}

// Stopping the counters does not depend on writing. No step was started and neither output was
// switched on, so the file must not appear either.
TEST_F(PerformanceAgentTest, EndOfStepStopsCountersEvenWithBothOutputsOff) {
    auto agent = PerformanceAgent::create();
    agent->startInterval(u"x");
    agent->stopInteractionStep();
    EXPECT_TRUE(agent->getInterval(u"x")->isStopped());
    EXPECT_FALSE(std::filesystem::exists(PerformanceAgent::logFilePath()));
}

// The counter "quiet" has no figures and is passed over, so the values come from "EndToEnd". A
// figure missing there reads as "0", as receivedBytes shows.
TEST_F(PerformanceAgentTest, NetworkFiguresComeFromTheFirstCounterThatHasAny) {
    auto agent = PerformanceAgent::create();
    agent->startInterval(u"quiet");
    agent->startInterval(u"EndToEnd");
    agent->getInterval(u"EndToEnd")->setCounterValue(u"sentBytes", u"150");
    agent->getInterval(u"EndToEnd")->setCounterValue(u"roundTrips", u"2");
    EXPECT_TRUE(agent->checkHttpRquestValues());
    EXPECT_EQ(agent->sentBytes(), u"150");
    EXPECT_EQ(agent->roundTrips(), u"2");
    EXPECT_EQ(agent->receivedBytes(), u"0");
}

// Restarting the stopped "a" archives its first run, so the end of the step reports two current
// counters and one archived one: a heading and three lines. No step was started, which is why the
// step name is the undefined default.
TEST_F(PerformanceAgentTest, ConsoleOutputListsCountersAndArchive) {
    auto agent = PerformanceAgent::create();
    agent->writeToConsole(true);
    agent->startInterval(u"a");
    agent->stopInterval(u"a");
    agent->startInterval(u"a");
    agent->startInterval(u"b");
    agent->stopInteractionStep();
    auto lines = systemLog();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], u"timeStamp; stepName; intervalType; elapsedTime; cpuTime; maxMemory\n");
    EXPECT_NE(lines[1].find(u";Undefined stepName;a;"), std::u16string::npos);
    EXPECT_NE(lines[2].find(u";b;"), std::u16string::npos);
    EXPECT_NE(lines[3].find(u";a;"), std::u16string::npos);
}

TEST(PerformanceCounterTest, LinesNameAndListTheFigures) {
    PerformanceCounter counter;
    EXPECT_EQ(counter.getSelfDefinedNames(), u"");
    EXPECT_EQ(counter.getIntervalDescriptionAsString(),
              u"timeStamp; stepName; intervalType; elapsedTime; cpuTime; maxMemory\n");
    std::u16string data = counter.getIntervalDataAsString();
    EXPECT_EQ(data, u"0;Undefined stepName;Undefined intervalType;0;0;0.00\n");

    // Figures keep the order in which they were first set. Setting sentBytes again replaces 10
    // with 12 but leaves it ahead of roundTrips.
    counter.setCounterValue(u"sentBytes", u"10");
    counter.setCounterValue(u"roundTrips", u"1");
    counter.setCounterValue(u"sentBytes", u"12");
    EXPECT_EQ(counter.getSelfDefinedNames(), u"; sentBytes; roundTrips");
    EXPECT_EQ(counter.getSelfDefinedValues(), u"; 12; 1");
    EXPECT_TRUE(counter.getIntervalDataAsString().ends_with(u"; 12; 1\n"));
    EXPECT_EQ(counter.shortDescription(),
              u"elapsed time 0 ms, using 0 ms cpu time, consumed maximum of 0.00 MB memory");
}

TEST(PerformanceCounterTest, MeasuresTimeAndMemory) {
    PerformanceCounter counter;
    counter.startMeasurement(u"s");
    EXPECT_FALSE(counter.isStopped());
    // Elapsed time reads as 0 as long as the counter is running.
    EXPECT_EQ(counter.elapsedTime(), 0u);
    counter.stopMeasurement();
    EXPECT_TRUE(counter.isStopped());
    EXPECT_GT(counter.maxMemory(), 0.0f);
    EXPECT_GE(counter.cpuTime(), 0);
    // The end comes first and the start second, both in nanoseconds, and the result is in
    // milliseconds: 5 s minus 1 s gives 4000.
    EXPECT_EQ(PerformanceCounter::calcDifferenceEnd(5'000'000'000ull, 1'000'000'000ull), 4000u);
}

// A range may run past the end of the file: 100 bytes asked for from offset 6 of 10 gives bytes 6
// to 9. A missing file gives no result at all, which differs from an empty one.
TEST_F(PerformanceAgentTest, FileRangesBeyondTheEndComeBackShorter) {
    writeOldLog(10);
    auto bytes = objectlayer::dataWithContentsOfFile(PerformanceAgent::logFilePath(), 6, 100);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 4u);
    EXPECT_FALSE(objectlayer::dataWithContentsOfFile(home_->path() / "missing", 0, 1));
}
