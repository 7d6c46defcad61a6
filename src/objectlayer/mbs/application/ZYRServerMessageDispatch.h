// zyrDispatchServerMessage: a "Message" request of the server, turned into a ZYRJsonMessage for its package's
// channel, or into a call of the callable component its body names.
//
// Headers: the text of one JSON object. "method" "tcn" and "asyncReplayCompleted" are notifications; every other
// message needs a non-zero "cid" (1501 without one, 1500 for 0). "pkg" picks the channel, "default" when it is
// absent or names none (1502 without that one either). A header text that is absent or begins with "{}" marks a
// callable-component message: its body {"body": "<text of an object with __componentName__>"} goes to that
// component.
//
// Body: an empty object for at most one byte; otherwise a JSON array for "[", an object for "{", an empty object
// for anything else. An "import" on a channel whose profile has "streaming" = "true" (any case) is not copied:
// the message gets a content stream over the body instead, which lives until the dispatch returns. A body larger
// than ZYROCHandler::maxBodyBytes() is refused before anything is allocated.
//
// Threads: the messaging client's worker threads, several at once; no state of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CqdBinary;

namespace objectlayer {

inline constexpr int32_t kErrCidZero = 1500;
inline constexpr int32_t kErrNoCid = 1501;
inline constexpr int32_t kErrNoQueueConnection = 1502;

// True when the message reached its channel (or a callable component accepted it); failures are logged.
bool zyrDispatchServerMessage(const std::optional<std::u16string>& header, CqdBinary* body, uint32_t size);

}  // namespace objectlayer
