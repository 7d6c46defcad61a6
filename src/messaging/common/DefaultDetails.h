// The table behind GetDefaultDetail (LastError.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace messaging_detail {

struct DefaultDetailRow {
    int32_t code = 0;
    const char* text = "";
};

extern const DefaultDetailRow kDefaultDetails[];  // ascending by code
extern const size_t kDefaultDetailCount;

}  // namespace messaging_detail
