// The provisioning file: connection settings handed to the device as a small UTF-8 text of key=value entries,
// stored in the messaging client's configuration through the front end's typed write; and the class-level
// settings operations beside it (server verification key reset, device wake-up, the application's capability
// flag).
//
// File format: at most 4095 bytes, optionally after the UTF-8 byte-order mark. Entries end at a line feed, a
// carriage return or a semicolon; between entries white space and semicolons are skipped (not before the first).
// Keys, compared byte for byte with their "=": "servername=", "serverport=", "companyid=", "username=",
// "activationcode=", "serververificationkey=", "autoreghint=", "urlsuffix=", "protocol="; other entries are
// ignored; the last occurrence of a key counts; a value that is not valid UTF-8 counts as absent. The caller names
// the file; it is never changed, moved or deleted.
//
// Threads: any thread; the capability word is process-wide and atomic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace objectlayer {

class ZYRProvisioningData {
  public:
    enum Result : int32_t {
        kProvisioned = 0,        // server name, port and user name were stored
        kPartlyProvisioned = 1,  // one of them was missing or empty
        kVaultRefused = 2,       // the messaging data vault refused its password
        kNotProvisioned = 3,     // already configured, vault failure, or a value the store refused
        kBadFile = 4,            // unreadable, empty, too long, foreign byte-order mark, or no "servername="
    };
    static constexpr size_t kBufferSize = 4096;  // a file must be shorter than this

    ZYRProvisioningData() = delete;

    // Unlocks the messaging data vault (its 2 or 3 returned at once); 3 without reading when the client is
    // configured; otherwise parseAndUpdateProvisioningData(). Raises 14801 before the front end exists.
    static int32_t provisionApplicationIfRequired(const std::u16string& path);
    // Parses the file and stores what it holds (see the Result codes).
    static int32_t parseAndUpdateProvisioningData(const std::u16string& path);
    static bool hasUTF8BOM(const uint8_t* bytes, int32_t length);
    static bool hasOtherUTFBOM(const uint8_t* bytes, int32_t length);

    // The known keys found in the text (after any byte-order mark), each with its last value (nullopt when not
    // UTF-8), in the order of the key list.
    static std::vector<std::pair<std::string, std::optional<std::string>>> parseText(std::string_view text);
    // The letter form of a Base64 key (each byte as two letters 'A' + nibble), or nullopt when the text is not
    // Base64 or decodes to nothing.
    static std::optional<std::string> verificationKeyLetters(std::string_view base64);

    // Stores the empty server verification key (raising as the typed write does), then empties the server's
    // public and authentication keys.
    static void clearServerVerificationKey();
    // Tells the engine thread that the device woke up, unless it still waits for its start.
    static void markDeviceActive();
    // The capability word (bit 0: the application supports hardware acceleration) and its store write, made at
    // every start of the client.
    static void setCapabilities(int32_t flags);
    static int32_t capabilities();
    static void saveCapabilities();
};

}  // namespace objectlayer
