#include "objectlayer/json/ZYRJsonValueArena.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "objectlayer/json/ZYRJson.h"
#include "objectlayer/json/ZYRJsonInputStream.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/json/ZYRJsonStreamParser.h"

namespace objectlayer {
namespace {

using platform::ObjectPtr;

// An array of `count` small records: enough values to fill many of the arena's blocks.
std::u16string records(int count) {
    std::u16string text = u"[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += u',';
        const std::u16string n(1, u"0123456789"[i % 10]);
        text += u"{\"ID\":" + n + u",\"NAME\":\"record number " + n + u" with a long name\",\"ON\":true,\"T\":[" +
                n + u",null]}";
    }
    text += u"]";
    return text;
}

// Values kept from a tree stay whole after the tree, the reader and the rest of their blocks are gone, and can
// still be changed; the ones from the stream parser outlive the parser.
TEST(ZYRJsonValueArenaTest, KeptValuesOutliveTheirTree) {
    constexpr int kCount = 3000;
    std::vector<std::shared_ptr<ZYRJsonObject>> kept;
    std::shared_ptr<ZYRJsonString> name;
    std::shared_ptr<ZYRJsonArray> tags;
    {
        auto tree = std::static_pointer_cast<ZYRJsonArray>(ZYRJsonReader::read(records(kCount)));
        ASSERT_EQ(tree->size(), kCount);
        for (int i : {0, 1, kCount / 2, kCount - 1})
            kept.push_back(tree->getObject(i));
        name = std::static_pointer_cast<ZYRJsonString>(kept[2]->item(u"NAME"));
        tags = kept[3]->getArray(u"T");
    }
    kept[1].reset();  // a neighbour in the same block goes first
    EXPECT_EQ(kept[0]->toString(), u"{\"ID\":0,\"NAME\":\"record number 0 with a long name\",\"ON\":true,\"T\":[0,null]}");
    EXPECT_EQ(name->value(), u"record number 0 with a long name");
    kept[2].reset();  // the string outlives the object that held it
    EXPECT_EQ(name->value(), u"record number 0 with a long name");
    name->setValue(u"changed");
    EXPECT_EQ(name->toString(), u"\"changed\"");
    tags->addString(u"more");
    EXPECT_EQ(tags->toString(), u"[9,null,\"more\"]");

    std::shared_ptr<ZYRJsonArray> streamed;
    {
        auto parser = ZYRJsonStreamParser::parserFromInputStream(ZYRJsonStringInputStream::streamWithString(records(500)));
        streamed = parser->getNextArray();
    }
    ASSERT_EQ(streamed->size(), 500);
    EXPECT_EQ(streamed->getObject(499)->getString(u"NAME"), u"record number 9 with a long name");
}

// The values of one tree, released on several threads at once: each block goes exactly when its last cell does.
TEST(ZYRJsonValueArenaTest, ValuesReleasedOnOtherThreads) {
    constexpr int kThreads = 4;
    constexpr int kCount = 4000;
    auto tree = std::static_pointer_cast<ZYRJsonArray>(ZYRJsonReader::read(records(kCount)));
    std::vector<std::vector<ObjectPtr>> shares(kThreads);
    for (int i = 0; i < kCount; ++i) {
        auto record = tree->getObject(i);
        for (const auto& member : record->members()) {
            if (member.second)
                shares[static_cast<std::size_t>(i % kThreads)].push_back(member.second);
        }
        shares[static_cast<std::size_t>((i + 1) % kThreads)].push_back(record);
    }
    tree.reset();
    std::vector<std::thread> threads;
    std::vector<std::size_t> described(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&shares, &described, t] {
            auto& mine = shares[static_cast<std::size_t>(t)];
            while (!mine.empty()) {
                described[static_cast<std::size_t>(t)] += mine.back()->description().size();
                mine.pop_back();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t count : described)
        EXPECT_GT(count, 0U);
}

// Small messages reuse the block that their thread kept from the one before; a value kept from one survives the
// thread that read it, and the block it holds goes to whichever thread releases it last.
TEST(ZYRJsonValueArenaTest, SmallMessagesOnThreadsThatEnd) {
    std::vector<ObjectPtr> kept;
    std::thread reader([&kept] {
        for (int i = 0; i < 200; ++i) {
            auto header = ZYRJsonReader::readUtf8("{\"method\":\"import\",\"clientId\":\"device-" + std::to_string(i) +
                                                  "\",\"seq\":" + std::to_string(i) + "}");
            if (i % 50 == 0)
                kept.push_back(std::static_pointer_cast<ZYRJsonObject>(header)->item(u"clientId"));
        }
    });
    reader.join();
    ASSERT_EQ(kept.size(), 4U);
    EXPECT_EQ(kept[3]->description(), u"\"device-150\"");
    std::thread releaser([&kept] { kept.erase(kept.begin(), kept.begin() + 2); });
    releaser.join();
    auto again = ZYRJsonReader::readUtf8("{\"seq\":1}");
    EXPECT_EQ(again->description(), u"{\"seq\":1}");
    EXPECT_EQ(kept[0]->description(), u"\"device-100\"");
    kept.clear();
}

// The arena on its own: cells of every size the value types need, given back in any order, the arena gone first.
TEST(ZYRJsonValueArenaTest, CellsOfMixedSizesInAnyOrder) {
    std::vector<ObjectPtr> values;
    {
        ZYRJsonValueArena arena;
        for (int i = 0; i < 5000; ++i) {
            switch (i % 4) {
                case 0:
                    values.push_back(arena.make<ZYRJsonString>(std::u16string(static_cast<std::size_t>(i % 40), u'x')));
                    break;
                case 1:
                    values.push_back(arena.make<ZYRJsonBoolean>(i % 3 == 0));
                    break;
                case 2:
                    values.push_back(arena.make<ZYRJsonObject>());
                    break;
                default:
                    values.push_back(arena.make<ZYRJsonArray>(3));
                    break;
            }
        }
    }
    for (std::size_t i = 0; i < values.size(); i += 2)
        values[i].reset();  // every other cell: each block is left part alive
    for (std::size_t i = 1; i < values.size(); i += 2)
        ASSERT_NE(values[i], nullptr);
    EXPECT_EQ(values[1]->description(), u"false");
    EXPECT_EQ(values[4999]->description(), u"[]");
    values.clear();
}

}  // namespace
}  // namespace objectlayer
