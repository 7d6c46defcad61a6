// The messaging-log upload: the two refusals and their messages, the queued call with its ten pairs, the log
// content with secrets masked.
#include <gtest/gtest.h>

#include <fstream>

#include "ProvisioningFixture.h"

namespace {

class LogUploaderTest : public ProvisioningTest {
  protected:
    RecordingHost host;
    std::unique_ptr<qd::CqdConnection> connection;

    void SetUp() override {
        ProvisioningTest::SetUp();
        configureServer(1);
        ASSERT_EQ(CQdAMP::CreateAmpConnection(connection), 0);
    }
    I32 upload() {
        LogUploaderQd uploader(connection.get(), host);
        return uploader.SendLogsToServer();
    }
    static std::string lastMessage() { return GetLastErr()->Message() != nullptr ? GetLastErr()->Message() : ""; }
};

}  // namespace

TEST_F(LogUploaderTest, SwitchedOffLogRetrievalRefusesWith14903) {
    ASSERT_EQ(config().WriteUserProperty(PROP_LOG_RETRIEVAL_ENABLED, "0"), CFGERR_VELKO_SUCCESS);
    RecordingClient client(1);
    CqdCALog::global()->SetLogLevel(CqdCALog::eLevel4);
    EXPECT_EQ(upload(), kErrLogRetrievalDisabled);
    EXPECT_EQ(GetLastErr()->ErrorCode(), kErrLogRetrievalDisabled);
    EXPECT_EQ(lastMessage(), "LogUploaderQd::SendLogsToServer failed.  Sending logs to server is not allowed.");
    const std::string log = logText();
    const size_t called = log.find("LogUploaderQd::SendLogsToServer called");
    ASSERT_NE(called, std::string::npos);
    EXPECT_NE(log.find("Sending logs to server is not allowed.", called), std::string::npos);
    EXPECT_EQ(queued(kFileTransferHelper, kTraceFilesMethod), 0);
}

TEST_F(LogUploaderTest, UploadsWaitingInTheQueueUpToTheLimitRefuseFurtherOnesWith14904) {
    RecordingClient client(1);  // not started: the uploads stay queued
    ASSERT_EQ(config().WriteUserProperty(PROP_LOG_RETRIEVAL_PENDING_COUNT, "2"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(upload(), 0);
    EXPECT_EQ(upload(), 0);
    EXPECT_EQ(queued(kFileTransferHelper, kTraceFilesMethod), 2);
    EXPECT_EQ(upload(), kErrLogUploadsPending);
    EXPECT_EQ(
        lastMessage(),
        "LogUploaderQd::SendLogsToServer failed.  Max number of pending requests has been reached.  Max number: 2");
    EXPECT_EQ(queued(kFileTransferHelper, kTraceFilesMethod), 2);
    // A limit of 0 refuses every upload.
    ASSERT_EQ(config().WriteUserProperty(PROP_LOG_RETRIEVAL_PENDING_COUNT, "0"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(upload(), kErrLogUploadsPending);
    EXPECT_NE(lastMessage().find("Max number: 0"), std::string::npos);
}

TEST_F(LogUploaderTest, TheQueuedCallCarriesTheLogsWithSecretsMasked) {
    RecordingClient client(1);
    ASSERT_EQ(config().WriteUserProperty(PROP_ACTIVATION_CODE, "ACT-991"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(1705, "Imap-Pw-77x"), CFGERR_VELKO_SUCCESS);  // a stored secret setting
    const std::string trace =
        std::string(std::getenv("KOLVAET_TEST_TMP") ? std::getenv("KOLVAET_TEST_TMP") : "/tmp") + "/trace-upload.txt";
    {
        std::ofstream out(trace, std::ios::binary);
        out << "activation ACT-991 sent; imap Imap-Pw-77x; upload yxcvbnmop";
    }
    host.traceFiles = {trace, trace + ".missing"};
    host.connection = connection.get();
    qd::CqdParamList params;
    LogUploaderQd uploader(connection.get(), host);
    AddLogUploadParams(uploader);
    ASSERT_EQ(uploader.GetParamCount(), 22u);
    EXPECT_EQ(FillLogUploadParams(*uploader.GetParamList(), host, kTraceFilePairs), 2);  // the log and the trace
    const auto text = [&](const char* name) {
        qd::CqdString value("");
        (void)uploader.GetParam(name)->GetString(value);
        return value.value();
    };
    const auto data = [&](const char* name) {
        std::vector<uint8_t> bytes;
        (void)uploader.GetParam(name)->ReadBinaryData(bytes);
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text("TraceFileName1"), "qdcaLog.txt");
    EXPECT_EQ(text("TraceFileName2"), "trace-upload.txt");
    EXPECT_EQ(data("TraceFile2"), "activation ******* sent; imap ***********; upload *********");
    EXPECT_EQ(data("TraceFile1").find("ACT-991"), std::string::npos);
    EXPECT_EQ(text("TraceFileName3"), "");
    EXPECT_EQ(text("UserName"), "user");
    EXPECT_EQ(text("DeviceName"), testDeviceId());

    // Without log files the call is still queued, with every pair empty.
    CqdCALog::ShutdownGlobalLog();
    host.traceFiles.clear();
    EXPECT_EQ(upload(), 0);
    EXPECT_EQ(queued(kFileTransferHelper, kTraceFilesMethod), 1);
}

TEST(UploadSecretsTest, EveryOccurrenceIsMaskedLongestFirst) {
    std::string text = "a secret, secretive, secret";
    RedactSecrets(text, {"secretive", "secret", ""});
    EXPECT_EQ(text, "a ******, *********, ******");
    std::string hidden = "secret: secrets";
    RedactSecrets(hidden, {"secrets", "secret"}, "<hidden>");
    EXPECT_EQ(hidden, "<hidden>: <hidden>");
    EXPECT_EQ(Base64Text("qwertzuio@asdfghjkl:yxcvbnmop"), "cXdlcnR6dWlvQGFzZGZnaGprbDp5eGN2Ym5tb3A=");
    EXPECT_EQ(Base64Text(std::string(100, 'a')).find('\n'), std::string::npos);
}
