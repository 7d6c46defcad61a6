// ZYRJsonException: the exception of every JSON failure of the value model, the reader, the message envelope and
// the streaming parser. Error code 0, no arguments, no cause; the message says what went wrong ("missing required
// value", "expected number, found \"12\"" ...).
#pragma once

#include "objectlayer/util/ZYRBaseException.h"

namespace objectlayer {

class ZYRJsonException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRJsonException, ZYRBaseException, jsonException, std::nullopt)

    // Code 0, the empty message.
    static ZYRJsonException getInstance() { return ZYRJsonException(); }
    // Code 0 with the message.
    static ZYRJsonException withMessage(std::u16string message) { return ZYRJsonException(0, std::move(message)); }
};

}  // namespace objectlayer
