// The definitions of PackageDatabaseFor, for the one source of each package that instantiates it (after the
// headers of the package's generated parts):
//
//   template class packages::PackageDatabaseFor<ZYR_KOLVAKOLVADB, KolvaDatabaseConstants, KolvaDatabaseParts>;
#pragma once

#include <mutex>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"
#include "objectlayer/persistence/ZYRLocalKeyGenerator.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "packages/common/PackageCatalogue.h"
#include "packages/common/PackageDatabaseFor.h"
#include "platform/core/NoDestructor.h"

namespace packages {

template <class Derived, class Constants, class Parts>
std::shared_ptr<Derived> PackageDatabaseFor<Derived, Constants, Parts>::instance() {
    static std::mutex classLock;
    std::lock_guard<std::mutex> lock(classLock);
    // Never destroyed, as the class promises: the exit of the process must not close the package under threads
    // and engine objects that outlive this function's statics.
    static platform::NoDestructor<std::shared_ptr<Derived>> theInstance;
    if (!theInstance.get())
        theInstance.get() = std::make_shared<Derived>(Token{});
    return theInstance.get();
}

template <class Derived, class Constants, class Parts>
PackageDatabaseFor<Derived, Constants, Parts>::PackageDatabaseFor(Token) : PackageDatabase(Parts::kSettings) {
    // One listener per entity, in entity order; the local key generator never hears from the server.
    defineMessageListeners<typename Parts::Model>(*this);
    setQueueConnection(objectlayer::ZYRQueueConnectionImpl::getInstance(
        connectionProfile(), std::u16string(Parts::kSettings.versionedPrefix)));
    setLogger(std::make_shared<typename Parts::Logger>());
}

template <class Derived, class Constants, class Parts>
std::shared_ptr<objectlayer::ZYRDatabaseMetaDataRBS> PackageDatabaseFor<Derived, Constants, Parts>::metaData() {
    // The description does not depend on the instance: one for the process, made once by whichever thread asks
    // first (a function-local static).
    static const std::shared_ptr<objectlayer::ZYRDatabaseMetaDataRBS> metadata = Parts::MetaData::getInstance();
    return metadata;
}

template <class Derived, class Constants, class Parts>
void PackageDatabaseFor<Derived, Constants, Parts>::installClasses(
    const std::shared_ptr<objectlayer::ZYRDatabaseDelegate>& made) {
    const auto self = std::static_pointer_cast<objectlayer::ZYRAbstractDBRBS>(shared_from_this());
    Parts::registerClasses(made, self);
    // Ids come from the package's generated key generators, made on first use for the bound package database.
    objectlayer::installKeyGenerators(
        *made, std::u16string(Parts::kKeyGeneratorPrefix),
        {[] { return Parts::KeyGenerator::registered(); },
         [] {
             return std::static_pointer_cast<objectlayer::ZYRLocalKeyGenerator>(Parts::LocalKeyGenerator::instance());
         }});
}

template <class Derived, class Constants, class Parts>
std::optional<std::u16string> PackageDatabaseFor<Derived, Constants, Parts>::getEntityName(int32_t entityId) {
    return Parts::entityName(entityId);
}

template <class Derived, class Constants, class Parts>
std::shared_ptr<objectlayer::ZYRObjectList> PackageDatabaseFor<Derived, Constants, Parts>::getLogRecords(
    const std::shared_ptr<objectlayer::ZYRQuery>& query) {
    return Parts::LogRecord::findWithQuery(query ? query : objectlayer::ZYRQuery::getInstance());
}

template <class Derived, class Constants, class Parts>
void PackageDatabaseFor<Derived, Constants, Parts>::submitLogRecords() {
    Parts::LogRecord::submitPendingOperations();
}

template <class Derived, class Constants, class Parts>
void PackageDatabaseFor<Derived, Constants, Parts>::deleteChangeLogs() {
    Parts::ChangeLog::deleteChangeLogs();
}

template <class Derived, class Constants, class Parts>
std::shared_ptr<platform::DictionaryBox> PackageDatabaseFor<Derived, Constants, Parts>::getTableMBOMap() const {
    return Parts::tableMBOMap();
}

}  // namespace packages
