// The scalar JSON values: ZYRJsonString, ZYRJsonNumber, ZYRJsonBoolean, and ZYRNull, the marker of a null member
// inside a ZYRJsonObject's values() list. JSON null itself is the absent reference (nullptr).
//
// A JSON value travels as a platform::ObjectPtr; its kind is told by its class (ZYRJsonValue::kindOf). A number keeps
// its literal text, unchecked, until a typed getter converts it. A string's or number's text is a ZYRJsonText (in the
// parser's arena for a parsed value); value() is a view of it, valid until the value is changed or released. Values are mutable (setValue) and not synchronised:
// one thread at a time, or shared read-only once built.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "objectlayer/json/ZYRJsonText.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRJsonString final : public platform::Object {
  public:
    ZYRJsonString() = default;
    explicit ZYRJsonString(std::u16string value) : value_(std::move(value)) {}
    explicit ZYRJsonString(ZYRJsonText value) noexcept : value_(std::move(value)) {}
    // A new string holding the empty text.
    static std::shared_ptr<ZYRJsonString> getInstance() { return std::make_shared<ZYRJsonString>(); }
    // One process-wide string holding the empty text; callers must not change it.
    static const std::shared_ptr<ZYRJsonString>& emptyString();

    std::u16string_view value() const { return value_.view(); }
    void setValue(std::u16string value) { value_ = ZYRJsonText(value); }
    // The value in double quotes, escaped as the writer escapes it.
    std::u16string toString() const;
    std::u16string description() const override { return toString(); }

  private:
    ZYRJsonText value_;
};

class ZYRJsonNumber final : public platform::Object {
  public:
    ZYRJsonNumber() = default;
    explicit ZYRJsonNumber(std::u16string literal) : value_(std::move(literal)) {}
    explicit ZYRJsonNumber(ZYRJsonText literal) noexcept : value_(std::move(literal)) {}
    // A new number whose literal is the empty text.
    static std::shared_ptr<ZYRJsonNumber> getInstance() { return std::make_shared<ZYRJsonNumber>(); }

    // The literal as stored ("1.5000000000", "-7", "1e5").
    std::u16string_view value() const { return value_.view(); }
    // Stores the literal unchecked.
    void setValue(std::u16string literal) { value_ = ZYRJsonText(literal); }
    std::u16string toString() const { return std::u16string(value_.view()); }
    std::u16string description() const override { return toString(); }

  private:
    ZYRJsonText value_;
};

class ZYRJsonBoolean final : public platform::Object {
  public:
    ZYRJsonBoolean() = default;
    explicit ZYRJsonBoolean(bool value) : value_(value) {}
    // A new boolean holding false.
    static std::shared_ptr<ZYRJsonBoolean> getInstance() { return std::make_shared<ZYRJsonBoolean>(); }

    bool value() const { return value_; }
    void setValue(bool value) { value_ = value; }
    std::u16string toString() const { return value_ ? u"true" : u"false"; }
    std::u16string description() const override { return toString(); }

  private:
    bool value_ = false;
};

// Recognised by its class, never by identity: getInstance makes a new marker each time.
class ZYRNull final : public platform::Object {
  public:
    static std::shared_ptr<ZYRNull> getInstance() { return std::make_shared<ZYRNull>(); }
    std::u16string description() const override { return u"null"; }
};

}  // namespace objectlayer
