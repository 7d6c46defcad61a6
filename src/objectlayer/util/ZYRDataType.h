// ZYRDataType: the descriptor of an attribute, parameter or result type: a type code, a name, a nullable flag and,
// for a list type, the descriptor of its items.
//
// Codes: 0 VOID, 1 OBJECT (entities and structures), 2 BOOLEAN, 3 STRING, 4 BINARY, 5 CHAR, 6 BYTE, 7 SHORT, 8 INT,
// 9 LONG, 10 INTEGER, 11 DECIMAL, 12 FLOAT, 13 DOUBLE, 14 DATE, 15 TIME, 16 DATE_TIME, 17 LIST, 18 BIG_BINARY,
// 19 BIG_STRING. The basic descriptors ("int", "string?" ...) are process-wide singletons held by ZYRBasicTypes and
// must not be changed; listOf(), the object descriptors of forName() and descriptors read from JSON are new objects.
// Descriptors compare by identity.
//
// The JSON form ({"code", "name", "nullable", "itemType"}) is ZYRDataTypeJson in objectlayer/json.
// Threads: the shared descriptors may be read from any thread; a new descriptor belongs to its maker.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRDataType final : public platform::Object {
  public:
    using Ptr = std::shared_ptr<ZYRDataType>;

    static constexpr int32_t VOID = 0;
    static constexpr int32_t OBJECT = 1;
    static constexpr int32_t BOOLEAN = 2;
    static constexpr int32_t STRING = 3;
    static constexpr int32_t BINARY = 4;
    static constexpr int32_t CHAR = 5;
    static constexpr int32_t BYTE = 6;
    static constexpr int32_t SHORT = 7;
    static constexpr int32_t INT = 8;
    static constexpr int32_t LONG = 9;
    static constexpr int32_t INTEGER = 10;
    static constexpr int32_t DECIMAL = 11;
    static constexpr int32_t FLOAT = 12;
    static constexpr int32_t DOUBLE = 13;
    static constexpr int32_t DATE = 14;
    static constexpr int32_t TIME = 15;
    static constexpr int32_t DATE_TIME = 16;
    static constexpr int32_t LIST = 17;
    static constexpr int32_t BIG_BINARY = 18;
    static constexpr int32_t BIG_STRING = 19;

    // init: code 0, no name, not nullable, no item type.
    ZYRDataType() = default;
    ZYRDataType(int32_t code, std::optional<std::u16string> name, bool nullable, Ptr itemType = nullptr)
        : code_(code), name_(std::move(name)), nullable_(nullable), itemType_(std::move(itemType)) {}

    // New descriptors.
    static Ptr getInstance() { return std::make_shared<ZYRDataType>(); }
    static Ptr newInstance() { return getInstance(); }
    static Ptr getInstanceForCode(int32_t code, std::optional<std::u16string> name, bool nullable) {
        return std::make_shared<ZYRDataType>(code, std::move(name), nullable);
    }
    static Ptr getInstanceForCode(int32_t code, std::optional<std::u16string> name, bool nullable, Ptr itemType) {
        return std::make_shared<ZYRDataType>(code, std::move(name), nullable, std::move(itemType));
    }

    // The shared basic descriptor of the code: for 0..16 the nullable or the plain one, for 18 and 19 the (only,
    // nullable) large type whatever the flag. Any other code throws platform::Exception named "ZYRDataType" with the
    // reason "for type code : <code>".
    static const Ptr& forCode(int32_t code, bool nullable);
    // The descriptor for a type name: a basic name from the ZYRBasicTypes table (the shared descriptor); a name
    // ending in "*" (or "*?") a new list of forName(the rest), where a "?" before the "*" is dropped ("int?*" is the
    // list "int*" of t_int); any other name a new object descriptor (code 1, the whole name, nullable), so "void?"
    // and "bigString" are object types. The empty name throws platform::Exception "RangeException".
    static Ptr forName(std::u16string_view name);
    // A new list descriptor: code 17, name = the item's name + "*", nullable, the given item type.
    static Ptr listOf(const Ptr& itemType);
    // t_string.
    static const Ptr& getZYRDataTypeString();

    // The basic descriptors, as ZYRBasicTypes holds them.
    static const Ptr& objectType();
    static const Ptr& nullableObjectType();
    static const Ptr& booleanType();
    static const Ptr& nullableBooleanType();
    static const Ptr& stringType();
    static const Ptr& nullableStringType();
    static const Ptr& binaryType();
    static const Ptr& nullableBinaryType();
    static const Ptr& charType();
    static const Ptr& nullableCharType();
    static const Ptr& byteType();
    static const Ptr& nullableByteType();
    static const Ptr& shortType();
    static const Ptr& nullableShortType();
    static const Ptr& intType();
    static const Ptr& nullableIntType();
    static const Ptr& longType();
    static const Ptr& nullableLongType();
    static const Ptr& integerType();
    static const Ptr& nullableIntegerType();
    static const Ptr& decimalType();
    static const Ptr& nullableDecimalType();
    static const Ptr& floatType();
    static const Ptr& nullableFloatType();
    static const Ptr& doubleType();
    static const Ptr& nullableDoubleType();
    static const Ptr& dateType();
    static const Ptr& nullableDateType();
    static const Ptr& timeType();
    static const Ptr& nullableTimeType();
    static const Ptr& dateTimeType();
    static const Ptr& nullableDateTimeType();
    static const Ptr& bigBinaryType();
    static const Ptr& bigStringType();

    int32_t code() const { return code_; }
    void setCode(int32_t code) { code_ = code; }
    const std::optional<std::u16string>& name() const { return name_; }
    void setName(std::optional<std::u16string> name) { name_ = std::move(name); }
    bool nullable() const { return nullable_; }
    void setNullable(bool nullable) { nullable_ = nullable; }
    // nullptr unless a list type.
    const Ptr& itemType() const { return itemType_; }
    void setItemType(Ptr itemType) { itemType_ = std::move(itemType); }

    // The name; "null" when there is none.
    std::u16string toString() const { return name_.value_or(u"null"); }
    std::u16string description() const override { return toString(); }

    // Whether values of the type can be compared (codes 3 to 16) / aggregated (codes 6 to 13); by code only.
    bool isCompareable() const { return code_ >= STRING && code_ <= DATE_TIME; }
    bool canBeAggregated() const { return code_ >= BYTE && code_ <= DOUBLE; }

  private:
    int32_t code_ = 0;
    std::optional<std::u16string> name_;
    bool nullable_ = false;
    Ptr itemType_;
};

}  // namespace objectlayer
