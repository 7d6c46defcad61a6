#include "objectlayer/util/ZYRDecimalBox.h"

namespace objectlayer {

bool ZYRDecimalBox::isEqual(const platform::Object& other) const {
    if (const auto* d = dynamic_cast<const ZYRDecimalBox*>(&other))
        return value_ == d->value_;
    if (const auto* n = dynamic_cast<const platform::NumberBox*>(&other)) {
        const platform::Decimal theirs =
            n->isFloatingPoint() ? platform::Decimal::fromDouble(n->doubleValue()) : platform::Decimal(n->int64Value());
        return value_ == theirs;
    }
    return false;
}

}  // namespace objectlayer
