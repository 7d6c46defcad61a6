// The operations of the KOLVA package database that the database delegate (or the instance itself) carries out.
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"

namespace kolva {

using namespace objectlayer;

void ZYR_KOLVAKOLVADB::subscribe() {
    delegate()->subscribe();
}

void ZYR_KOLVAKOLVADB::unsubscribe() {
    delegate()->unsubscribe();
}

void ZYR_KOLVAKOLVADB::cleanAllData(bool keepClientOnly) {
    delegate()->cleanAllData(keepClientOnly);
}

void ZYR_KOLVAKOLVADB::cleanAllData() {
    delegate()->cleanAllData();
}

void ZYR_KOLVAKOLVADB::synchronize() {
    delegate()->synchronize();
}

void ZYR_KOLVAKOLVADB::synchronizeWithListener(const std::shared_ptr<ZYRSyncStatusListener>& listener) {
    delegate()->synchronizeWithListener(listener);
}

void ZYR_KOLVAKOLVADB::synchronize(const std::optional<std::u16string>& groups,
                                   const std::shared_ptr<ZYRSyncStatusListener>& listener) {
    delegate()->synchronize(groups, listener);
}

void ZYR_KOLVAKOLVADB::beginSynchronize(const std::shared_ptr<ZYRObjectList>& groups,
                                        const platform::ObjectPtr& context) {
    delegate()->beginSynchronizeForGroups(groups, context);
}

void ZYR_KOLVAKOLVADB::beginSynchronize(const std::shared_ptr<ZYRObjectList>& groups,
                                        const platform::ObjectPtr& context, bool uploadOnly) {
    delegate()->beginSynchronizeForGroups(groups, context, uploadOnly);
}

void ZYR_KOLVAKOLVADB::beginSynchronize(const std::shared_ptr<ZYRObjectList>& groups,
                                        const platform::ObjectPtr& context, bool uploadOnly,
                                        const std::shared_ptr<ZYRSyncStatusListener>& listener) {
    delegate()->beginSynchronizeForGroups(groups, context, uploadOnly, listener);
}

bool ZYR_KOLVAKOLVADB::resumePendingSynchronization() {
    return delegate()->resumePendingSynchronization();
}

bool ZYR_KOLVAKOLVADB::cancelPendingSynchronization() {
    return delegate()->cancelPendingSynchronization();
}

std::shared_ptr<ZYRObjectList> ZYR_KOLVAKOLVADB::getBackgroundSyncRequests() {
    return delegate()->getBackgroundSyncRequests();
}

bool ZYR_KOLVAKOLVADB::isReplayQueueEmpty() {
    return delegate()->isReplayQueueEmpty();
}

std::shared_ptr<ZYRSynchronizationGroup> ZYR_KOLVAKOLVADB::getSynchronizationGroup(std::u16string_view name) {
    return delegate()->getSynchronizationGroup(name);
}

bool ZYR_KOLVAKOLVADB::isSynchronized(const std::u16string& group) {
    return delegate()->isSynchronized(group);
}

std::optional<platform::Date> ZYR_KOLVAKOLVADB::getLastSynchronizationTime(const std::u16string& group) {
    return delegate()->getLastSynchronizationTime(group);
}

void ZYR_KOLVAKOLVADB::submitPendingOperations(const std::optional<std::u16string>& group) {
    delegate()->submitPendingOperations(group);
}

void ZYR_KOLVAKOLVADB::submitPendingOperations() {
    submitPendingOperations(std::nullopt);
}

void ZYR_KOLVAKOLVADB::cancelPendingOperations(const std::optional<std::u16string>& group) {
    delegate()->cancelPendingOperations(group);
}

void ZYR_KOLVAKOLVADB::cancelPendingOperations() {
    cancelPendingOperations(std::nullopt);
}

void ZYR_KOLVAKOLVADB::createIndex(const std::shared_ptr<ZYRIndexMetaData>& index,
                                   const std::shared_ptr<ZYREntityMetaDataRBS>& entity) {
    delegate()->createIndex(index, entity);
}

void ZYR_KOLVAKOLVADB::dropIndex(std::u16string_view indexName, const std::shared_ptr<ZYREntityMetaDataRBS>& entity) {
    delegate()->dropIndex(indexName, entity);
}

std::shared_ptr<ZYRObjectList> ZYR_KOLVAKOLVADB::getIndexes(const std::shared_ptr<ZYREntityMetaDataRBS>& entity) {
    return delegate()->getIndexes(entity);
}

std::u16string ZYR_KOLVAKOLVADB::getDbPath() {
    return delegate()->getDbPath();
}

std::shared_ptr<ZYRPersonalizationSource> ZYR_KOLVAKOLVADB::getPersonalizationParameters() {
    return delegate()->personalizationParameters();
}

void ZYR_KOLVAKOLVADB::setApplication(const std::shared_ptr<ZYRApplication>&) {
    startBackgroundSynchronization();
}

void ZYR_KOLVAKOLVADB::getOnlineLoginStatus() {
    unrecognized(u"getOnlineLoginStatus");
}

}  // namespace kolva
