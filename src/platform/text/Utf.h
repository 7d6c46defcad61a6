// UTF-8 <-> UTF-16 conversion for the platform's text type, std::u16string.
//
// Text inside the platform and the layers above is UTF-16; these functions are the boundary to UTF-8 (files,
// sockets, SQLite, log lines). The strict forms never truncate or replace silently: any malformed input gives
// std::nullopt. The lossy forms u16()/u8() replace every malformed sequence with U+FFFD and are meant for literals
// and log lines only.
//
// All functions are pure and may be called from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Decodes UTF-8. Rejects overlong forms, surrogates encoded in UTF-8 (U+D800..U+DFFF), code points above U+10FFFF,
// lone continuation bytes and truncated sequences: each gives std::nullopt. U+0000 is kept as a code unit.
std::optional<std::u16string> utf8ToUtf16(std::string_view utf8);
// The same into out, which must have room for utf8.size() code units (the most any UTF-8 text makes); gives the
// number of code units written, or std::nullopt for malformed input (out then holds garbage).
std::optional<std::size_t> utf8ToUtf16(std::string_view utf8, char16_t* out);

// Encodes UTF-16 as UTF-8. An unpaired surrogate gives std::nullopt.
std::optional<std::string> utf16ToUtf8(std::u16string_view utf16);

// True when the bytes are well-formed UTF-8 (same rules as utf8ToUtf16).
bool isValidUtf8(std::string_view utf8);

// Lossy conversions for literals and log lines: malformed input becomes U+FFFD, one per maximal bad subpart.
// u16(nullptr) gives the empty text.
std::u16string u16(const char* utf8);
std::u16string u16(std::string_view utf8);
std::string u8(std::u16string_view utf16);

}  // namespace platform
