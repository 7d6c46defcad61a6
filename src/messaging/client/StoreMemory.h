// Internal to the client library: ownership of what the configuration store hands out with malloc (texts and id
// lists), for std::unique_ptr.
#pragma once

#include <cstdlib>

namespace messaging_detail {

struct MallocFree {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace messaging_detail
