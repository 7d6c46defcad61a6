// What an authentication challenge of the messaging transport is made of, as the challenge handlers see it: the
// protection space (host, port, realm, authentication method and, for a server certificate, the trust in
// question), the credential that answers it, the sender that receives the answer, and the process's shared
// credential store that remembers default credentials per protection space.
//
// The authentication methods keep the platform's names: HTTP Basic is reported under the default method's name.
//
// Threads: the values are immutable once made; the sender and the credential store may be used from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "messaging/client/transport/HttpCommDelegate.h"

namespace platform {
class Certificate;
class ClientIdentity;
}  // namespace platform

namespace objectlayer {

inline constexpr const char* kAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";
inline constexpr const char* kAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodDefault";
inline constexpr const char* kAuthenticationMethodHTTPDigest = "NSURLAuthenticationMethodHTTPDigest";
inline constexpr const char* kAuthenticationMethodNTLM = "NSURLAuthenticationMethodNTLM";
inline constexpr const char* kAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";
inline constexpr const char* kAuthenticationMethodClientCertificate = "NSURLAuthenticationMethodClientCertificate";

class ServerTrustPolicy;

// A server certificate that the system store refused, with the rules that judge it.
struct ServerTrust {
    HttpServerTrustInfo info;
    std::shared_ptr<ServerTrustPolicy> policy;
};

struct ProtectionSpace {
    std::string host;
    int port = 0;
    std::string realm;
    std::string authenticationMethod;
    std::shared_ptr<ServerTrust> serverTrust;  // only for the server-trust method

    // Spaces are the same when host, port, realm and method are.
    bool operator<(const ProtectionSpace& other) const {
        return std::tie(host, port, realm, authenticationMethod) <
               std::tie(other.host, other.port, other.realm, other.authenticationMethod);
    }
};

enum class CredentialPersistence {
    none,        // used for the challenge at hand only; never kept by the credential store
    forSession,  // kept for the life of the process
};

class URLCredential {
  public:
    static std::shared_ptr<URLCredential> withUser(std::u16string user, std::u16string password,
                                                   CredentialPersistence persistence);
    static std::shared_ptr<URLCredential> withIdentity(std::shared_ptr<platform::ClientIdentity> identity,
                                                       CredentialPersistence persistence);
    // The credential for a server trust: the server is verified against exactly these anchors.
    static std::shared_ptr<URLCredential> forTrust(std::vector<std::shared_ptr<platform::Certificate>> anchors);

    const std::u16string& user() const { return user_; }
    const std::u16string& password() const { return password_; }
    const std::shared_ptr<platform::ClientIdentity>& identity() const { return identity_; }
    const std::vector<std::shared_ptr<platform::Certificate>>& anchors() const { return anchors_; }
    CredentialPersistence persistence() const { return persistence_; }

    // Public for std::make_shared only.
    struct Key {};
    explicit URLCredential(Key) {}

  private:
    std::u16string user_;
    std::u16string password_;
    std::shared_ptr<platform::ClientIdentity> identity_;
    std::vector<std::shared_ptr<platform::Certificate>> anchors_;
    CredentialPersistence persistence_ = CredentialPersistence::forSession;
};

struct AuthenticationChallenge;

// Receives the answer to a challenge.
class AuthenticationChallengeSender {
  public:
    virtual ~AuthenticationChallengeSender() = default;
    virtual void useCredential(const std::shared_ptr<URLCredential>& credential,
                               const AuthenticationChallenge& challenge) = 0;
    virtual void continueWithoutCredential(const AuthenticationChallenge& challenge) = 0;
    virtual void cancel(const AuthenticationChallenge& challenge) = 0;
};

struct AuthenticationChallenge {
    ProtectionSpace protectionSpace;
    int previousFailureCount = 0;
    std::shared_ptr<AuthenticationChallengeSender> sender;
};

// The process's shared credential store.
class URLCredentialStorage {
  public:
    static URLCredentialStorage& shared();

    // The remembered default credential of the space, or nullptr.
    std::shared_ptr<URLCredential> defaultCredential(const ProtectionSpace& space) const;
    // Remembers the credential as the space's default (and as one of its credentials); a credential whose
    // persistence is none is not kept.
    void setDefaultCredential(const std::shared_ptr<URLCredential>& credential, const ProtectionSpace& space);
    // Remembers the credential for the space (the default stays); not kept with persistence none.
    void setCredential(const std::shared_ptr<URLCredential>& credential, const ProtectionSpace& space);
    std::vector<std::shared_ptr<URLCredential>> credentials(const ProtectionSpace& space) const;
    // Forgets everything (a new user session, and tests).
    void removeAll();

  private:
    struct Entry {
        std::shared_ptr<URLCredential> defaultCredential;
        std::vector<std::shared_ptr<URLCredential>> credentials;
    };
    mutable std::mutex mutex_;
    std::map<ProtectionSpace, Entry> entries_;  // guarded by mutex_
};

}  // namespace objectlayer
