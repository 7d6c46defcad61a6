// Device registration against the loopback server: the nine parameters of "AddDeviceRegistration", the server's
// error codes as exception codes, the stored activation code, 14855 before any contact, and no password without
// payload encryption.
#include <gtest/gtest.h>

#include "FrontEndFixture.h"
#include "messaging/client/ClientConfigHelpers.h"
#include "messaging/client/transport/HttpComm.h"
#include "objectlayer/mbs/frontend/MclServerRmiCalls.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using testsupport::RmiParam;
using testsupport::RmiRequest;
using testsupport::RmiResponse;

class RegistrationTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        configure(false);  // not registered
    }
    void TearDown() override {
        mclNoEncryptionSetForTesting(std::nullopt);
        FrontEndTest::TearDown();
    }
};

TEST_F(RegistrationTest, AddDeviceRegistrationSendsItsNineParametersAndStoresTheActivationCode) {
    answerCalls([](const RmiRequest&) { return registrationAnswer("ACT-42", 0, ""); });
    MclServerRmiCalls::addDeviceRegistration(u"s3cret");
    const auto calls = server_->callsOf("AddDeviceRegistration");
    ASSERT_EQ(calls.size(), 1u) << logText();
    const RmiRequest& call = calls[0];
    EXPECT_EQ(call.objectName, kDeviceManagementObject);
    struct Expected {
        const char* name;
        uint8_t dataType;
        uint8_t passType;
        std::string text;
        int64_t integer;
    };
    const Expected expected[] = {
        {"sServerName", 0, 1, "127.0.0.1", 0},
        {"iPort", 7, 1, "", server_->port()},
        {"sFarmId", 0, 1, "0", 0},
        {"sUserName", 0, 1, "user", 0},
        {"sZYRPassword", 0, 1, "s3cret", 0},
        {"bIsWorkflowclient", 2, 1, "", 0},
        {"sActivationCode", 0, 0, "", 0},
        {"iErrorCode", 12, 0, "", 0},  // sent without a value
        {"sErrorMessage", 0, 0, "", 0},
    };
    ASSERT_EQ(call.params.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(call.params[i].name, expected[i].name);
        EXPECT_EQ(call.params[i].dataType, expected[i].dataType);
        EXPECT_EQ(call.params[i].passType, expected[i].passType);
        EXPECT_EQ(call.params[i].text, expected[i].text);
        EXPECT_EQ(call.params[i].integer, expected[i].integer);
    }
    EXPECT_EQ(stored(PROP_ACTIVATION_CODE), "ACT-42");
    EXPECT_EQ(logText().find("s3cret"), std::string::npos);

    // Registered now: the next attempt is refused before anything is logged or sent.
    const std::string logBefore = logText();
    const auto [code, message] = raised([] { MclServerRmiCalls::addDeviceRegistration(u"s3cret"); });
    EXPECT_EQ(code, kMclErrAlreadyRegistered);
    EXPECT_EQ(message, u"addDeviceRegistration: do not call when this device is already registered.");
    EXPECT_EQ(server_->callsOf("AddDeviceRegistration").size(), 1u);
    EXPECT_EQ(logText(), logBefore);
}

TEST_F(RegistrationTest, ServerErrorCodesBecomeTheirExceptionCodesForAddAndDelete) {
    struct Case {
        int32_t server;
        int32_t onAdd;
        int32_t onDelete;
    };
    const Case cases[] = {{100, 14814, 14814}, {101, 14813, 14813}, {102, 14850, 14850}, {103, 14851, 14851},
                          {104, 14899, 14852}, {105, 14853, 14899}, {106, 14899, 14899}, {107, 14854, 14899},
                          {108, 14856, 14899}, {4711, 14899, 14899}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(registrationErrorCode(c.server, true), c.onAdd);
        EXPECT_EQ(registrationErrorCode(c.server, false), c.onDelete);
    }
    // Through the wire, one of each column (an unregistration needs the activation code of a registration).
    answerCalls([](const RmiRequest&) { return registrationAnswer(std::nullopt, 104, "no such registration"); });
    EXPECT_EQ(raised([] { MclServerRmiCalls::addDeviceRegistration(u"pw"); }),
              std::make_pair(14899, std::u16string(u"no such registration")));
    EXPECT_EQ(stored(PROP_ACTIVATION_CODE), "");
    answerCalls([](const RmiRequest&) { return registrationAnswer("ACT-3", 0, ""); });
    MclServerRmiCalls::addDeviceRegistration(u"pw");
    answerCalls([](const RmiRequest&) { return registrationAnswer(std::nullopt, 104, "no such registration"); });
    EXPECT_EQ(raised([] { MclServerRmiCalls::deleteDeviceRegistration(); }),
              std::make_pair(14852, std::u16string(u"no such registration")));
    EXPECT_EQ(stored(PROP_ACTIVATION_CODE), "ACT-3");  // unchanged after a failed unregistration
    EXPECT_NE(logText().find("MclServerRmiCalls: deleteDeviceRegistration failed.  Error: 14852, Message: no such "
                             "registration"),
              std::string::npos);
}

TEST_F(RegistrationTest, AnUnregistrationClearsTheActivationCodeAndTheServerVerificationKey) {
    answerCalls([](const RmiRequest&) { return registrationAnswer("ACT-7", 0, ""); });
    MclServerRmiCalls::addDeviceRegistration(u"pw");
    ECString key;
    ASSERT_EQ(GetServerVerificationKeyProperty(key, nullptr), 0);
    EXPECT_GT(key.GetLength(), 0);  // pinned by the registration's connection
    answerCalls([](const RmiRequest&) { return registrationAnswer(std::nullopt, 0, ""); });
    const auto failure = raised([] { MclServerRmiCalls::deleteDeviceRegistration(); });
    ASSERT_EQ(failure.first, 0) << platform::u8(failure.second);
    const auto calls = server_->callsOf("DeleteDeviceRegistration");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].params.size(), 2u);
    EXPECT_EQ(calls[0].params[0].name, "iErrorCode");
    EXPECT_EQ(calls[0].params[1].name, "sErrorMessage");
    EXPECT_EQ(stored(PROP_ACTIVATION_CODE), "");
    ASSERT_EQ(GetServerVerificationKeyProperty(key, nullptr), 0);
    EXPECT_STREQ(key.GetString(), "");
}

TEST_F(RegistrationTest, WithoutPayloadEncryptionThePasswordIsNotSent) {
    mclNoEncryptionSetForTesting(true);
    answerCalls([](const RmiRequest&) { return registrationAnswer("ACT-1", 0, ""); });
    const auto [code, message] = raised([] { MclServerRmiCalls::addDeviceRegistration(u"s3cret"); });
    EXPECT_EQ(code, kMclErrPasswordWithoutEncryption);
    EXPECT_NE(message.find(u"payload encryption is turned off"), std::u16string::npos);
    EXPECT_TRUE(server_->callsOf("AddDeviceRegistration").empty());
    EXPECT_EQ(stored(PROP_ACTIVATION_CODE), "");
}

}  // namespace
}  // namespace objectlayer
