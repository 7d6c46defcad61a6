// The operations of a package database that the database delegate (or the instance itself) carries out.
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/common/PackageDatabase.h"

namespace packages {

using namespace objectlayer;

void PackageDatabase::subscribe() {
    // Here, as in the other forwarders, delegate() returns a shared_ptr by value, and that
    // temporary holds the delegate until the full expression ends, so the object cannot go away in
    // the middle of the call. On a fresh instance this call is also what builds the delegate, so
    // whichever operation comes first pays for installClasses.
    delegate()->subscribe();
}

void PackageDatabase::unsubscribe() {
    delegate()->unsubscribe();
}

void PackageDatabase::cleanAllData(bool keepClientOnly) {
    delegate()->cleanAllData(keepClientOnly);
}

void PackageDatabase::cleanAllData() {
    // Passes no flag, so what happens to client-only data is the delegate's own default; nothing
    // here picks true or false for keepClientOnly.
    delegate()->cleanAllData();
}

void PackageDatabase::synchronize() {
    // Goes straight to the delegate's form without arguments, not through synchronize(groups) with
    // an empty optional, so a change made to that overload does not reach this call.
    delegate()->synchronize();
}

void PackageDatabase::synchronizeWithListener(const std::shared_ptr<ZYRSyncStatusListener>& listener) {
    delegate()->synchronizeWithListener(listener);
}

void PackageDatabase::synchronize(const std::optional<std::u16string>& groups,
                                   const std::shared_ptr<ZYRSyncStatusListener>& listener) {
    delegate()->synchronize(groups, listener);
}

void PackageDatabase::beginSynchronize(const std::shared_ptr<ZYRObjectList>& groups,
                                        const platform::ObjectPtr& context) {
    // The delegate's name for this operation differs from the public one. This form and the next
    // leave out trailing arguments, so the values of uploadOnly and listener that apply are the
    // delegate's to choose.
    delegate()->beginSynchronizeForGroups(groups, context);
}

void PackageDatabase::beginSynchronize(const std::shared_ptr<ZYRObjectList>& groups,
                                        const platform::ObjectPtr& context, bool uploadOnly) {
    delegate()->beginSynchronizeForGroups(groups, context, uploadOnly);
}

void PackageDatabase::beginSynchronize(const std::shared_ptr<ZYRObjectList>& groups,
                                        const platform::ObjectPtr& context, bool uploadOnly,
                                        const std::shared_ptr<ZYRSyncStatusListener>& listener) {
    delegate()->beginSynchronizeForGroups(groups, context, uploadOnly, listener);
}

bool PackageDatabase::resumePendingSynchronization() {
    return delegate()->resumePendingSynchronization();
}

bool PackageDatabase::cancelPendingSynchronization() {
    return delegate()->cancelPendingSynchronization();
}

std::shared_ptr<ZYRObjectList> PackageDatabase::getBackgroundSyncRequests() {
    return delegate()->getBackgroundSyncRequests();
}

bool PackageDatabase::isReplayQueueEmpty() {
    return delegate()->isReplayQueueEmpty();
}

std::shared_ptr<ZYRSynchronizationGroup> PackageDatabase::getSynchronizationGroup(std::u16string_view name) {
    return delegate()->getSynchronizationGroup(name);
}

bool PackageDatabase::isSynchronized(const std::u16string& group) {
    return delegate()->isSynchronized(group);
}

std::optional<platform::Date> PackageDatabase::getLastSynchronizationTime(const std::u16string& group) {
    return delegate()->getLastSynchronizationTime(group);
}

void PackageDatabase::submitPendingOperations(const std::optional<std::u16string>& group) {
    delegate()->submitPendingOperations(group);
}

void PackageDatabase::submitPendingOperations() {
    // Unlike cleanAllData() and synchronize(), this form runs through the overload with a group.
    // std::nullopt means that no group is named, which is distinct from an optional holding an
    // empty string.
    submitPendingOperations(std::nullopt);
}

void PackageDatabase::cancelPendingOperations(const std::optional<std::u16string>& group) {
    delegate()->cancelPendingOperations(group);
}

void PackageDatabase::cancelPendingOperations() {
    cancelPendingOperations(std::nullopt);
}

void PackageDatabase::createIndex(const std::shared_ptr<ZYRIndexMetaData>& index,
                                   const std::shared_ptr<ZYREntityMetaDataRBS>& entity) {
    delegate()->createIndex(index, entity);
}

void PackageDatabase::dropIndex(std::u16string_view indexName, const std::shared_ptr<ZYREntityMetaDataRBS>& entity) {
    delegate()->dropIndex(indexName, entity);
}

std::shared_ptr<ZYRObjectList> PackageDatabase::getIndexes(const std::shared_ptr<ZYREntityMetaDataRBS>& entity) {
    return delegate()->getIndexes(entity);
}

std::u16string PackageDatabase::getDbPath() {
    return delegate()->getDbPath();
}

std::shared_ptr<ZYRPersonalizationSource> PackageDatabase::getPersonalizationParameters() {
    return delegate()->personalizationParameters();
}

void PackageDatabase::setApplication(const std::shared_ptr<ZYRApplication>&) {
    // The parameter is unnamed and never read, so a null application has the same effect as a real
    // one. The start runs on this object, not through delegate() here.
    startBackgroundSynchronization();
}

void PackageDatabase::getOnlineLoginStatus() {
    // The declaration is [[noreturn]], so this call must leave by throwing; if it came back,
    // reaching the closing brace would be undefined behaviour. The delegate is not touched.
    unrecognized(u"getOnlineLoginStatus");
}

}  // namespace packages
