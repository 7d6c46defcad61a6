// The interface of a service that supplies exception messages per error code and locale.
//
// An application registers an implementation with ZYRServiceRegistry (registerService<
// ZYRExceptionMessageService>); ZYRBaseException asks it on every message() call. A text may hold "%@" placeholders,
// each filled with the next argument of the exception; no other directive is interpreted, so a text that comes from
// a translation table can never read arguments of a type it does not expect.
//
// Threads: the service is called from whatever thread asks an exception for its message; implementations must be
// safe to call from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace objectlayer {

class ZYRExceptionMessageService {
  public:
    virtual ~ZYRExceptionMessageService() = default;

    // The message for the code when no locale is asked for, or nullopt for a code the service does not know.
    virtual std::optional<std::u16string> messageWithErrorCode(int32_t errorCode) = 0;
    // The message for the code in the locale; the identifier arrives exactly as the caller gave it, unchecked.
    virtual std::optional<std::u16string> messageWithErrorCode(int32_t errorCode, const std::u16string& localeId) = 0;
};

}  // namespace objectlayer
