// The three kinds of challenge handler of the messaging transport:
//
// - ServerTrustChallengeHandler (server-trust method): applies the challenge's ServerTrustPolicy (system store,
//   then the imported anchors, then the user where the settings allow it); a yes answers with a credential for
//   exactly the anchors the policy vouches for; the user's no marks the challenge cancelled.
// - AuthenticationChallengeHandler (default, HTTP Basic, Digest and NTLM methods): puts the question to the
//   application through the front end, proposing the user name of the space's remembered default credential ("" when
//   none); supplied credentials become the space's default (not kept when the boolean user default
//   "MCL_HTTPCRED_PERSISTENCE_NONE" is set); a refusal cancels the challenge, replaces the remembered default by an
//   empty credential and suspends the messaging connection. The password never reaches a log line.
// - ClientIdentityChallengeHandler (client-certificate method): asks the application for a client identity; a
//   second request after one was supplied reports 7200 "Client Certificate is Invalid"; without an identity the
//   challenge gets no credential.
//
// Answers that come after the handler stopped (the transport gave up waiting) are dropped.
//
// Threads: started on the transport thread; the answers come on the thread the application gives them on (the
// front end's result listeners).
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/mbs/frontend/ChallengeHandler.h"
#include "objectlayer/mbs/frontend/MessagingClientListeners.h"

namespace platform {
class ClientIdentity;
}

namespace objectlayer {

inline constexpr int32_t kClientCertificateInvalid = 7200;
inline constexpr const char16_t* kClientCertificateInvalidText = u"Client Certificate is Invalid";
inline constexpr const char16_t* kHttpCredentialPersistenceNoneKey = u"MCL_HTTPCRED_PERSISTENCE_NONE";

class ServerTrustChallengeHandler final : public ChallengeHandler {
  public:
    static void registerHandlers();
    using ChallengeHandler::ChallengeHandler;

  protected:
    void didStart() override;

  private:
    void serverTrustResolvedWithSuccess(bool success, std::vector<std::shared_ptr<platform::Certificate>> anchors);
};

class AuthenticationChallengeHandler final : public ChallengeHandler, public HTTPAuthChallengeResultListenerDelegate {
  public:
    static void registerHandlers();
    using ChallengeHandler::ChallengeHandler;

    void onHTTPAuthChallengeResult(bool supplied, const std::optional<std::u16string>& user,
                                   const std::optional<std::u16string>& password) override;

  protected:
    void didStart() override;
};

class ClientIdentityChallengeHandler final : public ChallengeHandler,
                                             public HTTPSClientCertificateChallengeResultListenerDelegate {
  public:
    static void registerHandlers();
    using ChallengeHandler::ChallengeHandler;
    ~ClientIdentityChallengeHandler() override;

    void onClientCertificateChallengeResult(const std::shared_ptr<platform::ClientIdentity>& identity) override;

    // Whether the user gave a client identity since the last response; cleared by the transport's next response.
    static bool isCertificateSupplied();
    static void resetCertificateSupplied();

  protected:
    void didStart() override;

  private:
    void clientIdentityResolvedWithIdentity(const std::shared_ptr<platform::ClientIdentity>& identity);

    std::vector<std::shared_ptr<platform::ClientIdentity>> identities_;
};

}  // namespace objectlayer
