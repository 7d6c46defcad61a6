// ZYRConnectionProperties: the login the application was configured with (a user name and password, or a client
// certificate), as the synchronisation profile reads it when it takes over the application's settings.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace objectlayer {

class ZYRLoginCredentials;
class ZYRLoginCertificate;

class ZYRConnectionProperties {
  public:
    virtual ~ZYRConnectionProperties() = default;
    // The configured user name and password, or nullptr.
    virtual std::shared_ptr<ZYRLoginCredentials> loginCredentials() const = 0;
    // The configured client certificate, or nullptr.
    virtual std::shared_ptr<ZYRLoginCertificate> loginCertificate() const = 0;

    // What the synchronisation's HTTP stream sends besides: credentials for the HTTP server or relay, extra
    // headers and cookies, each in the application's order. nullopt: none configured.
    struct HttpCredentials {
        std::optional<std::u16string> username;
        std::optional<std::u16string> password;
    };
    using NamedValues = std::vector<std::pair<std::u16string, std::optional<std::u16string>>>;
    virtual std::optional<HttpCredentials> httpCredentials() const { return std::nullopt; }
    virtual std::optional<NamedValues> httpHeaders() const { return std::nullopt; }
    virtual std::optional<NamedValues> httpCookies() const { return std::nullopt; }
    // "http" or "https", as the server's secure-transport setting says.
    virtual void setNetworkProtocol(const std::u16string& /*protocol*/) {}
};

}  // namespace objectlayer
