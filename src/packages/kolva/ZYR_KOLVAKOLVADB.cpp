#include "packages/kolva/ZYR_KOLVAKOLVADB.h"

#include <mutex>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "packages/kolva/KolvaCatalogueMetaData.h"
#include "packages/kolva/KolvaDatabaseCatalogue.h"
#include "packages/kolva/KolvaPackage.h"
#include "packages/kolva/SystemKeys.h"
#include "packages/kolva/SystemLogs.h"
#include "packages/kolva/ZYR_KOLVAKOLVADBMetaData.h"
#include "packages/kolva/ZYR_KOLVALoggerImpl.h"
#include "platform/core/NoDestructor.h"

namespace kolva {

using namespace objectlayer;

namespace {

constexpr packages::PackageDatabaseSettings kSettings{.databaseName = ZYR_KOLVAKOLVADB::kDatabaseName,
                                                      .versionedPrefix = kVersionedPrefix,
                                                      .defaultDomainName = ZYR_KOLVAKOLVADB::kDefaultDomainName,
                                                      .syncParamsSuffix = u"_kolva.1_0",
                                                      .syncHost = ZYR_KOLVAKOLVADB::kDefaultSyncHost,
                                                      .streamType = ZYR_KOLVAKOLVADB::kDefaultStreamType,
                                                      .port = ZYR_KOLVAKOLVADB::kDefaultPort,
                                                      .pageSize = ZYR_KOLVAKOLVADB::kPageSize,
                                                      .protocolVersion = kProtocolVersion};

}  // namespace

std::shared_ptr<ZYR_KOLVAKOLVADB> ZYR_KOLVAKOLVADB::instance() {
    static std::mutex classLock;
    std::lock_guard<std::mutex> lock(classLock);
    // Never destroyed, as the class promises: the exit of the process must not close the package under threads
    // and engine objects that outlive this function's statics.
    static platform::NoDestructor<std::shared_ptr<ZYR_KOLVAKOLVADB>> theInstance;
    if (!theInstance.get())
        theInstance.get() = std::make_shared<ZYR_KOLVAKOLVADB>(Token{});
    return theInstance.get();
}

ZYR_KOLVAKOLVADB::ZYR_KOLVAKOLVADB(Token) : PackageDatabase(kSettings) {
    // One listener per entity, in entity order; the local key generator never hears from the server.
    packages::defineMessageListeners<KolvaModel>(*this);
    setQueueConnection(ZYRQueueConnectionImpl::getInstance(connectionProfile(), std::u16string(kVersionedPrefix)));
    setLogger(std::make_shared<ZYR_KOLVALoggerImpl>());
}

std::shared_ptr<ZYRDatabaseMetaDataRBS> ZYR_KOLVAKOLVADB::metaData() {
    // The description does not depend on the instance: one for the process, made once by whichever thread asks
    // first (a function-local static).
    static const std::shared_ptr<ZYRDatabaseMetaDataRBS> metadata = ZYR_KOLVAKOLVADBMetaData::getInstance();
    return metadata;
}

void ZYR_KOLVAKOLVADB::installClasses(const std::shared_ptr<ZYRDatabaseDelegate>& made) {
    const auto self = std::static_pointer_cast<ZYRAbstractDBRBS>(shared_from_this());
    registerClasses(made, self);
    // Ids come from the package's generated key generators, made on first use for the bound package database.
    installKeyGenerators(
        *made, u"ZYR_KOLVA",
        {[] { return ZYR_KOLVAKeyGenerator::registered(); },
         [] { return std::static_pointer_cast<ZYRLocalKeyGenerator>(ZYR_KOLVALocalKeyGenerator::instance()); }});
}

std::optional<std::u16string> ZYR_KOLVAKOLVADB::getEntityName(int32_t entityId) {
    return kolva::getEntityName(entityId);
}

std::shared_ptr<ZYRObjectList> ZYR_KOLVAKOLVADB::getLogRecords(const std::shared_ptr<ZYRQuery>& query) {
    return ZYR_KOLVALogRecordImpl::findWithQuery(query ? query : ZYRQuery::getInstance());
}

void ZYR_KOLVAKOLVADB::submitLogRecords() {
    ZYR_KOLVALogRecordImpl::submitPendingOperations();
}

void ZYR_KOLVAKOLVADB::deleteChangeLogs() {
    ZYR_KOLVAChangeLogImpl::deleteChangeLogs();
}

std::shared_ptr<platform::DictionaryBox> ZYR_KOLVAKOLVADB::getTableMBOMap() const {
    return kolva::getTableMBOMap();
}

}  // namespace kolva
