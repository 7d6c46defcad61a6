// ZYRConnectionProperties: the login the application was configured with (a user name and password, or a client
// certificate), as the synchronisation profile reads it when it takes over the application's settings.
#pragma once

#include <cstdint>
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

    // What the application object hands to the messaging client when it registers, and what its settings
    // sources fill. The defaults hold nothing.
    virtual std::optional<std::u16string> serverName() const { return std::nullopt; }
    virtual void setServerName(const std::optional<std::u16string>& /*name*/) {}
    virtual int32_t portNumber() const { return 0; }
    virtual void setPortNumber(int32_t /*port*/) {}
    virtual std::optional<std::u16string> farmId() const { return std::nullopt; }
    virtual void setFarmId(const std::optional<std::u16string>& /*farm*/) {}
    virtual std::optional<std::u16string> urlSuffix() const { return std::nullopt; }
    virtual void setUrlSuffix(const std::optional<std::u16string>& /*suffix*/) {}
    virtual std::optional<std::u16string> activationCode() const { return std::nullopt; }
    virtual void setActivationCode(const std::optional<std::u16string>& /*code*/) {}
    virtual std::optional<std::u16string> networkProtocol() const { return std::nullopt; }
    // The user name in effect (with the security configuration) and the password in effect.
    virtual std::optional<std::u16string> getUserName() const { return std::nullopt; }
    virtual std::optional<std::u16string> getPassword() const { return std::nullopt; }
    // The user name of the login credentials, creating the credentials when there are none.
    virtual void setUsername(const std::optional<std::u16string>& /*user*/) {}
};

}  // namespace objectlayer
