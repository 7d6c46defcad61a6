// Random (version 4) UUIDs and the 36-character text form. Any thread may call.
//
// Bytes are in the order of the text form ("00112233-4455-6677-8899-aabbccddeeff" is 00 11 22 ... ff).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/CryptoError.h"

namespace platform::crypto {

using Uuid = std::array<uint8_t, 16>;

// 16 random bytes with the version nibble set to 4 and the variant bits to 10 (RFC 4122); nullopt only when the
// random generator fails.
std::optional<Uuid> randomUuid(CryptoError* error = nullptr);
// randomUuid() as text; nullopt as it fails.
std::optional<std::string> randomUuidString(CryptoError* error = nullptr);

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower-case hexadecimal.
std::string uuidToString(const Uuid& uuid);
// Reads the 36-character form, also inside braces (38 characters) and with upper-case digits. Any version is read.
// Returns nullopt for anything else.
std::optional<Uuid> uuidFromString(std::string_view text);

}  // namespace platform::crypto
