// Decimal text: whatever reads must print as plain text that reads back to the same value and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/decimal/Decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<platform::Decimal> value = platform::Decimal::parse(text);
    if (!value) {
        return 0;
    }
    const std::string plain = value->toString();
    const std::optional<platform::Decimal> again = platform::Decimal::parse(plain);
    if (!again || again->toString() != plain || (!value->isNaN() && !(*again == *value))) {
        std::abort();
    }
    // The arithmetic must not trap on whatever was read.
    platform::DecimalStatus status;
    (void)platform::Decimal::divide(*value, *again, &status);
    (void)platform::Decimal::multiply(*value, *value, &status);
    (void)platform::Decimal::subtract(*value, platform::Decimal::fromString("1e-128"), &status);
    (void)value->toDouble();
    (void)value->toInt64();
    return 0;
}
