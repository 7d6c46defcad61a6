// ZYRQueueConnectionImpl: a package's channel on the object layer's message connection, one per package for the
// life of the process ("default" for the channels made without a package).
//
// Incoming messages reach the listener only when addressed to the channel's current client id ("cid"), or, for
// the answers to an unsubscription, to the previous one; notifications always do. Outgoing messages get the
// current client id (and "app" for subscriptions) and leave through ZYROCHandler::callForServer.
//
// The client id is the whole seconds since 2009-06-01 00:00:00 UTC; a "subscribe" renews it (unless a change with
// the flag is still pending), an "unsubscribe" renews it after sending and keeps the old one as the previous id.
// Both are kept in "<home>/Documents/<package>_cid.txt" as "%d\n%d" (current, previous).
//
// Threads: send() holds ZYROCHandler::lock(); dispatch runs on the messaging client's worker threads; the client
// ids and the file are guarded by one mutex per channel.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRAbstractDBRBS.h"

namespace platform {
class Clock;
}

namespace objectlayer {

class ZYRConnectionProfile;
class ZYRJsonMessage;

class ZYRQueueConnectionImpl final : public ZYRQueueConnection,
                                     public std::enable_shared_from_this<ZYRQueueConnectionImpl> {
  public:
    static constexpr int64_t kCidEpochUnixSeconds = 1243814400;  // 2009-06-01 00:00:00 UTC
    static constexpr int kCidReadAttempts = 6;

    static std::shared_ptr<ZYRQueueConnectionImpl> getInstance();
    static std::shared_ptr<ZYRQueueConnectionImpl> getInstance(std::shared_ptr<ZYRConnectionProfile> profile);
    // The package's channel, created (with the profile) on first use; later profiles are ignored. A package name
    // that could leave the Documents folder for its client-id file (empty, or holding "/", "\\", ".." or NUL)
    // raises InvalidArgumentException.
    static std::shared_ptr<ZYRQueueConnectionImpl> getInstance(std::shared_ptr<ZYRConnectionProfile> profile,
                                                               const std::u16string& package);
    static std::vector<std::shared_ptr<ZYRQueueConnectionImpl>> findAll();
    // The first channel whose package equals the name without regard to case, or nullptr.
    static std::shared_ptr<ZYRQueueConnectionImpl> findInstanceForPackage(const std::u16string& name);
    // The application's executable name.
    static std::optional<std::u16string> getApplicationName();
    // The clock client ids are made from (nullptr: the system clock).
    static void setClock(const platform::Clock* clock);
    // Forgets every channel (tests; a new process starts so).
    static void forgetAllForTesting();

    void acknowledge(const std::shared_ptr<ZYRJsonMessage>&) {}
    // The listener is not owned: the package database object listens while it lives and owns its channel, so an
    // owning reference would keep both alive for ever.
    void setListener(std::shared_ptr<ZYRMessageListener> listener) override;
    // The listener while it lives, else nullptr.
    std::shared_ptr<ZYRMessageListener> listener() const;
    const std::shared_ptr<ZYRConnectionProfile>& connectionProfile() const { return connectionProfile_; }
    const std::u16string& package() const { return package_; }
    const std::u16string& cidfilename() const { return cidfilename_; }

    void send(const std::shared_ptr<ZYRJsonMessage>& message);
    void dispatchReceivedMessage(const std::shared_ptr<ZYRJsonMessage>& message, bool notification);
    void dispatchLocalMessage(const std::shared_ptr<ZYRJsonMessage>& message);

    void changeCID() { changeCIDWithFlag(false); }
    void changeCIDWithFlag(bool flag);
    uint32_t cidcachedvalue() const;
    uint32_t previouscidcachedvalue() const;
    // Base64 of "<user>:<password>" of the profile.
    std::u16string getUPA() const;

    // Public for std::make_shared only.
    ZYRQueueConnectionImpl(std::shared_ptr<ZYRConnectionProfile> profile, std::u16string package);

  private:
    static uint32_t newCid();
    void readCID();
    void writeCID(uint32_t current, uint32_t previous);
    // A new current id, written with the previous one: the old current one becomes the previous with
    // keepAsPrevious, else the previous stays and the pending-change flag is set to `flag`.
    void renewCid(bool keepAsPrevious, bool flag);

    std::shared_ptr<ZYRConnectionProfile> connectionProfile_;
    const std::u16string package_;
    const std::u16string cidfilename_;
    mutable std::mutex mutex_;
    std::weak_ptr<ZYRMessageListener> listener_;    // guarded by mutex_
    uint32_t cid_ = 0;                              // guarded by mutex_
    uint32_t previousCid_ = 0;                      // guarded by mutex_
    bool cidHasChanged_ = false;                    // guarded by mutex_
    std::mutex fileMutex_;                          // the client id file is in use
};

}  // namespace objectlayer
