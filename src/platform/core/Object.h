// Object: the platform's root class for shared, reference-counted objects, and the boxes that carry plain values
// (texts, numbers, bytes, dates, the null marker, arrays, dictionaries) inside heterogeneous containers.
//
// Objects are held by std::shared_ptr (ObjectPtr); an absent object is nullptr. Boxed values (StringBox, NumberBox,
// DataBox, DateBox, NullBox) are immutable and may be shared between threads freely. ArrayBox and DictionaryBox are
// mutable containers: concurrent reads are safe, any write needs the caller's own lock.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Date.h"

namespace platform {

class Object : public std::enable_shared_from_this<Object> {
  public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object();

    // Text for logs and "%@"; the default is "<Object 0x...>" with the address.
    virtual std::u16string description() const;
    // Value equality; the default is identity (same object).
    virtual bool isEqual(const Object& other) const;
    // Consistent with isEqual: equal objects give equal hashes. The default hashes the address.
    virtual std::size_t hash() const;
};

using ObjectPtr = std::shared_ptr<Object>;
using ConstObjectPtr = std::shared_ptr<const Object>;

// Null-aware helpers: two nullptr are equal; nullptr differs from every object (including the NullBox marker).
bool isEqual(const Object* a, const Object* b);
inline bool isEqual(const ObjectPtr& a, const ObjectPtr& b) {
    return isEqual(a.get(), b.get());
}
// description() of the object, "(null)" for nullptr.
std::u16string describe(const Object* object);
inline std::u16string describe(const ObjectPtr& object) {
    return describe(object.get());
}

// Functors to key unordered containers by object value.
struct ObjectPtrHash {
    std::size_t operator()(const ObjectPtr& o) const { return o ? o->hash() : 0; }
};
struct ObjectPtrEqual {
    bool operator()(const ObjectPtr& a, const ObjectPtr& b) const { return isEqual(a, b); }
};

// A text.
class StringBox final : public Object {
  public:
    explicit StringBox(std::u16string value) : value_(std::move(value)) {}
    const std::u16string& value() const { return value_; }

    std::u16string description() const override { return value_; }  // the text itself
    bool isEqual(const Object& other) const override;               // same code units
    std::size_t hash() const override;                              // hash32 of the text

  private:
    std::u16string value_;
};

// A number that keeps the kind it was made from.
//
// Conversions between kinds are C-like but never undefined: floating to integer truncates toward zero and
// saturates at the target's bounds, NaN gives 0; Int64 to Int32 keeps the low 32 bits (two's complement);
// anything to Bool is "value != 0" (NaN gives true); Bool reads as 0 or 1.
// Equality is by value across kinds (Int32 1 == Int64 1 == Double 1.0 == Bool true), exact (no rounding: Int64
// 2^53+1 differs from Double 2^53); NaN equals NaN in isEqual() so boxes can key containers, while compare() calls
// it unordered. Float compares by its exact value widened to double (Float 0.1f != Double 0.1).
class NumberBox final : public Object {
  public:
    enum class Kind { Bool, Int32, Int64, Float, Double };

    static std::shared_ptr<NumberBox> fromBool(bool v);
    static std::shared_ptr<NumberBox> fromInt32(int32_t v);
    static std::shared_ptr<NumberBox> fromInt64(int64_t v);
    static std::shared_ptr<NumberBox> fromFloat(float v);
    static std::shared_ptr<NumberBox> fromDouble(double v);

    Kind kind() const { return kind_; }
    bool isFloatingPoint() const { return kind_ == Kind::Float || kind_ == Kind::Double; }

    bool boolValue() const;
    int32_t int32Value() const;
    int64_t int64Value() const;
    float floatValue() const;
    double doubleValue() const;

    // Numeric order by exact value; unordered when either is NaN.
    std::partial_ordering compare(const NumberBox& other) const;

    // Bool "1"/"0"; integers in plain decimal; Double with "%.16g", Float with "%.7g" ("1", "1.5", "0.1", "1e+20");
    // "nan", "inf", "-inf".
    std::u16string description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;

    // Use the from...() factories; public only for std::make_shared.
    struct Key {};
    NumberBox(Key, Kind kind, int64_t i, double d) : kind_(kind), i_(i), d_(d) {}

  private:
    Kind kind_;
    int64_t i_;  // Bool, Int32, Int64
    double d_;   // Float (widened exactly), Double
};

// Binary data.
class DataBox final : public Object {
  public:
    explicit DataBox(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // "<0102abff 00>": lower-case hex, a space after every fourth byte.
    std::u16string description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;

  private:
    std::vector<uint8_t> bytes_;
};

// An instant.
class DateBox final : public Object {
  public:
    explicit DateBox(Date date) : date_(date) {}
    Date date() const { return date_; }

    std::u16string description() const override { return date_.description(); }
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;

  private:
    Date date_;
};

// The null marker that containers hold in place of an absent value. There is exactly one: NullBox::null().
class NullBox final : public Object {
  public:
    static const std::shared_ptr<NullBox>& null();
    // True when the object is the null marker (nullptr is not).
    static bool isNull(const Object* object);
    static bool isNull(const ObjectPtr& object) { return isNull(object.get()); }

    std::u16string description() const override { return u"<null>"; }
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override { return 0x6e756c6cu; }

    // Use null(); public only for std::make_shared.
    struct Key {
        explicit Key() = default;
    };
    explicit NullBox(Key) {}
};

// An ordered list of objects; items may be nullptr or the null marker.
class ArrayBox final : public Object {
  public:
    ArrayBox() = default;
    explicit ArrayBox(std::vector<ObjectPtr> items) : items_(std::move(items)) {}

    const std::vector<ObjectPtr>& items() const { return items_; }
    std::vector<ObjectPtr>& items() { return items_; }
    std::size_t size() const { return items_.size(); }
    // The item at the index, nullptr beyond the end.
    ObjectPtr at(std::size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
    void push_back(ObjectPtr item) { items_.push_back(std::move(item)); }

    // "(\n    a,\n    b\n)"; "()" when empty.
    std::u16string description() const override;
    bool isEqual(const Object& other) const override;  // same size, items equal in order
    std::size_t hash() const override;                 // the item count

  private:
    std::vector<ObjectPtr> items_;
};

// Text keys to objects, kept in insertion order (a replaced value keeps its key's place).
class DictionaryBox final : public Object {
  public:
    using Entry = std::pair<std::u16string, ObjectPtr>;

    DictionaryBox() = default;
    DictionaryBox(std::initializer_list<Entry> entries);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool contains(std::u16string_view key) const;
    // The value for the key, nullptr when there is none.
    ObjectPtr get(std::u16string_view key) const;
    // Inserts or replaces.
    void set(std::u16string key, ObjectPtr value);
    // Returns whether the key was present.
    bool remove(std::u16string_view key);
    void clear();

    // Keys and entries in insertion order.
    std::vector<std::u16string> keys() const;
    const std::vector<Entry>& entries() const { return entries_; }

    // "{\n    key = value;\n}"; "{}" when empty.
    std::u16string description() const override;
    bool isEqual(const Object& other) const override;  // same keys with equal values, order ignored
    std::size_t hash() const override;                 // the entry count

  private:
    std::size_t indexOf(std::u16string_view key) const;  // npos when absent

    // Lets find() take a u16string_view without building a key.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view key) const { return std::hash<std::u16string_view>()(key); }
    };

    std::vector<Entry> entries_;
    std::unordered_map<std::u16string, std::size_t, KeyHash, std::equal_to<>> index_;
};

// Boxing helpers.
std::shared_ptr<StringBox> box(std::u16string value);
std::shared_ptr<StringBox> box(const char16_t* value);  // nullptr gives the empty text
std::shared_ptr<StringBox> box(std::u16string_view value);
std::shared_ptr<DataBox> box(std::vector<uint8_t> bytes);
std::shared_ptr<DateBox> box(Date date);
std::shared_ptr<NumberBox> box(float value);
std::shared_ptr<NumberBox> box(double value);
// bool gives Bool; signed integers of up to 32 bits give Int32; wider ones and every unsigned type give Int64
// (an unsigned 64-bit value above INT64_MAX wraps to negative).
template <typename T>
requires std::is_integral_v<T> std::shared_ptr<NumberBox> box(T value) {
    if constexpr (std::is_same_v<T, bool>) {
        return NumberBox::fromBool(value);
    } else if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
        return NumberBox::fromInt32(static_cast<int32_t>(value));
    } else {
        return NumberBox::fromInt64(static_cast<int64_t>(value));
    }
}

}  // namespace platform
