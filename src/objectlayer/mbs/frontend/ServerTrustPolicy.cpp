/*
 * Decides about a refused server certificate by trying the imported anchors first, then a recorded
 * answer, then the user. judge() drives this on the calling thread; askUser() blocks there until
 * onCertificateChallengeResult() delivers an answer from another thread or the wait runs out.
 * Settings, records and the pending answer share one mutex, while a second mutex keeps questions
 * apart and is taken before the first.
 */
#include "objectlayer/mbs/frontend/ServerTrustPolicy.h"

#include <cstdio>
#include <thread>

#include "messaging/common/MessagingLog.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/mbs/frontend/ZYRPushNotifications.h"
#include "objectlayer/vault/MCLCredentials.h"
#include "platform/crypto/Digest.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/Certificate.h"
#include "platform/net/TcpSocket.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

void trustLog(const std::string& line) {
    (void)QdLog(line.c_str(), CqdCALog::eLevel1);
}

ServerTrustPolicy::Certificates credentialStoreAnchors() {
    auto store = MCLCredentials::sharedCredentials();
    if (!store)
        return {};
    (void)store->refresh();
    // The result of the refresh is ignored: the certificates the store holds afterwards are used
    // either way.
    return store->certificates();
}

bool handshakeWith(const std::string& host, int port, const ServerTrustPolicy::Certificates& anchors) {
    platform::TcpSocket socket;
    platform::TlsSettings tls;
    tls.anchors = anchors;
    // TLS starts only after a successful connect, and the handshake result is the whole answer; no
    // request is sent over this socket.
    const bool trusted = socket.connect(host, static_cast<uint16_t>(port)) && socket.startTls(tls);
    socket.close();
    return trusted;
}

}  // namespace

// The pointer is captured as it is and read on a detached thread that may outlive the caller's
// frame, hence the need for a literal. Exceptions end inside the thread, because one that left it
// would terminate the process.
void suspendConnectionOnItsOwnThread(const char* failureText) {
    std::thread([failureText] {
        try {
            if (auto frontEnd = MessagingClientFrontEnd::instanceIfCreated())
                frontEnd->suspendConnection();
        } catch (const MessagingClientException& e) {
            char line[160];
            std::snprintf(line, sizeof line, "%s, code = %i ", failureText, static_cast<int>(e.userInfoErrorCode()));
            trustLog(line);
        } catch (const std::exception&) {
        }
    }).detach();
}

ServerTrustSettings ServerTrustSettings::fromDefaults(const platform::UserDefaults& defaults) {
    ServerTrustSettings settings;
    settings.allowUserOverride = defaults.boolForKey(kUserOverrideKey);
    const int64_t seconds = defaults.integerForKey(kAnswerTimeoutKey);
    // Zero and negative values keep the default wait; a stored 30 gives 30 seconds, a stored 0
    // gives 120.
    if (seconds > 0)
        settings.answerWait = std::chrono::seconds(seconds);
    return settings;
}

// An empty callable selects the built-in source or probe, so both members can be called without a
// check.
ServerTrustPolicy::ServerTrustPolicy(ServerTrustSettings settings, AnchorSource anchors, Probe probe)
    : settings_(settings),
      anchors_(anchors ? std::move(anchors) : AnchorSource(&credentialStoreAnchors)),
      probe_(probe ? std::move(probe) : Probe(&handshakeWith)) {}

ServerTrustSettings ServerTrustPolicy::settings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

void ServerTrustPolicy::setSettings(ServerTrustSettings settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
}

std::string ServerTrustPolicy::fingerprint(const platform::Certificate* certificate) {
    if (certificate == nullptr)
        return {};
    // Borrows the device token's hexadecimal writer, so the 32 digest bytes become 64 characters.
    return platform::u8(pushDeviceTokenText(platform::crypto::sha256(certificate->der())));
}

// An empty result means that no answer is on record, which differs from a recorded false: only the
// former leads to a question.
std::optional<bool> ServerTrustPolicy::recordedAnswer(const std::string& host, const std::string& print) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = records_.find({host, print});
    return found == records_.end() ? std::nullopt : std::optional<bool>(found->second);
}

int ServerTrustPolicy::questionsAsked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return questions_;
}

HttpTrustDecision ServerTrustPolicy::judge(const HttpServerTrustInfo& info) {
    const Certificates imported = anchors_();
    // With no imported certificates the probe is skipped. On success the same anchors go back to
    // the transport for its own verification.
    if (!imported.empty() && probe_(info.host, info.port, imported)) {
        trustLog("HTTPCommMgr: Successfully looked up cert for host " + info.host + ", trust it");
        return {HttpTrustAnswer::trust, imported};
    }
    // One snapshot serves this decision. A missing certificate stops here as well, since it would
    // have no fingerprint to file an answer under.
    const ServerTrustSettings current = settings();
    if (!current.allowUserOverride || !info.refused) {
        trustLog("Cert for host " + info.host + " not trusted; user overrides are not allowed");
        return {HttpTrustAnswer::noAnswer, {}};
    }
    const std::string print = fingerprint(info.refused.get());
    std::optional<bool> accepted = recordedAnswer(info.host, print);
    if (!accepted) {
        trustLog("HTTPCommMgr: Prompt for cert validation here for host " + info.host);
        accepted = askUser(info.host);
        if (!accepted)
            return {HttpTrustAnswer::noAnswer, {}};
        // The mutex is taken only now because askUser() locks it itself and it is not recursive. A
        // timeout has returned already and leaves no record, so the next exchange can ask again.
        std::lock_guard<std::mutex> lock(mutex_);
        records_[{info.host, print}] = *accepted;
    }
    char line[96];
    std::snprintf(line, sizeof line, "_serverTrustResolvedWithSuccess, success = %d, remember = %d", *accepted ? 1 : 0,
                  0);
    trustLog(line);
    if (*accepted)
        return {HttpTrustAnswer::trust, {info.refused}};
    trustLog("Cert for host " + info.host + " not trusted by user");
    // Runs for a recorded no as well as for a fresh one, so each further refusal is reported and
    // suspends again.
    if (auto frontEnd = MessagingClientFrontEnd::instanceIfCreated())
        frontEnd->postHttpsError(kServerCertificateNotAccepted,
                                 u"Untrusted Server Certificate is not accepted by user");
    suspendConnectionOnItsOwnThread("Suspending client engine from ServertrustChallengeHandler failed");
    return {HttpTrustAnswer::decline, {}};
}

std::optional<bool> ServerTrustPolicy::askUser(const std::string& host) {
    auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
    if (!frontEnd)
        return std::nullopt;
    std::lock_guard<std::mutex> one(askMutex_);
    {
        // The old answer is cleared before the question goes out; clearing it afterwards could
        // erase a quick reply and leave the wait to time out.
        std::lock_guard<std::mutex> lock(mutex_);
        answer_.reset();
        ++questions_;
    }
    // shared_from_this() requires that a shared_ptr already owns the policy; otherwise it throws.
    frontEnd->setCertChallengeResultListenerDelegate(shared_from_this());
    frontEnd->challengeCertificate(platform::u16(host));
    // The wait releases the mutex so that the answer can be stored. The predicate is tested first,
    // so an answer that is already there returns at once, and a spurious wake-up does not end the
    // wait. On timeout `answer_` is still empty.
    std::unique_lock<std::mutex> lock(mutex_);
    (void)answered_.wait_for(lock, settings_.answerWait, [this] { return answer_.has_value(); });
    return answer_;
}

void ServerTrustPolicy::onCertificateChallengeResult(bool accepted) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = accepted;
    }
    // Notifies after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    answered_.notify_all();
}

}  // namespace objectlayer
