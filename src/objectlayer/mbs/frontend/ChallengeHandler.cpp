#include "objectlayer/mbs/frontend/ChallengeHandler.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <utility>

#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/StoreSqlite.h"

namespace objectlayer {

namespace {

struct HandlerRegistry {
    std::mutex mutex;
    std::map<std::string, std::vector<ChallengeHandler::Kind>> kinds;  // guarded by mutex
};

HandlerRegistry& handlerRegistry() {
    static HandlerRegistry r;
    return r;
}

}  // namespace

void ChallengeHandler::registerHandlerClass(const Kind& kind, const std::string& authenticationMethod) {
    assert(kind.make && !authenticationMethod.empty());
    if (!kind.make || authenticationMethod.empty())
        return;
    HandlerRegistry& r = handlerRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto& list = r.kinds[authenticationMethod];
    const bool present = std::any_of(list.begin(), list.end(), [&](const Kind& k) { return k.name == kind.name; });
    if (!present)
        list.push_back(kind);
}

void ChallengeHandler::deregisterHandlerClass(const std::string& kindName, const std::string& authenticationMethod) {
    assert(!kindName.empty() && !authenticationMethod.empty());
    HandlerRegistry& r = handlerRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.kinds.find(authenticationMethod);
    if (found == r.kinds.end())
        return;
    auto& list = found->second;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Kind& k) { return k.name == kindName; }), list.end());
    if (list.empty())
        r.kinds.erase(found);
}

std::vector<std::string> ChallengeHandler::handlerClassesForMethod(const std::string& authenticationMethod) {
    HandlerRegistry& r = handlerRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> names;
    const auto found = r.kinds.find(authenticationMethod);
    if (found != r.kinds.end())
        for (const Kind& k : found->second)
            names.push_back(k.name);
    return names;
}

bool ChallengeHandler::supportsProtectionSpace(const ProtectionSpace& space) {
    assert(!space.authenticationMethod.empty());
    registerAllHandlers();
    HandlerRegistry& r = handlerRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.kinds.count(space.authenticationMethod) != 0;
}

std::shared_ptr<ChallengeHandler> ChallengeHandler::handlerForChallenge(
    const std::shared_ptr<AuthenticationChallenge>& challenge) {
    assert(challenge);
    if (!challenge)
        return nullptr;
    registerAllHandlers();
    std::vector<Kind> kinds;
    {
        HandlerRegistry& r = handlerRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto found = r.kinds.find(challenge->protectionSpace.authenticationMethod);
        if (found != r.kinds.end())
            kinds = found->second;
    }
    // Made outside the lock: a kind's constructor may look at the registry.
    for (const Kind& kind : kinds)
        if (auto handler = kind.make(challenge))
            return handler;
    return nullptr;
}

std::shared_ptr<URLCredential> ChallengeHandler::noCredential() {
    static const std::shared_ptr<URLCredential> marker =
        URLCredential::withUser(u"", u"", CredentialPersistence::forSession);
    return marker;
}

ChallengeHandler::ChallengeHandler(std::shared_ptr<AuthenticationChallenge> challenge)
    : challenge_(std::move(challenge)) {
    assert(challenge_);
}

ChallengeHandler::~ChallengeHandler() {
    assert(!running_);
}

std::shared_ptr<URLCredential> ChallengeHandler::credential() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return credential_;
}

std::shared_ptr<ChallengeHandlerDelegate> ChallengeHandler::delegate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return delegate_.lock();
}

void ChallengeHandler::setDelegate(const std::shared_ptr<ChallengeHandlerDelegate>& delegate) {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = delegate;
}

bool ChallengeHandler::isRunning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

bool ChallengeHandler::cancelledChallenge() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelledChallenge_;
}

void ChallengeHandler::setCancelledChallenge(bool cancelled) {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelledChallenge_ = cancelled;
}

void ChallengeHandler::start() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        assert(!running_ && !stopped_);
        if (running_ || stopped_)
            return;
        running_ = true;
    }
    didStart();
}

void ChallengeHandler::stopWithCredential(const std::shared_ptr<URLCredential>& credential) {
    if (!isRunning())
        return;
    willFinish();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_)
            return;  // another thread stopped it meanwhile
        assert(!credential_);
        if (!credential_)
            credential_ = credential;
        running_ = false;
        stopped_ = true;
    }
    didFinish();
}

void ChallengeHandler::resolve() {
    std::shared_ptr<URLCredential> credential;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        assert(!running_);
        if (running_)
            return;
        credential = credential_;
    }
    const auto& sender = challenge_->sender;
    if (!credential || !sender)
        return;
    if (credential == noCredential())
        sender->continueWithoutCredential(*challenge_);
    else
        sender->useCredential(credential, *challenge_);
}

void ChallengeHandler::finish() {
    if (auto d = delegate())
        d->challengeHandlerDidFinish(*this);
}

}  // namespace objectlayer

namespace {

// Nothing in this system prepares them: the caches stay empty, and the hooks keep the store's close complete.
constexpr int kCachedStatements = 3;
sqlite3_stmt* g_serverTrustStatements[kCachedStatements] = {};
sqlite3_stmt* g_authChallengeStatements[kCachedStatements] = {};

void finalizeCachedStatements(sqlite3_stmt* (&statements)[kCachedStatements]) {
    for (sqlite3_stmt*& statement : statements) {
        if (statement != nullptr)
            sqlite3_finalize(statement);
        statement = nullptr;
    }
}

}  // namespace

void FinalizeServerTrustStatements() {
    finalizeCachedStatements(g_serverTrustStatements);
}

void FinalizeAuthChallengeStatements() {
    finalizeCachedStatements(g_authChallengeStatements);
}
