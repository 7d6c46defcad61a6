/*
 * Keeps a process-wide table of connections keyed by package name and passes each incoming message
 * to the listener currently set on its connection. The table and each connection have separate
 * locks, so a delivery on one package does not wait for a lookup. No client-id file is opened
 * here; only its path is worked out.
 */
#include "objectlayer/db/ZYRQueueConnectionImpl.h"

#include <map>

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// Stricter than a path check: ".." is refused anywhere, so "a..b" fails as well as "../a".
bool leavesTheFolder(const std::u16string& name) {
    return name.empty() || name.find(u'/') != std::u16string::npos || name.find(u'\\') != std::u16string::npos ||
           name.find(u"..") != std::u16string::npos || name.find(u'\0') != std::u16string::npos;
}

}  // namespace

std::shared_ptr<ZYRQueueConnectionImpl> ZYRQueueConnectionImpl::getInstance(
    const std::shared_ptr<ZYRConnectionProfile>& profile, const std::u16string& packageName) {
    // Checked before the table is touched, so a refused name leaves no entry behind.
    if (leavesTheFolder(packageName))
        platform::throwInvalidArgument(platform::format(u"not a package name for a queue connection: %@", packageName));
    static std::mutex lock;
    static std::map<std::u16string, std::shared_ptr<ZYRQueueConnectionImpl>> connections;
    std::lock_guard<std::mutex> guard(lock);
    // A new name gets a null entry first; if building the path or object throws, the entry stays
    // null and the next request tries again.
    auto& connection = connections[packageName];
    if (!connection) {
        const std::filesystem::path file =
            platform::ApplicationHome::documents() / platform::u8(packageName + u"_cid.txt");
        connection = std::make_shared<ZYRQueueConnectionImpl>(profile, packageName, file);
    }
    return connection;
}

ZYRQueueConnectionImpl::ZYRQueueConnectionImpl(std::shared_ptr<ZYRConnectionProfile> profile,
                                               std::u16string packageName, std::filesystem::path clientIdFile)
    : profile_(std::move(profile)), packageName_(std::move(packageName)), clientIdFile_(std::move(clientIdFile)) {}

void ZYRQueueConnectionImpl::setListener(std::shared_ptr<ZYRMessageListener> listener) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Only a weak reference is kept, so the caller must keep the listener alive; nullptr clears
    // it.
    listener_ = std::move(listener);
}

std::shared_ptr<ZYRMessageListener> ZYRQueueConnectionImpl::listener() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return listener_.lock();
}

void ZYRQueueConnectionImpl::deliver(const std::shared_ptr<ZYRJsonMessage>& message) {
    // The shared pointer from listener() keeps the target alive through onMessage(), and the mutex
    // is already released, so the handler may call setListener() without deadlock.
    if (const auto target = listener())
        target->onMessage(message);
}

}  // namespace objectlayer
