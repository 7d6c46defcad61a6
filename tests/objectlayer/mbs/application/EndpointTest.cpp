// The object layer's messaging endpoint without the server: dispatch of server messages to package channels and
// callable components, security-file chunks, the retry delays of queued requests, the client id file, and the
// binary JSON stream over a received body.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ApplicationFixture.h"
#include "messaging/common/CqdBinary.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/mbs/application/ZYRQdBinaryJsonInputStream.h"
#include "objectlayer/mbs/application/ZYRServerMessageDispatch.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace objectlayer {
namespace {

// Keeps each message with the text of its streamed body. A message without a stream adds an empty
// text, so both lists share their indexes.
class Recorder final : public ZYRMessageListener {
  public:
    void onMessage(const std::shared_ptr<ZYRJsonMessage>& message) override {
        messages.push_back(message);
        // A streamed body lives only during the dispatch: read it here.
        streamed.push_back(u"");
        // read() returns 0 at the end of the body, which ends the loop.
        if (const auto& stream = message->contentStream())
            for (char16_t c; (c = stream->read()) != 0;)
                streamed.back().push_back(c);
    }
    std::vector<std::shared_ptr<ZYRJsonMessage>> messages;
    std::vector<std::u16string> streamed;
};

// Answers to the name "survey" and keeps the envelope it was called with. The pointer is null if
// the envelope was not a JSON object.
class Component final : public ZYRCallableComponent {
  public:
    std::u16string name() const override { return u"survey"; }
    bool call(const std::shared_ptr<platform::Object>& envelope) override {
        received = std::dynamic_pointer_cast<ZYRJsonObject>(envelope);
        return true;
    }
    std::shared_ptr<ZYRJsonObject> received;
};

// Passes one server message to the dispatcher. The body is owned by a local and is gone when this
// returns, so a listener has to read a streamed body during the dispatch. A header of nullopt
// means that the message came without one.
bool dispatch(const std::optional<std::u16string>& header, const std::string& body) {
    CqdBinary binary;
    binary.SetData(body.data(), static_cast<UI32>(body.size()));
    return zyrDispatchServerMessage(header, &binary, static_cast<uint32_t>(body.size()));
}

// Passes one piece of a security file: `offset` is its position in the file, `size` the announced
// length of the whole file, and the last argument the length of this piece.
bool chunk(const std::u16string& type, int32_t offset, const std::string& bytes, int32_t size) {
    CqdBinary data;
    data.SetData(bytes.data(), static_cast<UI32>(bytes.size()));
    return ZYROCHandler::secFileProcess(type, offset, data, size, static_cast<uint32_t>(bytes.size()));
}

class EndpointTest : public ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        // Must precede the creation of the channels, because a new channel derives its client id
        // from this clock.
        ZYRQueueConnectionImpl::setClock(&clock);
        auto streamingProfile = ZYRConnectionProfile::getInstance();
        // Only the KOLVA:1.0 channel gets a streaming item; the default channel has none, so the
        // same kind of message is streamed on one and parsed on the other.
        streamingProfile->add(u"streaming", u"TRUE");
        kolva = ZYRQueueConnectionImpl::getInstance(streamingProfile, u"KOLVA:1.0");
        // Without a package name this is the default channel, the one also found under "DEFAULT".
        fallback = ZYRQueueConnectionImpl::getInstance();
        kolva->setListener(kolvaListener);
        fallback->setListener(defaultListener);
    }
    void TearDown() override {
        // Both clocks are held as plain pointers and the body limit is static, so none of them may
        // outlast the test. The fixture's clock is destroyed only after TearDown.
        ZYRQueueConnectionImpl::setClock(nullptr);
        ZYROCHandler::setClock(nullptr);
        ZYROCHandler::setMaxBodyBytes(ZYROCHandler::kDefaultMaxBodyBytes);
        ApplicationTest::TearDown();
    }
    std::u16string cid(const std::shared_ptr<ZYRQueueConnectionImpl>& channel) const {
        return platform::u16(std::to_string(channel->cidcachedvalue()));
    }

    platform::ManualClock clock{platform::Date(800000000.0)};
    std::shared_ptr<ZYRQueueConnectionImpl> kolva;
    std::shared_ptr<ZYRQueueConnectionImpl> fallback;
    std::shared_ptr<Recorder> kolvaListener = std::make_shared<Recorder>();
    std::shared_ptr<Recorder> defaultListener = std::make_shared<Recorder>();
};

// The result of the dispatch says whether the message was accepted, not whether it was delivered:
// a message with another client id is accepted and still reaches no listener.
TEST_F(EndpointTest, ServerMessagesGoToTheirPackagesChannelByTheDispatchRules) {
    enum Target { None, Kolva, Default };
    enum Content { Absent, EmptyObject, Array, Object, Stream };
    const std::u16string k = cid(kolva);
    const std::u16string d = cid(fallback);
    struct Case {
        std::u16string header;
        std::string body;
        bool accepted;
        Target target;
        Content content;
    };
    // An unknown or absent package goes to the default channel, and package names match regardless
    // of case ("kolva:1.0"). Bodies that are no JSON object or array, such as "x", arrive as an
    // empty object. "import" is streamed only where the channel's profile asks for it. A header
    // that is not a JSON object is refused.
    const Case cases[] = {
        {uR"({"method":"tcn"})", "{}", true, Default, EmptyObject},                   // a notification needs no cid
        {uR"({"method":"subscribe","pkg":"KOLVA:1.0"})", "{}", false, None, Absent},  // 1501: no cid
        {uR"({"method":"subscribe","cid":0,"pkg":"KOLVA:1.0"})", "{}", false, None, Absent},  // 1500
        {uR"({"method":"x","cid":)" + d + uR"(,"pkg":"OTHER"})", "{\"a\":1}", true, Default, Object},
        {uR"({"method":"x","cid":)" + k + uR"(,"pkg":"kolva:1.0"})", "[1,2]", true, Kolva, Array},
        {uR"({"method":"x","cid":)" + k + uR"(,"pkg":"KOLVA:1.0"})", "x", true, Kolva, EmptyObject},
        {uR"({"method":"x","cid":)" + k + uR"(,"pkg":"KOLVA:1.0"})", "xyz", true, Kolva, EmptyObject},
        {uR"({"method":"import","cid":)" + k + uR"(,"pkg":"KOLVA:1.0"})", "[\"\xc3\xb1\"]", true, Kolva, Stream},
        {uR"({"method":"import","cid":)" + d + uR"(})", "[3]", true, Default, Array},    // no streaming item
        {uR"({"method":"x","cid":12345,"pkg":"KOLVA:1.0"})", "{}", true, None, Absent},  // another cid: dropped
        {u"[]", "{}", false, None, Absent},
        {u"not json", "{}", false, None, Absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::u8(c.header) + " " + c.body);
        // The listeners collect over all cases, so each case looks at the growth of both lists;
        // this also shows that the other channel got nothing.
        const size_t kolvaBefore = kolvaListener->messages.size();
        const size_t defaultBefore = defaultListener->messages.size();
        EXPECT_EQ(dispatch(c.header, c.body), c.accepted);
        const auto& got = c.target == Kolva ? kolvaListener : defaultListener;
        EXPECT_EQ(kolvaListener->messages.size() - kolvaBefore, c.target == Kolva ? 1u : 0u);
        EXPECT_EQ(defaultListener->messages.size() - defaultBefore, c.target == Default ? 1u : 0u);
        if (c.target == None)
            continue;
        const auto& message = got->messages.back();
        // The size counts received bytes, not characters: the streamed body has 6 bytes but
        // decodes to 5 characters, as the n with tilde takes two bytes.
        EXPECT_EQ(message->size(), static_cast<int32_t>(c.body.size()));
        switch (c.content) {
            case EmptyObject:
                ASSERT_TRUE(std::dynamic_pointer_cast<ZYRJsonObject>(message->content()));
                EXPECT_EQ(std::dynamic_pointer_cast<ZYRJsonObject>(message->content())->size(), 0);
                break;
            case Array:
                EXPECT_TRUE(std::dynamic_pointer_cast<ZYRJsonArray>(message->content()));
                break;
            case Object:
                EXPECT_EQ(message->content()->description(), u"{\"a\":1}");
                break;
            case Stream:
                // A streamed message carries no parsed content; its text is what the recorder read
                // while the dispatch was running.
                EXPECT_FALSE(message->content());
                EXPECT_EQ(got->streamed.back(), u"[\"\u00f1\"]");
                break;
            case Absent:
                break;
        }
    }
}

TEST_F(EndpointTest, HeaderlessMessagesGoToTheNamedComponentAndLargeBodiesAreRefused) {
    auto component = std::make_shared<Component>();
    app->registerCallableComponent(component);
    // The envelope's "body" is a string that itself holds JSON, and the component name is read
    // from that inner text. The component receives the whole envelope, which is why "x" can be
    // read from it.
    const std::string envelope = R"({"body":"{\"__componentName__\":\"survey\"}","x":1})";
    EXPECT_TRUE(dispatch(u"{}", envelope));
    ASSERT_TRUE(component->received);
    EXPECT_EQ(component->received->getInt(u"x"), 1);
    // A name nobody registered is refused, and so is a body that is not an object.
    EXPECT_FALSE(dispatch(std::nullopt, R"({"body":"{\"__componentName__\":\"other\"}"})"));
    EXPECT_FALSE(dispatch(std::nullopt, "[]"));

    ZYROCHandler::setMaxBodyBytes(16);
    // The body has 22 bytes against a limit of 16. The client id is the channel's own, so the size
    // is what gets the message refused, before the listener hears of it.
    EXPECT_FALSE(dispatch(uR"({"method":"x","cid":)" + cid(fallback) + u"}", "[1,2,3,4,5,6,7,8,9,10]"));
    EXPECT_TRUE(defaultListener->messages.empty());
    CqdBinary big;
    big.SetData("0123456789abcdefXYZ", 19);
    // 19 bytes exceed the same limit. Called directly, the conversion throws, whereas the
    // dispatcher above reports the refusal by returning false.
    EXPECT_THROW(ZYROCHandler::content_from_qdbinary(big), ZYRBaseException);

    ZYRQueueConnectionImpl::forgetAllForTesting();
    ZYROCHandler::setMaxBodyBytes(ZYROCHandler::kDefaultMaxBodyBytes);
    EXPECT_FALSE(dispatch(uR"({"method":"tcn"})", "{}"));  // 1502: no channel at all
}

TEST_F(EndpointTest, SecurityFileChunksAreWrittenAtTheirOffsetAndOnlyTheLastAnnouncesTheFile) {
    const std::u16string path = *ZYROCHandler::getSecFileName(u"trustedCertificates");
    EXPECT_TRUE(path.ends_with(u"/kolvaet_trustedCertificates.crt"));
    EXPECT_TRUE(ZYROCHandler::getSecFileName(u"e2eeKey")->ends_with(u"/kolvaet_e2eeKey.key"));
    // The first two pieces cover bytes 0 to 5 and 6 to 11 of the 16 announced, so the file is
    // incomplete and nothing is reported yet.
    EXPECT_TRUE(chunk(u"trustedCertificates", 0, "first-", 16));
    EXPECT_TRUE(chunk(u"trustedCertificates", 6, "second", 16));
    EXPECT_TRUE(callback->settings.empty());
    EXPECT_FALSE(chunk(u"trustedCertificates", 14, "xx", 16));     // a gap: bytes 12 and 13 never came
    // 12 + 5 = 17 exceeds the announced 16.
    EXPECT_FALSE(chunk(u"trustedCertificates", 12, "last!", 16));  // past the announced size
    EXPECT_TRUE(callback->settings.empty());
    // The two refused pieces changed nothing, so 12 is still the next offset. 12 + 4 = 16
    // completes the file, and only now is it announced.
    EXPECT_TRUE(chunk(u"trustedCertificates", 12, "last", 16));
    EXPECT_EQ(fileText(path), "first-secondlast");
    ASSERT_EQ(callback->settings, std::vector<std::u16string>{path});
    auto settings = std::dynamic_pointer_cast<ZYRApplicationSettingsStore>(app->applicationSettings());
    // Completing the file also counts as the arrival of the certificates in the settings store,
    // which then gives out the path of the file, not its contents.
    EXPECT_TRUE(settings->certificateNotified());
    EXPECT_EQ(settings->getStringFromSettings(u"SyncTrustedCertificates"), path);

    // The file pushed again keeps its former bytes until the last chunk has come: a reader meanwhile (the
    // synchronisation's stream) reads it whole.
    EXPECT_TRUE(chunk(u"trustedCertificates", 0, "again-", 12));
    EXPECT_EQ(fileText(path), "first-secondlast");
    EXPECT_TRUE(chunk(u"trustedCertificates", 6, "pushed", 12));
    EXPECT_EQ(fileText(path), "again-pushed");

    // A first chunk replaces the file; an empty file is announced too.
    EXPECT_TRUE(chunk(u"trustedCertificates", 0, "new", 3));
    EXPECT_EQ(fileText(path), "new");
    // With an announced size of 0, the single empty piece is already the last one.
    EXPECT_TRUE(chunk(u"e2eeKey", 0, "", 0));
    EXPECT_TRUE(ZYROCHandler::getSyncE2EEEncryptionKey());
    // Three completed certificate files and one key file; the refused and the partial pieces added
    // nothing.
    EXPECT_EQ(callback->settings.size(), 4u);
    ZYROCHandler::deleteSecFile();
    EXPECT_FALSE(ZYROCHandler::getSyncTrustedCertificates());
    EXPECT_FALSE(ZYROCHandler::getSyncE2EEEncryptionKey());
}

TEST_F(EndpointTest, AFileTypeThatCouldLeaveTheDocumentsFolderIsRefused) {
    const auto outside = platform::ApplicationHome::root() / "escaped.crt";
    // Covers path separators of both kinds, dots and an empty type. The 65 letters are allowed
    // characters, so their number is what is refused. The last entry is built with an explicit
    // length, since the string would otherwise end at the embedded zero.
    for (const std::u16string& type :
         std::vector<std::u16string>{u"../../escaped", u"a/b", u"..", u"x.y", u"", u"a\\b", std::u16string(65, u'a'),
                                     std::u16string(u"nul\0x", 5)}) {
        SCOPED_TRACE(platform::u8(type));
        EXPECT_FALSE(ZYROCHandler::getSecFileName(type));
        // The write path refuses the same types by itself, so it does not depend on the caller
        // having asked for the file name first.
        EXPECT_FALSE(chunk(type, 0, "data", 4));
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(callback->settings.empty());
    // Letters, digits, underscore and hyphen are accepted.
    EXPECT_TRUE(ZYROCHandler::isValidSecFileType(u"trusted_Certificates-2"));
}

// asyncResponse takes a request id and the code of its last answer and returns the seconds to wait
// before a retry, 0 after success, or -1 when the request is to be dropped.
TEST_F(EndpointTest, EachQueuedRequestBacksOffOnItsOwnAndFinalErrorsAreDropped) {
    platform::ManualClock retryClock;
    ZYROCHandler::setClock(&retryClock);
    std::vector<long> delays;
    for (int i = 0; i < 11; ++i)
        delays.push_back(ZYROCHandler::asyncResponse(7, 1300));
    // The delay starts at 5 and doubles: the ninth failure gives 1280, and the tenth would give
    // 2560 but is capped at 1800.
    EXPECT_EQ(delays, (std::vector<long>{5, 10, 20, 40, 80, 160, 320, 640, 1280, 1800, 1800}));
    // Another request starts at 5, and a success of it does not reset request 7.
    EXPECT_EQ(ZYROCHandler::asyncResponse(8, 6400), 5);
    EXPECT_EQ(ZYROCHandler::asyncResponse(8, 0), 0);
    EXPECT_EQ(ZYROCHandler::asyncResponse(7, 1300), 1800);
    EXPECT_EQ(ZYROCHandler::asyncResponse(7, 0), 0);
    // The success just before removed the request's history, so the next failure starts at 5 and
    // not at 1800.
    EXPECT_EQ(ZYROCHandler::asyncResponse(7, 571), 5);
    // 1299 is final while 1300 above is retried. A final code also clears the history, which is
    // why request 9 starts at 5 in each round.
    for (int32_t final : {1000, 1200, 1299}) {
        EXPECT_EQ(ZYROCHandler::asyncResponse(9, 571), 5);
        EXPECT_EQ(ZYROCHandler::asyncResponse(9, final), -1) << final;
    }
    EXPECT_EQ(ZYROCHandler::trackedRequestsForTesting(), 1u);  // only request 7 is still failing
    // A request the queue gave up on without a last answer is forgotten in time.
    retryClock.advance(ZYROCHandler::kForgetAfter + 1);
    EXPECT_EQ(ZYROCHandler::asyncResponse(10, 571), 5);
    // The call for request 10 cleared away the old entry of request 7, leaving just its own.
    EXPECT_EQ(ZYROCHandler::trackedRequestsForTesting(), 1u);
    // Had the entry survived, this second failure in a row would give 10.
    EXPECT_EQ(ZYROCHandler::asyncResponse(7, 571), 5);
}

// A client id is a time in seconds taken from the clock. Subscribing and unsubscribing each take a
// new one and keep the one before, and both are stored in a file so that late answers can still be
// recognised after a restart.
TEST_F(EndpointTest, ClientIdsFollowSubscriptionsAndFilterTheMessagesOfTheirChannel) {
    const auto channel = ZYRQueueConnectionImpl::getInstance(nullptr, u"p1");
    // The same channel comes back although the case of the name differs and a profile is passed
    // this time.
    EXPECT_EQ(ZYRQueueConnectionImpl::getInstance(ZYRConnectionProfile::getInstance(), u"P1"), channel);
    EXPECT_EQ(ZYRQueueConnectionImpl::findInstanceForPackage(u"DEFAULT"), fallback);
    const std::u16string file = channel->cidfilename();
    EXPECT_TRUE(file.ends_with(u"/Documents/p1_cid.txt"));
    const uint32_t first = channel->cidcachedvalue();
    // 800000000 seconds after 2001-01-01 is 1778307200 in Unix time.
    EXPECT_EQ(first, 1778307200u - 1243814400u);
    // The file holds the current id on the first line and the previous one on the second. A new
    // channel has no previous id and stores its first id twice.
    EXPECT_EQ(fileText(file), std::to_string(first) + "\n" + std::to_string(first));

    auto message = [](const std::u16string& headers) {
        auto m = ZYRJsonMessage::getInstance();
        m->setHeaders(std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(headers)));
        return m;
    };
    clock.advance(10);
    // Sending the subscription makes the id of the new clock reading current and moves the old one
    // to previous.
    channel->send(message(uR"({"method":"subscribe"})"));
    EXPECT_EQ(channel->cidcachedvalue(), first + 10);
    EXPECT_EQ(channel->previouscidcachedvalue(), first);
    clock.advance(10);
    channel->send(message(uR"({"method":"unsubscribe","upa":"secret"})"));
    const uint32_t current = first + 20;
    EXPECT_EQ(channel->cidcachedvalue(), current);
    // Only one former id is kept: `first` has dropped out of the file.
    EXPECT_EQ(fileText(file), std::to_string(current) + "\n" + std::to_string(first + 10));

    // A restart reads both ids back from the file.
    ZYRQueueConnectionImpl::forgetAllForTesting();
    const auto reopened = ZYRQueueConnectionImpl::getInstance(nullptr, u"p1");
    EXPECT_EQ(reopened->cidcachedvalue(), current);
    // The clock has not moved since the last send, so a newly made id would equal `current` too.
    // The previous id, ten seconds older, is what shows that the file was read.
    EXPECT_EQ(reopened->previouscidcachedvalue(), first + 10);

    auto listener = std::make_shared<Recorder>();
    reopened->setListener(listener);
    const std::string now = std::to_string(current);
    const std::string before = std::to_string(first + 10);
    struct Case {
        std::string headers;
        bool notification;
        bool delivered;
    };
    // The current id is delivered. The previous id is delivered for an unsubscribe result or when
    // the message is passed as a notification; the method name "tcn" alone does not do it. A
    // message without an id is dropped.
    const Case cases[] = {
        {R"({"method":"x","cid":)" + now + "}", false, true},
        {R"({"method":"unsubscribeResult","cid":)" + before + "}", false, true},
        {R"({"method":"tcn","cid":)" + before + "}", false, false},
        {R"({"method":"tcn","cid":)" + before + "}", true, true},
        {R"({"method":"x"})", false, false},
    };
    for (const Case& c : cases) {
        const size_t n = listener->messages.size();
        reopened->dispatchReceivedMessage(message(platform::u16(c.headers)), c.notification);
        EXPECT_EQ(listener->messages.size() - n, c.delivered ? 1u : 0u) << c.headers;
    }
}

TEST_F(EndpointTest, TheBinaryStreamReadsABodyBlockByBlockAndDecodesUtf8AcrossBlocks) {
    std::string body(600000, 'a');
    // A repeating alphabet instead of one letter, so that a block read twice or left out shifts
    // the text and shows up in the comparison.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + i % 26);
    CqdBinary binary;
    binary.SetData(body.data(), static_cast<UI32>(body.size()));
    auto stream = ZYRQdBinaryJsonInputStream::streamWithQdBinary(&binary);
    size_t n = 0;
    bool same = true;
    // The body contains no zero byte, so the first 0 returned is the end, and `n` counts the
    // characters read before it.
    for (char16_t c; (c = stream->read()) != 0; ++n)
        same = same && c == static_cast<char16_t>(body[n]);
    EXPECT_EQ(n, body.size());
    EXPECT_TRUE(same);
    // Reading on after the end keeps returning 0.
    EXPECT_EQ(stream->read(), 0);

    stream = ZYRQdBinaryJsonInputStream::streamWithQdBinary(&binary);
    EXPECT_EQ(stream->skip(550000), 550000);
    EXPECT_EQ(stream->read(), static_cast<char16_t>(body[550000]));
    // 550000 skipped and one read leave 600000 - 550001 = 49999; skip returns what it really
    // passed over, not what was asked for.
    EXPECT_EQ(stream->skip(100000), 49999);
    EXPECT_EQ(stream->read(), 0);
    EXPECT_FALSE(stream->markSupported());
    try {
        // Marking is refused with an exception carrying code 1504, in line with markSupported()
        // above.
        stream->mark();
        FAIL();
    } catch (const ZYRAbstractOperationException& e) {
        EXPECT_EQ(e.errorCode(), 1504);
    }

    // Two-, three- and four-byte characters straddling a 1,024-byte block boundary, and bad bytes.
    for (size_t cut = 1021; cut <= 1024; ++cut) {
        const std::string text = std::string(cut, ' ') + "\"\xc3\xb1\xe2\x82\xac\xf0\x9f\x98\x80\"" + "\xff";
        CqdBinary utf8;
        utf8.SetData(text.data(), static_cast<UI32>(text.size()));
        auto small = ZYRQdBinaryJsonInputStream::streamWithQdBinary(&utf8, 1024);
        std::u16string got;
        char16_t block[100];
        // Two things end the loop: a count of zero or less, or a block whose last unit is the 0 of
        // the end, which is not part of the text.
        for (int32_t k; (k = small->readBlock(block, 100)) > 0;) {
            got.append(block, static_cast<size_t>(k));
            if (got.back() == 0) {  // the end may close a block
                got.pop_back();
                break;
            }
        }
        // The four-byte character comes out as two UTF-16 units, and the lone byte 0xff becomes
        // the replacement character U+FFFD without stopping the read.
        EXPECT_EQ(got, std::u16string(cut, u' ') + u"\"\u00f1\u20ac\U0001F600\"\ufffd") << cut;
    }
}

}  // namespace
}  // namespace objectlayer
