#include "objectlayer/trace/e2e/ZYRE2ETraceServiceImpl.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/trace/e2e/ZYRBTXUploadHandler.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceSettings.h"
#include "platform/text/Utf.h"

using objectlayer::MessagingClientLib;
using objectlayer::ZYRBTXUploadHandler;
using objectlayer::ZYRE2ETraceIllegalStateException;
using objectlayer::ZYRE2ETraceLevelHelper;
using objectlayer::ZYRE2ETraceMessage;
using objectlayer::ZYRE2ETraceServiceImpl;
using objectlayer::ZYRE2ETraceSettings;
using objectlayer::ZYRE2ETraceUploadException;

namespace {

// Gives real answers only for the application and device IDs, which become transaction attributes;
// the other overrides do nothing or return null. The application ID is a public field so that a
// test can clear it between two traces.
class Client : public MessagingClientLib {
  public:
    platform::ObjectPtr getConfigProperty(int32_t) override { return nullptr; }
    void addTraceFileForUpload(const std::optional<std::u16string>&, const std::optional<std::u16string>&) override {}
    void log(const std::u16string&, int32_t) override {}
    void addRequestListener(std::shared_ptr<objectlayer::RequestListenerDelegate>) override {}
    std::optional<std::u16string> getAppID() override { return appId; }
    std::u16string getDeviceID() override { return u"DEV-1__tablet"; }
    std::optional<std::u16string> appId = u"kolva.app";
};

// Stands in for the transport: it keeps the bytes it was handed, then either throws or returns the
// prepared reply. The bytes are stored before the failure check, so they are available even when
// the upload throws.
class Handler : public ZYRBTXUploadHandler {
  public:
    std::optional<std::u16string> upload(const std::vector<uint8_t>& xml) override {
        uploaded = xml;
        if (fail)
            throw objectlayer::ZYRBaseException(0, u"MessagingClient Lib Execute upload xml failed with error: down");
        return reply;
    }
    // Absent by default, which the service treats as a failed upload, so a test that expects
    // success must set it first.
    std::optional<std::u16string> reply;
    bool fail = false;
    std::vector<uint8_t> uploaded;
};

class E2EServiceTest : public ::testing::Test {
  protected:
    // Each test gets a fresh service, which is what lets some tests rely on no trace having been
    // started yet.
    void SetUp() override {
        service_ = std::make_shared<ZYRE2ETraceServiceImpl>();
        client_ = std::make_shared<Client>();
        MessagingClientLib::install(client_);
        handler_ = std::make_shared<Handler>();
        ZYRBTXUploadHandler::install(handler_);
    }
    // The installed pointers outlive the fixture, so they are reset here; otherwise the next test
    // in the process could still reach this test's client and handler.
    void TearDown() override {
        MessagingClientLib::install(nullptr);
        ZYRBTXUploadHandler::install(nullptr);
    }
    // Ends the running trace as a side effect, so anything that needs the trace active has to be
    // done before this call.
    std::string stopAndText() {
        auto bytes = service_->stopTrace();
        return std::string(bytes.begin(), bytes.end());
    }

    std::shared_ptr<ZYRE2ETraceServiceImpl> service_;
    std::shared_ptr<Client> client_;
    std::shared_ptr<Handler> handler_;
};

// Runs the call and hands back a copy of the expected exception so that its fields can be checked
// afterwards. An exception of another type passes through and fails the test. If nothing is
// thrown, a non-fatal failure is recorded and a default-constructed E is returned, so E needs a
// default constructor and the caller's later checks still run.
template <typename E>
E caught(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE() << "nothing thrown";
    return E();
}

// Copies the characters one for one, without a terminating zero, so "<x/>" gives four bytes.
std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

}  // namespace

TEST_F(E2EServiceTest, StartAndStopGuardTheirStates) {
    EXPECT_FALSE(service_->isTraceEnabled());
    auto notStarted = caught<ZYRE2ETraceIllegalStateException>([&] { service_->stopTrace(); });
    EXPECT_EQ(notStarted.errorCode(), 40002);
    EXPECT_EQ(notStarted.message(), u"E2E tracing has not been started.");

    service_->startTrace();
    // The refused second start must leave the first trace running, which the enabled check below
    // confirms.
    auto twice = caught<ZYRE2ETraceIllegalStateException>([&] { service_->startTrace(); });
    EXPECT_EQ(twice.errorCode(), 40001);
    EXPECT_EQ(twice.message(), u"E2E tracing has already started.");
    EXPECT_EQ(twice.name(), u"ZYRE2ETraceIllegalStateException");
    EXPECT_TRUE(service_->isTraceEnabled());
    EXPECT_FALSE(service_->isTraceStopped());

    service_->stopTrace();
    EXPECT_FALSE(service_->isTraceEnabled());
    EXPECT_TRUE(service_->isTraceStopped());
    // A stopped service can be started again, and doing so clears the stopped state as well as
    // setting the enabled one.
    service_->startTrace();
    EXPECT_TRUE(service_->isTraceEnabled());
    EXPECT_FALSE(service_->isTraceStopped());
    service_->stopTrace();
}

TEST_F(E2EServiceTest, LevelsMapToPassportLevels) {
    struct Case {
        int32_t level, passport;
    };
    // Levels 1 to 3 pass through unchanged, while 0 and the out-of-range values 7 and -1 all give
    // passport level 4. The level is set before each start and the setting is read while the trace
    // runs; the stop is needed because the next round's start would otherwise throw.
    for (Case c : {Case{0, 4}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{7, 4}, Case{-1, 4}}) {
        service_->setTraceLevel(c.level);
        service_->startTrace();
        EXPECT_EQ(ZYRE2ETraceSettings::sharedManager().TraceLevel(), c.passport) << c.level;
        service_->stopTrace();
    }
    EXPECT_TRUE(ZYRE2ETraceLevelHelper::isValid(3));
    EXPECT_FALSE(ZYRE2ETraceLevelHelper::isValid(4));
    // An unknown level falls back to 0, so 9 becomes 0, and level 0 in turn maps to passport level
    // 4 as in the table above.
    EXPECT_EQ(ZYRE2ETraceLevelHelper::fromIntValue(9), 0);
    EXPECT_EQ(ZYRE2ETraceLevelHelper::fromIntValue(2), 2);
}

TEST_F(E2EServiceTest, TransactionIsNamedFromTheMessagingClient) {
    service_->startTrace();
    auto attributes = service_->transaction()->TrAttributes();
    EXPECT_EQ(attributes.get(u"name"), u"kolva.app");
    EXPECT_EQ(attributes.get(u"clientHost"), u"DEV-1__tablet");
    EXPECT_EQ(attributes.get(u"clientType"), u"Mobile");
    service_->stopTrace();

    // With a client installed but no application ID, the name attribute is left unset; the default
    // product name is not used here.
    client_->appId = std::nullopt;
    service_->startTrace();
    EXPECT_FALSE(service_->transaction()->TrAttributes().get(u"name"));
    service_->stopTrace();

    // The default name applies only when there is no client at all. The client is looked up again
    // for this trace, so removing it between traces takes effect at the next start.
    MessagingClientLib::install(nullptr);
    service_->startTrace();
    EXPECT_EQ(service_->transaction()->TrAttributes().get(u"name"), u"Tarvik Mobile SDK iOS Client");
    EXPECT_EQ(service_->transaction()->TrAttributes().get(u"clientHost"), u"");
    service_->stopTrace();
}

TEST_F(E2EServiceTest, SynchronisationMessageBecomesItsMessageElement) {
    service_->startTrace();
    auto message = service_->createNewTraceMessage();
    ASSERT_TRUE(message->getE2ETraceRequest());
    auto passport = message->getPassport();
    ASSERT_TRUE(passport);
    EXPECT_EQ(passport->size(), 608u);
    message->setRequest(u"POST http://sync.example:8000/ml HTTP/1.1");
    message->addRequestHeader(u"QOR-PASSPORT", *passport);
    message->addRequestHeader(u"X-ZYR-APPCID", u"conn-1");
    platform::Date t = platform::Date::now();
    message->setFirstByteSent(t);
    // No duration is set on this message, so it is derived from the dates: 1.5 seconds between
    // first byte sent and last byte received gives 1500 milliseconds.
    message->setLastByteRcvd(t + 1.5);
    message->setSentBytes(321);
    // Larger than the signed 32-bit maximum of 2147483647, so a signed counter anywhere on the way
    // to the XML would show up as a wrong number.
    message->setRecvBytes(4000000000u);
    message->setReturnCode(200);
    message->setResponseHeaders(u"HTTP/1.1 200 OK");
    service_->addMessage(*message);
    EXPECT_EQ(message->duration(), 1500u);

    std::string xml = stopAndText();
    EXPECT_NE(xml.find("<duration>1500</duration>"), std::string::npos);
    EXPECT_NE(xml.find("<sent>321</sent>"), std::string::npos);
    EXPECT_NE(xml.find("<rcvd>4000000000</rcvd>"), std::string::npos);
    EXPECT_NE(xml.find("<returnCode>200</returnCode>"), std::string::npos);
    EXPECT_NE(xml.find("<requestLine><![CDATA[POST http://sync.example:8000/ml HTTP/1.1]]></requestLine>"),
              std::string::npos);
    // In the XML every header line ends with CRLF, the last one included, whereas requestHeaders()
    // on the message puts CRLF only between lines.
    EXPECT_NE(xml.find("<requestHeader><![CDATA[QOR-PASSPORT: " + platform::u8(*passport) +
                       "\r\nX-ZYR-APPCID: conn-1\r\n]]></requestHeader>"),
              std::string::npos);
    EXPECT_NE(xml.find("<responseHeader><![CDATA[HTTP/1.1 200 OK\r\n]]></responseHeader>"), std::string::npos);
    // A missing value leaves its element out of the document altogether; the first byte received,
    // for one, was never set on this message.
    EXPECT_EQ(xml.find("<requestURL"), std::string::npos);
    EXPECT_EQ(xml.find("<firstByteReceived"), std::string::npos);
    EXPECT_NE(xml.find("<TransactionStep name=\"Step-1\""), std::string::npos);
}

TEST_F(E2EServiceTest, TheUploadedDocumentKeepsThePassportButNoCredential) {
    service_->startTrace();
    auto message = service_->createNewTraceMessage();
    auto passport = message->getPassport();
    ASSERT_TRUE(passport);
    // Sensitive values are planted in four places: the query string, two request headers and a
    // response header. The rest of each line has to survive, so user=bob must still be readable in
    // the result.
    message->setRequest(u"GET http://sync.example:8000/ml?user=bob&password=Zq4Password HTTP/1.1");
    message->addRequestHeader(u"QOR-PASSPORT", *passport);
    message->addRequestHeader(u"Authorization", u"Basic Zq1Credential");
    message->addRequestHeader(u"Cookie", u"JSESSIONID=Zq7Cookie; lang=es");
    message->setResponseHeaders(u"HTTP/1.1 200 OK\r\nSet-Cookie: MRS=Zq7Cookie; Path=/");
    service_->addMessage(*message);

    std::string xml = stopAndText();
    // The cookie marker occurs in both the request and the response header, so one search covers
    // both directions.
    for (const char* secret : {"Zq4Password", "Zq1Credential", "Zq7Cookie"})
        EXPECT_EQ(xml.find(secret), std::string::npos) << secret;
    EXPECT_NE(xml.find("QOR-PASSPORT: " + platform::u8(*passport) + "\r\n"), std::string::npos);
    // Authorization keeps its scheme word and loses only what follows, while the whole Cookie
    // value is replaced, including the harmless lang entry.
    EXPECT_NE(xml.find("Authorization: Basic ***\r\nCookie: ***\r\n"), std::string::npos);
    EXPECT_NE(xml.find("?user=bob&password=*** HTTP/1.1"), std::string::npos);
    EXPECT_NE(xml.find("Set-Cookie: ***"), std::string::npos);
}

TEST_F(E2EServiceTest, DurationGivenAndDatesAbsent) {
    service_->startTrace();
    auto timed = service_->createNewTraceMessage();
    // An explicit duration wins over the dates. The dates below are 10 seconds apart and would
    // give 10000, yet 20 is what remains after the message is added.
    timed->setDuration(20);
    timed->setFirstByteSent(platform::Date(0));
    timed->setLastByteRcvd(platform::Date(10));
    service_->addMessage(*timed);
    EXPECT_EQ(timed->duration(), 20u);
    auto bare = service_->createNewTraceMessage();
    service_->addMessage(*bare);
    auto record = bare->getE2ETraceRequest();
    // Dates that were never set are stored in the record as null markers, so they must be tested
    // with NullBox and not by comparing with a date.
    for (const char16_t* key : {u"firstByteSent", u"lastByteSent", u"firstByteReceived", u"lastByteReceived"})
        EXPECT_TRUE(platform::NullBox::isNull(record->recordValue(key))) << platform::u8(key);
    EXPECT_EQ(record->recordValue(u"requestHeader")->description(), u"n.a.");
    std::string xml = stopAndText();
    EXPECT_NE(xml.find("<duration>20</duration>"), std::string::npos);
}

TEST_F(E2EServiceTest, HeaderTextsJoinLinesWithCrLf) {
    ZYRE2ETraceMessage message;
    message.addRequestHeader(u"QOR-PASSPORT", u"AB");
    message.addRequestHeader(u"X-ZYR-APPCID", u"c");
    // Adding a name again replaces its value but keeps its original position, so CD appears first
    // and AB is gone.
    message.addRequestHeader(u"QOR-PASSPORT", u"CD");
    EXPECT_EQ(message.requestHeaders(), u"QOR-PASSPORT: CD\r\nX-ZYR-APPCID: c");
    // The second call shows that building the text does not alter or use up the stored headers.
    EXPECT_EQ(message.requestHeaders(), u"QOR-PASSPORT: CD\r\nX-ZYR-APPCID: c");
    message.setResponseHeaders(u"HTTP/1.1 500 boom");
    EXPECT_EQ(message.responseHeaders(), u"HTTP/1.1 500 boom");
}

TEST_F(E2EServiceTest, MessageWithoutRecordIsRefused) {
    auto message = service_->createNewTraceMessage();  // no trace has run on this service
    EXPECT_FALSE(message->getE2ETraceRequest());
    // Without a trace there is no passport either, so callers must check it before putting it into
    // a header.
    EXPECT_FALSE(message->getPassport());
    auto refused = caught<ZYRE2ETraceIllegalStateException>([&] { service_->addMessage(*message); });
    EXPECT_EQ(refused.errorCode(), 40003);
    EXPECT_EQ(refused.message(), u"Failed to add a message. The message could be added already.");
}

TEST_F(E2EServiceTest, UploadSucceedsOnlyWithTwoHundredOk) {
    handler_->reply = u"HTTP/1.1 200 OK";
    EXPECT_TRUE(service_->uploadTrace(bytes("<x/>")));
    EXPECT_EQ(handler_->uploaded, bytes("<x/>"));
    EXPECT_EQ(ZYRBTXUploadHandler::credentials(), u"");
    // The reply need not be an HTTP status line; "200 OK" inside a longer text is enough.
    handler_->reply = u"stored: 200 OK (3 requests)";
    EXPECT_TRUE(service_->uploadTrace(bytes("<x/>")));

    // A rejected reply is appended to the message and also passed on as the exception's single
    // argument.
    handler_->reply = u"500";
    auto notOk = caught<ZYRE2ETraceUploadException>([&] { service_->uploadTrace(bytes("<x/>")); });
    EXPECT_EQ(notOk.errorCode(), 40005);
    EXPECT_EQ(notOk.message(), u"Response status is not OK.  Response receieved: 500");
    ASSERT_TRUE(notOk.arguments());
    ASSERT_EQ(notOk.arguments()->size(), 1u);
    EXPECT_EQ((*notOk.arguments())[0]->description(), u"500");

    // No reply at all gives the same code as a bad one, but with an argument list that exists and
    // is empty.
    handler_->reply = std::nullopt;
    auto empty = caught<ZYRE2ETraceUploadException>([&] { service_->uploadTrace(bytes("<x/>")); });
    EXPECT_EQ(empty.errorCode(), 40005);
    EXPECT_TRUE(empty.arguments()->empty());

    // The reply is still absent here, yet the code is 40004 and not 40005, so the missing document
    // is detected before any reply is judged.
    auto missing = caught<ZYRE2ETraceUploadException>([&] { service_->uploadTrace(std::nullopt); });
    EXPECT_EQ(missing.errorCode(), 40004);
    EXPECT_EQ(missing.message(), u"E2E trace xml is nil");
}

TEST_F(E2EServiceTest, HandlerFailureBecomesTheCause) {
    handler_->fail = true;
    // The handler's exception is wrapped: its text follows "Reason: " in the new message, the
    // original stays reachable as the cause, and its own code 0 is replaced by 21012.
    auto failed = caught<ZYRE2ETraceUploadException>([&] { service_->uploadTrace(bytes("<x/>")); });
    EXPECT_EQ(failed.errorCode(), 21012);
    EXPECT_EQ(failed.message(),
              u"BTX upload failed.  Reason: MessagingClient Lib Execute upload xml failed with error: down");
    ASSERT_TRUE(failed.cause());
    EXPECT_EQ(objectlayer::ZYRBaseException::reasonOf(failed.cause()),
              u"MessagingClient Lib Execute upload xml failed with error: down");
    EXPECT_EQ(failed.name(), u"ZYRE2ETraceUploadException");
}

TEST_F(E2EServiceTest, ConcurrentSynchronisationsGetDistinctRequests) {
    service_->startTrace();
    constexpr int kThreads = 4, kEach = 50;
    // Sized before the threads start, so each thread appends only to its own inner vector and the
    // test needs no lock of its own.
    std::vector<std::vector<uint32_t>> numbers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes t while earlier threads are
        // still running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto message = service_->createNewTraceMessage();
                // The number is read before the message is added, so it must already be assigned
                // when the message is created.
                numbers[t].push_back(message->getE2ETraceRequest()->mReqNo());
                service_->addMessage(*message);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<uint32_t> all;
    for (const auto& list : numbers)
        all.insert(list.begin(), list.end());
    // Four threads with 50 messages each make 200. A set of 200 values with minimum 1 and maximum
    // 200 means the numbers run without gaps or repeats.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(*all.begin(), 1u);
    EXPECT_EQ(*all.rbegin(), static_cast<uint32_t>(kThreads * kEach));
    EXPECT_EQ(service_->step()->Messages().size(), static_cast<size_t>(kThreads * kEach));
    service_->stopTrace();
}

TEST(E2EExceptions, NameBasedFactories) {
    auto plain = ZYRE2ETraceUploadException::getInstance();
    EXPECT_EQ(plain.errorCode(), 0);
    EXPECT_EQ(plain.message(), u"");
    EXPECT_EQ(objectlayer::ZYRE2ETraceException::withMessage(std::nullopt).message(), u"");
    auto withCause = ZYRE2ETraceIllegalStateException::withCause(std::make_exception_ptr(std::runtime_error("x")));
    // An exception built from a cause alone has no message, so code that prints it must allow for
    // an absent text.
    EXPECT_FALSE(withCause.message());
    EXPECT_TRUE(withCause.cause());
    EXPECT_EQ(ZYRE2ETraceIllegalStateException::getInstance(u"m", nullptr).message(), u"m");
}
