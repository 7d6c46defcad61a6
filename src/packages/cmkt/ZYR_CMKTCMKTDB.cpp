#include "packages/cmkt/ZYR_CMKTCMKTDB.h"

#include <mutex>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "packages/cmkt/CmktCatalogueMetaData.h"
#include "packages/cmkt/CmktPackage.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/cmkt/SystemLogs.h"
#include "packages/cmkt/ZYR_CMKTCMKTDBMetaData.h"
#include "packages/cmkt/ZYR_CMKTLoggerImpl.h"
#include "platform/core/NoDestructor.h"

namespace cmkt {

using namespace objectlayer;

namespace {

constexpr packages::PackageDatabaseSettings kSettings{.databaseName = ZYR_CMKTCMKTDB::kDatabaseName,
                                                      .versionedPrefix = kVersionedPrefix,
                                                      .defaultDomainName = ZYR_CMKTCMKTDB::kDefaultDomainName,
                                                      .syncParamsSuffix = u"_cmkt.1_0",
                                                      .syncHost = ZYR_CMKTCMKTDB::kDefaultSyncHost,
                                                      .streamType = ZYR_CMKTCMKTDB::kDefaultStreamType,
                                                      .port = ZYR_CMKTCMKTDB::kDefaultPort,
                                                      .pageSize = ZYR_CMKTCMKTDB::kPageSize,
                                                      .protocolVersion = kProtocolVersion};

// The business entities have the ids 0 to 28; the survey response is a replicated entity of the evaluations'
// group that the server never names by id.
constexpr int64_t kLastBusinessId = 28;
constexpr std::u16string_view kUnnamedEntities[] = {u"EVAL_HEADRESPOND_SURVEYOperation"};

}  // namespace

std::shared_ptr<ZYR_CMKTCMKTDB> ZYR_CMKTCMKTDB::instance() {
    static std::mutex classLock;
    std::lock_guard<std::mutex> lock(classLock);
    // Never destroyed, as the class promises: the exit of the process must not close the package under threads
    // and engine objects that outlive this function's statics.
    static platform::NoDestructor<std::shared_ptr<ZYR_CMKTCMKTDB>> theInstance;
    if (!theInstance.get())
        theInstance.get() = std::make_shared<ZYR_CMKTCMKTDB>(Token{});
    return theInstance.get();
}

ZYR_CMKTCMKTDB::ZYR_CMKTCMKTDB(Token) : PackageDatabase(kSettings) {
    // One listener per entity, in entity order; the local key generator never hears from the server.
    packages::defineMessageListeners<CmktModel>(*this);
    setQueueConnection(ZYRQueueConnectionImpl::getInstance(connectionProfile(), std::u16string(kVersionedPrefix)));
    setLogger(std::make_shared<ZYR_CMKTLoggerImpl>());
}

std::shared_ptr<ZYRDatabaseMetaDataRBS> ZYR_CMKTCMKTDB::metaData() {
    // The description does not depend on the instance: one for the process, made once by whichever thread asks
    // first (a function-local static).
    static const std::shared_ptr<ZYRDatabaseMetaDataRBS> metadata = ZYR_CMKTCMKTDBMetaData::getInstance();
    return metadata;
}

void ZYR_CMKTCMKTDB::installClasses(const std::shared_ptr<ZYRDatabaseDelegate>& made) {
    const auto self = std::static_pointer_cast<ZYRAbstractDBRBS>(shared_from_this());
    registerClasses(made, self);
    // Ids come from the package's generated key generators, made on first use for the bound package database.
    installKeyGenerators(
        *made, u"ZYR_CMKT",
        {[] { return ZYR_CMKTKeyGenerator::registered(); },
         [] { return std::static_pointer_cast<ZYRLocalKeyGenerator>(ZYR_CMKTLocalKeyGenerator::instance()); }});
}

std::optional<std::u16string> ZYR_CMKTCMKTDB::getEntityName(int32_t entityId) {
    return packages::businessEntityClassName<CmktModel>(entityId, kLastBusinessId, kUnnamedEntities);
}

std::shared_ptr<ZYRObjectList> ZYR_CMKTCMKTDB::getLogRecords(const std::shared_ptr<ZYRQuery>& query) {
    return ZYR_CMKTLogRecordImpl::findWithQuery(query ? query : ZYRQuery::getInstance());
}

void ZYR_CMKTCMKTDB::submitLogRecords() {
    ZYR_CMKTLogRecordImpl::submitPendingOperations();
}

void ZYR_CMKTCMKTDB::deleteChangeLogs() {
    ZYR_CMKTChangeLogImpl::deleteChangeLogs();
}

std::shared_ptr<platform::DictionaryBox> ZYR_CMKTCMKTDB::getTableMBOMap() const {
    return packages::tableMBOMap<CmktModel>();
}

}  // namespace cmkt
