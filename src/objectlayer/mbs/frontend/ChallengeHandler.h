// ChallengeHandler: the base of the handlers that work out one authentication challenge of the messaging
// transport, and the process's registry that maps each authentication method to the handler kinds that serve it.
//
// A handler lives for one challenge:
//
//   created (not running, no credential) --start--> running --stopWithCredential--> stopped --resolve--> resolved
//
// start() runs didStart(), where a kind does its work (asking the application through the messaging client front
// end when a person must decide); the kind stops with the credential it arrived at and tells its delegate, which
// then calls resolve(): the challenge's sender gets the credential (the no-credential marker: go on without
// one; none: nothing is sent). A stopped handler is never started again; stopping a handler that is not running
// does nothing. Misuse (starting a running handler, resolving or releasing one that runs, a second credential) is
// a precondition failure, asserted in debug builds and refused otherwise.
//
// The registry is filled by registerAllHandlers() on the first question; a kind is registered once per method,
// in order, and a method whose last kind goes is removed. registerAllHandlers() also registers the message-store
// hooks FinalizeServerTrustStatements() and FinalizeAuthChallengeStatements() with the store's close.
//
// Threads: a handler is made and started on the transport thread; its stop may come on the thread of the
// application's answer. Its fields and the registry are guarded by mutexes that no callback runs under.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "objectlayer/mbs/frontend/AuthenticationChallenge.h"

namespace objectlayer {

class ChallengeHandler;

class ChallengeHandlerDelegate {
  public:
    virtual ~ChallengeHandlerDelegate() = default;
    virtual void challengeHandlerDidFinish(ChallengeHandler& handler) = 0;
};

class ChallengeHandler : public std::enable_shared_from_this<ChallengeHandler> {
  public:
    using Factory = std::function<std::shared_ptr<ChallengeHandler>(const std::shared_ptr<AuthenticationChallenge>&)>;
    // A handler kind: its name and how one is made for a challenge (nullptr: the kind declines it).
    struct Kind {
        std::string name;
        Factory make;
    };

    // Registers the three kinds of the system once per process, with the message-store hooks.
    static void registerAllHandlers();
    // Appends the kind to the method's list unless a kind of that name is there.
    static void registerHandlerClass(const Kind& kind, const std::string& authenticationMethod);
    // Removes the kind from the method's list; the list goes when it becomes empty.
    static void deregisterHandlerClass(const std::string& kindName, const std::string& authenticationMethod);
    // The names of the kinds registered for the method, in order (the registry as it is, without filling it).
    static std::vector<std::string> handlerClassesForMethod(const std::string& authenticationMethod);
    // Whether the registry has a list for the space's method (registerAllHandlers() first).
    static bool supportsProtectionSpace(const ProtectionSpace& space);
    // A new handler of the first kind of the challenge's method that makes one, or nullptr
    // (registerAllHandlers() first).
    static std::shared_ptr<ChallengeHandler> handlerForChallenge(
        const std::shared_ptr<AuthenticationChallenge>& challenge);
    // The one credential that means "go on without a credential": empty user and password, session persistence.
    static std::shared_ptr<URLCredential> noCredential();

    explicit ChallengeHandler(std::shared_ptr<AuthenticationChallenge> challenge);
    virtual ~ChallengeHandler();
    ChallengeHandler(const ChallengeHandler&) = delete;
    ChallengeHandler& operator=(const ChallengeHandler&) = delete;

    const std::shared_ptr<AuthenticationChallenge>& challenge() const { return challenge_; }
    std::shared_ptr<URLCredential> credential() const;
    std::shared_ptr<ChallengeHandlerDelegate> delegate() const;
    // Held without owning it.
    void setDelegate(const std::shared_ptr<ChallengeHandlerDelegate>& delegate);
    bool isRunning() const;
    bool cancelledChallenge() const;
    void setCancelledChallenge(bool cancelled);

    void start();
    void stopWithCredential(const std::shared_ptr<URLCredential>& credential);
    void stop() { stopWithCredential(nullptr); }
    void resolve();

  protected:
    virtual void didStart() {}
    virtual void willFinish() {}
    virtual void didFinish() {}
    // Tells the delegate, when there is one, that the handler has finished.
    void finish();

  private:
    const std::shared_ptr<AuthenticationChallenge> challenge_;
    mutable std::mutex mutex_;
    std::shared_ptr<URLCredential> credential_;         // guarded by mutex_
    std::weak_ptr<ChallengeHandlerDelegate> delegate_;  // guarded by mutex_
    bool running_ = false;                              // guarded by mutex_
    bool stopped_ = false;                              // guarded by mutex_
    bool cancelledChallenge_ = false;                   // guarded by mutex_
};

}  // namespace objectlayer

// The message store's close runs these: each finalises the statements its cache holds and forgets them.
void FinalizeServerTrustStatements();
void FinalizeAuthChallengeStatements();
