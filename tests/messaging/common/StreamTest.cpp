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

class PlatformGlueTest : public TestHome {};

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

#include "messaging/common/Assert.h"

namespace {

// A stream that gives back a scripted Read result and the bytes "wxyz".
class ScriptedStream : public ECStream {
  public:
    explicit ScriptedStream(ETINT32 result) : result_(result) {}
    using ECStream::Read;
    ETINT32 Read(void* buffer, ETINT32 n) override {
        if (result_ > 0)
            std::memcpy(buffer, "wxyz", static_cast<size_t>(std::min(n, result_)));
        return result_;
    }
    ETINT32 Write(const void*, ETINT32 n) override { return n; }
    ETINT32 GetLength() override { return 42; }

  private:
    ETINT32 result_ = 0;
};

TEST_F(StreamTest, BaseOperationsAndTheirDefaults) {
    ScriptedStream stream(0);
    uint64_t failures = assertionFailureCount();
    EXPECT_EQ(0, stream.Open("x", "rb"));  // not openable: an assertion
    EXPECT_EQ(-2, stream.Truncate());      // not truncatable: an assertion
    EXPECT_EQ(failures + 2, assertionFailureCount());
    EXPECT_EQ(0, stream.Close());
    EXPECT_EQ(0, stream.Flush());
    EXPECT_EQ(42, stream.GetSize());  // follows the stream's own length
    EXPECT_EQ(-1, stream.GetPosition());
    EXPECT_EQ(-1, stream.Seek(0));
    ECMemoryFile memory;
    memory.Write("abc");
    EXPECT_EQ(3, memory.GetSize());
}

TEST_F(StreamTest, ReadIntoTextLeavesTwoZeroBytesAfterWhatWasRead) {
    ECMemoryFile memory;
    memory.Write("abcd");
    ECString text("old");
    ASSERT_EQ(4, memory.Read(10, text));
    EXPECT_TRUE(text.IsBufferOwned());
    EXPECT_EQ(4, text.GetLength());
    EXPECT_STREQ("abcd", text.GetString());
    EXPECT_EQ('\0', text.GetString()[4]);
    EXPECT_EQ('\0', text.GetString()[5]);

    struct Case {
        ETINT32 result;  // what the stream's Read returns
        ETINT32 n;
        const char* text;
    };
    for (const Case& c : {Case{-4, 8, ""}, Case{0, 8, ""}, Case{2, 8, "wx"}, Case{9, 3, "wxy"}}) {
        ScriptedStream stream(c.result);
        ECString out("old");
        EXPECT_EQ(c.result, stream.Read(c.n, out)) << c.result;
        EXPECT_STREQ(c.text, out.GetString()) << c.result;
    }
}

TEST_F(StreamTest, SpilledStreamReportsWritesThatDoNotReachTheFile) {
    std::vector<unsigned char> bytes = pattern(75010);
    ECMemoryFile stream;
    ASSERT_EQ(75010, stream.Write(bytes.data(), 75010));
    ASSERT_TRUE(stream.IsSpilled());
    unsigned char first = 0;
    ASSERT_EQ(1, stream.Read(&first, 1));
    EXPECT_EQ(bytes[0], first);
    // Reopened for reading: a further write cannot land and says so instead of claiming every byte.
    EXPECT_EQ(0, stream.Write(bytes.data(), 10));
    // Open starts an empty file for writing again.
    ASSERT_EQ(0, stream.Open());
    EXPECT_EQ(3, stream.Write("xyz"));
    EXPECT_EQ(3, stream.GetLength());
}

}  // namespace
