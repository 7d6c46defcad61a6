// Handing a parser's text to a document object without leaving it pointing at storage it does not own.
#pragma once

#include <utility>

#include "messaging/common/ECString.h"

// `to` takes the text: the buffer itself when `from` owns it (`from` is left empty), otherwise a copy.
inline void TakeText(ECString& from, ECString& to) {
    if (from.IsBufferOwned()) {
        to = std::move(from);
    } else {
        to = from.GetString();
        (void)from.Empty();
    }
}
