// ZYRPersonalizationCipher: how the value of a personalisation key marked encrypted is kept in its row. The value's
// UTF-8 bytes are sealed with AES-256-GCM under a key of the package that lives in the platform keychain (class
// Key, service "personalization", account the package name with version), made with random bytes on first use.
// The package and the key name are the associated data, so a value copied into another key's row does not open.
// Stored form: "gcm1:" followed by the Base64 of nonce, cipher text and tag.
//
// When the keychain cannot give a key the value is not kept: seal() answers nullopt and the row stores null.
// A stored text that does not open (another form, another device's key, a changed byte) reads as no value.
// Neither operation writes a value, plain or sealed, to any log or trace.
//
// Threads: any thread; the keychain serialises its own access.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace objectlayer {

class ZYRPersonalizationCipher {
  public:
    static constexpr std::u16string_view kPrefix = u"gcm1:";
    static constexpr std::string_view kKeychainService = "personalization";

    ZYRPersonalizationCipher() = delete;

    // The stored form of the value; nullopt for a null value or when no key could be had.
    static std::optional<std::u16string> seal(const std::optional<std::u16string>& value, std::u16string_view package,
                                              std::u16string_view keyName);
    // The value of a stored form; nullopt for null and for a text that does not open.
    static std::optional<std::u16string> open(const std::optional<std::u16string>& stored,
                                              std::u16string_view package, std::u16string_view keyName);
};

}  // namespace objectlayer
