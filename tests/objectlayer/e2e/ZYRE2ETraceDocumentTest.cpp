/*
 * Follows the trace document from its construction to its upload. The shared controller holds the
 * current transaction, steps are added to it, requests go into the latest step, and getXML()
 * writes the whole as one BusinessTransaction. Controller and settings are shared objects that
 * outlive a test, so the fixture sets the level and opens a new transaction first. Order matters
 * throughout: a step has to exist before its requests, and the level has to be set before the step
 * that reports it. The upload tests post to a local HTTP server and read the answer back from the
 * log sink.
 */
#include "objectlayer/trace/e2e/ZYRE2ETraceController.h"

#include <gtest/gtest.h>

#include "objectlayer/trace/ZYRSystemLog.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceSettings.h"
#include "platform/text/Utf.h"
#include "platform/time/DateFormatter.h"
#include "support/httpserver/HttpTestServer.h"
#include "support/httpserver/LoopbackServer.h"

using objectlayer::QOR_ExtendedPassport;
using objectlayer::ZYRE2ETimestamp;
using objectlayer::ZYRE2ETraceController;
using objectlayer::ZYRE2ETraceRequest;
using objectlayer::ZYRE2ETraceSettings;
using objectlayer::ZYRE2ETraceStep;
using objectlayer::ZYRE2ETraceTransaction;

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t count(const std::u16string& text, const std::u16string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Dereferences the root context unchecked, so one must be set by the time of the call.
std::u16string rootHex() {
    return QOR_ExtendedPassport::hexString(*ZYRE2ETraceSettings::sharedManager().RootContext());
}

// There is no TearDown: whatever level or transaction a test leaves behind stays in the shared
// controller until the next SetUp replaces it.
class E2EDocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        controller().setTraceLevel(2);
        controller().createTransaction();
    }
    ZYRE2ETraceController& controller() { return ZYRE2ETraceController::sharedController(); }
};

}  // namespace

TEST_F(E2EDocumentTest, TransactionDefaultsReplaceEmptyNameAndHost) {
    // Empty strings, not absent values, select the defaults here; the default name must reach both
    // the accessor and the attributes that go into the document.
    auto transaction = ZYRE2ETraceTransaction::createTransactionWithName(u"", u"");
    EXPECT_EQ(transaction->TrName(), u"MobileTraceTransaction");
    auto attributes = transaction->TrAttributes();
    EXPECT_EQ(attributes.get(u"name"), u"MobileTraceTransaction");
    EXPECT_EQ(attributes.get(u"clientHost"), u"DEMO-Client");
    EXPECT_EQ(attributes.get(u"xmlVersion"), u"7.1.05");
    EXPECT_EQ(attributes.get(u"clientType"), u"Mobile");
    EXPECT_EQ(attributes.get(u"id"), rootHex());
    EXPECT_EQ(transaction->TrStatus(), 1u);
    auto named = ZYRE2ETraceTransaction::createTransactionWithName(u"Sync", u"tablet-7");
    EXPECT_EQ(named->TrAttributes().get(u"clientHost"), u"tablet-7");
}

// Steps count through the transaction, while request numbers start again at 1 in each new step. So
// r3, the third request made, is request 1 of step 2, and r2 has the correlation id "<root>-1-2":
// root, step, request.
TEST_F(E2EDocumentTest, StepsAndRequestsAreNumberedWithinTheTransaction) {
    auto first = controller().createStep();
    auto r1 = controller().createRequest();
    auto r2 = controller().createRequest();
    auto second = controller().createStep();
    auto r3 = controller().createRequest();
    EXPECT_EQ(first->StepAttributes().get(u"name"), u"Step-1");
    EXPECT_EQ(first->StepAttributes().get(u"id"), rootHex() + u"-1");
    EXPECT_EQ(second->StepAttributes().get(u"name"), u"Step-2");
    EXPECT_EQ(second->StepAttributes().get(u"id"), rootHex() + u"-2");
    EXPECT_EQ(r1->mReqNo(), 1u);
    EXPECT_EQ(r2->mReqNo(), 2u);
    EXPECT_EQ(r3->mReqNo(), 1u);
    EXPECT_EQ(r3->mStepNo(), 2u);
    EXPECT_EQ(r2->CorrelationIdHttpHeader(), rootHex() + u"-1-2");
    EXPECT_EQ(first->Messages().size(), 2u);

    std::u16string xml = controller().getXML();
    EXPECT_TRUE(xml.starts_with(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><BusinessTransaction name="));
    EXPECT_TRUE(xml.ends_with(u"</TransactionStep>\r\n</BusinessTransaction>\r\n"));
    EXPECT_EQ(count(xml, u"<TransactionStep "), 2u);
    // The element identifies the request twice: dsrGuid is the hexadecimal transport id and id is
    // the number within the step.
    EXPECT_NE(xml.find(u"<Message dsrGuid=\"" + QOR_ExtendedPassport::hexString(r2->mTransID()) +
                       u"\" id=\"2\" name=\"\" protocol=\"http\">\r\n"),
              std::u16string::npos);
    // The passport of each request names its own transport id and the transaction's root context.
    const auto& passport = r1->mQORPassport()->mEPPNetData();
    // The transport id is compared as text because the passport holds its hexadecimal digits at
    // 149; the root context at 186 is compared as raw bytes.
    EXPECT_EQ(std::string(passport.begin() + 149, passport.begin() + 181),
              platform::u8(QOR_ExtendedPassport::hexString(r1->mTransID())));
    EXPECT_EQ(QOR_ExtendedPassport::Bytes(passport.begin() + 186, passport.begin() + 202),
              *ZYRE2ETraceSettings::sharedManager().RootContext());
}

TEST_F(E2EDocumentTest, StepWithoutRequestsWritesNothingEvenWithUserActions) {
    // A recorded user action alone does not make a step worth writing: the step gives empty text
    // and the document leaves out its element.
    auto step = controller().createStep();
    ZYRE2ETraceStep::addUIAction();
    EXPECT_EQ(step->getXML(), u"");
    EXPECT_EQ(controller().getXML().find(u"TransactionStep"), std::u16string::npos);

    // With the action above this makes two, and the count below shows that writing the empty step
    // did not use up the first.
    ZYRE2ETraceStep::addUIAction();
    controller().createRequest();
    std::u16string xml = step->getXML();
    auto times = ZYRE2ETraceStep::userActionTimes();
    ASSERT_TRUE(times);
    EXPECT_EQ(count(*times, u" GMT"), 2u);
    // A space follows each time stamp, the last one included.
    EXPECT_TRUE(times->ends_with(u" "));
    EXPECT_NE(xml.find(u"<click_leftButton_timestamps>"), std::u16string::npos);
    // The action times are static and not tied to a step object; a new step clears them, so they
    // have to be read before it is created.
    controller().createStep();
    EXPECT_FALSE(ZYRE2ETraceStep::userActionTimes());
}

TEST_F(E2EDocumentTest, RecordElementsOfANewRequest) {
    controller().createStep();
    auto request = controller().createRequest();
    platform::Date sent = platform::Date::now();
    // Only the first-byte time is given, yet lastByteSent must appear with the same stamp.
    request->updateRequestWithValue(std::make_shared<platform::DateBox>(sent), u"firstByteSent");
    std::u16string xml = request->getXML();
    std::u16string stamp = ZYRE2ETimestamp::stringTimestampFromDate(sent);
    EXPECT_NE(xml.find(u"<firstByteSent>" + stamp + u"</firstByteSent>"), std::u16string::npos);
    EXPECT_NE(xml.find(u"<lastByteSent>" + stamp + u"</lastByteSent>"), std::u16string::npos);
    EXPECT_NE(xml.find(u"<requestLine><![CDATA[n.a.]]></requestLine>\r\n"), std::u16string::npos);
    // The placeholder for the header has its line break inside the CDATA section, unlike the one
    // for the request line.
    EXPECT_NE(xml.find(u"<requestHeader><![CDATA[n.a.\r\n]]></requestHeader>\r\n"), std::u16string::npos);
    EXPECT_NE(xml.find(u"<duration>0</duration>\r\n"), std::u16string::npos);
    // Fields without a value are left out entirely. The search text has no closing ">", so an
    // element with attributes would be found as well.
    for (const char16_t* absent : {u"requestURL", u"additionalInfo", u"responseFile", u"firstByteReceived"})
        EXPECT_EQ(xml.find(std::u16string(u"<") + absent), std::u16string::npos) << platform::u8(absent);
    EXPECT_FALSE(request->updateRequestWithValue(nullptr, u"x"));
}

TEST_F(E2EDocumentTest, ValuesAreEscapedAndCdataCannotBeClosedEarly) {
    auto transaction = controller().createTransactionWithName(u"a\"b<c>&d", u"");
    controller().createStep();
    auto request = controller().createRequest();
    // Entities are not recognised inside CDATA, so "]]>" has to be split over two sections: "]]"
    // ends the first and ">" begins the second. A parser joins them to the original text.
    request->updateRequestWithValue(platform::box(u"GET /x?a=]]><evil/> HTTP/1.1"), u"requestLine");
    // This field is ordinary element text, not CDATA, so its markup characters become entities.
    request->updateRequestWithValue(platform::box(u"</Message><injected/>&"), u"additionalInfo");
    std::u16string xml = controller().getXML();
    EXPECT_NE(xml.find(u"name=\"a&quot;b&lt;c&gt;&amp;d\""), std::u16string::npos);
    EXPECT_NE(xml.find(u"<requestLine><![CDATA[GET /x?a=]]]]><![CDATA[><evil/> HTTP/1.1]]></requestLine>"),
              std::u16string::npos);
    EXPECT_NE(xml.find(u"<additionalInfo>&lt;/Message&gt;&lt;injected/&gt;&amp;</additionalInfo>"),
              std::u16string::npos);
    // The same search for "<evil/>" would succeed, since that text stands unescaped inside a CDATA
    // section, where it is plain characters.
    EXPECT_EQ(xml.find(u"<injected/>"), std::u16string::npos);
}

TEST_F(E2EDocumentTest, TraceFlagsFollowTheLevel) {
    struct Case {
        int32_t level;
        const char16_t* flags;
    };
    // The step shows the two flag bytes in the reverse of their passport order: level 2 has 0x89
    // then 0x0A there and "0A89" here. Level 9 is invalid and gets the flags of level 2.
    for (Case c : {Case{1, u"0000"}, Case{2, u"0A89"}, Case{3, u"0D9F"}, Case{4, u"0800"}, Case{9, u"0A89"}}) {
        controller().setTraceLevel(c.level);
        // The level is set before the step is created, because the step's attributes are what
        // carries the flags.
        EXPECT_EQ(controller().createStep()->StepAttributes().get(u"traceflags"), c.flags) << c.level;
    }
    // The last case left the level at 9. The settings give the flags in lower case, the step in
    // upper case.
    controller().setTraceLevel(2);
    EXPECT_EQ(ZYRE2ETraceSettings::sharedManager().TraceFlagsAsString(), u"0a89");
}

TEST_F(E2EDocumentTest, FindsRequestsBySearchKeyAndPassport) {
    controller().createStep();
    auto first = controller().createRequest();
    auto second = controller().createRequest();
    EXPECT_TRUE(controller().setSearchKeyForRequest(second, u"Pedido-42"));
    EXPECT_FALSE(controller().setSearchKeyForRequest(first, std::nullopt));
    // The key was stored as "Pedido-42", so the lookup must ignore case.
    auto found = controller().getStepAndRequestForSearchValue(u"pedido-42");
    EXPECT_EQ(found.reqObj, second);
    EXPECT_EQ(found.stepObj, controller().currentStep());
    auto none = controller().getStepAndRequestForSearchValue(u"other");
    EXPECT_FALSE(none.reqObj);
    EXPECT_FALSE(none.stepObj);
    // The first request has no search key; its passport header, which contains its own transport
    // id, is enough to find it.
    EXPECT_EQ(controller().getStepAndRequestByPassportHeader(first->PassportHttpHeader()).reqObj, first);
}

TEST_F(E2EDocumentTest, EndedTransactionWritesOnlyItsFrame) {
    controller().createStep();
    controller().createRequest();
    controller().endTransaction();
    // After the end even the name attribute is gone from the opening tag, along with the step and
    // its request.
    EXPECT_EQ(controller().getXML(),
              u"<?xml version=\"1.0\" encoding=\"utf-8\"?><BusinessTransaction>\r\n</BusinessTransaction>\r\n");
}

TEST(E2ETimestamp, UsesTheCalendarYear) {
    // 31 December 2020 lies in the first week of 2021: a week-based year would write 2021.
    platform::Date date = *platform::parseGmt(u"2020-12-31 12:00:00.250", u"yyyy-MM-dd HH:mm:ss.SSS");
    std::u16string stamp = ZYRE2ETimestamp::stringTimestampFromDate(date);
    EXPECT_TRUE(stamp.starts_with(u"31.12.2020 ")) << platform::u8(stamp);
    EXPECT_NE(stamp.find(u".250 GMT"), std::u16string::npos);
    auto back = ZYRE2ETimestamp::datefromString(stamp);
    ASSERT_TRUE(back);
    // The quarter of a second survives the text form, which has three decimals, so the date read
    // back equals the original one.
    EXPECT_DOUBLE_EQ(back->timeIntervalSinceReferenceDate(), date.timeIntervalSinceReferenceDate());
}

TEST(E2ETimestamp, StampsFarFromNowWriteBackTheSameText) {
    // Read with one-digit hours and a tenth of a second; written back in full, and that text is stable.
    const auto date = ZYRE2ETimestamp::datefromString(u"06.05.3070 7:08:09.2 GMT");
    ASSERT_TRUE(date);
    const std::u16string written = ZYRE2ETimestamp::stringTimestampFromDate(*date);
    EXPECT_EQ(written, u"06.05.3070 07:08:09.200 GMT");
    const auto again = ZYRE2ETimestamp::datefromString(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(ZYRE2ETimestamp::stringTimestampFromDate(*again), written);
}

TEST_F(E2EDocumentTest, SendXmlPostsTheFormAndCountsUtf8Bytes) {
    testsupport::HttpTestServer server([](const testsupport::HttpRequest&) {
        testsupport::HttpReply reply;
        reply.status = 201;
        reply.reason = "Created";
        reply.body = "stored";
        return reply;
    });
    controller().createTransactionWithName(u"Sincronización Ñ", u"");
    controller().createStep();
    controller().createRequest();
    // Taken before the upload, so that the body the server receives can be compared with it.
    std::u16string xml = controller().getXML();

    std::vector<std::u16string> console;
    // The sink refers to the local vector, so it must be removed before the vector goes out of
    // scope.
    objectlayer::ZYRSystemLog::setSinkForTesting([&](const std::u16string& line) { console.push_back(line); });
    uint32_t status = controller().sendXML("http://127.0.0.1:" + std::to_string(server.port()) + "/some/app");
    objectlayer::ZYRSystemLog::setSinkForTesting(nullptr);
    EXPECT_EQ(status, 201u);
    // The status line and the answer's body are the last two lines; others may come before them.
    ASSERT_GE(console.size(), 2u);
    EXPECT_EQ(console[console.size() - 2], u"201: Created");
    EXPECT_EQ(console.back(), u"stored");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    // The path "/some/app" of the given address is replaced by the fixed upload path; host and
    // port are kept.
    EXPECT_EQ(request.target, "/E2EClientTraceUploadW/UploadForm.jsp");
    EXPECT_EQ(request.header("Content-Type"),
              "multipart/form-data; boundary=+QORClientPlugIn+---------------------------7d437a2c0496");
    // In a multipart body "--" precedes the boundary at the start of a part, and the closing
    // boundary has "--" after it as well.
    std::string expected =
        "--+QORClientPlugIn+---------------------------7d437a2c0496\r\n"
        "Content-Disposition: form-data; name=\"optionalFile\"; filename=\"BusinessTransaction.xml\"\r\n"
        "Content-Type: text/xml charaset=utf-8\r\n\r\n" +
        platform::u8(xml) + "\r\n--+QORClientPlugIn+---------------------------7d437a2c0496--\r\n";
    EXPECT_EQ(request.body, expected);
    // The length counts UTF-8 bytes; counting UTF-16 units would come out two short here and cut
    // off the end of the body.
    EXPECT_EQ(request.header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(platform::u8(xml).size(), xml.size() + 2);  // "ó" and "Ñ" take two bytes each
}

TEST_F(E2EDocumentTest, OnlyTheStartOfALongAnswerIsLogged) {
    // The first byte of "ñ" is the last one within the limit and its second byte lies just beyond.
    // The body has 100001 bytes more than the limit, and the log line reports that full size.
    const std::string body = std::string(ZYRE2ETraceController::kMaxLoggedResponseBytes - 1, 'a') + "\xC3\xB1" +
                             std::string(100000, 'b');
    testsupport::HttpTestServer server([&](const testsupport::HttpRequest&) {
        testsupport::HttpReply reply;
        reply.status = 500;
        reply.reason = "Internal Server Error";
        reply.body = body;
        return reply;
    });
    std::vector<std::u16string> console;
    objectlayer::ZYRSystemLog::setSinkForTesting([&](const std::u16string& line) { console.push_back(line); });
    // An error status is returned like a successful one; 0 is kept for the case without an answer,
    // as the next test shows.
    EXPECT_EQ(controller().sendXML("http://127.0.0.1:" + std::to_string(server.port()) + "/"), 500u);
    objectlayer::ZYRSystemLog::setSinkForTesting(nullptr);
    ASSERT_FALSE(console.empty());
    // The cut falls inside the two-byte character, so the shown part stops before it.
    const std::u16string expected = std::u16string(ZYRE2ETraceController::kMaxLoggedResponseBytes - 1, u'a') +
                                    u" ... (" + platform::u16(std::to_string(body.size())) + u" bytes)";
    EXPECT_EQ(console.back(), expected);
    EXPECT_EQ(ZYRE2ETraceController::loggedResponseBody("short"), u"short");
    // A body of exactly the limit is still shown whole, without the size note.
    const std::string exact(ZYRE2ETraceController::kMaxLoggedResponseBytes, 'c');
    EXPECT_EQ(ZYRE2ETraceController::loggedResponseBody(exact), platform::u16(exact));
}

TEST_F(E2EDocumentTest, SendXmlWithoutAnAnswerGivesZero) {
    // Starting and stopping a server yields a local port on which nothing listens any more; the
    // port is read before the stop.
    testsupport::LoopbackServer closed([](testsupport::ServerConnection&) {});
    uint16_t port = closed.port();
    closed.stop();
    EXPECT_EQ(controller().sendXML("http://127.0.0.1:" + std::to_string(port) + "/"), 0u);
    // Text that is not an address gives the same 0 as a refused connection, so the caller cannot
    // tell the two apart by the result.
    EXPECT_EQ(controller().sendXML("no url"), 0u);
}
