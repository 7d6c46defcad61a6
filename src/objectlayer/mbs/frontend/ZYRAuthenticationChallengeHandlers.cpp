#include "objectlayer/mbs/frontend/ZYRAuthenticationChallengeHandlers.h"

#include <cstdio>
#include <mutex>
#include <thread>

#include "messaging/common/MessagingLog.h"
#include "messaging/pim/store/MessageStore.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/mbs/frontend/ServerTrustPolicy.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

void handlerLog(const std::string& line) {
    (void)QdLog(line.c_str(), CqdCALog::eLevel1);
}

std::atomic<bool> g_certificateSupplied{false};

template <typename Handler>
ChallengeHandler::Kind kindOf(const char* name) {
    return {name, [](const std::shared_ptr<AuthenticationChallenge>& challenge) -> std::shared_ptr<ChallengeHandler> {
                return std::make_shared<Handler>(challenge);
            }};
}

}  // namespace

void ChallengeHandler::registerAllHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        AuthenticationChallengeHandler::registerHandlers();
        ServerTrustChallengeHandler::registerHandlers();
        ClientIdentityChallengeHandler::registerHandlers();
        RegisterStoreStatementFinalizerOnce<&FinalizeServerTrustStatements>();
        RegisterStoreStatementFinalizerOnce<&FinalizeAuthChallengeStatements>();
    });
}

// ---- server trust --------------------------------------------------------------------------------------------

void ServerTrustChallengeHandler::registerHandlers() {
    registerHandlerClass(kindOf<ServerTrustChallengeHandler>("ServerTrustChallengeHandler"),
                         kAuthenticationMethodServerTrust);
}

void ServerTrustChallengeHandler::didStart() {
    ChallengeHandler::didStart();
    const auto& trust = challenge()->protectionSpace.serverTrust;
    if (!trust || !trust->policy) {
        serverTrustResolvedWithSuccess(false, {});
        return;
    }
    HttpTrustDecision decision = trust->policy->judge(trust->info);
    if (decision.answer == HttpTrustAnswer::decline)
        setCancelledChallenge(true);
    const bool success = decision.answer == HttpTrustAnswer::trust && !decision.anchors.empty();
    serverTrustResolvedWithSuccess(success, std::move(decision.anchors));
}

void ServerTrustChallengeHandler::serverTrustResolvedWithSuccess(
    bool success, std::vector<std::shared_ptr<platform::Certificate>> anchors) {
    stopWithCredential(success ? URLCredential::forTrust(std::move(anchors)) : nullptr);
    finish();
}

// ---- user authentication -------------------------------------------------------------------------------------

void AuthenticationChallengeHandler::registerHandlers() {
    const Kind kind = kindOf<AuthenticationChallengeHandler>("AuthenticationChallengeHandler");
    registerHandlerClass(kind, kAuthenticationMethodDefault);
    registerHandlerClass(kind, kAuthenticationMethodHTTPBasic);
    registerHandlerClass(kind, kAuthenticationMethodHTTPDigest);
    registerHandlerClass(kind, kAuthenticationMethodNTLM);
}

void AuthenticationChallengeHandler::didStart() {
    ChallengeHandler::didStart();
    const ProtectionSpace& space = challenge()->protectionSpace;
    auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
    if (!frontEnd) {
        // Nobody to ask: the challenge goes on without an answer of ours.
        stop();
        finish();
        return;
    }
    setCancelledChallenge(false);
    frontEnd->setHttpAuthChallengeResultListenerDelegate(
        std::static_pointer_cast<AuthenticationChallengeHandler>(shared_from_this()));
    const auto remembered = URLCredentialStorage::shared().defaultCredential(space);
    frontEnd->challengeHTTPAuth(platform::u16(space.host), remembered ? remembered->user() : std::u16string(),
                                platform::u16(space.realm));
}

void AuthenticationChallengeHandler::onHTTPAuthChallengeResult(bool supplied, const std::optional<std::u16string>& user,
                                                               const std::optional<std::u16string>& password) {
    if (!isRunning())
        return;  // the transport stopped waiting for this answer
    const ProtectionSpace& space = challenge()->protectionSpace;
    // The flag, the realm and the method only: never the user's password.
    handlerLog("onHTTPAuthChallengeResult, credentials supplied = " + std::to_string(supplied ? 1 : 0) +
               ", realm = " + space.realm + ", auth method = " + space.authenticationMethod);
    const CredentialPersistence persistence =
        platform::UserDefaults::standard().boolForKey(kHttpCredentialPersistenceNoneKey)
            ? CredentialPersistence::none
            : CredentialPersistence::forSession;
    std::shared_ptr<URLCredential> credential;
    if (supplied) {
        credential = URLCredential::withUser(user.value_or(u""), password.value_or(u""), persistence);
    } else {
        setCancelledChallenge(true);
        if (const auto& sender = challenge()->sender)
            sender->cancel(*challenge());
        credential = URLCredential::withUser(u"", u"", persistence);
    }
    URLCredentialStorage::shared().setDefaultCredential(credential, space);
    stopWithCredential(credential);
    finish();
    resolve();
    if (!supplied)
        suspendConnectionOnItsOwnThread("Suspending client engine after a cancelled log-in failed");
}

// ---- client identity -----------------------------------------------------------------------------------------

void ClientIdentityChallengeHandler::registerHandlers() {
    registerHandlerClass(kindOf<ClientIdentityChallengeHandler>("ClientIdentityChallengeHandler"),
                         kAuthenticationMethodClientCertificate);
}

ClientIdentityChallengeHandler::~ClientIdentityChallengeHandler() {
    identities_.clear();
}

bool ClientIdentityChallengeHandler::isCertificateSupplied() {
    return g_certificateSupplied.load();
}

void ClientIdentityChallengeHandler::resetCertificateSupplied() {
    g_certificateSupplied.store(false);
}

void ClientIdentityChallengeHandler::didStart() {
    ChallengeHandler::didStart();
    auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
    if (!frontEnd) {
        clientIdentityResolvedWithIdentity(nullptr);
        return;
    }
    if (isCertificateSupplied())
        frontEnd->postHttpsError(kClientCertificateInvalid, kClientCertificateInvalidText);
    frontEnd->setHttpsClientCertificateChallengeResultListenerDelegate(
        std::static_pointer_cast<ClientIdentityChallengeHandler>(shared_from_this()));
    frontEnd->httpsClientCertificateChallenge();
}

void ClientIdentityChallengeHandler::onClientCertificateChallengeResult(
    const std::shared_ptr<platform::ClientIdentity>& identity) {
    if (!isRunning())
        return;
    g_certificateSupplied.store(identity != nullptr);
    handlerLog("onClientCertificateChallengeResult");
    clientIdentityResolvedWithIdentity(identity);
}

void ClientIdentityChallengeHandler::clientIdentityResolvedWithIdentity(
    const std::shared_ptr<platform::ClientIdentity>& identity) {
    std::shared_ptr<URLCredential> credential;
    if (identity) {
        credential = URLCredential::withIdentity(identity, CredentialPersistence::forSession);
        const ProtectionSpace& space = challenge()->protectionSpace;
        if (credential && !space.authenticationMethod.empty())
            URLCredentialStorage::shared().setCredential(credential, space);
        else
            handlerLog("_clientIdentityResolvedWithIdentity, Credenial not stored in sharedCredentialStorage.");
    } else {
        handlerLog("_clientIdentityResolvedWithIdentity, client identity is not available");
    }
    handlerLog(credential ? "_clientIdentityResolvedWithIdentity, Credential created with identity."
                          : "_clientIdentityResolvedWithIdentity, Credenial not created, identity is NULL.");
    stopWithCredential(credential);
    finish();
}

}  // namespace objectlayer
