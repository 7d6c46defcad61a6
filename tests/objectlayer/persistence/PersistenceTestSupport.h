// Shared by the persistence tests.
#pragma once

#include <cstdint>

#include "objectlayer/util/ZYRBaseException.h"

namespace objectlayer {

// The error code of the object-layer exception that f raises, or -1 when it raises none.
template <typename F>
int32_t errorCodeOf(F&& f) {
    try {
        f();
    } catch (const ZYRBaseException& error) {
        return error.errorCode();
    }
    return -1;
}

}  // namespace objectlayer
