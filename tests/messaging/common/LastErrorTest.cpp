/*
 * Checks the error object that SetLastErr fills and GetLastErr hands back: its fields, the default
 * detail texts, and the one-line and multi-line display strings. The fixture clears the calling
 * thread's object before a test and frees it afterwards, so codes and texts do not leak from one
 * test to the next. Most checks write and read on one thread, while two tests start threads to
 * show that the objects are separate.
 */
#include "messaging/common/LastError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "messaging/common/Assert.h"

namespace {

class LastErrorTest : public ::testing::Test {
  protected:
    // GetLastErr gives an empty object again after FreeLastErr, so Clear can be called through it
    // even when the previous test has freed its own.
    void SetUp() override { GetLastErr()->Clear(); }
    void TearDown() override { FreeLastErr(); }
};

TEST_F(LastErrorTest, ObjectIsPerThreadAndKeptUntilFreed) {
    SetLastErr(503, "conn.cpp", 10, nullptr, 0, true, nullptr);
    CqdErr* mine = GetLastErr();
    EXPECT_EQ(mine, GetLastErr());
    EXPECT_EQ(503, mine->ErrorCode());
    std::thread([&] {
        CqdErr* other = GetLastErr();
        EXPECT_NE(mine, other);
        EXPECT_EQ(0, other->ErrorCode());
    }).join();
    // From here on mine points to a freed object, so the last check asks GetLastErr again instead
    // of using it.
    FreeLastErr();
    EXPECT_EQ(0, GetLastErr()->ErrorCode());
}

TEST_F(LastErrorTest, DefaultDetailUnlessOneIsGiven) {
    SetLastErr(1, "f.cpp", 1, nullptr, 0, true, nullptr);
    EXPECT_STREQ("File already open", GetLastErr()->Detail());
    EXPECT_STREQ("", GetLastErr()->Message());
    SetLastErr(1, "f.cpp", 1, "mine", 0, true, "msg");
    EXPECT_STREQ("mine", GetLastErr()->Detail());
    EXPECT_STREQ("msg", GetLastErr()->Message());
}

TEST_F(LastErrorTest, SourceKeepsTheFirstPlaceUntilClear) {
    SetLastErr(3952, "inner.cpp", 12, nullptr, 5, true, "first");
    // The second call replaces code, native code, message and detail. The source alone stays at
    // inner.cpp 12, so the place nearest the cause is not lost when outer callers report again.
    SetLastErr(516, "outer.cpp", 99, nullptr, 7, true, "second");
    CqdErr* error = GetLastErr();
    EXPECT_EQ(516, error->ErrorCode());
    EXPECT_EQ(7, error->NativeErrorCode());
    EXPECT_STREQ("second", error->Message());
    EXPECT_STREQ("Error sending request to server", error->Detail());
    EXPECT_STREQ("inner.cpp 12.", error->Source());

    error->Clear();
    // Line -1 records no place, so the source is still empty and the next call can fill it.
    SetLastErr(1, "x.cpp", -1, nullptr, 0, true, nullptr);
    EXPECT_STREQ("", error->Source());
    // Just the last folder and the file name are kept: a\b\c.cpp becomes b\c.cpp.
    SetLastErr(1, "a\\b\\c.cpp", 4, nullptr, 0, true, nullptr);
    EXPECT_STREQ("b\\c.cpp 4.", error->Source());
}

TEST_F(LastErrorTest, DisplayStrings) {
    CqdErr* error = GetLastErr();
    // A message without an error code is no error to display: the result has no value, and
    // GetDisplayString leaves the caller's text as it was.
    error->SetMessage("set");
    EXPECT_FALSE(error->MakeDisplayString(false).has_value());
    qd::CqdString out("kept");
    error->GetDisplayString(out, false);
    EXPECT_STREQ("kept", out.c_str());

    error->Clear();
    error->SetErrorCode(42);
    EXPECT_EQ("Error: 42", error->MakeDisplayString(false));
    EXPECT_EQ("Error: 42", error->MakeDisplayString(true));

    error->Clear();
    SetLastErr(503, "s.cpp", -1, nullptr, 0, true, nullptr);
    // GetDisplayString gives the one-line form for true, while MakeDisplayString breaks the lines
    // when given true.
    error->GetDisplayString(out, true);
    EXPECT_STREQ("Error: 503 Detail: Could not connect to server.", out.c_str());

    error->Clear();
    SetLastErr(3952, "S", 3, nullptr, -5, true, "M");
    EXPECT_EQ(
        "Error: 3952 Message: M Detail: A database error occurred. See native error code. Native Error: -5 "
        "Source: S 3.",
        error->MakeDisplayString(false));
    EXPECT_EQ(
        "Error: 3952 \nMessage: M \nDetail: A database error occurred. See native error code. \nNative "
        "Error: -5 \nSource: S 3.",
        error->MakeDisplayString(true));
}

TEST_F(LastErrorTest, DefaultDetailTable) {
    struct Case {
        I32 code;
        const char* text;
    } cases[] = {
        {1, "File already open"},
        {550, "Session failed"},
        {552, "Session failed"},
        {1304, "Internal error. Parameter not found."},
        {1309, "Failure opening queued item file.  See Message."},
        {6401, "Error writing data to a stream."},
        {6600, "Connection Cancelled"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, GetDefaultDetail(c.code)) << c.code;
    // Only the difference counts, since earlier tests may have raised the counter. The three codes
    // without a text add one failure each.
    uint64_t before = assertionFailureCount();
    EXPECT_STREQ("", GetDefaultDetail(0));
    EXPECT_STREQ("", GetDefaultDetail(-1));
    EXPECT_STREQ("", GetDefaultDetail(518));
    EXPECT_EQ(before + 3, assertionFailureCount());
}

// Each thread's object goes with its thread: run under the address sanitizer this shows no leak.
TEST_F(LastErrorTest, ThreadsFreeTheirObjectsAtExit) {
    constexpr int kThreads = 1000;
    constexpr int kBatch = 50;
    for (int start = 0; start < kThreads; start += kBatch) {
        std::vector<std::thread> threads;
        for (int i = start; i < start + kBatch; ++i)
            threads.emplace_back([i] {
                // The code alternates between 1600 and 1609, and the native code is the thread's
                // own number, so reading another thread's object would show.
                SetLastErr(1600 + (i % 2) * 9, "t.cpp", i, nullptr, i, true, "from a thread");
                EXPECT_EQ(i, GetLastErr()->NativeErrorCode());
            });
        for (auto& thread : threads)
            thread.join();
    }
}

}  // namespace
