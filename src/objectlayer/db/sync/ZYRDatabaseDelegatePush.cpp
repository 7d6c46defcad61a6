// Server push messages of a package: a server request to synchronise, or the end of an asynchronous replay,
// becomes a background synchronisation request once the application agrees.
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroup.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "platform/core/Object.h"

namespace objectlayer {

namespace {

constexpr std::u16string_view kMethodServerRequest = u"tcn";
constexpr std::u16string_view kServerNotification = u"server notification";

std::optional<std::u16string> textMember(const std::shared_ptr<ZYRJsonObject>& object, std::u16string_view name) {
    if (!object || !object->containsKey(name))
        return std::nullopt;
    return object->getNullableString(name);
}

}  // namespace

void ZYRDatabaseDelegate::handleRbsPushMessage(const std::shared_ptr<ZYRJsonMessage>& message) {
    if (!message)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pushMessages_.push_back(message);
    }
    const auto& headers = message->headers();
    if (textMember(headers, u"ZYRObjCmd") == std::u16string(u"reregister")) {
        if (const auto handler = callbackHandler())
            handler->onSubscriptionEnd();
        return;
    }
    const auto method = textMember(headers, u"method");
    const auto target = textMember(headers, u"remoteId");
    const auto own = getRemoteId();
    if (target && own && *target != *own)
        return;  // meant for another registration of the package

    const auto content = std::dynamic_pointer_cast<ZYRJsonObject>(message->content());
    const auto userContext = textMember(content, u"userContext");
    const auto context = ZYRSynchronizationContext::getInstance();
    context->setUserContext(userContext ? platform::box(*userContext) : nullptr);
    auto groups = ZYRObjectList::getInstance();
    if (const auto names = textMember(content, u"synchronizationGroup")) {
        const auto list = ZYRStringList::split(*names, u",");
        for (int32_t i = 0; i < list->size(); ++i) {
            const auto group = getSynchronizationGroup(list->item(i).value_or(u""));
            groups->add(group ? std::dynamic_pointer_cast<platform::Object>(group) : nullptr);
        }
    }
    if (method == std::u16string(kMethodServerRequest)) {
        context->setStatus(ZYRSynchronizationContext::SYNC_CONTEXT_SERVER_REQUESTED);
        context->setUserContext(platform::box(std::u16string(kServerNotification)));
    } else {
        context->setStatus(ZYRSynchronizationContext::SYNC_CONTEXT_REPLAY_COMPLETED);
    }
    if (onSynchronizeUserCallback(groups, context) == 0)
        return;
    beginSynchronizeForGroups(groups, nullptr, false, true);
}

}  // namespace objectlayer
