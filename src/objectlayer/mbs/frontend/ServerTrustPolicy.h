// ServerTrustPolicy: what the messaging transport does with a server certificate that the system's trust store
// refused (the server-trust challenge handler applies it to each challenge). The order is fixed: the system store
// (the transport's own handshake), then the certificates imported into the messaging client's credential store as
// the only anchors, then the user.
//
// The user is asked only where the trust settings allow user overrides (off by default), and only about a
// certificate that could be read: the answer is recorded for that host and that certificate's SHA-256
// fingerprint, so that a yes never carries over to another certificate (a changed server key is asked about again)
// or another host, and a yes lets the transport verify the server against exactly that certificate. A no is
// recorded too, reports 7201 "Untrusted Server Certificate is not accepted by user" to the application, suspends
// the messaging connection on a thread of its own, and declines: the transport then refuses every later exchange
// of the process. Without an answer within the wait the certificate counts as refused for this exchange only.
//
// The settings come from the application's user defaults: "MCL_SERVER_TRUST_USER_OVERRIDE" (boolean, off unless
// set) and "MCL_SERVER_TRUST_ANSWER_TIMEOUT" (seconds; 120 when absent or not above 0).
//
// Threads: judge() runs on the transport thread and blocks it while the user is asked (on the main thread, by the
// front end); the answer may come on any thread. The records and the settings are guarded by the policy's mutex.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "messaging/client/transport/HttpCommDelegate.h"
#include "objectlayer/mbs/frontend/MessagingClientListeners.h"

namespace platform {
class Certificate;
class UserDefaults;
}  // namespace platform

namespace objectlayer {

inline constexpr int32_t kServerCertificateNotAccepted = 7201;

struct ServerTrustSettings {
    static constexpr const char16_t* kUserOverrideKey = u"MCL_SERVER_TRUST_USER_OVERRIDE";
    static constexpr const char16_t* kAnswerTimeoutKey = u"MCL_SERVER_TRUST_ANSWER_TIMEOUT";
    static constexpr std::chrono::seconds kDefaultAnswerWait{120};

    bool allowUserOverride = false;                            // may a person accept a refused certificate at all
    std::chrono::milliseconds answerWait{kDefaultAnswerWait};  // how long the transport waits for an answer

    // The settings the defaults hold, the safe defaults where they hold none.
    static ServerTrustSettings fromDefaults(const platform::UserDefaults& defaults);
};

class ServerTrustPolicy final : public CertificateChallengeResultListenerDelegate,
                                public std::enable_shared_from_this<ServerTrustPolicy> {
  public:
    using Certificates = std::vector<std::shared_ptr<platform::Certificate>>;
    // The imported anchors (by default the credential store's certificates, refreshed on every question).
    using AnchorSource = std::function<Certificates()>;
    // Whether the server verifies against the anchors (by default one real handshake with them).
    using Probe = std::function<bool(const std::string& host, int port, const Certificates& anchors)>;

    explicit ServerTrustPolicy(ServerTrustSettings settings, AnchorSource anchors = {}, Probe probe = {});

    ServerTrustSettings settings() const;
    // Applies from the next question on.
    void setSettings(ServerTrustSettings settings);

    // The decision for a certificate the system store refused.
    HttpTrustDecision judge(const HttpServerTrustInfo& info);

    // The SHA-256 of the certificate's DER form in upper-case hexadecimal; empty for nullptr.
    static std::string fingerprint(const platform::Certificate* certificate);
    // The recorded answer for the host and fingerprint, if any.
    std::optional<bool> recordedAnswer(const std::string& host, const std::string& fingerprint) const;
    // How often the user was asked.
    int questionsAsked() const;

    // The front end's answer.
    void onCertificateChallengeResult(bool accepted) override;

  private:
    std::optional<bool> askUser(const std::string& host);

    ServerTrustSettings settings_;  // guarded by mutex_
    AnchorSource anchors_;
    Probe probe_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::map<std::pair<std::string, std::string>, bool> records_;  // guarded by mutex_
    std::optional<bool> answer_;                                   // guarded by mutex_
    int questions_ = 0;                                            // guarded by mutex_
    std::mutex askMutex_;                                          // one question at a time
};

// Suspends the messaging connection on a thread of its own: suspending waits for the queues, one of which may be
// the transport thread that the caller's answer releases. A failure is logged as "<failureText>, code = N"
// (`failureText` must be a literal).
void suspendConnectionOnItsOwnThread(const char* failureText);

}  // namespace objectlayer
