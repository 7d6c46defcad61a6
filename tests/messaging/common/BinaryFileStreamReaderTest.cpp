/*
 * Checks reading a chunk chain out of a segment of a file, first through the reader alone and then
 * through parameters that stream from it. A chain is a run of chunks, each a 4-byte count followed
 * by its payload, closed by a count of 0. The fixture builds such files under home_, and the tests
 * read them back by path, start offset and segment length. The later tests let CqdParam write and
 * parse the chain, so that both sides have to agree on the format.
 */
#include "messaging/common/BinaryFileStreamReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "TestHome.h"
#include "messaging/common/CqdParam.h"
#include "messaging/common/LastError.h"
#include "messaging/common/Stream.h"

namespace {

using namespace qd;
using Bytes = std::vector<uint8_t>;

class BinaryFileStreamReaderTest : public TestHome {
  protected:
    // A file of `prefix` garbage bytes, then the chain of the chunks, then `suffix` garbage bytes.
    std::string writeChain(const std::vector<std::string>& chunks, size_t prefix = 0, size_t suffix = 0,
                           bool endMark = true) {
        // The prefix and suffix use values that no test payload contains, so a byte read from
        // outside the segment would show up in the result.
        Bytes file(prefix, 0xEE);
        for (const std::string& chunk : chunks) {
            append32(file, static_cast<uint32_t>(chunk.size()));
            file.insert(file.end(), chunk.begin(), chunk.end());
        }
        if (endMark)
            append32(file, 0);
        file.insert(file.end(), suffix, 0xDD);
        return writeFile(file);
    }
    // The counter gives each call a path of its own, so several files can exist within one test.
    // The ofstream is a temporary that closes at the end of its statement, so the file is complete
    // before the path is returned.
    std::string writeFile(const Bytes& bytes) {
        std::string path = (home_ / ("item" + std::to_string(files_++))).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Appends the highest byte first: 5 becomes 0, 0, 0, 5.
    static void append32(Bytes& b, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(static_cast<uint8_t>(v >> shift));
    }
    // Segment length as the reader expects it, with the counts and the end mark included: {"abc",
    // "defg"} gives 4 + (4 + 3) + (4 + 4) = 19.
    static I32 chainLength(const std::vector<std::string>& chunks) {
        I32 n = 4;
        for (const std::string& c : chunks)
            n += 4 + static_cast<I32>(c.size());
        return n;
    }
    int files_ = 0;
};

// Reads with the given sizes; each call's bytes as text, or "!" for a failed call.
std::vector<std::string> readAll(CQdBinaryFileStreamReader& reader, const std::vector<I32>& sizes) {
    std::vector<std::string> got;
    for (I32 size : sizes) {
        std::string buffer(static_cast<size_t>(size), '\0');
        I32 r = reader.Read(buffer.data(), size);
        // An empty string means the end of the payload, which keeps it apart from the "!" of a
        // failure.
        got.push_back(r < 0 ? "!" : buffer.substr(0, static_cast<size_t>(r)));
    }
    return got;
}

TEST_F(BinaryFileStreamReaderTest, DeliversOnlyThePayloadOfItsSegment) {
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        std::vector<I32> reads;
        std::vector<std::string> expected;
    };
    // In the third case two reads of 2 leave "ef" in the first chunk. The read of 10 then takes
    // "ef", steps over the next count and adds "gh", so one read can span chunks without showing
    // where they meet.
    const Case cases[] = {
        {"only the end mark", {}, {10}, {""}},
        {"two chunks into one read", {"abc", "defg"}, {10, 10}, {"abcdefg", ""}},
        {"a read smaller than the chunk keeps the rest", {"abcdef", "gh"}, {2, 2, 10, 5}, {"ab", "cd", "efgh", ""}},
        {"exactly the payload", {"ab", "cd"}, {4, 1}, {"abcd", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Garbage around the segment is never delivered.
        const std::string path = writeChain(c.chunks, 5, 7);
        CQdBinaryFileStreamReader reader(path, 5, chainLength(c.chunks));
        EXPECT_EQ(readAll(reader, c.reads), c.expected);
    }
}

TEST_F(BinaryFileStreamReaderTest, FailuresAreErrorsNeverAnEarlyEnd) {
    const std::string missing = (home_ / "gone").string();
    CQdBinaryFileStreamReader absent(missing, 0, 4);
    char buffer[16];
    EXPECT_EQ(-1, absent.Read(buffer, sizeof buffer));
    EXPECT_EQ(kErrQueuedItemFileOpen, GetLastErr()->ErrorCode());
    EXPECT_EQ(missing, GetLastErr()->Message());
    EXPECT_STREQ("Failure opening queued item file.  See Message.", GetLastErr()->Detail());
    // The next Read tries the file again.
    { std::ofstream(missing, std::ios::binary).write("\0\0\0\0", 4); }
    // Same reader object as before: the failed open must not stick. The file now holds just an end
    // mark, so the result is 0, a proper end.
    EXPECT_EQ(0, absent.Read(buffer, sizeof buffer));

    struct Case {
        const char* what;
        Bytes file;
        I32 length;
    };
    // In the first case the length 13 covers a count, 5 payload bytes and an end mark, but the
    // file stops after 2 of the 5. In the last case all 11 bytes exist, yet after the count only 7
    // remain in the segment, fewer than the 9 it announces.
    const Case cases[] = {
        {"file ends inside a payload", {0, 0, 0, 5, 'a', 'b'}, 13},
        {"file ends inside a count", {0, 0}, 4},
        {"count runs past the segment", {0, 0, 0, 9, 'a', 'b', 'c', 0, 0, 0, 0}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQdBinaryFileStreamReader reader(writeFile(c.file), 0, c.length);
        EXPECT_EQ(-1, reader.Read(buffer, sizeof buffer));
        EXPECT_NE(0, GetLastErr()->ErrorCode());
    }
}

// A type-25 parameter read from a file keeps its chain in the file; written again it sends the same bytes.
TEST_F(BinaryFileStreamReaderTest, ParameterReadFromAFileStreamsFromThatFile) {
    CqdParam before;
    before.setName("file");
    std::string big(200000, 'x');  // more than one writer chunk
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    struct Source : CqdD2sStreamSource {
        std::string text;
        size_t at = 0;
        I32 Read(void* buffer, I32 length) override {
            const size_t n = std::min(text.size() - at, static_cast<size_t>(length));
            std::memcpy(buffer, text.data() + at, n);
            at += n;
            return static_cast<I32>(n);
        }
    };
    auto source = std::make_unique<Source>();
    source->text = big;
    ASSERT_EQ(0, before.SetD2sStream(std::move(source)));
    CqdParam after;
    after.setName("n");
    ASSERT_EQ(0, after.SetLong(42));

    const std::string path = (home_ / "queued").string();
    Bytes written;
    {
        // This ECFile lives only in the inner block, so it is gone before the same path is opened
        // for reading.
        ECFile file;
        ASSERT_EQ(0, file.Open(path.c_str(), "wb"));
        ASSERT_EQ(3, file.Write("hdr", 3));
        CqdStreamWrapper out(&file);
        ASSERT_EQ(0, before.WriteAll(out));
        ASSERT_EQ(0, after.WriteAll(out));
    }
    ECFile file;
    ASSERT_EQ(0, file.Open(path.c_str(), "rb"));
    ASSERT_EQ(0, file.Seek(3));
    CqdStreamWrapper in(&file);
    CqdParam streamed, next;
    ASSERT_EQ(0, streamed.ReadFromStream(in));
    ASSERT_EQ(0, next.ReadFromStream(in));  // the reader stepped over the whole chain
    EXPECT_EQ(42, next.GetLong());
    EXPECT_EQ(25, streamed.getDataType());
    auto reader = streamed.DetachD2sStream();
    ASSERT_NE(nullptr, reader);
    // The cast shows that parsing attached a reader on the file, rather than a copy of the value
    // held in memory.
    auto* fileReader = dynamic_cast<CQdBinaryFileStreamReader*>(reader.get());
    ASSERT_NE(nullptr, fileReader);
    EXPECT_EQ(path, fileReader->path());
    EXPECT_EQ(3 + 3 + 4, fileReader->startOffset());  // past "hdr" and the head (type, pass, name length, name)
    std::string back;
    std::vector<char> buffer(131072);
    // The buffer is smaller than the 200000 bytes, so this takes more than one read. An error also
    // ends the loop, and then the comparison fails because the text is short.
    for (I32 r; (r = reader->Read(buffer.data(), static_cast<I32>(buffer.size()))) > 0;)
        back.append(buffer.data(), static_cast<size_t>(r));
    EXPECT_EQ(big, back);
}

TEST_F(BinaryFileStreamReaderTest, ASourceThatFailsFailsTheWriteInsteadOfEndingTheValue) {
    CqdParam param;
    param.setName("p");
    // Setting the stream succeeds although the file does not exist, because the reader opens it on
    // the first Read. The failure therefore appears in WriteAll, which has to pass on the reader's
    // error code.
    ASSERT_EQ(0, param.SetD2sStream(std::make_unique<CQdBinaryFileStreamReader>((home_ / "missing").string(), 0, 4)));
    ECMemoryFile stream;
    CqdStreamWrapper out(&stream);
    EXPECT_EQ(kErrQueuedItemFileOpen, param.WriteAll(out));
}

TEST_F(BinaryFileStreamReaderTest, ACutChainInAFileIsAnError) {
    // Head of a type-25 parameter, then a chunk that the file does not hold whole.
    const Bytes cut = {25, 0, 1, 'p', 0, 0, 0, 8, 'a', 'b'};
    const std::string path = writeFile(cut);
    ECFile file;
    ASSERT_EQ(0, file.Open(path.c_str(), "rb"));
    CqdStreamWrapper in(&file);
    CqdParam param;
    // The count announces 8 bytes and 2 follow. The error already comes from parsing the
    // parameter, not from a later read of its stream.
    EXPECT_EQ(kErrStreamTruncated, param.ReadFromStream(in));
}

}  // namespace
