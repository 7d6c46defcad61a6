// The entry points for tools that inspect a database file: its header and page map, and the database check,
// each reached through the interface alone.
#include <gtest/gtest.h>

#include <fstream>

#include "ApiFixture.h"

namespace {

TEST_F(ApiTest, FileInspectDescribesAndChecksASoundFile) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    c->Close(nullptr);
    const std::string path = (dir_ / "t.db").string();

    CVFileDescription file;
    CVError error;
    ASSERT_TRUE(cvApiDescribeFile(path.c_str(), nullptr, &file, &error)) << text(&error);
    EXPECT_GE(error.sqlcode, 0);
    EXPECT_EQ(file.header.formatVersion, 13);
    EXPECT_EQ(file.header.formatMinor, 0);
    EXPECT_EQ(file.header.pageSize, 4096);
    EXPECT_EQ(file.header.pageSizeLog2, 12);
    EXPECT_FALSE(file.header.encrypted);
    // The map lists every page in use once, in logical order, each at a physical page of the file.
    ASSERT_FALSE(file.pages.empty());
    EXPECT_EQ(file.pages.size(), file.header.logicalInUse);
    for (size_t i = 0; i < file.pages.size(); ++i) {
        EXPECT_LE(file.pages[i].logical, file.header.logicalHigh);
        EXPECT_LE(file.pages[i].physical, file.header.physicalPages);
        if (i > 0) {
            EXPECT_LT(file.pages[i - 1].logical, file.pages[i].logical);
        }
    }

    EXPECT_EQ(cvApiCheckFile(path.c_str(), nullptr, &error), 0) << text(&error);
    EXPECT_EQ(error.sqlcode, 0);
    // Inspecting writes nothing: a second look sees the same header.
    CVFileDescription again;
    ASSERT_TRUE(cvApiDescribeFile(path.c_str(), nullptr, &again, &error));
    EXPECT_EQ(again.header.opens, file.header.opens);
    EXPECT_EQ(again.header.checkpoints, file.header.checkpoints);
}

// A file as a crash leaves it (its header copies differing, marked in use, the file longer than its header
// says), which a database's open would repair and cut: the description and the check leave its bytes as they
// were, and the check finds it sound.
TEST_F(ApiTest, FileInspectLeavesACrashedFileAsItWas) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    const std::filesystem::path crashed = dir_ / "crashed.db";
    std::filesystem::copy_file(dir_ / "t.db", crashed);  // the file of a running database: as a kill leaves it
    c->Close(nullptr);
    {
        std::ofstream grow(crashed, std::ios::binary | std::ios::app);
        grow << std::string(4096, '\0');
    }
    const auto bytesOf = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string before = bytesOf(crashed);
    ASSERT_GE(before.size(), 1024u);
    ASSERT_NE(before.substr(0, 512), before.substr(512, 512));  // an open would rewrite a copy

    const std::string path = crashed.string();
    CVFileDescription file;
    CVError error;
    ASSERT_TRUE(cvApiDescribeFile(path.c_str(), nullptr, &file, &error)) << text(&error);
    EXPECT_EQ(cvApiCheckFile(path.c_str(), nullptr, &error), 0) << text(&error);
    EXPECT_TRUE(bytesOf(crashed) == before) << "the file changed";
}

TEST_F(ApiTest, FileInspectReportsFilesItCannotRead) {
    std::ofstream(dir_ / "junk.db") << "not a database";
    struct Case {
        const char* name;
        int32_t sqlcode;
    };
    for (const Case& k : {Case{"nope.db", -954}, Case{"junk.db", -1004}}) {
        const std::string path = (dir_ / k.name).string();
        CVFileDescription file;
        file.pages.push_back({});
        CVError error;
        EXPECT_FALSE(cvApiDescribeFile(path.c_str(), nullptr, &file, &error)) << k.name;
        EXPECT_EQ(error.sqlcode, k.sqlcode) << k.name;
        EXPECT_TRUE(file.pages.empty()) << k.name;
        EXPECT_EQ(cvApiCheckFile(path.c_str(), nullptr, &error), k.sqlcode) << k.name;
        EXPECT_EQ(error.sqlcode, k.sqlcode) << k.name;
    }
}

// A key with blanks, ";" and a double quote reaches the check as one value.
TEST_F(ApiTest, FileInspectOpensAnEncryptedFileWithItsKey) {
    const char* key = "se;c \"ret";
    CVError error;
    CVConnection* c =
        CVDatabaseManager::CreateDatabase((dbf("enc.db") + ";DBKEY='" + key + "'").c_str(), nullptr, &error);
    ASSERT_NE(c, nullptr) << text(&error);
    c->Close(nullptr);
    const std::string path = (dir_ / "enc.db").string();

    CVFileDescription file;
    ASSERT_TRUE(cvApiDescribeFile(path.c_str(), key, &file, &error)) << text(&error);
    EXPECT_TRUE(file.header.encrypted);
    EXPECT_EQ(cvApiCheckFile(path.c_str(), key, &error), 0) << text(&error);

    for (const char* wrong : {static_cast<const char*>(nullptr), "wrong"}) {
        EXPECT_FALSE(cvApiDescribeFile(path.c_str(), wrong, &file, &error));
        EXPECT_EQ(error.sqlcode, -840);
        EXPECT_EQ(cvApiCheckFile(path.c_str(), wrong, &error), -840);
    }
}

// The check leaves a file alone that a running database of this process holds; the connection goes on.
TEST_F(ApiTest, FileInspectLeavesARunningDatabaseAlone) {
    CVConnection* c = createWithItems(threeItems());
    ASSERT_NE(c, nullptr);
    const std::string path = (dir_ / "t.db").string();
    CVError error;
    EXPECT_EQ(cvApiCheckFile(path.c_str(), nullptr, &error), -816);
    EXPECT_EQ(error.sqlcode, -816);
    int32_t count = 0;
    EXPECT_TRUE(c->QueryFirstValue(&count, sizeof count, kCVValueInt32, "SELECT count(*) FROM items", nullptr));
    EXPECT_EQ(count, 3);
    c->Close(nullptr);
}

}  // namespace
