// ZYRConnectionProperties: what the application tells the middleware about its server connection before the device
// registers: server name, port, farm id, URL suffix, network protocol, security configuration, activation code, the
// login (a user name and password, or a client certificate), the HTTP headers, cookies and credentials that every
// messaging request carries, and trusted certificates that it keeps in the keychain. The application object holds
// one and hands the values to the messaging client when it registers; the synchronisation profile reads the login,
// the listener adapters the HTTP credentials and the client certificate.
//
// The user name and password in effect come from the login last set: credentials give their user name and
// password, a certificate its subject's common name and the Base64 text of its DER bytes. Setting no login leaves
// them as they were.
//
// Headers and cookies: each value may list several values separated by ",". A change of the headers, cookies or
// HTTP credentials pushes the headers and cookies to the messaging client (MessagingClientLib::setHttpHeaders), so
// that every later request carries the headers and the next one the cookies; setMessageLibHeaders() repeats the
// push (the application object calls it once the messaging client exists, as nothing reaches a client that is
// not installed yet). Setting what is already held pushes nothing.
//
// Trusted certificates are keychain items of class Certificate identified by the SHA-256 of their DER bytes, so
// the certificate itself names its item: adding one that is there already, or removing one that is gone, is no
// failure. Destroying the object removes its certificates from the keychain and, when it held headers or cookies,
// leaves the messaging client without a header table.
//
// Nothing here logs or describes a password, the activation code or the credentials.
//
// Threads: any thread; one mutex guards the fields and is held while the headers are pushed and the keychain is
// written (neither calls back into this object). The read side is virtual so that tests can stand in for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "objectlayer/mbs/ZYRApplicationErrors.h"

namespace platform {
class Certificate;
}

namespace objectlayer {

class ZYRLoginCredentials;
class ZYRLoginCertificate;
class ZYRStringProperties;

// Missing or invalid connection properties, raised here and by the application object.
class ZYRConnectionPropertyException : public ZYRApplicationRuntimeException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRConnectionPropertyException, ZYRApplicationRuntimeException,
                                connectionPropertyException, std::nullopt)

    // No code, no reason.
    static ZYRConnectionPropertyException getInstance();
    // No code; reason = the message.
    static ZYRConnectionPropertyException withMessage(std::optional<std::u16string> message);
    // No code; reason taken from the cause.
    static ZYRConnectionPropertyException withCause(std::exception_ptr cause);
};

class ZYRConnectionProperties {
  public:
    static constexpr int32_t kErrInvalidNetworkProtocol = 14812;
    static constexpr int32_t kErrKeychain = 14831;
    static constexpr const char16_t* kDefaultFarmId = u"0";

    using Text = std::optional<std::u16string>;
    using CertificateList = std::vector<std::shared_ptr<platform::Certificate>>;
    struct HttpCredentials {
        Text username;
        Text password;
        bool operator==(const HttpCredentials&) const = default;
    };
    // Name and value pairs in the order they were given.
    using NamedValues = std::vector<std::pair<std::u16string, Text>>;

    // A new object, owned by the caller.
    static std::shared_ptr<ZYRConnectionProperties> getInstance();

    ZYRConnectionProperties() = default;
    virtual ~ZYRConnectionProperties();
    ZYRConnectionProperties(const ZYRConnectionProperties&) = delete;
    ZYRConnectionProperties& operator=(const ZYRConnectionProperties&) = delete;

    // Plain values: kept as given; nothing reaches the messaging client here.
    Text activationCode() const;
    void setActivationCode(Text code);
    Text securityConfiguration() const;
    void setSecurityConfiguration(Text configuration);
    Text serverName() const;
    void setServerName(Text name);
    Text urlSuffix() const;
    void setUrlSuffix(Text suffix);
    // "0" until set.
    Text farmId() const;
    void setFarmId(Text farmId);
    int32_t portNumber() const { return portNumber_.load(); }
    void setPortNumber(int32_t port) { portNumber_.store(port); }

    // "http", "https", or a comma-separated list of them (any letter case; parts are not trimmed, so a blank after
    // a comma makes its part invalid; an empty text or a trailing comma is accepted). Anything else raises
    // ZYRConnectionPropertyException 14812 and keeps the old value. Absent is accepted.
    Text networkProtocol() const;
    virtual void setNetworkProtocol(const Text& protocol);

    // The login. The getter hands out a copy of the kept credentials; the kept ones are a copy of those given.
    virtual std::shared_ptr<ZYRLoginCredentials> loginCredentials() const;
    void setLoginCredentials(const std::shared_ptr<ZYRLoginCredentials>& credentials);
    virtual std::shared_ptr<ZYRLoginCertificate> loginCertificate() const;
    void setLoginCertificate(std::shared_ptr<ZYRLoginCertificate> certificate);
    // Sets the user name of the login credentials, creating empty credentials when there are none; the
    // credentials then give the user name and password in effect.
    void setUsername(Text user);
    // The user name in effect, as "<user>@<security configuration>" when both are non-empty and the configuration
    // is not "admin" in any letter case.
    Text getUserName() const;
    // The password in effect.
    Text getPassword() const;

    // What every messaging request carries. The setters take the application's maps (absent: none) and copy them;
    // the getters answer those copies.
    virtual std::optional<NamedValues> httpHeaders() const;
    void setHttpHeaders(const std::shared_ptr<ZYRStringProperties>& headers);
    virtual std::optional<NamedValues> httpCookies() const;
    void setHttpCookies(const std::shared_ptr<ZYRStringProperties>& cookies);
    // The credentials offered when the server asks for HTTP authentication (not part of the push).
    virtual std::optional<HttpCredentials> httpCredentials() const;
    void setHttpCredentials(const std::shared_ptr<ZYRLoginCredentials>& credentials);
    // Pushes the headers and cookies, each value split at ",", to the installed messaging client (none installed:
    // nothing happens).
    void setMessageLibHeaders();

    // The certificates this object placed in the keychain; nullopt when none were given.
    std::optional<CertificateList> getTrustedCertificates() const;
    // Replaces them: the kept ones are removed from the keychain, the new ones added (null entries are skipped).
    // The same certificates again change nothing. ZYRConnectionPropertyException 14831 when the keychain fails:
    // on removal with the old list still kept, on adding with the new list kept and the certificates added before
    // the failure left in the keychain.
    void setTrustedCertificates(std::optional<CertificateList> certificates);

  private:
    // Holds a copy of the map in `field` (one of the header tables) and pushes, unless it holds that already.
    void replaceAndPush(std::optional<NamedValues>& field, const std::shared_ptr<ZYRStringProperties>& map);
    void pushHeadersLocked();
    void setLoginInEffectLocked(Text username, Text password);

    mutable std::mutex mutex_;
    Text activationCode_;          // guarded by mutex_
    Text securityConfiguration_;   // guarded by mutex_
    Text serverName_;              // guarded by mutex_
    Text urlSuffix_;               // guarded by mutex_
    Text farmId_{kDefaultFarmId};  // guarded by mutex_
    Text networkProtocol_;         // guarded by mutex_
    std::atomic<int32_t> portNumber_{0};
    std::shared_ptr<ZYRLoginCredentials> loginCredentials_;  // guarded by mutex_
    std::shared_ptr<ZYRLoginCertificate> loginCertificate_;  // guarded by mutex_
    Text username_;                                          // guarded by mutex_: in effect
    Text password_;                                          // guarded by mutex_: in effect
    std::optional<NamedValues> httpHeaders_;                 // guarded by mutex_
    std::optional<NamedValues> httpCookies_;                 // guarded by mutex_
    std::optional<HttpCredentials> httpCredentials_;         // guarded by mutex_
    std::optional<CertificateList> trustedCertificates_;     // guarded by mutex_
};

}  // namespace objectlayer
