#include "objectlayer/db/sync/ZYRSynchronizationGroupImpl.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"

namespace objectlayer {

std::shared_ptr<ZYRSynchronizationGroupImpl> ZYRSynchronizationGroupImpl::getInstance(
    std::u16string name, std::shared_ptr<ZYRDatabaseDelegate> delegate) {
    return std::make_shared<ZYRSynchronizationGroupImpl>(std::move(name), std::move(delegate));
}

ZYRSynchronizationGroupImpl::ZYRSynchronizationGroupImpl(std::u16string name,
                                                         std::shared_ptr<ZYRDatabaseDelegate> delegate)
    : name_(std::move(name)), delegate_(std::move(delegate)) {}

void ZYRSynchronizationGroupImpl::save() {}

std::shared_ptr<ZYRStringList> ZYRSynchronizationGroupImpl::getEntityNames() const {
    auto names = ZYRStringList::getInstance();
    const auto entities = delegate_->database()->metaData()->getEntitiesByPublication(name_);
    for (int32_t i = 0; entities && i < entities->size(); ++i) {
        if (const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities->item(i)))
            names->add(entity->name());
    }
    return names;
}

}  // namespace objectlayer
