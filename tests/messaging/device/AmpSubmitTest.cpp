// The synchronous submit's answers: the waiting handler found by request id, the texts and codes of failures, and
// which answers remove the waiting entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../client/ClientFixture.h"
#include "messaging/device/AmpSubmit.h"
#include "messaging/device/ClientApp.h"

namespace amp_submit_test {

struct Recorder final : ISyncAmpResponseHandler {
    void processResp(const char* response) override { responses.emplace_back(response); }
    void processException(const char* message, I32 code) override { failures.push_back({message, code}); }
    std::vector<std::string> responses;
    std::vector<SubmitFailure> failures;
};

TEST(AmpSubmitFailureTest, ErrorsBecomeTheirTextsAndCodes) {
    struct Case {
        I32 code;
        I32 native;
        const char* message;
        const char* text;
        I32 handedOn;
    };
    const Case cases[] = {
        {1053, 110, "", "Response too large", 110},
        {1053, 0x20000000 | 110, nullptr, "Response too large", 110},
        {1053, 110, "server says no", "server says no", 110},
        {1053, 7, nullptr, "Error code: 1053", 1053},
        {514, 0, "", "Unable to connect to server", 514},
        {552, 0, nullptr, "Unable to connect to server", 552},
        {514, 0, "no route", "no route", 514},
        {571, 0, "", "Server response time out", 571},
        {9999, 0, nullptr, "Error code: 9999", 9999},
    };
    for (const Case& c : cases) {
        const SubmitFailure failure = SubmitFailureOf(c.code, c.native, c.message);
        EXPECT_EQ(failure.text, c.text) << c.code << " " << c.native;
        EXPECT_EQ(failure.code, c.handedOn) << c.code << " " << c.native;
    }
}

class AmpSubmitResponseTest : public ClientTest {
  protected:
    CQdcaSubmitSyncAmpResponse handler_{kSubmitSyncAmpResponseName, GetClientApp()};
};

TEST_F(AmpSubmitResponseTest, AnswersReachTheWaitingHandlerByRequestId) {
    Recorder waiting;
    AddSyncAmpWaiter(41, &waiting);

    // Another id: nothing.
    qd::CqdParamList results;
    handler_.Response(40, nullptr, kSyncSubmitMethod, &results);
    EXPECT_TRUE(waiting.responses.empty());

    // An error: the handler hears it, the entry stays.
    CqdError error;
    error.SetErrorCode(1053);
    error.SetNativeErrorCode(110);
    handler_.Response(41, &error, kSyncSubmitMethod, nullptr);
    ASSERT_EQ(waiting.failures.size(), 1u);
    EXPECT_EQ(waiting.failures[0].text, "Response too large");
    EXPECT_EQ(waiting.failures[0].code, 110);
    EXPECT_EQ(FindSyncAmpWaiter(41), &waiting);

    // Success of the submit method: the return value's text, and the entry goes.
    qd::CqdParam* value = results.AddNew();
    value->setName("");
    value->setPassType(static_cast<qd::QD_PASSTYPE>(qd::wire::QdPassType::Return));
    (void)value->SetString("{\"ok\":true}");
    std::vector<uint8_t> bytes;
    {
        ECArray<unsigned char> written;
        ASSERT_EQ(results.WriteToByteArray(written), 0);
        qd::CqdParamList answer;
        ASSERT_EQ(answer.ReadFromByteArray(written.GetRawBufferPtr(), written.GetLength(), 1, qd::kResponseResult), 0);
        ASSERT_NE(answer.getReturnParam(), nullptr);
        handler_.Response(41, nullptr, "processsyncrequestplainbinary", &answer);
    }
    EXPECT_EQ(waiting.responses, std::vector<std::string>{"{\"ok\":true}"});
    EXPECT_EQ(FindSyncAmpWaiter(41), nullptr);

    // A success of another method: a bad response with code 1, and the entry goes.
    Recorder other;
    AddSyncAmpWaiter(42, &other);
    handler_.Response(42, nullptr, "SomethingElse", &results);
    ASSERT_EQ(other.failures.size(), 1u);
    EXPECT_EQ(other.failures[0].text, "Bad response XML from server");
    EXPECT_EQ(other.failures[0].code, 1);
    EXPECT_EQ(FindSyncAmpWaiter(42), nullptr);
}

TEST_F(AmpSubmitResponseTest, ASubmitWithoutAQueueFailsAtOnceAndIsNotBusyAfterwards) {
    qd::CqdConnection connection;
    CQdAmpSubmitProcessor processor(&connection, nullptr);
    Recorder caller;
    EXPECT_FALSE(processor.SubmitSync(1, 1, {1, 2, 3}, caller, std::chrono::milliseconds(50)));
    ASSERT_EQ(caller.failures.size(), 1u);
    EXPECT_EQ(caller.failures[0].code, qd::kRmiErrNoQdcaClient);
    EXPECT_FALSE(processor.IsBusy());
}

}  // namespace amp_submit_test
