// A text secret (a password, a registration code) kept as one generic-password item of a keychain, named by its
// service and account. Its value is the UTF-8 text; an empty text is no item.
//
// Threads: as the Keychain's.
#pragma once

#include <string>
#include <string_view>

#include "platform/keychain/Keychain.h"

namespace platform {

// The stored text; empty when there is none or the keychain cannot be read (`status`, when given, says which).
std::u16string readSecretText(Keychain& keychain, std::string_view service, std::string_view account,
                              KeychainStatus* status = nullptr);
// Stores the text (accessible while the device is unlocked), replacing the earlier one; an empty text removes the
// item. Success, or the keychain's failure.
[[nodiscard]] KeychainStatus writeSecretText(Keychain& keychain, std::string_view service, std::string_view account,
                                             std::u16string_view text);

}  // namespace platform
