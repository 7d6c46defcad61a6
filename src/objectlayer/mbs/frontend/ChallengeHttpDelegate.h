// ChallengeHttpDelegate: the messaging transport's delegate that the application object installs when it starts
// the client. It answers the transport's challenges through the challenge-handler registry (a server certificate
// the system store refused, an HTTP user-authentication request, a request for a client certificate): for each it
// makes the challenge with a sender that keeps the answer, asks the registry for a handler, starts it, waits for it
// to finish (at most the server-trust settings' answer wait) and resolves it. It also hands HTTP errors and
// invalid client certificates to the messaging client front end, and tells the client-identity handler when a
// response arrived (a 403 after a supplied identity is reported as 7200).
//
// One challenge of each kind at a time: a second one while the first is being answered is refused for its
// exchange (the transport tries again later).
//
// Threads: the transport threads call it; a handler's finish may come on the thread of the application's answer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "messaging/client/transport/HttpCommDelegate.h"
#include "objectlayer/mbs/frontend/ChallengeHandler.h"

namespace objectlayer {

class ServerTrustPolicy;

class ChallengeHttpDelegate final : public HttpCommDelegate,
                                    public ChallengeHandlerDelegate,
                                    public std::enable_shared_from_this<ChallengeHttpDelegate> {
  public:
    explicit ChallengeHttpDelegate(std::shared_ptr<ServerTrustPolicy> policy);

    const std::shared_ptr<ServerTrustPolicy>& policy() const { return policy_; }

    // HttpCommDelegate.
    HttpTrustDecision judgeServerTrust(const HttpServerTrustInfo& info) override;
    std::optional<HttpCredential> challenge(const HttpChallengeInfo& info) override;
    std::shared_ptr<platform::ClientIdentity> clientIdentity(const HttpChallengeInfo& info) override;
    void responseReceived(int status) override;
    void httpError(int status, const std::string& reason, const HttpHeaderList& headers) override;
    void httpsError(int code, const std::string& description) override;

    // ChallengeHandlerDelegate.
    void challengeHandlerDidFinish(ChallengeHandler& handler) override;

  private:
    class Sender;
    struct Answer;
    // Runs a handler for the challenge; the answer its sender kept (nothing without a handler or an answer).
    Answer answer(const std::shared_ptr<AuthenticationChallenge>& challenge, std::atomic<bool>& inProgress,
                  const char* busyLine);

    std::shared_ptr<ServerTrustPolicy> policy_;
    std::mutex mutex_;
    std::condition_variable finished_;
    // The handlers being waited for, and whether each has been resolved: a handler stops running before its
    // finish resolves it, so the waiter waits for the resolution.
    std::map<const ChallengeHandler*, bool> resolved_;  // guarded by mutex_
    std::atomic<bool> authChallengeInProgress_{false};
    std::atomic<bool> serverTrustInProgress_{false};
    std::atomic<bool> clientIdentityInProgress_{false};
};

}  // namespace objectlayer
