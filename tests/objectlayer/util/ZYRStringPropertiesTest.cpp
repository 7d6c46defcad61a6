/*
 * Checks a map from string to string: absent keys and values, replacement, case-sensitive keys,
 * and which views are copies. The size is checked after refused and no-effect calls, so an
 * unintended change shows. Key and value lists are detached from the map, while dictionary()
 * exposes its storage.
 */
#include "objectlayer/util/ZYRStringProperties.h"

#include <gtest/gtest.h>

#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {
namespace {

TEST(ZYRStringPropertiesTest, AbsentKeyIsRefusedAndAbsentValueRemoves) {
    auto map = ZYRStringProperties::getInstance();
    map->add(u"Cookie", u"a=1");
    try {
        // The key is refused before anything is stored, so the size below is still 1.
        map->addWithValue(std::nullopt, u"x");
        ADD_FAILURE() << "absent key accepted";
    } catch (const ZYRNullPointerException& e) {
        EXPECT_EQ(e.errorCode(), 22401);
    }
    EXPECT_EQ(map->size(), 1);

    map->addWithValue(u"Accept", u"*/*");
    // An absent value deletes the key rather than storing a null: the size goes from 1 to 2 and
    // back to 1.
    map->addWithValue(u"Accept", std::nullopt);
    EXPECT_FALSE(map->containsKey(u"Accept"));
    EXPECT_EQ(map->size(), 1);

    map->add(u"Cookie", u"b=2");
    EXPECT_EQ(map->size(), 1);
    EXPECT_EQ(map->item(u"Cookie"), u"b=2");
    map->add(u"cookie", u"c=3");  // case matters
    EXPECT_EQ(map->size(), 2);
}

TEST(ZYRStringPropertiesTest, AbsentArgumentsAreAnswered) {
    auto map = ZYRStringProperties::getInstance();
    map->add(u"k", u"v");
    EXPECT_EQ(map->item(std::nullopt), std::nullopt);
    EXPECT_EQ(map->item(u"other"), std::nullopt);
    EXPECT_FALSE(map->containsKey(std::nullopt));
    EXPECT_FALSE(map->containsValue(std::nullopt));
    EXPECT_TRUE(map->containsValue(u"v"));
    EXPECT_FALSE(map->containsValue(u"V"));
    map->remove(std::nullopt);
    map->remove(u"other");
    EXPECT_EQ(map->size(), 1);
    map->clear();
    EXPECT_EQ(map->size(), 0);
}

TEST(ZYRStringPropertiesTest, ListsAndDictionariesAreIndependentCopies) {
    auto map = ZYRStringProperties::getInstance();
    EXPECT_EQ(map->keys()->size(), 0);
    EXPECT_EQ(map->values()->size(), 0);
    map->add(u"a", u"same");
    map->add(u"b", u"same");
    // The list is a copy, so the extra key stays out of the map.
    map->keys()->add(u"c");
    EXPECT_EQ(map->size(), 2);
    EXPECT_EQ(map->values()->size(), 2);

    platform::DictionaryBox source{
        {u"h", platform::box(u"1")}, {u"n", platform::box(int32_t{2})}, {u"z", platform::NullBox::null()}};
    // Values are turned into text on construction, so the number 2 reads back as "2"; the entry
    // holding null is dropped.
    ZYRStringProperties copy(source);
    source.set(u"h", platform::box(u"changed"));
    source.set(u"new", platform::box(u"x"));
    EXPECT_EQ(copy.item(u"h"), u"1");
    EXPECT_EQ(copy.item(u"n"), u"2");
    EXPECT_FALSE(copy.containsKey(u"z"));
    EXPECT_FALSE(copy.containsKey(u"new"));

    copy.dictionary()->set(u"live", platform::box(u"yes"));  // the live dictionary is the map
    EXPECT_EQ(copy.item(u"live"), u"yes");
}

}  // namespace
}  // namespace objectlayer
