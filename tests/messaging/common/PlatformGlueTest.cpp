#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestHome.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/DeprecatedScripts.h"
#include "messaging/common/Paths.h"
#include "messaging/common/PlatformGlue.h"
#include "platform/defaults/UserDefaults.h"

namespace {

TEST(DeprecatedScriptsTest, OnlyTheRuntimesOwnScriptNamesMatch) {
    struct Case {
        const char* name;
        bool deprecated;
    };
    const Case cases[] = {
        {"api.js", true},    {"API.JS", true},      {"ExternalResource.js", true},
        {"zyr2.js", true},   {"zyr3.js", false},    {"js/api.js", false},
        {"api.json", false}, {"api.js.map", false}, {"index.html", false},
        {"", false},         {"utils.js", true},    {"timezone.js", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.deprecated, isDeprecatedJSFile(c.name)) << c.name;
    EXPECT_FALSE(isDeprecatedJSFile(static_cast<const char*>(nullptr)));
}

TEST(DeprecatedScriptsTest, ReferencesToTheRuntimeGoToTheLocalServer) {
    const std::string base = kDefaultLoopbackWebServerBase;
    struct Case {
        std::string input;
        bool replaced;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"src=\"/zyr.amp/a.js\"", true, "src=\"" + base + "/zyr.amp/a.js\""},
        {"\"/zyr.amp\"/zyr.amp\"/zyr.amp", true, "\"" + base + "/zyr.amp\"" + base + "/zyr.amp\"" + base + "/zyr.amp"},
        {"'/zyr.amp' and /zyr.amp", false, ""},
        {"", false, ""},
        {std::string("a\0\"/zyr.amp", 11), true, std::string("a\0\"", 3) + base + "/zyr.amp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        UI32 length = static_cast<UI32>(c.input.size());
        std::vector<char> out = {'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'};
        EXPECT_EQ(c.replaced, replaceDeprecatedJS(c.input.data(), &length, out));
        if (c.replaced) {
            ASSERT_EQ(c.output.size() + 1, out.size());
            EXPECT_EQ(c.output, std::string(out.data(), length));
            EXPECT_EQ('\0', out.back());
            // A rewritten script is left alone the next time.
            std::vector<char> again;
            UI32 againLength = length;
            EXPECT_FALSE(replaceDeprecatedJS(out.data(), &againLength, again));
        } else {
            EXPECT_EQ(c.input.size(), length);
            EXPECT_EQ(9u, out.size());
        }
    }
    SetLoopbackWebServerBase("http://127.0.0.1:9999");
    std::string in = "\"/zyr.amp/x";
    UI32 length = static_cast<UI32>(in.size());
    std::vector<char> out;
    EXPECT_TRUE(replaceDeprecatedJS(in.data(), &length, out));
    EXPECT_EQ("\"http://127.0.0.1:9999/zyr.amp/x", std::string(out.data(), length));
    SetLoopbackWebServerBase(nullptr);
    EXPECT_EQ(base, LoopbackWebServerBase());
}

class PlatformGlueHomeTest : public TestHome {};

TEST_F(PlatformGlueHomeTest, PerModuleFileNameMigrationMark) {
    EXPECT_TRUE(IsModuleFileNameMigrationNeeded(7, 2));  // no value yet
    SetModuleFileNameMigrationDone(7, 2, false);
    EXPECT_FALSE(IsModuleFileNameMigrationNeeded(7, 2));
    EXPECT_TRUE(IsModuleFileNameMigrationNeeded(7, 3));  // another version has its own mark
    EXPECT_TRUE(IsModuleFileNameMigrationNeeded(-1, 2));
    SetModuleFileNameMigrationDone(7, 2, true);
    EXPECT_TRUE(IsModuleFileNameMigrationNeeded(7, 2));
    platform::UserDefaults::resetStandard();  // read back from the file
    EXPECT_TRUE(IsModuleFileNameMigrationNeeded(7, 2));
}

TEST_F(PlatformGlueHomeTest, CleanOldFilesRemovesOnlyCookieFiles) {
    ECString caches;
    ASSERT_EQ(0, GetCachesDirectory(caches));
    namespace fs = std::filesystem;
    fs::create_directories(caches.str());
    const std::string cookie = CqdBinary::CookieFilePath(0xAB);
    EXPECT_EQ(caches.str() + "/QDCookie_000000AB.dat", cookie);
    std::ofstream(cookie) << "x";
    std::ofstream(CqdBinary::CookieFilePath(1)) << "y";
    std::ofstream(caches.str() + "/other.dat") << "keep";
    std::ofstream(caches.str() + "/xQDCookie_1.dat") << "keep";
    fs::create_directories(caches.str() + "/QDCookie_folder");
    EXPECT_EQ(2, CqdBinary::CleanOldFiles());
    EXPECT_FALSE(fs::exists(cookie));
    EXPECT_TRUE(fs::exists(caches.str() + "/other.dat"));
    EXPECT_TRUE(fs::exists(caches.str() + "/xQDCookie_1.dat"));
    EXPECT_TRUE(fs::exists(caches.str() + "/QDCookie_folder"));
    EXPECT_EQ(0, CqdBinary::CleanOldFiles());
    fs::remove_all(caches.str());
    EXPECT_EQ(0, CqdBinary::CleanOldFiles());  // no folder: nothing to do
}

}  // namespace
