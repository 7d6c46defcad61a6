// The device's identity as the platform gives it: a stable identifier and the model and system texts.
//
// The identifier is a random UUID text ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower case) made on first use and
// kept in the keychain (a generic password, service "kolvaet.device", account "identifier"), so it survives a new
// installation of the program but not a new keychain. Any thread may call; the first use is serialised.
#pragma once

#include <string>

#include "platform/keychain/Keychain.h"

namespace platform {

// The keychain item that holds the identifier.
inline constexpr const char* kDeviceIdentifierService = "kolvaet.device";
inline constexpr const char* kDeviceIdentifierAccount = "identifier";

// The identifier from `keychain` (made and stored when missing) into `out`. On failure (a keychain that cannot be
// read or written) returns its status and leaves `out` unchanged; no identifier is made up that would not last.
[[nodiscard]] KeychainStatus deviceIdentifier(Keychain& keychain, std::string& out);
// The same on the application's keychain.
[[nodiscard]] KeychainStatus deviceIdentifier(std::string& out);

// The device model ("x86_64 Linux"; the machine and the system's name), never empty.
std::string deviceModel();
// The system's version (the kernel release), "unknown" when it cannot be read.
std::string systemVersion();

}  // namespace platform
