// ZYRQueueConnectionImpl: the queue connection of one package, the end of the messaging front end that hands the
// package's server messages to its listener (the package database object while its background synchronisation
// runs). There is one per package name for the life of the process; it keeps the profile it was made with and
// the path of its client-id file, "<home>/Documents/<package>_cid.txt".
//
// This is the least the package database needs: the transport that feeds deliver() belongs to the messaging
// front end.
//
// Threads: every operation may be called from any thread; deliver() calls the listener without holding the lock.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "objectlayer/db/ZYRAbstractDBRBS.h"

namespace objectlayer {

class ZYRConnectionProfile;
class ZYRJsonMessage;

class ZYRQueueConnectionImpl final : public ZYRQueueConnection {
  public:
    // The package's one connection, made on the first request with the profile; later requests return it and
    // ignore their profile. A package name that could leave the Documents folder ("/", "\", "..", empty) raises
    // InvalidArgumentException.
    static std::shared_ptr<ZYRQueueConnectionImpl> getInstance(const std::shared_ptr<ZYRConnectionProfile>& profile,
                                                               const std::u16string& packageName);

    ZYRQueueConnectionImpl(std::shared_ptr<ZYRConnectionProfile> profile, std::u16string packageName,
                           std::filesystem::path clientIdFile);

    void setListener(std::shared_ptr<ZYRMessageListener> listener) override;
    // The listener while it lives, else nullptr.
    std::shared_ptr<ZYRMessageListener> listener() const;
    // Hands a server message of the package to the listener; without one the message is dropped.
    void deliver(const std::shared_ptr<ZYRJsonMessage>& message);

    const std::u16string& packageName() const { return packageName_; }
    const std::shared_ptr<ZYRConnectionProfile>& profile() const { return profile_; }
    const std::filesystem::path& clientIdFile() const { return clientIdFile_; }

  private:
    const std::shared_ptr<ZYRConnectionProfile> profile_;
    const std::u16string packageName_;
    const std::filesystem::path clientIdFile_;
    mutable std::mutex mutex_;
    // Not owned: the package database object listens while it lives (and owns this connection itself).
    std::weak_ptr<ZYRMessageListener> listener_;  // guarded by mutex_
};

}  // namespace objectlayer
