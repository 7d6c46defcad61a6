// The record stream against an in-memory stream layer: framing, ids, keep-alives, scrambling and malformed input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sync/CVSyncProtocolStream.h"

namespace {

// Stands in for a whole stream stack: writes collect in one string, reads hand out the input from
// readAt on, and the counters show how often the record stream called down. Tests set the input
// directly, and a test that replaces or replays it must also set readAt back to 0.
class MemoryStream : public CVStream {
  public:
    explicit MemoryStream(CVStreamError* error) : CVStream(nullptr, error, &allocator_, nullptr) {}
    ptrdiff_t Write(const void* data, size_t n) override {
        written.append(static_cast<const char*>(data), n);
        ++writes;
        return static_cast<ptrdiff_t>(n);
    }
    ptrdiff_t Read(void* buffer, size_t n) override {
        ++reads;
        // Once the input is used up this gives 0, which the record stream reports as a read error.
        // readAt must not pass input.size(), since the unsigned subtraction would wrap to a huge
        // count.
        const size_t k = std::min({n, input.size() - readAt, maxRead});
        std::memcpy(buffer, input.data() + readAt, k);
        readAt += k;
        return static_cast<ptrdiff_t>(k);
    }
    bool EndRequest(int) override {
        ++requests;
        return true;
    }
    std::string written, input;
    size_t readAt = 0;
    size_t maxRead = SIZE_MAX;  // a layer that hands out at most this much per read
    int writes = 0, requests = 0, reads = 0;

  private:
    CVStreamAllocator allocator_{};
};

// Builds the expected bytes of one fragment independently of the code under test. Flag 1 marks the
// first fragment and flag 2 the last, so 3 is a whole record. The length leaves out its own two
// bytes: 2 id + 1 flags + 2 type = 5 for a first fragment, or 7 with a 4-byte fragment number.
// frame(5, 2, 1, "y") gives 08 00 05 00 02 01 00 00 00 'y'.
std::string frame(uint16_t id, uint8_t flags, uint32_t typeOrFragment, const std::string& payload) {
    const bool first = flags & 1;
    const uint16_t length = static_cast<uint16_t>((first ? 5 : 7) + payload.size());
    std::string f{static_cast<char>(length), static_cast<char>(length >> 8), static_cast<char>(id),
                  static_cast<char>(id >> 8), static_cast<char>(flags)};
    for (int i = 0; i < (first ? 2 : 4); ++i)
        f.push_back(static_cast<char>(typeOrFragment >> (8 * i)));
    return f + payload;
}

class SyncProtocolStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CVStreamAllocator a{};
        error_.Init(&a);
        // The small buffer of 64 bytes puts the fragment limit within easy reach of the tests.
        ASSERT_TRUE(stream_.Open(&memory_, &error_, 64));
    }
    CVStreamError error_;
    MemoryStream memory_{&error_};
    CVSyncProtocolStream stream_;
};

TEST_F(SyncProtocolStreamTest, PayloadOfBufferMinusSevenFitsOneFragmentAndOneMoreAddsAContinuation) {
    // A first fragment has 7 bytes in front of its payload (2 length, 5 header), so 57 payload
    // bytes fill the 64-byte buffer exactly.
    const std::string payload(64 - 7, 'x');
    ASSERT_TRUE(stream_.BeginRecord(19, 5));
    ASSERT_TRUE(stream_.WriteBytes(payload.data(), payload.size()));
    ASSERT_TRUE(stream_.EndMessage(1));
    EXPECT_EQ(memory_.written, frame(5, 3, 19, payload));

    memory_.written.clear();
    ASSERT_TRUE(stream_.BeginRecord(19, 5));
    ASSERT_TRUE(stream_.WriteBytes((payload + "y").data(), payload.size() + 1));
    ASSERT_TRUE(stream_.EndMessage(1));
    // With 58 bytes the first fragment loses its last flag (1 instead of 3), and the remaining
    // byte follows in a continuation with flag 2 and number 1. BytesWritten counts payload alone
    // over both messages: 57 + 58 = 115.
    EXPECT_EQ(memory_.written, frame(5, 1, 19, payload) + frame(5, 2, 1, "y"));
    EXPECT_EQ(stream_.BytesWritten(), 2 * payload.size() + 1);
}

TEST_F(SyncProtocolStreamTest, AutomaticIdsStartAt10000AndWrapAfter65535) {
    ASSERT_TRUE(stream_.BeginRecord(2));
    EXPECT_EQ(stream_.LastRecordId(), 10000);
    // The counter is an int because a 16-bit one would never exceed 65535 and the loop would not
    // end.
    for (int i = 10001; i <= 65535; ++i)
        ASSERT_TRUE(stream_.BeginRecord(2));
    EXPECT_EQ(stream_.LastRecordId(), 65535);
    ASSERT_TRUE(stream_.BeginRecord(2));
    EXPECT_EQ(stream_.LastRecordId(), 10000);
}

TEST_F(SyncProtocolStreamTest, EncodingsOfMasksAndScrambledTexts) {
    ASSERT_TRUE(stream_.BeginRecord(15, 7));
    ASSERT_TRUE(stream_.WriteBitMask(0, 0));
    ASSERT_TRUE(stream_.EndMessage(0));
    // The explicit length 3 is needed: built from the literal alone, the string would stop at the
    // first zero byte and be empty.
    EXPECT_EQ(memory_.written, frame(7, 3, 15, std::string("\0\0\0", 3)));

    // The scrambled block holds two bytes and the text, filled up with zeros to a multiple of 8.
    // "secret" needs 2 + 6 = 8 and fits exactly; "secrets" needs 9 and grows to 16. A two-byte
    // length of the block stands in front of it.
    for (const auto& [text, padded] : std::vector<std::pair<std::string, size_t>>{{"secret", 8}, {"secrets", 16}}) {
        memory_.written.clear();
        ASSERT_TRUE(stream_.BeginRecord(34, 7));
        ASSERT_TRUE(stream_.WriteScrambledText(text.c_str()));
        ASSERT_TRUE(stream_.EndMessage(0));
        const std::string p = memory_.written.substr(7);
        ASSERT_EQ(p.size(), 2 + padded);
        EXPECT_EQ(static_cast<uint8_t>(p[0]), padded);
        EXPECT_EQ(p.find(text), std::string::npos);  // not in clear
        // Undo as the server does: the key starts at the constant and grows by it per word.
        std::string block = p.substr(2);
        uint32_t key = kCVSyncScrambleConstant;
        // Each 4-byte word is XORed with the key, lowest byte first. The 16-byte block of
        // "secrets" has four words, which use 1, 2, 3 and 4 times the constant, wrapping at 32
        // bits.
        for (size_t i = 0; i < block.size(); i += 4, key += kCVSyncScrambleConstant)
            for (int j = 0; j < 4; ++j)
                block[i + j] = static_cast<char>(block[i + j] ^ static_cast<char>(key >> (8 * j)));
        EXPECT_EQ(static_cast<uint8_t>(block[0]), text.size());
        EXPECT_EQ(block.substr(2, text.size()), text);
        EXPECT_EQ(block.substr(2 + text.size()), std::string(padded - 2 - text.size(), '\0'));
    }
}

TEST_F(SyncProtocolStreamTest, ReaderJoinsFragmentsAndSkipsKeepAlivesBetweenThem) {
    // Record 20000 comes as three fragments with flags 1, 0 and 2, the continuations numbered 1
    // and 2. The type-30001 records between them take no fragment number, and their payload "zz"
    // must not show up in the data or in BytesRead, which stays at 3 + 2 + 1 = 6.
    memory_.input = frame(20000, 1, 21, "abc") + frame(9999, 3, 30001, "") + frame(20000, 0, 1, "de") +
                    frame(9999, 3, 30001, "zz") + frame(20000, 2, 2, "f") + frame(4, 3, 2, "");
    ASSERT_TRUE(stream_.NextRecord());
    EXPECT_EQ(stream_.RecordType(), 21);
    EXPECT_EQ(stream_.RecordId(), 20000);
    char buffer[16] = {};
    // One call crosses the fragment borders and stops at the end of the record, giving 6 although
    // 16 bytes were asked for.
    EXPECT_EQ(stream_.ReadData(buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    ASSERT_TRUE(stream_.NextRecord());
    EXPECT_EQ(stream_.RecordId(), 4);
    EXPECT_EQ(stream_.BytesRead(), 6u);
}

// Reading ahead must not change what the stack is asked: an HTTP layer sends a new request when it is read after
// its answer ended, so the reader may only go to the stack for bytes it needs and must take partial reads.
TEST_F(SyncProtocolStreamTest, ReaderGoesToTheStackOnlyForBytesItNeedsAndTakesPartialReads) {
    std::string payload;
    for (int i = 0; i < 300; ++i)
        payload.push_back(static_cast<char>(i));
    memory_.input = frame(7, 3, 21, payload) + frame(8, 3, 2, "z");
    ASSERT_TRUE(stream_.NextRecord());
    EXPECT_EQ(memory_.reads, 1);
    // The input is 307 + 8 = 315 bytes, so reading ahead isn't limited by the 64 given to Open.
    EXPECT_EQ(memory_.readAt, memory_.input.size());  // one read takes both records
    uint32_t word = 0;
    ASSERT_TRUE(stream_.ReadU32(&word));
    EXPECT_EQ(word, 0x03020100u);
    uint32_t fragment = 0;
    uint16_t offset = 0;
    stream_.GetPosition(0, &fragment, &offset);
    // The offset counts the way the length field does: 5 header bytes behind the length plus the 4
    // payload bytes of the word make 9, although the read-ahead already holds everything.
    EXPECT_EQ(offset, 5 + 4);  // positions stay those of the record, not of the read-ahead
    ASSERT_TRUE(stream_.Skip(payload.size() - 4));
    ASSERT_TRUE(stream_.NextRecord());
    EXPECT_EQ(stream_.RecordId(), 8);
    char z = 0;
    EXPECT_EQ(stream_.ReadData(&z, 1), 1);
    EXPECT_EQ(z, 'z');
    EXPECT_EQ(memory_.reads, 1);
    // Skipped bytes count as read: 4 + 296 of the first record and 1 of the second make 301.
    EXPECT_EQ(stream_.BytesRead(), payload.size() + 1);

    // A layer handing out 3 bytes at a time: the same records, read by as many calls as needed and no more.
    CVSyncProtocolStream trickle;
    // A new reader is needed because stream_ has already consumed the input; this one starts with
    // nothing read ahead, so the reset counters measure it alone.
    ASSERT_TRUE(trickle.Open(&memory_, &error_, 64));
    memory_.readAt = 0;
    memory_.reads = 0;
    memory_.maxRead = 3;
    std::string got(payload.size(), '\0');
    ASSERT_TRUE(trickle.NextRecord());
    EXPECT_EQ(trickle.ReadData(got.data(), got.size() + 10), static_cast<long>(payload.size()));
    EXPECT_EQ(got, payload);
    EXPECT_EQ(memory_.readAt, frame(7, 3, 21, payload).size() + 2);  // whole 3-byte reads: 2 bytes past the record
    // The record takes 307 bytes, and 102 reads of 3 bytes give only 306, so a 103rd is needed and
    // ends at 309.
    EXPECT_EQ(memory_.reads, static_cast<int>((frame(7, 3, 21, payload).size() + 2) / 3));
    EXPECT_FALSE(error_.IsSet());
}

TEST_F(SyncProtocolStreamTest, MalformedFragmentsAreProtocolErrors) {
    struct Case {
        const char* name;
        std::string input;
    };
    // The second fragment claims a length of 5, enough for a first fragment but not for the 7 a
    // continuation needs. The case appends eight bytes of filler so that the reader can't run out
    // of input and report a read error instead.
    const std::string shortContinuation = frame(1, 1, 21, "ab") + std::string("\x05\x00\x01\x00\x00\x01\x00", 7);
    for (const Case& c : {Case{"length below 5", std::string("\x04\x00\x01\x00\x03\x02\x00", 7)},
                          Case{"continuation shorter than its header", shortContinuation + std::string(8, 'x')},
                          Case{"first fragment where a continuation belongs", frame(1, 1, 21, "ab") + frame(1, 3, 21, "c")},
                          Case{"continuation without a first fragment", frame(1, 2, 1, "c")},
                          Case{"fragment number out of order", frame(1, 1, 21, "ab") + frame(1, 2, 2, "c")}}) {
        SCOPED_TRACE(c.name);
        error_.Clear();
        memory_.input = c.input;
        memory_.readAt = 0;
        CVSyncProtocolStream reader;
        ASSERT_TRUE(reader.Open(&memory_, &error_, 64));
        char buffer[64];
        // A bad first fragment can be noticed by NextRecord, a bad continuation only when the data
        // is read on, so either call may be the one that fails.
        const bool ok = reader.NextRecord() && reader.ReadData(buffer, sizeof buffer) >= 0;
        EXPECT_FALSE(ok);
        EXPECT_EQ(error_.Code(), kCVStreamErrProtocol);
    }
}

TEST_F(SyncProtocolStreamTest, ShortReadIsAReadErrorAndEverythingFailsAfterwards) {
    // The input announces 9 bytes and ends there. The error then also blocks the writing side, and
    // EndMessage must not reach the layer below: the request count stays 0.
    memory_.input = std::string("\x09\x00", 2);
    EXPECT_FALSE(stream_.NextRecord());
    EXPECT_EQ(error_.Code(), kCVStreamErrRead);
    EXPECT_FALSE(stream_.BeginRecord(2));
    EXPECT_FALSE(stream_.EndMessage(1));
    EXPECT_EQ(memory_.requests, 0);
}

TEST_F(SyncProtocolStreamTest, CaptureDigestsInsteadOfWriting) {
    ASSERT_TRUE(stream_.BeginRecord(48, 9));
    stream_.BeginCapture();
    ASSERT_TRUE(stream_.WriteString16("t1"));
    uint8_t digest[16];
    stream_.EndCapture(digest);
    ASSERT_TRUE(stream_.WriteBytes(digest, 16));
    ASSERT_TRUE(stream_.EndMessage(0));
    // Only the 7 header bytes and the 16 digest bytes went out; the string written between
    // BeginCapture and EndCapture went into the digest and left no bytes in the record.
    EXPECT_EQ(memory_.written.size(), 7u + 16u);
    EXPECT_NE(std::string(reinterpret_cast<char*>(digest), 16), std::string(16, '\0'));
}

}  // namespace
