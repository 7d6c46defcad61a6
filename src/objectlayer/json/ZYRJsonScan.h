// Internal to the JSON library: the pieces of scanning that the reader and the streaming parser share.
#pragma once

#include <string>
#include <utility>

#include "objectlayer/json/ZYRJsonException.h"

namespace objectlayer::json_scan {

// A tokenizer error: ZYRJsonException code 0 with the message.
[[noreturn]] inline void fail(std::u16string message) {
    throw ZYRJsonException(0, std::move(message));
}

// A character that may appear in a JSON number.
inline bool isNumberChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}

}  // namespace objectlayer::json_scan
