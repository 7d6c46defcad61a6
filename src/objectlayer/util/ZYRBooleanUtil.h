// ZYRBooleanUtil: conversions of the boolean attribute type. The boxed form of a boolean is a number box holding
// 0 or 1. Threads: stateless; any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRBooleanUtil {
  public:
    // True only when the box's integer value is exactly 1; nullptr gives false.
    static bool getBoolean(const platform::ObjectPtr& value);
    // True only when the text equals "true" ignoring case; absent gives false.
    static bool getBoolean_s(const std::optional<std::u16string>& value);
    // An Int32 box of 0 or 1.
    static std::shared_ptr<platform::NumberBox> getNullableBoolean(bool value);
    // nullptr for absent and for "null" ignoring case; otherwise a Bool box of getBoolean_s.
    static std::shared_ptr<platform::NumberBox> getNullableBoolean_s(const std::optional<std::u16string>& value);
    // The integer values compared; false when either is absent.
    static bool equal(const platform::ObjectPtr& a, const platform::ObjectPtr& b);
    static bool notEqual(const platform::ObjectPtr& a, const platform::ObjectPtr& b);
};

}  // namespace objectlayer
