#include "objectlayer/mbs/frontend/ChallengeHttpDelegate.h"

#include <strings.h>

#include <utility>

#include "messaging/client/transport/HttpCommMgr.h"
#include "messaging/common/MessagingLog.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/mbs/frontend/ServerTrustPolicy.h"
#include "objectlayer/mbs/frontend/ZYRAuthenticationChallengeHandlers.h"
#include "platform/core/Object.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

void delegateLog(const std::string& line) {
    (void)QdLog(line.c_str(), CqdCALog::eLevel1);
}

}  // namespace

struct ChallengeHttpDelegate::Answer {
    enum class Kind { none, use, withoutCredential, cancel };
    Kind kind = Kind::none;
    std::shared_ptr<URLCredential> credential;
    bool cancelledByUser = false;  // the handler marked the challenge cancelled
};

// Keeps what the handler answered; a cancel stays a cancel whatever follows.
class ChallengeHttpDelegate::Sender final : public AuthenticationChallengeSender {
  public:
    void useCredential(const std::shared_ptr<URLCredential>& credential, const AuthenticationChallenge&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (answer_.kind == Answer::Kind::cancel)
            return;
        answer_.kind = Answer::Kind::use;
        answer_.credential = credential;
    }
    void continueWithoutCredential(const AuthenticationChallenge&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (answer_.kind == Answer::Kind::cancel)
            return;
        answer_.kind = Answer::Kind::withoutCredential;
        answer_.credential.reset();
    }
    void cancel(const AuthenticationChallenge&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_.kind = Answer::Kind::cancel;
        answer_.credential.reset();
    }
    Answer answer() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return answer_;
    }

  private:
    mutable std::mutex mutex_;
    Answer answer_;  // guarded by mutex_
};

ChallengeHttpDelegate::ChallengeHttpDelegate(std::shared_ptr<ServerTrustPolicy> policy) : policy_(std::move(policy)) {}

ChallengeHttpDelegate::Answer ChallengeHttpDelegate::answer(const std::shared_ptr<AuthenticationChallenge>& challenge,
                                                            std::atomic<bool>& inProgress, const char* busyLine) {
    delegateLog("didReceiveAuthenticationChallenge " + challenge->protectionSpace.authenticationMethod + " " +
                std::to_string(challenge->previousFailureCount));
    if (inProgress.exchange(true)) {
        delegateLog(busyLine);
        return {Answer::Kind::cancel, nullptr, false};
    }
    struct ClearFlag {
        std::atomic<bool>& flag;
        ~ClearFlag() { flag.store(false); }
    } clear{inProgress};

    auto sender = std::make_shared<Sender>();
    challenge->sender = sender;
    auto handler = ChallengeHandler::handlerForChallenge(challenge);
    if (!handler)
        return {Answer::Kind::withoutCredential, nullptr, false};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        resolved_[handler.get()] = false;
    }
    handler->setDelegate(shared_from_this());
    handler->start();
    const auto wait = policy_ ? policy_->settings().answerWait : ServerTrustSettings{}.answerWait;
    bool resolved = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        resolved = finished_.wait_for(lock, wait, [&] { return resolved_[handler.get()]; });
        resolved_.erase(handler.get());  // a finish from now on marks nothing
    }
    if (!resolved) {
        // Nobody answered in time: this exchange goes without; a late answer finds the handler stopped.
        delegateLog("HTTPCommMgr: no answer to the challenge in time, " +
                    challenge->protectionSpace.authenticationMethod);
        handler->setDelegate(nullptr);
        handler->stop();
    }
    Answer result = sender->answer();
    result.cancelledByUser = handler->cancelledChallenge();
    return result;
}

void ChallengeHttpDelegate::challengeHandlerDidFinish(ChallengeHandler& handler) {
    delegateLog("HttpCommMgr: Resolve " + handler.challenge()->protectionSpace.authenticationMethod);
    handler.resolve();
    std::lock_guard<std::mutex> lock(mutex_);
    const auto waiting = resolved_.find(&handler);
    if (waiting != resolved_.end())
        waiting->second = true;
    finished_.notify_all();
}

HttpTrustDecision ChallengeHttpDelegate::judgeServerTrust(const HttpServerTrustInfo& info) {
    auto challenge = std::make_shared<AuthenticationChallenge>();
    challenge->protectionSpace.host = info.host;
    challenge->protectionSpace.port = info.port;
    challenge->protectionSpace.authenticationMethod = kAuthenticationMethodServerTrust;
    challenge->protectionSpace.serverTrust = std::make_shared<ServerTrust>(ServerTrust{info, policy_});
    const Answer a =
        answer(challenge, serverTrustInProgress_,
               "HTTPCommMgr: Cancelling the challenge, either already doing certificate or user declined certificate");
    if (a.cancelledByUser)
        return {HttpTrustAnswer::decline, {}};
    if (a.kind == Answer::Kind::use && a.credential && !a.credential->anchors().empty())
        return {HttpTrustAnswer::trust, a.credential->anchors()};
    return {HttpTrustAnswer::noAnswer, {}};
}

std::optional<HttpCredential> ChallengeHttpDelegate::challenge(const HttpChallengeInfo& info) {
    auto challenge = std::make_shared<AuthenticationChallenge>();
    challenge->protectionSpace.host = info.host;
    challenge->protectionSpace.port = info.port;
    challenge->protectionSpace.realm = info.realm;
    // Basic carries the default method's name, as the platform reports it.
    challenge->protectionSpace.authenticationMethod =
        strcasecmp(info.scheme.c_str(), "Digest") == 0 ? kAuthenticationMethodHTTPDigest : kAuthenticationMethodDefault;
    challenge->previousFailureCount = info.previousFailures;
    const Answer a = answer(challenge, authChallengeInProgress_,
                            "HTTPCommMgr: Cancelling the challenge, either already doing auth or user cancelled");
    if (a.kind != Answer::Kind::use || !a.credential || a.credential == ChallengeHandler::noCredential())
        return std::nullopt;
    return HttpCredential{platform::u8(a.credential->user()), platform::u8(a.credential->password())};
}

std::shared_ptr<platform::ClientIdentity> ChallengeHttpDelegate::clientIdentity(const HttpChallengeInfo& info) {
    auto challenge = std::make_shared<AuthenticationChallenge>();
    challenge->protectionSpace.host = info.host;
    challenge->protectionSpace.port = info.port;
    challenge->protectionSpace.authenticationMethod = kAuthenticationMethodClientCertificate;
    const Answer a = answer(
        challenge, clientIdentityInProgress_,
        "HTTPCommMgr: Cancelling the challenge, either already doing identity or user couldn't provide identity");
    return a.kind == Answer::Kind::use && a.credential ? a.credential->identity() : nullptr;
}

void ChallengeHttpDelegate::responseReceived(int status) {
    if (!ClientIdentityChallengeHandler::isCertificateSupplied())
        return;
    constexpr int kForbidden = 403;
    if (status == kForbidden)
        if (auto frontEnd = MessagingClientFrontEnd::instanceIfCreated())
            frontEnd->postHttpsError(kClientCertificateInvalid, kClientCertificateInvalidText);
    ClientIdentityChallengeHandler::resetCertificateSupplied();
}

void ChallengeHttpDelegate::httpError(int status, const std::string& reason, const HttpHeaderList& headers) {
    auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
    if (!frontEnd)
        return;
    auto table = std::make_shared<platform::DictionaryBox>();
    for (const auto& [name, value] : headers)
        table->set(platform::u16(name), std::make_shared<platform::StringBox>(platform::u16(value)));
    frontEnd->httpError(status, platform::u16(reason), table);
}

void ChallengeHttpDelegate::httpsError(int code, const std::string& description) {
    // A refused server certificate is reported by the trust rules themselves, once the user said no.
    if (code != kHttpsClientCertificateInvalid)
        return;
    if (auto frontEnd = MessagingClientFrontEnd::instanceIfCreated())
        frontEnd->postHttpsError(code, platform::u16(description));
}

}  // namespace objectlayer
