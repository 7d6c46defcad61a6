#include <gtest/gtest.h>

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonException.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/persistence/ZYRAbstractStructure.h"
#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRDateTimeUtil.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRDecimalBox.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"
#include "PersistenceTestSupport.h"

namespace objectlayer {
namespace {

// Attribute ids of the structure below: the type code for the plain form, 100 + the code for the nullable one.
constexpr int32_t kNullable = 100;

std::shared_ptr<ZYRAttributeMetaDataRBS> attributeOf(int32_t id, const ZYRDataType::Ptr& type, bool nullable) {
    auto attribute = ZYRAttributeMetaDataRBS::getInstance();
    attribute->setIdent(id);
    attribute->setName(u"a" + platform::u16(std::to_string(id)));
    attribute->setShortName(u"s" + platform::u16(std::to_string(id)));
    attribute->setColumn(u"c" + platform::u16(std::to_string(id)));
    attribute->setDataType(type);
    attribute->setIsNullable(nullable);
    return attribute;
}

// One plain attribute of every code 2 to 16 (id = code), one nullable one (id = 100 + code), an object (1), a
// list of ints (17) and the two large kinds (18, 19).
std::shared_ptr<ZYRClassMetaDataRBS> everyTypeMetaData() {
    auto metadata = ZYRClassMetaDataRBS::getInstance();
    metadata->setName(std::u16string(u"EveryType"));
    auto attributes = ZYRObjectList::getInstance();
    attributes->add(attributeOf(ZYRDataType::OBJECT, ZYRDataType::objectType(), false));
    for (int32_t code = ZYRDataType::BOOLEAN; code <= ZYRDataType::DATE_TIME; ++code) {
        attributes->add(attributeOf(code, ZYRDataType::forCode(code, false), false));
        attributes->add(attributeOf(kNullable + code, ZYRDataType::forCode(code, true), true));
    }
    attributes->add(attributeOf(ZYRDataType::LIST, ZYRDataType::listOf(ZYRDataType::intType()), true));
    attributes->add(attributeOf(ZYRDataType::BIG_BINARY, ZYRDataType::bigBinaryType(), true));
    attributes->add(attributeOf(ZYRDataType::BIG_STRING, ZYRDataType::bigStringType(), true));
    metadata->setAttributes(attributes);
    auto map = ZYRAttributeMap::getInstance();
    map->setAttributes(attributes);
    metadata->setAttributeMap(map);
    return metadata;
}

class StructureTest : public ::testing::Test {
  protected:
    const ZYRAttributeMetaDataRBS& attr(int32_t id) const { return *object_->attributeById(id); }

    std::shared_ptr<ZYRClassMetaDataRBS> metadata_ = everyTypeMetaData();
    std::shared_ptr<ZYRAbstractStructure> object_ = [this] {
        auto object = std::make_shared<ZYRAbstractStructure>();
        object->setClassMetaData(metadata_);
        return object;
    }();
};

TEST_F(StructureTest, ANewStructureIsNewAndClean) {
    EXPECT_TRUE(object_->isNew());
    EXPECT_FALSE(object_->isDirty());
    EXPECT_FALSE(object_->isDeleted());
    object_->setAttributeInt(ZYRDataType::INT, 0);
    EXPECT_FALSE(object_->isDirty()) << "the same value is no change";
    object_->setAttributeInt(ZYRDataType::INT, 7);
    EXPECT_TRUE(object_->isDirty());
}

TEST_F(StructureTest, BoxedReadsByTypeCode) {
    object_->setAttributeByte(ZYRDataType::BYTE, -1);
    object_->setAttributeChar(ZYRDataType::CHAR, u'x');
    object_->setAttributeShort(ZYRDataType::SHORT, -3);
    object_->setAttributeLong(ZYRDataType::LONG, int64_t{1} << 40);
    object_->setAttributeDecimal(ZYRDataType::DECIMAL, platform::Decimal::fromString("12.50"));
    object_->setAttributeBoolean(ZYRDataType::BOOLEAN, true);

    const auto byte =
        std::dynamic_pointer_cast<platform::NumberBox>(object_->getAttributeValue(attr(ZYRDataType::BYTE)));
    ASSERT_TRUE(byte);
    EXPECT_EQ(byte->int32Value(), 255) << "a byte boxes as its unsigned value";
    EXPECT_EQ(object_->getAttributeValue(attr(ZYRDataType::CHAR))->description(), u"x");
    EXPECT_EQ(object_->getAttributeValue(attr(ZYRDataType::SHORT))->description(), u"-3");
    EXPECT_EQ(object_->getAttributeValue(attr(ZYRDataType::LONG))->description(), u"1099511627776");
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRDecimalBox>(object_->getAttributeValue(attr(ZYRDataType::DECIMAL))));
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::NumberBox>(object_->getAttributeValue(attr(ZYRDataType::BOOLEAN)))
                    ->boolValue());
    // Nullable attributes give what their getter gives: nothing while null.
    for (int32_t code = ZYRDataType::BOOLEAN; code <= ZYRDataType::DATE_TIME; ++code)
        EXPECT_EQ(object_->getAttributeValue(attr(kNullable + code)), nullptr) << code;

    // Boxed writes round-trip, and a number written to a char sign-extends (-1 gives U+FFFF).
    object_->setAttributeValue(platform::NumberBox::fromInt32(-1), attr(ZYRDataType::CHAR));
    EXPECT_EQ(object_->getAttributeChar(ZYRDataType::CHAR), char16_t{0xFFFF});
    object_->setAttributeValue(platform::box(u"q"), attr(ZYRDataType::CHAR));
    EXPECT_EQ(object_->getAttributeChar(ZYRDataType::CHAR), u'q');
    object_->setAttributeValue(platform::NumberBox::fromInt32(300), attr(ZYRDataType::BYTE));
    EXPECT_EQ(object_->getAttributeByte(ZYRDataType::BYTE), int8_t{44}) << "the low 8 bits";
    object_->setAttributeValue(platform::NumberBox::fromInt32(5), attr(kNullable + ZYRDataType::INT));
    EXPECT_EQ(object_->getAttributeNullableInt(kNullable + ZYRDataType::INT)->description(), u"5");
}

TEST_F(StructureTest, TypesWithoutABoxedFormFailWithTheirCodes) {
    for (int32_t id : {ZYRDataType::OBJECT, ZYRDataType::LIST, ZYRDataType::BIG_BINARY, ZYRDataType::BIG_STRING}) {
        try {
            object_->setAttributeValue(platform::box(u"x"), attr(id));
            ADD_FAILURE() << id;
        } catch (const ZYRPersistenceException& error) {
            EXPECT_EQ(error.errorCode(), 21013);
            EXPECT_EQ(error.message(), u"unsupported type to get attribute value.");
        }
    }
    const auto voidAttribute = attributeOf(500, ZYRDataType::forCode(ZYRDataType::VOID, false), false);
    EXPECT_EQ(errorCodeOf([&] { object_->getAttributeValue(*voidAttribute); }), 21999);
    const auto objectWithDefault = attributeOf(501, ZYRDataType::objectType(), false);
    objectWithDefault->setDefaultValue(std::u16string(u"{}"));
    EXPECT_EQ(errorCodeOf([&] { object_->getDefaultValue(*objectWithDefault); }), 22100);
    const auto listOfObjects = attributeOf(502, ZYRDataType::listOf(ZYRDataType::objectType()), false);
    listOfObjects->setDefaultValue(std::u16string(u"[]"));
    EXPECT_EQ(errorCodeOf([&] { object_->getDefaultValue(*listOfObjects); }), 22100);
}

TEST_F(StructureTest, DefaultsFromTheMetadataTexts) {
    auto defaultOf = [&](int32_t id, const char16_t* text) {
        const auto attribute = attributeOf(id, object_->attributeById(id)->dataType(), false);
        attribute->setDefaultValue(text ? std::optional<std::u16string>(text) : std::nullopt);
        return object_->getDefaultValue(*attribute);
    };
    struct BooleanCase {
        const char16_t* text;
        bool expected;
    };
    for (const BooleanCase& c : {BooleanCase{u"TRUE", true}, BooleanCase{u"true", true}, BooleanCase{u"T", false},
                                 BooleanCase{u"1", false}, BooleanCase{u"yes", false}})
        EXPECT_EQ(std::dynamic_pointer_cast<platform::NumberBox>(defaultOf(ZYRDataType::BOOLEAN, c.text))->boolValue(),
                  c.expected)
            << platform::u8(c.text);
    EXPECT_EQ(defaultOf(ZYRDataType::BOOLEAN, nullptr), nullptr);

    const auto stamp =
        std::dynamic_pointer_cast<platform::DateBox>(defaultOf(ZYRDataType::DATE_TIME, u"2012-05-01T10:20:30"));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(ZYRDateTimeUtil::toString(stamp->date()), u"2012-05-01 10:20:30.000");
    EXPECT_EQ(defaultOf(ZYRDataType::CHAR, u"")->description(), u" ");
    EXPECT_EQ(defaultOf(ZYRDataType::INT, u"42")->description(), u"42");
    EXPECT_EQ(defaultOf(ZYRDataType::DATE, u"2020-02-29")->description(),
              platform::DateBox(*ZYRDateUtil::getDate_s(std::u16string(u"2020-02-29"))).description());

    const auto ints = std::dynamic_pointer_cast<ZYRIntList>(defaultOf(ZYRDataType::LIST, u"[3, 4]"));
    ASSERT_TRUE(ints) << "a list of the item type's list class";
    ASSERT_EQ(ints->size(), 2);
    EXPECT_EQ(ints->item(1), 4);
}

TEST_F(StructureTest, TextForms) {
    object_->setAttributeFloat(ZYRDataType::FLOAT, 1.5f);
    EXPECT_EQ(object_->getAttributeValueToString(attr(ZYRDataType::FLOAT)), u"1.5000000000");
    EXPECT_EQ(object_->getAttributeValueToString(attr(kNullable + ZYRDataType::INT)), std::nullopt);
    EXPECT_EQ(object_->getAttributeValueToString(attr(ZYRDataType::BOOLEAN)), u"false");
    EXPECT_EQ(object_->getAttributeValueToString(attr(ZYRDataType::BIG_STRING)), std::nullopt);

    object_->setAttributeNullableBinary(kNullable + ZYRDataType::BINARY, std::vector<uint8_t>{1, 2});
    object_->setAttributeValueUsingString(std::u16string(), attr(kNullable + ZYRDataType::BINARY));
    EXPECT_EQ(object_->getAttributeNullableBinary(kNullable + ZYRDataType::BINARY), std::nullopt);
    object_->setAttributeValueUsingString(std::u16string(), attr(ZYRDataType::CHAR));
    EXPECT_EQ(object_->getAttributeChar(ZYRDataType::CHAR), u' ');
    object_->setAttributeValueUsingString(std::u16string(u"[7]"), attr(ZYRDataType::LIST));
    EXPECT_EQ(object_->getAttributeValueToString(attr(ZYRDataType::LIST)), u"[7]");

    // Every plain type survives its text form.
    object_->setAttributeValueUsingString(std::u16string(u"-12"), attr(ZYRDataType::SHORT));
    object_->setAttributeValueUsingString(std::u16string(u"2001-02-03 04:05:06.007"), attr(ZYRDataType::DATE_TIME));
    object_->setAttributeValueUsingString(std::u16string(u"AQI="), attr(ZYRDataType::BINARY));
    EXPECT_EQ(object_->getAttributeValueToString(attr(ZYRDataType::SHORT)), u"-12");
    EXPECT_EQ(object_->getAttributeValueToString(attr(ZYRDataType::DATE_TIME)), u"2001-02-03 04:05:06.007");
    EXPECT_EQ(object_->getAttributeValueToString(attr(ZYRDataType::BINARY)), u"AQI=");
}

TEST_F(StructureTest, ReadJsonNullsAbsentKeysAndLargeAttributes) {
    object_->setAttributeInt(ZYRDataType::INT, 7);
    object_->setAttributeChar(ZYRDataType::CHAR, u'k');
    object_->setAttributeString(ZYRDataType::STRING, u"kept");
    const auto handle = platform::box(u"handle");
    object_->setAttributeLargeObject(ZYRDataType::BIG_STRING, handle);

    const auto json = std::dynamic_pointer_cast<ZYRJsonObject>(
        ZYRJsonReader::read(u"{\"s8\": null, \"s5\": null, \"s19\": \"text\", \"s18\": \"AQI=\", \"s113\": 2.5, \"?\": "
                            u"\"X\", \"old\": {}}"));
    ASSERT_TRUE(json);
    object_->readJson(*json);
    EXPECT_EQ(object_->getAttributeInt(ZYRDataType::INT), 0) << "a JSON null unboxes to zero";
    EXPECT_EQ(object_->getAttributeChar(ZYRDataType::CHAR), u'k') << "a null leaves a plain char as it is";
    EXPECT_EQ(object_->getAttributeString(ZYRDataType::STRING), u"kept") << "an absent key changes nothing";
    EXPECT_EQ(object_->getAttributeLargeObject(ZYRDataType::BIG_STRING, true), handle) << "large values are streamed";
    EXPECT_EQ(object_->getAttributeNullableDouble(kNullable + ZYRDataType::DOUBLE)->description(), u"2.5");

    const auto nullBoolean = std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(u"{\"s2\": null}"));
    try {
        object_->readJson(*nullBoolean);
        ADD_FAILURE() << "a null plain boolean";
    } catch (const ZYRJsonException& error) {
        EXPECT_NE(platform::u8(error.description()).find("missing required value"), std::string::npos);
    }
}

TEST_F(StructureTest, JsonRoundTripOfEveryType) {
    object_->setAttributeBoolean(ZYRDataType::BOOLEAN, true);
    object_->setAttributeString(ZYRDataType::STRING, u"s\"q");
    object_->setAttributeBinary(ZYRDataType::BINARY, {0, 255});
    object_->setAttributeChar(ZYRDataType::CHAR, u'c');
    object_->setAttributeByte(ZYRDataType::BYTE, -8);
    object_->setAttributeInteger(ZYRDataType::INTEGER, platform::Decimal::fromString("123456789012345678"));
    object_->setAttributeDouble(ZYRDataType::DOUBLE, 0.25);
    object_->setAttributeTime(ZYRDataType::TIME, *ZYRTimeUtil::getTime_s(std::u16string(u"10:11:12.013")));
    object_->setAttributeNullableLong(kNullable + ZYRDataType::LONG, platform::NumberBox::fromInt64(-9));
    object_->setAttributeValueUsingString(std::u16string(u"[1,2]"), attr(ZYRDataType::LIST));

    ZYRJsonObject json;
    object_->writeJson(json);
    EXPECT_FALSE(json.containsKey(u"?"));
    EXPECT_FALSE(json.containsKey(u"old"));
    auto copy = std::make_shared<ZYRAbstractStructure>();
    copy->setClassMetaData(metadata_);
    copy->readJson(*std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(json.toString())));
    for (int32_t i = 0; i < metadata_->attributes()->size(); ++i) {
        const auto& attribute = *std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(metadata_->attributes()->item(i));
        EXPECT_EQ(copy->getAttributeValueToString(attribute), object_->getAttributeValueToString(attribute))
            << platform::u8(attribute.name().value_or(u""));
    }
}

// Each number and date type, plain and nullable, carries one value through its text, its box and JSON alike, and a
// nullable one carries a null through all three.
TEST_F(StructureTest, NumbersAndDatesSurviveTextBoxAndJson) {
    struct Case {
        int32_t code;
        const char16_t* text;
    };
    const Case cases[] = {
        {ZYRDataType::BYTE, u"-7"},
        {ZYRDataType::SHORT, u"-1234"},
        {ZYRDataType::INT, u"123456"},
        {ZYRDataType::LONG, u"1099511627776"},
        {ZYRDataType::INTEGER, u"123456789012345678"},
        {ZYRDataType::DECIMAL, u"12.5"},
        {ZYRDataType::FLOAT, u"1.5"},
        {ZYRDataType::DOUBLE, u"0.25"},
        {ZYRDataType::DATE, u"2001-02-03"},
        {ZYRDataType::TIME, u"04:05:06.007"},
        {ZYRDataType::DATE_TIME, u"2001-02-03 04:05:06.007"},
    };
    auto fresh = [&] {
        auto object = std::make_shared<ZYRAbstractStructure>();
        object->setClassMetaData(metadata_);
        return object;
    };
    const auto unset = fresh();
    for (const Case& c : cases) {
        for (int32_t id : {c.code, kNullable + c.code}) {
            SCOPED_TRACE(id);
            object_->setAttributeValueUsingString(std::u16string(c.text), attr(id));
            const auto text = object_->getAttributeValueToString(attr(id));
            ASSERT_TRUE(text);
            EXPECT_NE(text, unset->getAttributeValueToString(attr(id))) << "the text was read";

            const auto boxed = fresh();
            boxed->setAttributeValue(object_->getAttributeValue(attr(id)), attr(id));
            EXPECT_EQ(boxed->getAttributeValueToString(attr(id)), text);
        }
        object_->setAttributeValueUsingString(std::nullopt, attr(kNullable + c.code));
        EXPECT_EQ(object_->getAttributeValueToString(attr(kNullable + c.code)), std::nullopt) << c.code;
        const auto boxed = fresh();
        boxed->setAttributeValueUsingString(std::u16string(c.text), attr(kNullable + c.code));
        boxed->setAttributeValue(nullptr, attr(kNullable + c.code));
        EXPECT_EQ(boxed->getAttributeValueToString(attr(kNullable + c.code)), std::nullopt) << c.code;
        object_->setAttributeValueUsingString(std::u16string(c.text), attr(c.code));
    }

    ZYRJsonObject json;
    object_->writeJson(json);
    const auto copy = fresh();
    copy->setAttributeValueUsingString(std::u16string(u"1"), attr(kNullable + ZYRDataType::INT));
    copy->readJson(*std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(json.toString())));
    for (const Case& c : cases) {
        EXPECT_EQ(copy->getAttributeValueToString(attr(c.code)), object_->getAttributeValueToString(attr(c.code)))
            << c.code;
        EXPECT_EQ(copy->getAttributeValueToString(attr(kNullable + c.code)), std::nullopt) << c.code;
    }
}

// A structure whose original state is always there, as a pending replicated entity's is.
class WithOldState : public ZYRAbstractStructure {
  public:
    std::shared_ptr<ZYRAbstractStructure> old;
    std::shared_ptr<ZYRAbstractStructure> oldValueForJson() override { return old; }
};

TEST_F(StructureTest, WriteJsonAddsTheClassNameAndTheOldState) {
    auto object = std::make_shared<WithOldState>();
    object->setClassMetaData(metadata_);
    object->setAttributeInt(ZYRDataType::INT, 2);
    object->old = std::make_shared<ZYRAbstractStructure>();
    object->old->setClassMetaData(metadata_);
    object->old->setAttributeInt(ZYRDataType::INT, 1);

    ZYRJsonObject plain;
    object->writeJson(plain);
    EXPECT_FALSE(plain.containsKey(u"old")) << "only with useOldValue";
    EXPECT_FALSE(plain.containsKey(u"?")) << "only with superClassDefined";

    metadata_->setUseOldValue(true);
    metadata_->setSuperClassDefined(true);
    ZYRJsonObject json;
    object->writeJson(json);
    EXPECT_EQ(json.getString(u"?"), u"EveryType");
    ASSERT_TRUE(json.getObject(u"old"));
    EXPECT_EQ(json.getObject(u"old")->getInt(u"s8"), 1);
    EXPECT_EQ(json.getInt(u"s8"), 2);
}

// A hand-written class that keeps one attribute itself, as a generated class's switch over its ids does.
class HandWritten : public ZYRAbstractStructure {
  public:
    static constexpr int32_t kCount = 1;
    int32_t getAttributeInt(int32_t id) override {
        return id == kCount ? count_ : ZYRAbstractStructure::getAttributeInt(id);
    }
    void setAttributeInt(int32_t id, int32_t value) override {
        if (id != kCount)
            return ZYRAbstractStructure::setAttributeInt(id, value);
        if (value != count_)
            setDirty();
        count_ = value;
    }

  private:
    int32_t count_ = 0;
};

TEST(StructureAccess, AnIdNoClassOfTheChainKnowsFails) {
    HandWritten object;
    object.setAttributeInt(HandWritten::kCount, 3);
    EXPECT_EQ(object.getAttributeInt(HandWritten::kCount), 3);
    EXPECT_TRUE(object.isDirty());
    for (int32_t id : {0, 2, 99}) {
        try {
            object.getAttributeInt(id);
            ADD_FAILURE() << id;
        } catch (const platform::Exception& error) {
            EXPECT_EQ(error.name(), u"InvalidArgumentException");
            EXPECT_NE(error.reason().value_or(u"").find(u"unrecognized selector"), std::u16string::npos);
        }
    }
    EXPECT_THROW(object.setAttributeString(HandWritten::kCount, u"x"), platform::Exception);

    // With metadata, an id of another type is still unknown to the member.
    ZYRAbstractStructure stored;
    stored.setClassMetaData(everyTypeMetaData());
    EXPECT_THROW(stored.getAttributeString(ZYRDataType::INT), platform::Exception);
    EXPECT_THROW(stored.getAttributeInt(77), platform::Exception);
    try {
        stored.invokeOperation(u"close", nullptr);
        ADD_FAILURE();
    } catch (const ZYRNoSuchOperationException& error) {
        EXPECT_EQ(error.errorCode(), 22300);
    }
}

}  // namespace
}  // namespace objectlayer
