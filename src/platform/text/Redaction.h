// Redaction: the one place that decides what of a text may reach a trace, a log file, the system log or an upload.
//
// Every writer of diagnostic text passes it through redact() (or redactValue() for a named value) just before it
// leaves the process's memory. A secret is replaced by the mask "***"; everything else stays as it was, so a
// redacted text is still useful for diagnosis. Masking is stable: redacting a redacted text changes nothing more.
//
// What is masked:
//   - HTTP credentials after "Authorization" and "Proxy-Authorization": the credential, not the scheme
//     ("Authorization: Basic ***", "Bearer ***"; for "Digest" and unknown schemes the rest of the header line).
//   - Cookies: the rest of a "Cookie:" or "Set-Cookie:" header line.
//   - name = value, name: value and "name":"value" pairs whose name is a secret name (see isSecretName()), the
//     value quoted or not; SQL key clauses written as literals (PRAGMA key = 'x', REKEY "x", PASSWORD 'x',
//     ENCRYPTION KEY x'0a1b').
//   - Positional binds written as "?N = value": the value of every bind whose placeholder is not known to be bound
//     to a non-secret column of a statement earlier in the same text (see secretPlaceholders()).
//
// Threads: all functions may be called from any thread; the marked names are guarded by a mutex of their own.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a secret becomes.
inline constexpr std::u16string_view kRedactionMask = u"***";

// Whether a value stored under this name (a header, parameter, column, setting or JSON member) is a secret. Letter
// case and the separators '_', '-' and '.' are ignored. Secret are names that contain "password", "passwd", "pwd",
// "secret", "credential", "token", "passphrase", "passport", "cookie" or "apikey"; the names "key", "rekey",
// "hexkey", "hexrekey", "dbkey", "encryptionkey", "cipherkey", "privatekey", "identitykey", "secretkey", "aeskey",
// "upa", "pin", "authorization" and "proxyauthorization"; and every name marked with markSecretName().
[[nodiscard]] bool isSecretName(std::u16string_view name);

// Marks a column or parameter name whose values are secret, for the rest of the process (an empty name is ignored).
void markSecretName(std::u16string_view name);
// Forgets every marked name. For tests.
void clearMarkedSecretNamesForTesting();

// The text with its secrets masked (see the header comment).
[[nodiscard]] std::u16string redact(std::u16string_view text);
// As redact(), but the values under the names in `shown` stay as they are: for a document whose purpose is to
// carry one of them (the end-to-end trace's own passport).
[[nodiscard]] std::u16string redactExcept(std::u16string_view text, std::initializer_list<std::u16string_view> shown);
// The same for UTF-8 text (malformed sequences become U+FFFD).
[[nodiscard]] std::string redactUtf8(std::string_view text);

// The value as it may be shown under this name: for a secret name the mask, after the authentication scheme when
// the name is an authorization header and the value starts with one ("Basic ***"); otherwise redact(value).
[[nodiscard]] std::u16string redactValue(std::u16string_view name, std::u16string_view value);
// As redactValue(), showing the values under the names in `shown` (see redactExcept()).
[[nodiscard]] std::u16string redactValueExcept(std::u16string_view name, std::u16string_view value,
                                               std::initializer_list<std::u16string_view> shown);

// For each placeholder of the statement in order ("?", "?N", ":name", "@name"; by its number for "?N"): whether
// the value bound to it must be masked. It must when the placeholder is compared with, assigned to or inserted into
// a secret column, when it is a named parameter with a secret name, or when the column it is bound to cannot be
// told (a function argument, a LIMIT): unknown counts as secret.
[[nodiscard]] std::vector<bool> secretPlaceholders(std::u16string_view sql);

}  // namespace platform
