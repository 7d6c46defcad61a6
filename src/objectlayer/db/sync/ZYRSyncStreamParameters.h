// The stream parameter text of one synchronisation: "host=...;port=..." and the items of the network stream stack
// (TLS trust and client identity, end-to-end encryption key, compression, URL suffix, HTTP credentials, headers
// and cookies), built from the synchronisation profile, the application's connection properties and the relay's
// cookies; what the profile's own text holds beyond the known items follows unchanged at the end.
//
// Items are "name=value" separated by ";". Values that come from outside this code (the profile, which takes
// over the server's settings, the application and the relay) are written so that the engine reads each back as one
// value: plain when it holds none of ; " ' ( ) { }, else between quotation marks that it does not contain (a value
// holding both kinds loses its double quotation marks). So no value can end its item early and add items.
//
// Threads: pure functions over their arguments, except that the builder may switch the profile's compression off
// and write the client identity file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace objectlayer {

class ZYRConnectionProfile;
class ZYRE2ETraceMessage;

namespace sync_stream {

// The value of the first item of the name (ignoring case), or nullopt; every item of the name is taken out of the
// text, which ends with ";" afterwards when it did not already. nullopt for an absent text.
std::optional<std::u16string> extractStreamParameter(std::u16string_view name, std::optional<std::u16string>& text);
// The values of every item of the name, in order (empty when none), all taken out of the text.
std::vector<std::u16string> extractAllStreamParameters(std::u16string_view name, std::optional<std::u16string>& text);

// The value as an item value the engine reads back whole (see the header comment).
std::u16string parameterValue(std::u16string_view value);
// The value between quotation marks it does not contain.
std::u16string quotedParameterValue(std::u16string_view value);

// ";identity=...;identity_password=..." from the profile text's items, else from the profile's login certificate
// (its file, or the certificate's PKCS#12 data written once to Documents/my_client_identity.p12 with owner-only
// permissions); nullopt when either is missing. The identity items are taken out of the text.
std::optional<std::u16string> getIdentityStreamParameter(const ZYRConnectionProfile& profile,
                                                         std::optional<std::u16string>& text);

struct StreamParameterInputs {
    std::u16string serverName;
    int32_t port = 0;
    bool https = false;
    std::optional<std::u16string> applicationIdentifier;
    std::u16string versionedPrefix;  // the package's, e.g. "KOLVA:1.0"
    std::optional<std::u16string> connectionId;
};

struct StreamParameters {
    std::u16string text;
    // A new end-to-end trace message for this exchange, when end-to-end tracing is on.
    std::shared_ptr<ZYRE2ETraceMessage> trace;
};

// The whole text. Switches the profile's compression off for good when its text says "compression=none".
StreamParameters buildStreamParameters(ZYRConnectionProfile& profile, const StreamParameterInputs& inputs);

// The text with the values of its secret items (passwords, user ids, cookies, keys, the passport header) shown as
// "***", for traces.
std::u16string maskedStreamParameters(std::u16string_view text);

}  // namespace sync_stream
}  // namespace objectlayer
