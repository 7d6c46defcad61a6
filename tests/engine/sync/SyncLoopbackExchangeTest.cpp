// The record stream over real stream stacks (raw TCP and HTTP) against the loopback synchronisation server: the
// server reassembles what the client writes, answers from its plan, and records what it received.
#include <gtest/gtest.h>

#include <string>
#include <ostream>
#include <vector>

#include "engine/stream/CVStreamRegistry.h"
#include "engine/sync/CVSyncProtocolStream.h"
#include "support/syncserver/SyncTestServer.h"

namespace {

using testsupport::SyncDownloadOp;
using testsupport::SyncPlan;
using testsupport::SyncTestServer;

// The server splits the raw row bytes of record 19 by these columns, so they have to agree with
// the bytes the upload test writes: a type-2 id, then a type-9 name, with column 0 as the key.
std::vector<testsupport::SyncTableSchema> schema() {
    return {{"t1", {{"id", 2, false}, {"name", 9, true}}, {0}}};
}

struct Param {
    SyncTestServer::Transport transport;
    const char* stream;
};
// Test names show the stream (GoogleTest would otherwise print the bytes, padding included).
void PrintTo(const Param& p, std::ostream* os) {
    *os << p.stream;
}

// Each test gets its own server, registry, error block and record stream, but no connection until
// it calls connect(). The record stream keeps working on the top layer of stack_, so the stack has
// to stay open while records_ is in use, and TearDown closes it through the registry that opened
// it before it stops the server.
class SyncLoopbackExchange : public ::testing::TestWithParam<Param> {
  protected:
    // The "http" stream has to be enabled in the registry before connect() can open it by name;
    // "tcpip" is opened without such a call.
    SyncLoopbackExchange() : server_(GetParam().transport, schema()) {
        cvEnableHttpStream(&registry_);
        error_.Init(&registry_.allocator);
    }
    // May be called again within a test once the previous stack is closed: Reopen puts the same
    // record stream on the new top layer. A failing ASSERT leaves only this helper, not the test
    // that called it.
    void connect() {
        CVStreamParams params;
        params.Add("host", "127.0.0.1");
        params.Add("port", std::to_string(server_.port()));
        params.Add("_client_id_", "client-1");
        stack_ = cvSyncStreamOpen(&registry_, GetParam().stream, &error_, params, &registry_.allocator);
        ASSERT_TRUE(stack_) << error_.Code();
        ASSERT_TRUE(stack_->top->Connect()) << error_.Code();
        ASSERT_TRUE(records_.Reopen(stack_->top.get(), &error_, 4096));
    }
    void TearDown() override {
        if (stack_) {
            stack_->top->Disconnect();
            cvSyncStreamClose(&registry_, std::move(stack_));
        }
        server_.stop();
    }
    // Reads records until the one with `id`, returning the types seen.
    std::vector<uint16_t> readUntil(uint16_t id) {
        std::vector<uint16_t> types;
        while (records_.NextRecord()) {
            types.push_back(records_.RecordType());
            if (records_.RecordId() == id)
                break;
            // The matching record has already left the loop, so a type-21 record is read only when
            // it comes before the one waited for. The payloads of the others stay unread and
            // NextRecord moves past them. When NextRecord fails, the types seen so far are
            // returned, so callers have to check the list or the error block.
            if (records_.RecordType() == 21)
                records_.Read(download_, sizeof download_);
        }
        return types;
    }

    SyncTestServer server_;
    CVStreamRegistry registry_;
    CVStreamError error_;
    std::unique_ptr<CVSyncStream> stack_;
    CVSyncProtocolStream records_;
    uint8_t download_[32] = {};
};

TEST_P(SyncLoopbackExchange, FirstContactThenUploadAndDownload) {
    SyncPlan plan;
    plan.download[""]["t1"] = {{SyncDownloadOp::upsert, {int64_t{7}, std::string("seven")}, 0, {}}};
    // Four different bytes make the byte order visible: big-endian puts 1 at download_[0] and 4 at
    // download_[3], while little-endian would swap the two.
    plan.downloadMinutes = 0x01020304;
    server_.setPlan(plan);
    connect();

    ASSERT_TRUE(records_.BeginRecord(59));
    ASSERT_TRUE(records_.WriteU64(1));
    ASSERT_TRUE(records_.WriteU8(10));
    ASSERT_TRUE(records_.BeginRecord(12));
    // Without an explicit id BeginRecord assigns one, so it is fetched here, before another
    // BeginRecord replaces it as the last id. The server's closing record of type 2 carries the
    // same id back, which is where readUntil stops.
    const uint16_t question = records_.LastRecordId();
    ASSERT_TRUE(records_.EndMessage(1));
    EXPECT_EQ(readUntil(question), (std::vector<uint16_t>{36, 2}));

    ASSERT_TRUE(records_.BeginRecord(59));
    ASSERT_TRUE(records_.WriteU8(1));
    ASSERT_TRUE(records_.BeginRecord(34));
    ASSERT_TRUE(records_.WriteString16("u1"));
    ASSERT_TRUE(records_.WriteString16("v1"));
    ASSERT_TRUE(records_.WriteString16("remote"));
    ASSERT_TRUE(records_.WriteScrambledText("pw"));
    ASSERT_TRUE(records_.BeginRecord(2));
    ASSERT_TRUE(records_.WriteU16(0));
    ASSERT_TRUE(records_.BeginRecord(15));
    ASSERT_TRUE(records_.WriteString16("t1"));
    ASSERT_TRUE(records_.WriteBitMask(0, 0));
    ASSERT_TRUE(records_.WriteU16(0));
    ASSERT_TRUE(records_.BeginRecord(19));
    const uint8_t insert[] = {1, 0x00, 5, 3, 'a', 'b', 'c', 0};  // action 1, bits, id 5, "abc"; end of table
    ASSERT_TRUE(records_.WriteBytes(insert, sizeof insert));
    ASSERT_TRUE(records_.BeginRecord(20, 3));
    ASSERT_TRUE(records_.BeginRecord(21, 1));
    ASSERT_TRUE(records_.WriteU8(0));
    // From here the id is chosen by the test: the closing answer record must come back with id 4,
    // after records 6, 5, 9 and 21.
    ASSERT_TRUE(records_.BeginRecord(12, 4));
    ASSERT_TRUE(records_.EndMessage(1));
    EXPECT_EQ(readUntil(4), (std::vector<uint16_t>{6, 5, 9, 21, 2}));
    // Download header: the time's minute word, big-endian.
    EXPECT_EQ(download_[0], 1);
    EXPECT_EQ(download_[3], 4);

    EXPECT_EQ(server_.lastUser(), "u1");
    EXPECT_EQ(server_.lastPassword(), "pw");
    const auto uploaded = server_.committedUploads();
    ASSERT_EQ(uploaded.size(), 1u);
    EXPECT_EQ(uploaded[0].action, 1);
    EXPECT_EQ(uploaded[0].row, (testsupport::SyncRow{int64_t{5}, std::string("abc")}));
    // Both messages went over one connection, so session 1 lists the first message's 59 and 12
    // followed by the nine records of the second.
    EXPECT_EQ(server_.recordTypes(1), (std::vector<uint16_t>{59, 12, 59, 34, 2, 15, 19, 20, 21, 12}));
    EXPECT_FALSE(error_.IsSet());
}

TEST_P(SyncLoopbackExchange, DropAtAnswerByteBreaksTheRead) {
    SyncPlan plan;
    plan.dropAtByte = 10;
    server_.setPlan(plan);
    connect();
    ASSERT_TRUE(records_.BeginRecord(59));
    ASSERT_TRUE(records_.WriteU8(1));
    ASSERT_TRUE(records_.BeginRecord(12, 4));
    // The result is deliberately not asserted, nor is that of readUntil: the test fixes only that
    // the broken line ends up in the error block, not which call meets it first.
    records_.EndMessage(1);
    readUntil(4);
    EXPECT_TRUE(error_.IsSet());
}

// The upload arrives, the server commits it and drops the line before its answer: on the next connection its
// answer to the previous-upload question for that sequence id is "committed", and for an unknown id "not committed".
TEST_P(SyncLoopbackExchange, PreviousUploadQuestionIsAnsweredTruthfully) {
    SyncPlan plan;
    // The plan is set once, yet the connections in the loop below do get their answers, so the
    // test relies on the drop happening a single time.
    plan.dropBeforeAnswer = true;
    server_.setPlan(plan);
    // Writes record 57 with an empty first byte string and the given id as the second. The lambda
    // has to return void, because the ASSERT macros leave it with a plain return.
    auto sequenceIds = [&](const std::string& current) {
        ASSERT_TRUE(records_.BeginRecord(57));
        ASSERT_TRUE(records_.WriteU8(0));
        ASSERT_TRUE(records_.WriteBytes16(nullptr, 0));
        ASSERT_TRUE(records_.WriteBytes16(current.data(), current.size()));
    };
    connect();
    ASSERT_TRUE(records_.BeginRecord(59));
    ASSERT_TRUE(records_.WriteU8(1));
    sequenceIds("0123456789abcdef");
    ASSERT_TRUE(records_.BeginRecord(20, 3));
    ASSERT_TRUE(records_.BeginRecord(12, 4));
    records_.EndMessage(1);
    readUntil(4);
    EXPECT_TRUE(error_.IsSet());
    stack_->top->Disconnect();
    cvSyncStreamClose(&registry_, std::move(stack_));

    for (const auto& [id, committed] : std::vector<std::pair<std::string, uint8_t>>{{"0123456789abcdef", 1},
                                                                                   {"fedcba9876543210", 0}}) {
        SCOPED_TRACE(id);
        error_.Clear();
        // In the first round the stack is already closed; in the second it is the one from the
        // round before, which has to go back through the registry before connect() assigns a new
        // one. The error block is cleared first because the dropped read left it set.
        if (stack_)
            cvSyncStreamClose(&registry_, std::move(stack_));
        connect();
        ASSERT_TRUE(records_.BeginRecord(59));
        ASSERT_TRUE(records_.WriteU8(1));
        sequenceIds(id);
        ASSERT_TRUE(records_.BeginRecord(58));
        ASSERT_TRUE(records_.BeginRecord(12, 2));
        ASSERT_TRUE(records_.EndMessage(1));
        ASSERT_TRUE(records_.NextRecord());
        EXPECT_EQ(records_.RecordType(), 33);
        // 9 is neither of the two possible answers, so a value that was never filled in can't pass
        // for one.
        uint8_t answer = 9;
        ASSERT_TRUE(records_.ReadU8(&answer));
        EXPECT_EQ(answer, committed);
        ASSERT_TRUE(records_.NextRecord());
        EXPECT_EQ(records_.RecordId(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, SyncLoopbackExchange,
                         ::testing::Values(Param{SyncTestServer::Transport::tcp, "tcpip"},
                                           Param{SyncTestServer::Transport::http, "http"}),
                         [](const auto& info) { return std::string(info.param.stream); });

}  // namespace
