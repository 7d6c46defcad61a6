// ZYRConnectionProperties: the login the application was configured with (a user name and password, or a client
// certificate), as the synchronisation profile reads it when it takes over the application's settings.
#pragma once

#include <memory>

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
};

}  // namespace objectlayer
