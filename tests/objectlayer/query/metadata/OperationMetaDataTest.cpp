#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "objectlayer/json/ZYRJsonException.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaData.h"
#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/util/ZYRBasicTypes.h"

namespace objectlayer {
namespace {

TEST(MetadataOperationMetaData, NewRecordHasTheDefaults) {
    auto record = ZYROperationMetaData::getInstance();
    EXPECT_EQ(record->id(), 0);
    EXPECT_EQ(record->name(), u"");
    EXPECT_EQ(record->displayName(), std::nullopt);
    ASSERT_NE(record->parameters(), nullptr);
    EXPECT_EQ(record->parameters()->size(), 0);
    EXPECT_EQ(record->returnType(), ZYRBasicTypes::t_void());
    EXPECT_FALSE(record->isCreate() || record->isUpdate() || record->isDelete() || record->isReplay() ||
                 record->isStatic());
    EXPECT_EQ(record->finishInit(), record);
}

TEST(MetadataOperationMetaData, FactorySetsOnlyItsFourFields) {
    auto record =
        ZYROperationMetaData::createOperationMetaData(7, u"findByPrimaryKey", ZYRDataType::forName(u"PDV"), false);
    EXPECT_EQ(record->id(), 7);
    EXPECT_EQ(record->name(), u"findByPrimaryKey");
    EXPECT_EQ(record->returnType()->name(), u"PDV");
    EXPECT_FALSE(record->isStatic());
    EXPECT_FALSE(record->isCreate() || record->isUpdate() || record->isDelete());
}

class MetadataOperationParameters : public ::testing::Test {
  protected:
    void SetUp() override {
        auto list = ZYRObjectList::getInstance();
        list->add(first);
        list->add(second);
        list->add(platform::box(u"key"));  // not a parameter record: skipped by the search
        operation->setParameters(list);
    }

    ZYRParameterMetaData::Ptr first =
        ZYRParameterMetaData::createParameterMetaData(1, u"key", ZYRBasicTypes::t_string());
    ZYRParameterMetaData::Ptr second =
        ZYRParameterMetaData::createParameterMetaData(2, u"key", ZYRBasicTypes::t_long());
    ZYROperationMetaData::Ptr operation = ZYROperationMetaData::getInstance();
};

TEST_F(MetadataOperationParameters, FindsTheFirstExactMatch) {
    EXPECT_EQ(operation->tryGetParameter(u"key"), first);
    EXPECT_EQ(operation->getParameter(u"key"), first);
    EXPECT_EQ(operation->tryGetParameter(u"KEY"), nullptr);
    EXPECT_EQ(operation->tryGetParameter(std::nullopt), nullptr);
}

TEST_F(MetadataOperationParameters, MissingParameterRaises35000WithoutMessage) {
    try {
        operation->getParameter(u"KEY");
        FAIL() << "no exception";
    } catch (const ZYRNoSuchParameterException& e) {
        EXPECT_EQ(e.errorCode(), 35000);
        EXPECT_EQ(e.name(), u"ZYRNoSuchParameterException");
        EXPECT_EQ(e.reason(), std::nullopt);
        EXPECT_EQ(e.arguments(), std::nullopt);
    }
    EXPECT_THROW(ZYROperationMetaData::getInstance()->getParameter(u"any"), ZYRNoSuchParameterException);
}

TEST(MetadataOperationMetaData, NullParameterListBecomesEmpty) {
    auto record = ZYROperationMetaData::getInstance();
    record->setParameters(nullptr);
    ASSERT_NE(record->parameters(), nullptr);
    EXPECT_EQ(record->tryGetParameter(u"x"), nullptr);
}

TEST(MetadataParameterMetaData, PositionIsNotKept) {
    auto a = ZYRParameterMetaData::createParameterMetaData(1, u"PDV_KEY", ZYRBasicTypes::t_string());
    auto b = ZYRParameterMetaData::createParameterMetaData(3, u"PDV_KEY", ZYRBasicTypes::t_string());
    EXPECT_EQ(a->name(), b->name());
    EXPECT_EQ(a->dataType(), b->dataType());
    EXPECT_EQ(a->writeJson()->toString(), b->writeJson()->toString());
}

TEST(MetadataParameterMetaData, JsonRoundTrip) {
    auto record = ZYRParameterMetaData::createParameterMetaData(1, u"query",
                                                                ZYRDataType::forName(u"com.tarvik.persistence.Query"));
    auto json = ZYRParameterMetaData::toJsonObject(record);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getString(u"name"), u"query");
    EXPECT_TRUE(json->containsKey(u"dataType"));

    auto back = ZYRParameterMetaData::fromJsonObject(json);
    EXPECT_EQ(back->name(), u"query");
    ASSERT_NE(back->dataType(), nullptr);
    EXPECT_EQ(back->dataType()->name(), u"com.tarvik.persistence.Query");
    EXPECT_EQ(back->dataType()->code(), ZYRDataType::OBJECT);

    EXPECT_EQ(ZYRParameterMetaData::fromJsonObject(nullptr), nullptr);
    EXPECT_EQ(ZYRParameterMetaData::toJsonObject(nullptr), nullptr);
}

TEST(MetadataParameterMetaData, ReadJsonSetsOnlyPresentMembers) {
    auto record = ZYRParameterMetaData::createParameterMetaData(1, u"old", ZYRBasicTypes::t_long());
    auto onlyName = ZYRJsonObject::getInstance();
    onlyName->setString(u"name", u"new");
    record->readJson(*onlyName);
    EXPECT_EQ(record->name(), u"new");
    EXPECT_EQ(record->dataType(), ZYRBasicTypes::t_long());

    auto nullType = ZYRJsonObject::getInstance();
    nullType->add(u"dataType", nullptr);
    record->readJson(*nullType);
    EXPECT_EQ(record->name(), u"new");
    EXPECT_EQ(record->dataType(), nullptr);
}

TEST(MetadataParameterMetaData, MalformedMemberLeavesTheRecordUnchanged) {
    auto record = ZYRParameterMetaData::createParameterMetaData(1, u"old", ZYRBasicTypes::t_long());
    auto bad = ZYRJsonObject::getInstance();
    bad->setString(u"name", u"new");
    bad->setString(u"dataType", u"not an object");
    EXPECT_THROW(record->readJson(*bad), ZYRJsonException);
    EXPECT_EQ(record->name(), u"old");
    EXPECT_EQ(record->dataType(), ZYRBasicTypes::t_long());
}

TEST(MetadataParameterMetaData, SharedEmptyListIsReplaceable) {
    auto first = ZYRParameterMetaData::EMPTY_LIST();
    EXPECT_EQ(ZYRParameterMetaData::EMPTY_LIST(), first);
    // Its own slot: the attribute record's empty list is another one.
    EXPECT_NE(first, ZYRAttributeMetaData::EMPTY_LIST());
    auto other = ZYRObjectList::getInstance();
    ZYRParameterMetaData::setEMPTY_LIST(other);
    EXPECT_EQ(ZYRParameterMetaData::EMPTY_LIST(), other);
    ZYRParameterMetaData::setEMPTY_LIST(first);
}

}  // namespace
}  // namespace objectlayer
