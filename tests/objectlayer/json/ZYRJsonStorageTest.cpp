// The storage that parsed values keep in their parser's arena: the text of strings and numbers (ZYRJsonText) and
// the member arrays of objects (ZYRJsonMemberList), through every reader and when the values are changed later.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "objectlayer/json/ZYRJson.h"
#include "objectlayer/json/ZYRJsonInputStream.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/json/ZYRJsonStreamParser.h"
#include "objectlayer/json/ZYRJsonText.h"
#include "objectlayer/json/ZYRJsonValueArena.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using platform::ObjectPtr;

std::shared_ptr<ZYRJsonArray> asArray(const ObjectPtr& value) {
    return std::static_pointer_cast<ZYRJsonArray>(value);
}

// The same JSON text through the UTF-8 reader, the UTF-16 reader and the stream parser.
std::vector<std::shared_ptr<ZYRJsonArray>> readAllWays(const std::u16string& text) {
    auto parser = ZYRJsonStreamParser::parserFromInputStream(ZYRJsonStringInputStream::streamWithString(text));
    return {asArray(ZYRJsonReader::readUtf8(*platform::utf16ToUtf8(text))), asArray(ZYRJsonReader::read(text)),
            parser->getNextArray()};
}

// Texts on each side of the places where a text moves from inline storage to a cell and from a cell to the heap,
// ASCII and not, plain and escaped, as strings and as number literals; each reads back whole and writes back the
// same.
TEST(ZYRJsonStorageTest, TextsOfEveryLengthAndKindReadBackWhole) {
    const std::size_t maxCell = ZYRJsonText::kMaxCellUnits;
    std::vector<std::u16string> texts;
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                               std::size_t{100}, maxCell - 1, maxCell, maxCell + 1, 3 * maxCell}) {
        texts.push_back(std::u16string(length, u'a'));
        if (length >= 2)
            texts.push_back(std::u16string(length - 2, u'x') + u"\u00f1\u20ac");  // two- and three-byte UTF-8
    }
    texts.push_back(u"Bodega 12 Mu\u00f1oz \U0001F37A");  // a surrogate pair from four bytes
    texts.push_back(u"L\u00ednea \"uno\"\n\ttab \\ ruta, long enough for a cell");  // escapes in and out
    // Raw in the text read, so that the readers convert them; the last one escaped, so that it decodes.
    std::u16string json = u"[";
    std::u16string written = u"[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i + 1 < texts.size())
            json += u"\"" + texts[i] + u"\"";
        else
            ZYRJsonWriter::appendQuoted(json, texts[i]);
        json += u",";
        ZYRJsonWriter::appendQuoted(written, texts[i]);
        written += u",";
    }
    json += u"12345678901234567890.5000000000,-7,1e5]";
    written += u"12345678901234567890.5000000000,-7,1e5]";

    for (const auto& array : readAllWays(json)) {
        ASSERT_EQ(array->size(), static_cast<int32_t>(texts.size() + 3));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(array->getString(static_cast<int32_t>(i)), texts[i]);
        }
        EXPECT_EQ(ZYRJsonValue::getJsonNumber(array->item(static_cast<int32_t>(texts.size())))->value(),
                  u"12345678901234567890.5000000000");
        EXPECT_EQ(array->toString(), written);
    }
}

// A parsed string or number copied, changed or kept alone behaves as one made by hand.
TEST(ZYRJsonStorageTest, ParsedTextsCanBeCopiedChangedAndKept) {
    std::shared_ptr<ZYRJsonString> kept;
    std::shared_ptr<ZYRJsonNumber> number;
    ZYRJsonString copy;
    {
        auto array = asArray(ZYRJsonReader::readUtf8("[\"a text long enough for a cell\",\"second text in a cell\","
                                                     "1234567890.0000000001]"));
        kept = ZYRJsonValue::getJsonString(array->item(0));
        number = ZYRJsonValue::getJsonNumber(array->item(2));
        copy = *ZYRJsonValue::getJsonString(array->item(1));
        ZYRJsonString constructed(*kept);
        kept->setValue(u"changed, and long enough for the heap");
        EXPECT_EQ(constructed.value(), u"a text long enough for a cell");
    }
    EXPECT_EQ(kept->value(), u"changed, and long enough for the heap");
    EXPECT_EQ(copy.value(), u"second text in a cell");
    EXPECT_EQ(number->value(), u"1234567890.0000000001");
    number->setValue(u"2");
    EXPECT_EQ(number->toString(), u"2");
}

// ZYRJsonText on its own: moving takes the cell, copying makes storage of its own, assigning gives the old cell
// back; the arena goes before the texts.
TEST(ZYRJsonStorageTest, TextCellsMoveCopyAndGoBack) {
    const std::u16string longText(40, u'z');
    std::vector<ZYRJsonText> texts;
    {
        ZYRJsonValueArena arena;
        for (int i = 0; i < 200; ++i)
            texts.push_back(ZYRJsonText::copyOf(arena, longText + std::u16string(1, static_cast<char16_t>(u'A' + i % 26))));
    }
    ZYRJsonText moved(std::move(texts[0]));
    EXPECT_EQ(moved.view(), longText + u"A");
    EXPECT_EQ(texts[0].view(), u"");
    ZYRJsonText copied(texts[1]);
    texts[1] = ZYRJsonText(u"short");
    EXPECT_EQ(copied.view(), longText + u"B");
    texts[2] = std::move(texts[3]);
    EXPECT_EQ(texts[2].view(), longText + u"D");
    texts[4] = texts[5];
    EXPECT_EQ(texts[4].view(), texts[5].view());
    texts[6] = ZYRJsonText(u"assigned, and long enough for the heap");
    EXPECT_EQ(texts[6].view(), u"assigned, and long enough for the heap");
    for (std::size_t i = 7; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].view(), longText + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
}

// A parsed object's members sit in an array of exactly their number; adding past it, removing, replacing and
// clearing work as on an object built by hand, across the size where look-ups start using the index. Objects too
// large for a cell and objects with a repeated name read as well.
TEST(ZYRJsonStorageTest, ParsedObjectsGrowAndShrinkAsBuiltOnes) {
    for (const auto& array : readAllWays(u"[{\"A\":1,\"LONG_MEMBER_NAME\":\"x\",\"C\":null},{\"K\":1,\"K\":2}]")) {
        auto object = array->getObject(0);
        for (int i = 0; i < 30; ++i)
            object->setInt(u"N" + std::u16string(1, static_cast<char16_t>(u'a' + i)), i);
        ASSERT_EQ(object->size(), 33);
        EXPECT_EQ(object->getInt(u"A"), 1);
        EXPECT_EQ(object->getString(u"LONG_MEMBER_NAME"), u"x");
        EXPECT_TRUE(object->containsKey(u"C"));
        EXPECT_EQ(object->getInt(u"Nz"), 25);
        object->remove(u"LONG_MEMBER_NAME");
        object->setInt(u"A", 10);
        EXPECT_EQ(object->members()[0].first, u"A");
        EXPECT_EQ(object->members()[1].first, u"C");
        EXPECT_EQ(object->getInt(u"A"), 10);
        EXPECT_EQ(object->getInt(u"Nb"), 1);
        object->clear();
        object->setBoolean(u"only", true);
        EXPECT_EQ(object->toString(), u"{\"only\":true}");

        auto repeated = array->getObject(1);
        EXPECT_EQ(repeated->size(), 1);
        EXPECT_EQ(repeated->getInt(u"K"), 2);
        repeated->setInt(u"L", 3);
        EXPECT_EQ(repeated->toString(), u"{\"K\":2,\"L\":3}");
    }

    std::u16string large = u"{";
    for (int i = 0; i < 300; ++i)
        large += (i ? u",\"m" : u"\"m") + platform::u16(std::to_string(i)) + u"\":" + platform::u16(std::to_string(i));
    large += u"}";
    auto object = std::static_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(large));
    ASSERT_EQ(object->size(), 300);
    EXPECT_EQ(object->getInt(u"m299"), 299);
    EXPECT_EQ(object->toString(), large);
}

// Copies of a parsed object's member list are lists of their own.
TEST(ZYRJsonStorageTest, MemberListsCopyAndMove) {
    auto object = std::static_pointer_cast<ZYRJsonObject>(ZYRJsonReader::readUtf8("{\"a\":1,\"b\":\"two\"}"));
    ZYRJsonMemberList list;
    for (const auto& member : object->members())
        list.emplace_back(member);
    ZYRJsonMemberList copy(list);
    list.erase(0);
    ASSERT_EQ(copy.size(), 2U);
    EXPECT_EQ(copy[0].first, u"a");
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].first, u"b");
    ZYRJsonMemberList moved(std::move(copy));
    EXPECT_EQ(moved.size(), 2U);
    EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from list is empty
    copy = moved;
    moved = std::move(list);
    EXPECT_EQ(copy.size(), 2U);
    EXPECT_EQ(moved.size(), 1U);
}

}  // namespace
}  // namespace objectlayer
