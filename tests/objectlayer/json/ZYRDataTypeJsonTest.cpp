/*
 * Checks that a type descriptor is written as a JSON object with four members in a fixed order, a
 * list's item type being nested as a further descriptor, and that reading such an object restores
 * the fields.
 */
#include "objectlayer/json/ZYRDataTypeJson.h"

#include <gtest/gtest.h>

#include "objectlayer/util/ZYRBasicTypes.h"

namespace objectlayer {
namespace {

TEST(ZYRDataTypeJsonTest, WritesFourMembersInOrder) {
    auto object = ZYRDataTypeJson::toJsonObject(ZYRBasicTypes::t_int());
    EXPECT_EQ(object->toString(), u"{\"code\":8,\"name\":\"int\",\"nullable\":false,\"itemType\":null}");
    // The question mark marks the list as nullable, not its items: the outer object has nullable
    // true, the nested string has false, and the written name is "string*" without the mark.
    auto list = ZYRDataTypeJson::writeJson(*ZYRDataType::forName(u"string?*"));
    EXPECT_EQ(list->toString(),
              u"{\"code\":17,\"name\":\"string*\",\"nullable\":true,"
              u"\"itemType\":{\"code\":3,\"name\":\"string\",\"nullable\":false,\"itemType\":null}}");
    EXPECT_EQ(ZYRDataTypeJson::toJsonObject(nullptr), nullptr);
}

TEST(ZYRDataTypeJsonTest, ReadsBackNewDescriptors) {
    auto read = ZYRDataTypeJson::fromJsonObject(ZYRDataTypeJson::toJsonObject(ZYRBasicTypes::t_int()));
    ASSERT_NE(read, nullptr);
    // Reading builds a new descriptor and does not return the shared built-in one, so types that
    // were read back must be compared by their fields, not by pointer.
    EXPECT_NE(read, ZYRBasicTypes::t_int());
    EXPECT_EQ(read->code(), 8);
    EXPECT_EQ(read->name(), u"int");
    EXPECT_FALSE(read->nullable());
    EXPECT_EQ(read->itemType(), nullptr);

    auto list = ZYRDataTypeJson::fromJsonObject(ZYRDataTypeJson::toJsonObject(ZYRDataType::forName(u"PDV*")));
    ASSERT_NE(list->itemType(), nullptr);
    EXPECT_EQ(list->itemType()->name(), u"PDV");
    EXPECT_EQ(list->itemType()->code(), 1);

    // Missing keys leave the fields as they were; a null name clears it.
    auto partial = ZYRJsonObject::getInstance();
    partial->setInt(u"code", 5);
    partial->setNullableString(u"name", std::nullopt);
    ZYRDataType type(9, u"long", true);
    ZYRDataTypeJson::readJson(type, *partial);
    EXPECT_EQ(type.code(), 5);
    EXPECT_EQ(type.name(), std::nullopt);
    EXPECT_TRUE(type.nullable());
    EXPECT_EQ(ZYRDataTypeJson::fromJsonObject(nullptr), nullptr);
}

}  // namespace
}  // namespace objectlayer
