/*
 * Supplies the settings, types and lookups that turn the shared package database template into the
 * CMKT database, and instantiates that template. Settings come from CmktDatabaseConstants, while
 * the entity lookups go through CmktModel to the package's catalogue. The header declares the
 * instantiation extern, so other units rely on the one made here.
 */
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"

#include "packages/cmkt/CmktCatalogueMetaData.h"
#include "packages/cmkt/CmktPackage.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/cmkt/SystemLogs.h"
#include "packages/cmkt/ZYR_CMKTCMKTDBMetaData.h"
#include "packages/cmkt/ZYR_CMKTLoggerImpl.h"
#include "packages/common/PackageDatabaseForImpl.h"

namespace cmkt {

struct CmktDatabaseParts {
    using Model = CmktModel;
    using MetaData = ZYR_CMKTCMKTDBMetaData;
    using Logger = ZYR_CMKTLoggerImpl;
    using KeyGenerator = ZYR_CMKTKeyGenerator;
    using LocalKeyGenerator = ZYR_CMKTLocalKeyGenerator;
    using LogRecord = ZYR_CMKTLogRecordImpl;
    using ChangeLog = ZYR_CMKTChangeLogImpl;

    // Designated initialisers have to follow the member order of PackageDatabaseSettings. The
    // suffix is appended to the domain name: "KOLVAET" gives "KOLVAET_cmkt.1_0".
    static constexpr packages::PackageDatabaseSettings kSettings{
        .databaseName = CmktDatabaseConstants::kDatabaseName,
        .versionedPrefix = kVersionedPrefix,
        .defaultDomainName = CmktDatabaseConstants::kDefaultDomainName,
        .syncParamsSuffix = u"_cmkt.1_0",
        .syncHost = CmktDatabaseConstants::kDefaultSyncHost,
        .streamType = CmktDatabaseConstants::kDefaultStreamType,
        .port = CmktDatabaseConstants::kDefaultPort,
        .pageSize = CmktDatabaseConstants::kPageSize,
        .protocolVersion = kProtocolVersion};
    static constexpr std::u16string_view kKeyGeneratorPrefix = u"ZYR_CMKT";

    // The business entities have the ids 0 to 28; the survey response is a replicated entity of the
    // evaluations' group that the server never names by id.
    static constexpr int64_t kLastBusinessId = 28;
    // Compared with the catalogue's entity name, so an entry is written without the "ZYR_CMKT"
    // prefix.
    static constexpr std::u16string_view kUnnamedEntities[] = {u"EVAL_HEADRESPOND_SURVEYOperation"};

    static void registerClasses(const std::shared_ptr<objectlayer::ZYRDatabaseDelegate>& made,
                                const std::shared_ptr<objectlayer::ZYRAbstractDBRBS>& database) {
        // The qualification matters: a bare registerClasses would find this member first and call
        // itself.
        cmkt::registerClasses(made, database);
    }
    // Ids such as -1 and 29 give nullopt before the catalogue is asked.
    static std::optional<std::u16string> entityName(int32_t entityId) {
        return packages::businessEntityClassName<CmktModel>(entityId, kLastBusinessId, kUnnamedEntities);
    }
    static std::shared_ptr<platform::DictionaryBox> tableMBOMap() { return packages::tableMBOMap<CmktModel>(); }
};

}  // namespace cmkt

// Has to stand after the definition of CmktDatabaseParts, which the header only declares.
template class packages::PackageDatabaseFor<cmkt::ZYR_CMKTCMKTDB, cmkt::CmktDatabaseConstants, cmkt::CmktDatabaseParts>;
