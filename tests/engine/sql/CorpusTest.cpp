// The fuzz target's seed corpus holds the grammar's own examples: "ok-" files must parse, "err-" files must
// fail with an error, and every other file (malformed UTF-8) must only be handled without harm.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/sql/SqlParseFixture.h"
#include "support/TestPaths.h"

namespace {

TEST(CorpusTest, GrammarExamples) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testpaths::sqlCorpusDir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string name = entry.path().filename().string();
        ParsedStatement p(text);
        if (name.rfind("ok-", 0) == 0) {
            EXPECT_TRUE(p.ok) << name << ": " << text << " code " << p.code() << " at " << p.position();
        } else if (name.rfind("err-", 0) == 0) {
            EXPECT_FALSE(p.ok) << name << ": " << text;
            EXPECT_LT(p.code(), 0) << name;
        }
        if (!p.ok) {
            EXPECT_GE(p.position(), 1) << name;
            EXPECT_LE(p.position(), static_cast<int32_t>(text.size()) + 1) << name;
        }
        ++files;
    }
    EXPECT_GT(files, 50u);
}

}  // namespace
