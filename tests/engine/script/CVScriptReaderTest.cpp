/*
 * Feeds script text through CVScriptTextInput to CVScriptReader and checks the statements it
 * splits off, the line each starts on and the error left at the end. Read collects all of this
 * into an Outcome and clears the error state afterwards, so one test can run many scripts in a
 * row. The buffer growth test drives the reader directly, because it has to look at the buffer
 * between statements.
 */
#include "engine/core/script/CVScriptReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"

namespace {

// The two vectors run in parallel: lines[i] is the starting line of statements[i].
struct Outcome {
    std::vector<std::string> statements;
    std::vector<uint32_t> lines;
    int32_t sqlcode = 0;
};

class ScriptReaderTest : public EngineRequestTest {
  protected:
    Outcome Read(const std::string& script, size_t chunk) {
        CVScriptTextInput input(script.data(), script.size(), chunk);
        CVScriptReader reader(&input);
        Outcome out;
        while (const char* statement = reader.NextStatement()) {
            // The string built here stops at the first NUL, so equal lengths also show that the
            // statement contains none.
            EXPECT_EQ(reader.StatementLength(), std::string(statement).size());
            out.statements.emplace_back(statement);
            out.lines.push_back(reader.StatementLine());
        }
        EXPECT_EQ(reader.NextStatement(), nullptr) << "a finished reader stays finished";
        // The code has to be copied before ClearError; errorPosted is reset as well, so the next
        // script starts without a recorded error.
        out.sqlcode = ctx_.sqlcode;
        ctx_.ClearError();
        cvCurrent().errorPosted = 0;
        return out;
    }
};

struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> statements;
    int32_t sqlcode;
};

TEST_F(ScriptReaderTest, SplitsAtGoLinesWhateverTheReadSizes) {
    // A separator is a lower-case "go" with nothing but blanks around it on its line. Blanks
    // before it stay in the statement: "  go" leaves "  " at its end. A comment line turns into as
    // many blanks as it had characters. A NUL ends the input, without an error if it stands at a
    // line start; those scripts pass their length, as a plain literal would stop at the NUL.
    const std::vector<Case> cases = {
        {"indented go counts", "select 1\n  go\n", {"select 1\n  "}, 0},
        {"go with tab and trailing blanks", "a\n\tgo \t\nb\ngo\n", {"a\n\t", "b\n"}, 0},
        {"go at the end without line feed", "a\ngo", {"a\n"}, 0},
        {"missing final go", "a\ngo\nb\n", {"a\n"}, kCVErrScriptWithoutGo},
        {"missing go, no line feed", "a", {}, kCVErrScriptWithoutGo},
        {"go followed by letters is text", "a\ngoto\n", {}, kCVErrScriptWithoutGo},
        {"go followed by letters then go", "a\ngoto x\ngo\n", {"a\ngoto x\n"}, 0},
        {"upper-case GO is text", "a\nGO\n", {}, kCVErrScriptWithoutGo},
        {"go after text on the line is text", "a go\n", {}, kCVErrScriptWithoutGo},
        {"comment line becomes blanks", "-- note\na\ngo\n", {"       \na\n"}, 0},
        {"indented comment", "a\n  --x\ngo\n", {"a\n     \n"}, 0},
        {"hyphens after text stay", "a -- b\ngo\n", {"a -- b\n"}, 0},
        {"single hyphen is text", "-1\ngo\n", {"-1\n"}, 0},
        {"a lone g is text", "g\n", {}, kCVErrScriptWithoutGo},
        {"only blank and comment lines", "\n  \n-- end\n", {}, 0},
        {"empty script", "", {}, 0},
        {"carriage returns ignored", "a\r\ngo\r\nb\r\ngo\r\n", {"a\r\n", "b\r\n"}, 0},
        {"trailing comment after last go", "a\ngo\n-- done\n", {"a\n"}, 0},
        {"NUL after a go line ends the script", std::string("a\ngo\n\0b\ngo\n", 11), {"a\n"}, 0},
        {"NUL inside statement text", std::string("a\nb\0c\ngo\n", 9), {}, kCVErrScriptWithoutGo},
        {"NUL at a line start ends the statement", std::string("a\n\0b", 4), {"a\n"}, 0},
    };
    for (const Case& c : cases) {
        // Chunk 1 splits each "go" and "--" across reads, and 3 moves the cuts to other places;
        // the result has to be the same.
        for (size_t chunk : {size_t{0}, size_t{1}, size_t{3}}) {
            SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
            Outcome out = Read(c.script, chunk);
            EXPECT_EQ(out.statements, c.statements);
            EXPECT_EQ(out.sqlcode, c.sqlcode);
        }
    }
}

TEST_F(ScriptReaderTest, CountsLinesAcrossStatementsAndComments) {
    Outcome out = Read("-- head\ncreate table t (a int)\ngo\n\n-- two\n-- lines\ninsert into t values (1)\ngo\n", 5);
    ASSERT_EQ(out.statements.size(), 2u);
    EXPECT_EQ(out.lines, (std::vector<uint32_t>{1, 4}));
    EXPECT_EQ(out.statements[1], "\n      \n        \ninsert into t values (1)\n");
}

TEST_F(ScriptReaderTest, StatementsLongerThanTheBufferGrowIt) {
    std::string longText(1000, 'x');
    std::string script = "short\ngo\n" + longText + "\ngo\n" + longText + longText + "\ngo\n";
    CVScriptTextInput input(script.data(), script.size(), 7);
    CVScriptReader reader(&input);
    EXPECT_STREQ(reader.NextStatement(), "short\n");
    // A short statement leaves the buffer at its starting size, which is where the growth sequence
    // below begins.
    EXPECT_EQ(reader.BufferSize(), 256u);
    const char* second = reader.NextStatement();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(second), longText + "\n");
    EXPECT_GE(reader.BufferSize(), 1000u);
    const char* third = reader.NextStatement();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(std::string(third), longText + longText + "\n");
    EXPECT_EQ(reader.NextStatement(), nullptr);
    EXPECT_EQ(ctx_.sqlcode, 0);
    // Growth is by halves: 256, 384, 576, ...
    size_t size = 256;
    // The sequence runs 256, 384, 576, 864, 1296, 1944, 2916. A buffer size that is not in it is
    // overshot, and the comparison after the loop fails.
    while (size < reader.BufferSize()) {
        size += size / 2;
    }
    EXPECT_EQ(size, reader.BufferSize());
}

}  // namespace
