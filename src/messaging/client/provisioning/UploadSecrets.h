// What log uploads must not carry: the upload credential of the device-log upload (kept in the keychain, with
// the default the server side expects), and the scrubbing of secrets from a log's content before it leaves the
// device.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qd {
class CqdConnection;
}

// The credential ("user@domain:password") the device-log upload presents when none is stored.
inline constexpr const char* kDefaultDeviceLogUploadCredential = "qwertzuio@asdfghjkl:yxcvbnmop";

// The stored credential, or the default when none is stored or the keychain cannot be read.
std::string DeviceLogUploadCredential();
// Stores the credential in the keychain (an empty text removes it, so the default applies again). False when the
// keychain cannot be written.
bool SetDeviceLogUploadCredential(const std::string& credential);

// The secrets a log may have picked up: the upload credential (as text and in Base64), its password part, the
// configured activation code and server authentication key, the stored value of every secret setting (passwords,
// keys) and the password of `connection` (when there is one). Texts shorter than four bytes are left out: they
// would mask ordinary text and protect nothing. Longest first, each once, so that a secret that contains another
// is masked whole.
std::vector<std::string> LogUploadSecrets(qd::CqdConnection* connection = nullptr);
// The whole file into `out`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);
// The part of a path after its last '/'.
std::string LastPathComponent(const std::string& path);
// Standard Base64 (no line breaks) of the bytes of the text.
std::string Base64Text(const std::string& text);
// Replaces every occurrence of each secret, in the order given, with `replacement`, or with as many '*' as the
// secret has bytes when `replacement` is empty (the length of the content stays as it was then).
void RedactSecrets(std::string& content, const std::vector<std::string>& secrets, std::string_view replacement = {});
