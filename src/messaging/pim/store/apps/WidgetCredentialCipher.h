// Sealing of application passwords before they reach the store: AES-256-GCM under a 32-byte key kept as a keychain
// key item (made with new random bytes on first use), with the credentials key as associated data so that a
// sealed password opens only in the row it was written for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The keychain application tag of the sealing key.
inline constexpr std::string_view kWidgetCredentialKeyTag = "widget_credentials_key";

// The sealed bytes; nullopt when the key cannot be had or made, or sealing fails.
[[nodiscard]] std::optional<std::vector<uint8_t>> SealWidgetPassword(std::span<const uint8_t> password,
                                                                     std::string_view credentialsKey);
// The password; nullopt when there is no key or the bytes do not open under it for this credentials key.
[[nodiscard]] std::optional<std::vector<uint8_t>> OpenWidgetPassword(std::span<const uint8_t> sealed,
                                                                     std::string_view credentialsKey);
