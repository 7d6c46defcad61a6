#include "objectlayer/db/ZYRCallbackHandler.h"

#include "objectlayer/db/ZYRSynchronizationContext.h"

namespace objectlayer {

std::shared_ptr<ZYRDefaultSyncStatusListener> ZYRDefaultSyncStatusListener::getInstance(
    std::shared_ptr<ZYRSynchronizationContext> context, std::shared_ptr<ZYRSyncStatusListener> userListener) {
    auto listener = getInstance();
    listener->setSyncContext(std::move(context));
    listener->setUserListener(std::move(userListener));
    return listener;
}

void ZYRMessageListenerMap::remove(std::u16string_view key) {
    if (auto it = map_.find(key); it != map_.end())
        map_.erase(it);
}

ZYRMessageListenerMap::ListenerPtr ZYRMessageListenerMap::item(std::u16string_view key) const {
    const auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
}

std::shared_ptr<ZYRStringList> ZYRMessageListenerMap::keys() const {
    auto list = ZYRStringList::getInstance();
    for (const auto& entry : map_)
        list->add(entry.first);
    return list;
}

}  // namespace objectlayer
