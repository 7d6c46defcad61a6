#include "packages/kolva/ZYR_KOLVAKOLVADB.h"

#include "packages/common/PackageDatabaseForImpl.h"
#include "packages/kolva/KolvaCatalogueMetaData.h"
#include "packages/kolva/KolvaDatabaseCatalogue.h"
#include "packages/kolva/KolvaPackage.h"
#include "packages/kolva/SystemKeys.h"
#include "packages/kolva/SystemLogs.h"
#include "packages/kolva/ZYR_KOLVAKOLVADBMetaData.h"
#include "packages/kolva/ZYR_KOLVALoggerImpl.h"

namespace kolva {

struct KolvaDatabaseParts {
    using Model = KolvaModel;
    using MetaData = ZYR_KOLVAKOLVADBMetaData;
    using Logger = ZYR_KOLVALoggerImpl;
    using KeyGenerator = ZYR_KOLVAKeyGenerator;
    using LocalKeyGenerator = ZYR_KOLVALocalKeyGenerator;
    using LogRecord = ZYR_KOLVALogRecordImpl;
    using ChangeLog = ZYR_KOLVAChangeLogImpl;

    static constexpr packages::PackageDatabaseSettings kSettings{
        .databaseName = KolvaDatabaseConstants::kDatabaseName,
        .versionedPrefix = kVersionedPrefix,
        .defaultDomainName = KolvaDatabaseConstants::kDefaultDomainName,
        .syncParamsSuffix = u"_kolva.1_0",
        .syncHost = KolvaDatabaseConstants::kDefaultSyncHost,
        .streamType = KolvaDatabaseConstants::kDefaultStreamType,
        .port = KolvaDatabaseConstants::kDefaultPort,
        .pageSize = KolvaDatabaseConstants::kPageSize,
        .protocolVersion = kProtocolVersion};
    static constexpr std::u16string_view kKeyGeneratorPrefix = u"ZYR_KOLVA";

    static void registerClasses(const std::shared_ptr<objectlayer::ZYRDatabaseDelegate>& made,
                                const std::shared_ptr<objectlayer::ZYRAbstractDBRBS>& database) {
        kolva::registerClasses(made, database);
    }
    static std::optional<std::u16string> entityName(int32_t entityId) { return kolva::getEntityName(entityId); }
    static std::shared_ptr<platform::DictionaryBox> tableMBOMap() { return kolva::getTableMBOMap(); }
};

}  // namespace kolva

template class packages::PackageDatabaseFor<kolva::ZYR_KOLVAKOLVADB, kolva::KolvaDatabaseConstants,
                                            kolva::KolvaDatabaseParts>;
