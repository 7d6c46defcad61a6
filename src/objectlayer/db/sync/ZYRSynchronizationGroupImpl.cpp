#include "objectlayer/db/sync/ZYRSynchronizationGroupImpl.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRDatabaseShared.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

using db_shared::kNoRemoteId;
constexpr std::u16string_view kProtocol = u"TCN";
using db_shared::kDefaultAppname;

// The device's messaging address: "qdca://" and the application's connection id.
std::u16string deviceAddress() {
    std::optional<std::u16string> connectionId;
    if (const auto application = ZYRApplication::getInstance()) {
        if (const auto settings = application->applicationSettings())
            connectionId = settings->connectionId();
    }
    return platform::format(u"qdca://%@", connectionId.value_or(u""));
}

}  // namespace

std::shared_ptr<ZYRSynchronizationGroupImpl> ZYRSynchronizationGroupImpl::getInstance(
    std::u16string name, std::shared_ptr<ZYRDatabaseDelegate> delegate) {
    return std::make_shared<ZYRSynchronizationGroupImpl>(std::move(name), std::move(delegate));
}

ZYRSynchronizationGroupImpl::ZYRSynchronizationGroupImpl(std::u16string name,
                                                         std::shared_ptr<ZYRDatabaseDelegate> delegate)
    : delegate_(std::move(delegate)) {
    ZYRSISSubscriptionKey key;
    key.clientId = getClientId(*delegate_).value_or(u"");
    key.domain = delegate_->getDomainName();
    key.package = delegate_->database()->packageVersionedPrefix();
    key.syncGroup = std::move(name);
    const auto searcher = ZYRSISSubscription::getInstanceWithDBDelegate(delegate_);
    sisSubscription_ = searcher->find(key);
    if (sisSubscription_)
        return;
    sisSubscription_ = searcher;
    sisSubscription_->setDomain(key.domain);
    sisSubscription_->setPackage(key.package);
    sisSubscription_->setSyncGroup(key.syncGroup);
    sisSubscription_->setClientId(key.clientId);
    sisSubscription_->setUsername(delegate_->getSyncUsername().value_or(u""));
    sisSubscription_->setDeviceId(deviceAddress());
}

std::optional<std::u16string> ZYRSynchronizationGroupImpl::getClientId(const ZYRDatabaseDelegate& delegate) {
    for (const auto& id : delegate.keyGeneratorRemoteIds()) {
        if (id && *id != kNoRemoteId)
            return id;
    }
    return std::nullopt;
}

void ZYRSynchronizationGroupImpl::save() {
    sisSubscription_->setClientId(getClientId(*delegate_).value_or(u""));
    sisSubscription_->setProtocol(std::u16string(kProtocol));
    const auto profile = delegate_->getSynchronizationProfile();
    sisSubscription_->setAddress(profile ? profile->item(u"address") : std::nullopt);
    sisSubscription_->setAppname(profile ? profile->getStringWithDefault(u"appname", kDefaultAppname)
                                         : std::u16string(kDefaultAppname));
    sisSubscription_->save();
}

std::shared_ptr<ZYRStringList> ZYRSynchronizationGroupImpl::getEntityNames() const {
    auto names = ZYRStringList::getInstance();
    const auto entities = delegate_->database()->metaData()->getEntitiesByPublication(name());
    for (int32_t i = 0; entities && i < entities->size(); ++i) {
        if (const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities->item(i)))
            names->add(entity->name());
    }
    return names;
}

}  // namespace objectlayer
