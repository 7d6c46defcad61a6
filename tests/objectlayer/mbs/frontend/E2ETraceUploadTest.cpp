// The end-to-end trace upload over the messaging connection, against the loopback server: the four parameters of
// "Execute", the port's first credentials as "sUpa", the answer's "baData" as text (none without one, also when
// large), and the failure of the call as the front end's exception.
#include <gtest/gtest.h>

#include "FrontEndFixture.h"
#include "objectlayer/mbs/frontend/ZYRE2ETraceUploadHandler.h"

namespace objectlayer {
namespace {

using testsupport::RmiRequest;
using testsupport::RmiResponse;

// The upload handler and its credentials are static state shared by all tests of the process, so
// they are cleared before each test and again after it.
class E2ETraceUploadTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        // Must run before the test asks for a handler, because the first credentials given are the
        // ones that stay.
        ZYRBTXUploadHandler::resetCredentialsForTesting();
        ZYRE2ETraceUploadHandler::installUploadHandler();
    }
    void TearDown() override {
        (void)ZYRBTXUploadHandler::install(nullptr);
        ZYRBTXUploadHandler::resetCredentialsForTesting();
        FrontEndTest::TearDown();
    }
    std::vector<RmiRequest> uploads() const { return server_->callsOf(kZyrMessageChannelMethod); }
};

TEST_F(E2ETraceUploadTest, TheDocumentReachesTheServerWithTheFirstCredentialsAndTheAnswerComesBack) {
    // The answer is binary, and the handler has to turn its six bytes into the text "200 OK".
    answerCalls([](const RmiRequest&) {
        RmiResponse r;
        r.params.push_back(testsupport::rmiBinary("baData", {'2', '0', '0', ' ', 'O', 'K'}));
        return r;
    });
    // The credentials of this first call are kept. The later call with "ignored" must not replace
    // them, which the sUpa checks on both uploads prove.
    auto handler = ZYRBTXUploadHandler::getInstance(u"upa-1");
    ASSERT_NE(handler, nullptr);
    (void)ZYRBTXUploadHandler::getInstance(u"ignored");
    const std::vector<uint8_t> xml = {'<', 'B', 'T', 'X', '/', '>'};
    EXPECT_EQ(handler->upload(xml), std::optional<std::u16string>(u"200 OK"));
    EXPECT_EQ(handler->upload({}), std::optional<std::u16string>(u"200 OK"));

    const auto calls = uploads();
    ASSERT_EQ(calls.size(), 2u);
    const RmiRequest& call = calls[0];
    EXPECT_EQ(call.objectName, kZyrMessageChannelObject);
    ASSERT_EQ(call.params.size(), 4u);
    EXPECT_EQ(call.params[0].name, "sHandlerId");
    EXPECT_EQ(call.params[0].text, "BTXUpload");
    EXPECT_EQ(call.params[1].name, "sUpa");
    EXPECT_EQ(call.params[1].text, "upa-1");
    EXPECT_EQ(call.params[2].name, "baHeaders");
    EXPECT_EQ(call.params[2].dataType, 6);
    // The headers are empty but still sent, so the data keeps its place as the fourth parameter.
    EXPECT_TRUE(call.params[2].bytes.empty());
    EXPECT_EQ(call.params[3].name, "baData");
    EXPECT_EQ(call.params[3].dataType, 6);
    EXPECT_EQ(call.params[3].bytes, xml);
    // An empty document goes out as an empty binary, with the same credentials.
    EXPECT_EQ(calls[1].params[1].text, "upa-1");
    EXPECT_TRUE(calls[1].params[3].bytes.empty());
}

TEST_F(E2ETraceUploadTest, AnswersWithoutDataEmptyDataAndLargeData) {
    // Two full read pieces and 17 bytes more, so the answer needs several reads and the last one
    // is only partly filled.
    const std::vector<uint8_t> large(kAnswerReadPiece * 2 + 17, 'x');
    // Picks the answer by call: the first has no baData, the second an empty one, the third the
    // large one. The callback holds references to n and large, so the calls have to finish within
    // this test.
    int n = 0;
    answerCalls([&](const RmiRequest&) {
        RmiResponse r;
        if (n == 1)
            r.params.push_back(testsupport::rmiBinary("baData", {}));
        if (n == 2)
            r.params.push_back(testsupport::rmiBinary("baData", large));
        ++n;
        return r;
    });
    auto handler = ZYRBTXUploadHandler::getInstance(u"");
    // No data and empty data stay distinct: a missing baData gives no value, while an empty one
    // gives an empty string.
    EXPECT_EQ(handler->upload({'a'}), std::nullopt);
    EXPECT_EQ(handler->upload({'a'}), std::optional<std::u16string>(u""));
    const auto answer = handler->upload({'a'});
    ASSERT_TRUE(answer);
    // Comparing sizes works because each byte is an ASCII x, which becomes exactly one UTF-16
    // unit.
    EXPECT_EQ(answer->size(), large.size());
}

// The code 4711 from the server's error answer must come out unchanged as the code of the
// exception.
TEST_F(E2ETraceUploadTest, AFailedCallRaisesTheFrontEndExceptionWithItsCode) {
    answerCalls([](const RmiRequest&) { return testsupport::rmiErrorAnswer(4711, 0, "boom", "", "server"); });
    auto handler = ZYRBTXUploadHandler::getInstance(u"");
    const auto [code, message] = raised([&] { (void)handler->upload({'a'}); });
    EXPECT_EQ(code, 4711);
    // Only the fixed beginning of the message is compared; what follows it is left open.
    EXPECT_EQ(message.rfind(u"MessagingClient Lib Execute upload xml failed with error: ", 0), 0u);
}

}  // namespace
}  // namespace objectlayer
