// The shell's sentences for error blocks: parameters put in place, the bare sentence when the block lacks
// them, and never the engine's raw form (its code name, %N:value) for any code.
#include <gtest/gtest.h>

#include "ShellErrors.h"

namespace {

TEST(ShellErrors, SentencesFromTheTable) {
    struct Case {
        int32_t code;
        std::vector<const char*> parameters;
        const char* sentence;
    } cases[] = {
        {-143, {"nope"}, "no column named 'nope'"},
        {-193, {"vendor", "7"}, "table 'vendor' already has a row with key 7"},
        {-195, {"name", "vendor"}, "column 'name' of table 'vendor' cannot be NULL"},
        {-131, {}, "syntax error: incomplete statement"},
        {-149, {}, "a selected column must appear in GROUP BY or inside an aggregate"},
        {-840, {}, "the encryption key is missing or wrong"},
        {-4242, {"x"}, "the engine reported an error: x"},
        // Parameters the sentence does not name follow it; an overflow without a column names the type.
        {-685, {"parse stack"}, "a limit of the engine was reached: parse stack"},
        {-148, {"nope"}, "no function named 'nope'"},
        {-954, {"nope.db"}, "database file 'nope.db' not found"},
        {-158, {"integer"}, "the result does not fit type 'integer' (arithmetic overflow)"},
        {-158, {"12345"}, "value '12345' is out of range"},
        {-863, {}, "only one DISTINCT aggregate is allowed in a query block"},
        // A failed communication says the system's error in words, not as numbers.
        {-1305, {"63", "", "111"}, "synchronisation failed to communicate: connection refused [stream error 63]"},
        {-1305,
         {"63", "111", "host x"},
         "synchronisation failed to communicate: connection refused (host x) [stream error 63]"},
        {-1305, {}, "synchronisation failed to communicate"},
    };
    for (const Case& c : cases) {
        CVError e;
        if (c.parameters.empty())
            e.Format(c.code, "");
        else if (c.parameters.size() == 1)
            e.Format(c.code, "s", c.parameters[0]);
        else if (c.parameters.size() == 2)
            e.Format(c.code, "ss", c.parameters[0], c.parameters[1]);
        else
            e.Format(c.code, "sss", c.parameters[0], c.parameters[1], c.parameters[2]);
        EXPECT_EQ(shellErrorSentence(e), c.sentence) << c.code;
    }
}

// Whatever code and parameters the engine reports, the reader gets a sentence with every parameter in it.
TEST(ShellErrors, NoCodeShowsTheRawForm) {
    for (int32_t code = -1; code >= -2000; --code) {
        for (const char* format : {"", "s", "ss", "sss"}) {
            CVError e;
            e.Format(code, format, "first", "second", "third");
            const std::string sentence = shellErrorSentence(e);
            EXPECT_FALSE(sentence.empty()) << code;
            EXPECT_EQ(sentence.find("(ERROR)"), std::string::npos) << code << ": " << sentence;
            EXPECT_EQ(sentence.find(std::to_string(code)), std::string::npos) << code << ": " << sentence;
            for (const char* marker : {"%1", "%2", "%3"})
                EXPECT_EQ(sentence.find(marker), std::string::npos) << code << ": " << sentence;
            if (std::string(format).size() >= 1) {
                EXPECT_NE(sentence.find("first"), std::string::npos) << code << ": " << sentence;
            }
        }
    }
}

}  // namespace
