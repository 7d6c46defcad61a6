#include "messaging/common/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "TestHome.h"
#include "messaging/common/Paths.h"

namespace {

class StreamTest : public TestHome {};

std::vector<unsigned char> pattern(size_t size) {
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>((i * 131 + 7) & 0xFF);
    return bytes;
}

TEST_F(StreamTest, MemoryFileSpillsAt75000AndReadsBackTheSameBytes) {
    std::vector<unsigned char> bytes = pattern(80000);
    ECMemoryFile stream;
    ASSERT_EQ(74999, stream.Write(bytes.data(), 74999));
    EXPECT_FALSE(stream.IsSpilled());
    ASSERT_EQ(1, stream.Write(bytes.data() + 74999, 1));
    ASSERT_TRUE(stream.IsSpilled());
    std::filesystem::path spill = stream.SpillPath().GetString();
    EXPECT_TRUE(std::filesystem::exists(spill));
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
              std::filesystem::status(spill).permissions() & std::filesystem::perms::all);
    EXPECT_EQ(75000, stream.GetLength());
    ASSERT_EQ(5000, stream.Write(bytes.data() + 75000, 5000));
    EXPECT_EQ(80000, stream.Read(nullptr, 0));

    std::vector<unsigned char> back(90000);
    ETINT32 total = 0;
    for (ETINT32 r; (r = stream.Read(back.data() + total, 7777)) > 0;)
        total += r;
    ASSERT_EQ(80000, total);
    back.resize(80000);
    EXPECT_EQ(bytes, back);

    EXPECT_EQ(0, stream.Truncate());
    EXPECT_FALSE(stream.IsSpilled());
    EXPECT_FALSE(std::filesystem::exists(spill));
    EXPECT_EQ(0, stream.GetLength());
}

TEST_F(StreamTest, DestructorDeletesTheSpillFile) {
    std::vector<unsigned char> bytes = pattern(76000);
    std::filesystem::path spill;
    {
        ECMemoryFile stream;
        stream.Write(bytes.data(), 76000);
        spill = stream.SpillPath().GetString();
        ASSERT_TRUE(std::filesystem::exists(spill));
    }
    EXPECT_FALSE(std::filesystem::exists(spill));
}

TEST_F(StreamTest, MemoryFileReadSeekAndText) {
    ECMemoryFile stream;
    stream.Write("abcd");
    EXPECT_EQ(-1, stream.Seek(4));
    EXPECT_EQ(-1, stream.Seek(-1));
    EXPECT_EQ(0, stream.Seek(3));
    char c = 0;
    EXPECT_EQ(1, stream.Read(&c, 1));
    EXPECT_EQ('d', c);
    EXPECT_EQ(0, stream.Read(&c, 1));
    ASSERT_EQ(0, stream.Seek(0));
    ECString text;
    EXPECT_EQ(4, stream.Read(10, text));
    EXPECT_STREQ("abcd", text.GetString());
    ASSERT_EQ(0, stream.Seek(1));
    ECArray<unsigned char> array;
    EXPECT_EQ(3, stream.Read(8, array));
    EXPECT_EQ(3, array.GetLength());
    EXPECT_EQ('b', array[0]);
}

TEST_F(StreamTest, FileOpenReadWriteLength) {
    std::string path = (home_ / "f.bin").string();
    ECFile file;
    EXPECT_EQ(-4, file.Open((home_ / "missing" / "x").c_str(), "rb"));
    EXPECT_EQ(0, file.Close());
    ASSERT_EQ(0, file.Open(path.c_str(), "wb"));
    EXPECT_EQ(5, file.Write("hello", 5));
    EXPECT_EQ(5, file.GetLength());
    ASSERT_EQ(0, file.Open(path.c_str(), "rb"));  // closes the writer first
    EXPECT_EQ(0, file.Seek(1));
    char buffer[8] = {};
    EXPECT_EQ(4, file.Read(buffer, 8));
    EXPECT_STREQ("ello", buffer);
    UI32 size = 99;
    EXPECT_EQ(0, EGetFileSize(path.c_str(), &size));
    EXPECT_EQ(5u, size);
    EXPECT_EQ(-1, EGetFileSize((home_ / "nope").c_str(), &size));
    EXPECT_EQ(0u, size);
    EXPECT_TRUE(EFileExists(path.c_str()));
    file.Close();
    EXPECT_FALSE(EDeleteFile(path.c_str()));
    EXPECT_TRUE(EDeleteFile(path.c_str()));
}

TEST_F(StreamTest, TempFileNamesAreUniqueAndCreated) {
    ECString a, b;
    ASSERT_TRUE(MakeTempFileName("", "XATT", a));
    ASSERT_TRUE(MakeTempFileName(nullptr, nullptr, b));
    EXPECT_NE(a.str(), b.str());
    EXPECT_EQ(0u, std::filesystem::path(a.str()).filename().string().rfind("XATT", 0));
    EXPECT_EQ(0u, std::filesystem::path(b.str()).filename().string().rfind("ESI", 0));
    EXPECT_TRUE(EFileExists(a.GetString()));
}

}  // namespace

#include "messaging/common/PlatformGlue.h"
#include "platform/defaults/UserDefaults.h"

namespace {

class PlatformGlueTest : public TestHome {
  protected:
    void SetUp() override {
        TestHome::SetUp();
        platform::UserDefaults::resetStandard();
    }
    void TearDown() override {
        platform::UserDefaults::resetStandard();
        TestHome::TearDown();
    }
};

TEST_F(PlatformGlueTest, MigrationFlags) {
    EXPECT_FALSE(IsJSMigrationPending());
    SetJSMigrationDone(true);
    EXPECT_TRUE(IsJSMigrationPending());
    SetJSMigrationDone(false);
    EXPECT_FALSE(IsJSMigrationPending());

    SetFileNameMigrationDone(false);  // nothing stored: stays unset
    EXPECT_EQ(nullptr, platform::UserDefaults::standard().objectForKey(u"FileNameMigrationKey"));
    SetFileNameMigrationDone(true);
    EXPECT_TRUE(IsFileNameMigrationPending());
    SetFileNameMigrationDone(false);
    EXPECT_FALSE(IsFileNameMigrationPending());
    SetFileNameMigrationDone(true);  // a value exists already: not stored again
    EXPECT_FALSE(IsFileNameMigrationPending());

    SetModuleFileNameMigrationDone(7, 3, true);
    EXPECT_EQ(1, platform::UserDefaults::standard().integerForKey(u"PerModuleFileNameMigrationKey_7_3"));
}

}  // namespace
