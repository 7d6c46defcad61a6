/*
 * Checks that a message writes its headers and content as one JSON object and that parse builds an
 * equal message from such text. Messages are filled through setters or through parse and then
 * compared by their written text. Bad input surfaces as a ZYRJsonException, which parseError turns
 * into a string so that a test can compare it.
 */
#include "objectlayer/json/ZYRJsonMessage.h"

#include <gtest/gtest.h>

#include "objectlayer/json/ZYRJson.h"
#include "objectlayer/json/ZYRJsonInputStream.h"
#include "objectlayer/util/MBOLogger.h"

namespace objectlayer {
namespace {

std::u16string parseError(std::u16string_view text) {
    try {
        ZYRJsonMessage::parse(text);
    } catch (const ZYRJsonException& e) {
        return e.message().value_or(u"(absent)");
    }
    return u"(no error)";
}

TEST(ZYRJsonMessageTest, WritesHeadersAndContent) {
    auto message = ZYRJsonMessage::getInstance();
    // A new message has an empty headers object, not null, so line by line callers can fill
    // headers() directly.
    EXPECT_EQ(message->toString(), u"{\"headers\":{},\"content\":null}");
    message->headers()->setString(u"method", u"import");
    auto content = ZYRJsonArray::getInstance();
    content->addInt(1);
    content->addString(u"dos");
    message->setContent(content);
    // The stream and the size stay out of the written text.
    message->setContentStream(ZYRJsonStringInputStream::streamWithString(u"[]"));
    message->setSize(42);
    EXPECT_EQ(message->description(), u"{\"headers\":{\"method\":\"import\"},\"content\":[1,\"dos\"]}");

    message->setHeaders(nullptr);
    EXPECT_EQ(message->toString(), u"{\"headers\":null,\"content\":[1,\"dos\"]}");
}

TEST(ZYRJsonMessageTest, ParseRoundTrip) {
    const std::u16string text = u"{\"headers\":{\"method\":\"import\",\"pk\":7},\"content\":[3,null,{\"a\":\"b\"},1]}";
    auto message = ZYRJsonMessage::parse(text);
    ASSERT_TRUE(message->headers());
    EXPECT_EQ(message->headers()->getString(u"method"), u"import");
    EXPECT_EQ(ZYRJsonValue::getArray(message->content())->size(), 4);
    // Parsing fills headers and content alone; the stream stays null and the size 0.
    EXPECT_EQ(message->contentStream(), nullptr);
    EXPECT_EQ(message->size(), 0);
    EXPECT_EQ(message->toString(), text);
}

TEST(ZYRJsonMessageTest, ParseWithoutMembers) {
    // Without a headers member the headers are null, unlike the empty object of a new message.
    auto empty = ZYRJsonMessage::parse(u"{}");
    EXPECT_EQ(empty->headers(), nullptr);
    EXPECT_EQ(empty->content(), nullptr);

    MBOLogger::setSinkForTesting([](const std::u16string&) {});
    auto absent = ZYRJsonMessage::parse(std::optional<std::u16string>());
    MBOLogger::setSinkForTesting({});
    EXPECT_EQ(absent->headers(), nullptr);
    EXPECT_EQ(absent->content(), nullptr);

    auto scalar = ZYRJsonMessage::parse(u"{\"headers\":null,\"content\":\"x\"}");
    EXPECT_EQ(scalar->headers(), nullptr);
    EXPECT_EQ(ZYRJsonValue::getString(scalar->content()), u"x");
}

TEST(ZYRJsonMessageTest, ParseErrors) {
    EXPECT_EQ(parseError(u"[1,\"a\",{\"b\":null}]"), u"expected object, found [1,\"a\",{\"b\":null}]");
    EXPECT_EQ(parseError(u"\"text\""), u"expected object, found \"text\"");
    EXPECT_EQ(parseError(u"{\"headers\":12}"), u"expected object, found 12");
    // The inner brace closes the headers, so the outer object is the unclosed one.
    EXPECT_EQ(parseError(u"{\"headers\":{}"), u"missing '}' at end of object");
}

}  // namespace
}  // namespace objectlayer
