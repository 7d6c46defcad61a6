// The shell's sentences for error blocks: parameters put in place, the bare sentence when the block lacks
// them, and the engine's own text for a code the table does not hold.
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
        {-4242, {"x"}, "-4242 (ERROR) %1:x"},
        // A failed communication says the system's error in words, not as numbers.
        {-1305, {"63", "", "111"}, "synchronisation failed to communicate: connection refused [stream error 63]"},
        {-1305, {"63", "111", "host x"}, "synchronisation failed to communicate: connection refused (host x) [stream error 63]"},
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

}  // namespace
