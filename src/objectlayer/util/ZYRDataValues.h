// The fifteen value classes, ZYRBooleanValue ... ZYRDateTimeValue, each a thin final class over the one template
// ZYRTypedValue, and ZYRDataValueList, the ordered list of value objects (absent items allowed).
//
// A new value holds its type's initial value: false, "", no bytes, 0, 0.0, the decimal 0, 1 January 2000 (dates and
// date-times, GMT) or midnight (times). kTypeCode and kLetter give each class's code and JSON letter.
// Ownership: getInstance() returns a new object owned by the caller. Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "objectlayer/util/ZYRDataValue.h"
#include "objectlayer/util/ZYRTypedList.h"

namespace objectlayer {

namespace value_traits {
// Per word: the value type, code, letter, initial value, text form and the boxing of the nullable forms.
#define ZYR_DATA_VALUE_TRAITS(Word, Code, Letter, V, NIn, NOut) \
    struct Word {                                               \
        using Value = V;                                        \
        static constexpr int32_t kTypeCode = Code;              \
        static constexpr char16_t kLetter = Letter;             \
        static Value initial();                                 \
        static std::u16string text(const Value& value);         \
        static Value unbox(NIn boxed);                          \
        static NOut box(const Value& value);                    \
    };
ZYR_DATA_VALUE_TYPES(ZYR_DATA_VALUE_TRAITS)
#undef ZYR_DATA_VALUE_TRAITS
}  // namespace value_traits

template <class Self, class Traits>
class ZYRTypedValue : public ZYRDataValue {
  public:
    using Value = typename Traits::Value;
    using ValueTraits = Traits;
    static constexpr int32_t kTypeCode = Traits::kTypeCode;
    static constexpr char16_t kLetter = Traits::kLetter;

    // init: the initial value of the type.
    ZYRTypedValue() : value_(Traits::initial()) {}
    explicit ZYRTypedValue(Value value) : value_(std::move(value)) {}

    static std::shared_ptr<Self> getInstance() { return std::make_shared<Self>(); }
    static std::shared_ptr<Self> newInstance() { return getInstance(); }

    int32_t typeCode() const override { return kTypeCode; }
    std::u16string toString() const override { return Traits::text(value_); }

    const Value& value() const { return value_; }
    void setValue(Value value) { value_ = std::move(value); }

  private:
    Value value_;
};

#define ZYR_DATA_VALUE_CLASS(Word, Code, Letter, V, NIn, NOut)                                  \
    class ZYR##Word##Value final : public ZYRTypedValue<ZYR##Word##Value, value_traits::Word> { \
      public:                                                                                   \
        using ZYRTypedValue::ZYRTypedValue;                                                     \
    };
ZYR_DATA_VALUE_TYPES(ZYR_DATA_VALUE_CLASS)
#undef ZYR_DATA_VALUE_CLASS

namespace list_items {
// Value objects, stored unchanged; an item that is not a value object reads as nullptr.
struct DataValueItems {
    static constexpr int32_t kTypeCode = 1;
    static constexpr bool kNullable = true;
    using Element = std::shared_ptr<ZYRDataValue>;
    static platform::ObjectPtr store(const Element& element) { return element; }
    static Element load(const platform::ObjectPtr& item) { return std::dynamic_pointer_cast<ZYRDataValue>(item); }
};
}  // namespace list_items

// The list of values of one result row (and any other ordered values); its JSON form is a JSON array of value
// objects with null for an absent item (ZYRDataValueJson).
ZYR_TYPED_LIST_CLASS(ZYRDataValueList, list_items::DataValueItems);

}  // namespace objectlayer
