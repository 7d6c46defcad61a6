/*
 * Checks the maps that index metadata records by name: attributes, operations, classes, entities
 * and services. Each is given a list, keeps that same list object and fills a dictionary from the
 * records of its kind. The list and the dictionary then change independently, so an entry can be
 * missing from one and present in the other. The service map differs in that it fills its
 * dictionary in a separate step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaData.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMap.h"
#include "objectlayer/query/metadata/ZYRClassMetaData.h"
#include "objectlayer/query/metadata/ZYREntityMetaData.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYROperationMap.h"
#include "objectlayer/query/metadata/ZYRServiceMap.h"
#include "objectlayer/query/metadata/ZYRServiceMetaData.h"
#include "objectlayer/util/ZYRBasicTypes.h"

namespace objectlayer {
namespace {

// Makes a record with just an ident and a name. The ident lets a test tell two records of the same
// name apart.
ZYRAttributeMetaDataRBS::Ptr attribute(int32_t id, std::u16string name) {
    auto record = ZYRAttributeMetaDataRBS::getInstance();
    record->setIdent(id);
    record->setName(std::move(name));
    return record;
}

// Sorts the keys so that the comparisons do not depend on the order in which a map lists them. An
// absent entry is turned into a visible marker, so it would show up as a difference.
std::vector<std::u16string> sortedKeys(const ZYRStringList& keys) {
    std::vector<std::u16string> result;
    for (int32_t i = 0; i < keys.size(); ++i)
        result.push_back(keys.item(i).value_or(u"(absent)"));
    std::sort(result.begin(), result.end());
    return result;
}

TEST(MetadataAttributeMap, IndexesBothFamiliesByExactNameAndSkipsOtherObjects) {
    auto generated = attribute(1, u"PDV_KEY");
    auto plain = ZYRAttributeMetaData::getInstance();
    plain->setName(u"pending");
    auto list = ZYRObjectList::getInstance();
    list->add(generated);
    list->add(plain);
    // The string and the null stay in the list but are skipped when it is indexed: four members
    // give two values.
    list->add(platform::box(u"not a record"));
    list->add(nullptr);

    auto map = ZYRAttributeMap::getInstance();
    map->setAttributes(list);
    EXPECT_EQ(map->attributes(), list);
    EXPECT_EQ(map->item(u"PDV_KEY"), generated);
    EXPECT_EQ(map->item(u"pending"), plain);
    // Case matters, so the lower-case spelling finds nothing.
    EXPECT_EQ(map->item(u"pdv_key"), nullptr);
    EXPECT_EQ(sortedKeys(*map->keys()), (std::vector<std::u16string>{u"PDV_KEY", u"pending"}));
    EXPECT_EQ(map->values()->size(), 2);
}

TEST(MetadataAttributeMap, SettingTheSameListAgainChangesNothing) {
    auto list = ZYRObjectList::getInstance();
    list->add(attribute(1, u"a"));
    auto map = ZYRAttributeMap::getInstance();
    map->setAttributes(list);
    map->remove(u"a");
    // Same list: not indexed again, so the removed entry stays removed even though the list grew meanwhile.
    list->add(attribute(2, u"b"));
    map->setAttributes(list);
    EXPECT_FALSE(map->containsKey(u"a"));
    EXPECT_FALSE(map->containsKey(u"b"));
    // Both records are still in the list, because remove took "a" out of the dictionary only. To
    // index a changed list again, a different list object has to be set.
    EXPECT_EQ(map->attributes()->size(), 2);
}

TEST(MetadataAttributeMap, LaterDuplicateWinsAndEarlierEntriesStay) {
    auto first = attribute(1, u"dup");
    auto second = attribute(2, u"dup");
    auto earlier = ZYRObjectList::getInstance();
    earlier->add(attribute(3, u"old"));
    auto map = ZYRAttributeMap::getInstance();
    map->setAttributes(earlier);

    auto list = ZYRObjectList::getInstance();
    list->add(first);
    list->add(second);
    map->setAttributes(list);
    EXPECT_EQ(map->item(u"dup"), second);
    // A new list adds to the dictionary without clearing it first. The entry "old" can still be
    // found although attributes() now returns a list that does not contain it.
    EXPECT_EQ(map->item(u"old")->ident(), 3);
    EXPECT_EQ(map->attributes(), list);
}

TEST(MetadataAttributeMap, NullValueIsPresentButAbsent) {
    auto map = ZYRAttributeMap::getInstance();
    map->add(u"nothing", nullptr);
    EXPECT_TRUE(map->containsKey(u"nothing"));
    // item() gives null for a stored null as well as for a missing name; only containsKey tells
    // the two apart.
    EXPECT_EQ(map->item(u"nothing"), nullptr);
    ASSERT_EQ(map->values()->size(), 1);
    // The null is held in the dictionary as a null box, so it still counts as a value: the size is
    // 1, not 0.
    EXPECT_TRUE(platform::NullBox::isNull(map->values()->array()->at(0)));
    EXPECT_FALSE(map->containsKey(u"missing"));

    // Adding under an existing name replaces the value, here the stored null.
    map->add(u"nothing", attribute(4, u"x"));
    EXPECT_EQ(map->item(u"nothing")->ident(), 4);
    map->clear();
    EXPECT_FALSE(map->containsKey(u"nothing"));
}

TEST(MetadataAttributeMap, RemoveAndClearLeaveTheList) {
    auto list = ZYRObjectList::getInstance();
    list->add(attribute(1, u"a"));
    list->add(attribute(2, u"b"));
    auto map = ZYRAttributeMap::getInstance();
    map->setAttributes(list);
    map->remove(u"a");
    EXPECT_FALSE(map->containsKey(u"a"));
    EXPECT_TRUE(map->containsKey(u"b"));
    map->clear();
    EXPECT_EQ(map->keys()->size(), 0);
    EXPECT_EQ(map->attributes()->size(), 2);
}

TEST(MetadataAttributeMap, ForeignDictionaryEntriesReadAsAbsent) {
    auto dictionary = std::make_shared<platform::DictionaryBox>();
    dictionary->set(u"text", platform::box(u"x"));
    auto map = ZYRAttributeMap::getInstance();
    map->setDelegate(dictionary);
    EXPECT_EQ(map->delegate(), dictionary);
    EXPECT_TRUE(map->containsKey(u"text"));
    // containsKey looks at the name alone, while item() also needs an attribute record as the
    // value. A string under that name therefore reads as null.
    EXPECT_EQ(map->item(u"text"), nullptr);
    // Setting null does not leave the map without a dictionary; delegate() still returns one.
    map->setDelegate(nullptr);
    EXPECT_NE(map->delegate(), nullptr);
}

ZYROperationMetaData::Ptr operation(int32_t id, std::u16string name) {
    return ZYROperationMetaData::createOperationMetaData(id, std::move(name), ZYRBasicTypes::t_void(), true);
}

TEST(MetadataOperationMap, IndexesByNameAndKeepsSharedNamesInTheList) {
    auto list = ZYRObjectList::getInstance();
    list->add(operation(1, u"create"));
    list->add(operation(2, u"findAll"));
    auto map = ZYROperationMap::getInstance();
    map->setOperations(list);
    EXPECT_EQ(map->item(u"findAll")->id(), 2);
    EXPECT_EQ(map->item(u"delete"), nullptr);

    // The package database declares cleanAllData twice; both stay listed, the map gives the later one.
    auto database = ZYRObjectList::getInstance();
    database->add(operation(1, u"createDatabase"));
    database->add(operation(2, u"cleanAllData"));
    database->add(operation(3, u"cleanAllData"));
    auto databaseMap = ZYROperationMap::getInstance();
    databaseMap->setOperations(database);
    // Three operations remain listed under two names, so code that has to see both must walk the
    // list and not the map.
    EXPECT_EQ(databaseMap->operations()->size(), 3);
    EXPECT_EQ(databaseMap->item(u"cleanAllData")->id(), 3);
}

TEST(MetadataClassAndEntityMaps, IndexTheirKindsOfEitherFamily) {
    auto generatedClass = ZYRClassMetaDataRBS::getInstance();
    generatedClass->setName(u"ChangeLogKey");
    auto generatedEntity = ZYREntityMetaDataRBS::getInstance();
    generatedEntity->setName(u"PDV");
    auto plainClass = ZYRClassMetaData::getInstance();
    plainClass->setName(u"Plain");
    auto plainEntity = ZYREntityMetaData::getInstance();
    plainEntity->setName(u"PlainEntity");
    auto list = ZYRObjectList::getInstance();
    // The element type is spelled out because the braces hold pointers to different record types,
    // which need a common type to convert to.
    for (const platform::ObjectPtr& member : std::vector<platform::ObjectPtr>{
             generatedClass, generatedEntity, plainClass, plainEntity, attribute(1, u"notAClass")})
        list->add(member);

    auto classes = ZYRClassMap::getInstance();
    classes->setClasses(list);
    // The class map takes entities as well, so four of the five members are indexed. The entity
    // map below takes only two of them, and the attribute record is left out of both.
    EXPECT_EQ(sortedKeys(*classes->keys()),
              (std::vector<std::u16string>{u"ChangeLogKey", u"PDV", u"Plain", u"PlainEntity"}));

    auto entities = ZYREntityMap::getInstance();
    entities->setEntities(list);
    EXPECT_EQ(sortedKeys(*entities->keys()), (std::vector<std::u16string>{u"PDV", u"PlainEntity"}));
    EXPECT_EQ(entities->item(u"PDV"), generatedEntity);
    EXPECT_EQ(entities->item(u"PlainEntity"), plainEntity);
}

TEST(MetadataServiceMap, IndexesOnlyOnFinishInit) {
    auto service = ZYRServiceMetaData::getInstance();
    service->setName(u"Search");
    auto list = ZYRObjectList::getInstance();
    list->add(service);

    auto map = ZYRServiceMap::getInstance();
    EXPECT_EQ(map->classes(), nullptr);
    EXPECT_EQ(map->internalMap()->size(), 0u);
    map->setClasses(list);
    // Setting the list only stores it. Lookups find nothing until finishInit is called, which
    // fills the dictionary and returns the map itself so that calls can be chained.
    EXPECT_FALSE(map->containsKey(u"Search"));
    EXPECT_EQ(map->finishInit(), map);
    EXPECT_EQ(map->item(u"Search"), service);
}

}  // namespace
}  // namespace objectlayer
