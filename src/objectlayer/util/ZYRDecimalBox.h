// ZYRDecimalBox: a platform::Decimal as a shared object, the boxed form of the integer and decimal attribute types
// inside lists, values and JSON. The platform's boxes have no decimal kind yet; this adapter is meant to move into
// platform/core beside NumberBox.
//
// Equality is numeric: a decimal box equals another decimal box or a NumberBox of the same value (Decimal 1.50 ==
// Decimal 1.5, Decimal 2 == Int32 2 == Double 2.0; a floating box is compared by its shortest decimal text).
// NaN equals nothing. Immutable; any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/decimal/Decimal.h"

namespace objectlayer {

class ZYRDecimalBox final : public platform::Object {
  public:
    explicit ZYRDecimalBox(platform::Decimal value) : value_(value) {}
    static std::shared_ptr<ZYRDecimalBox> box(platform::Decimal value) {
        return std::make_shared<ZYRDecimalBox>(value);
    }
    // nullptr for nullopt.
    static std::shared_ptr<ZYRDecimalBox> box(const std::optional<platform::Decimal>& value) {
        return value ? box(*value) : nullptr;
    }

    const platform::Decimal& value() const { return value_; }

    // The decimal's own plain text ("1.5", "-12300", "NaN").
    std::u16string description() const override { return value_.toU16String(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override { return value_.hash(); }

  private:
    platform::Decimal value_;
};

}  // namespace objectlayer
