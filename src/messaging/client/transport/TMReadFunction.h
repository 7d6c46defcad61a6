// The pull-style byte source of the packet transport: request bodies, response payloads, compression and the HTTP
// carrier all hand bytes on through it. Releasing a source is destroying it; the destructor releases whatever the
// source itself pulls from.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "messaging/common/MessagingTypes.h"

// Results of the transport layer (TL) and of its packet functions.
inline constexpr I32 TL_Success = 0;
inline constexpr I32 TLERR_BadArgument = -1;   // bad argument or missing setting
inline constexpr I32 TLERR_NoMemory = -2;      // out of memory
inline constexpr I32 TLERR_EndOfData = -3;     // the response payload has ended
inline constexpr I32 TLERR_UnknownSetting = -4;
inline constexpr I32 TLERR_NotPresent = -5;    // the setting has no value
inline constexpr I32 TLERR_Fail = -9;
inline constexpr I32 TLERR_Timeout = -11;
inline constexpr I32 TLERR_NoCredential = -12;  // neither activation code nor password

class TMReadFunction {
  public:
    virtual ~TMReadFunction() = default;
    // Up to `size` bytes into `buffer`: the count, 0 at the end, negative on failure. A null buffer with size -1
    // is the release call of the wire format and gives 0 (the object itself is released by destroying it); a null
    // buffer with any other size gives -1.
    virtual I32 Read(UI8* buffer, I32 size) = 0;
};

using TMReadFunctionPtr = std::unique_ptr<TMReadFunction>;

// The size of one release call, kept where the format names it.
inline constexpr I32 kTMReleaseSize = -1;

// A new object, or null when memory runs out (the transport reports -2 rather than throwing).
template <class T, class... Args>
std::unique_ptr<T> TMTryMake(Args&&... args) noexcept {
    try {
        return std::make_unique<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
