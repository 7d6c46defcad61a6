#include "packages/kolva/ZYR_KOLVAKOLVADB.h"

#include <algorithm>
#include <vector>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYREntityMessageListener.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRClassMap.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "packages/kolva/KolvaCatalogueMetaData.h"
#include "packages/kolva/KolvaDatabaseCatalogue.h"
#include "packages/kolva/KolvaEntityMessageClass.h"
#include "packages/kolva/KolvaPackage.h"
#include "packages/kolva/SystemKeys.h"
#include "packages/kolva/SystemLogs.h"
#include "packages/kolva/ZYR_KOLVAKOLVADBMetaData.h"
#include "packages/kolva/ZYR_KOLVALoggerImpl.h"
#include "platform/core/Format.h"

namespace kolva {

using namespace objectlayer;

namespace {

// The error of an online login without a user or a password in the synchronisation profile.
constexpr int32_t kErrNoCredentials = 21102;

// The one entity without a message listener.
constexpr std::u16string_view kLocalKeyGenerator = u"LocalKeyGenerator";

// The personalisation keys that carry the session's credentials.
constexpr std::u16string_view kSessionKeys[] = {u"username", u"password"};

std::recursive_mutex& classLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

std::shared_ptr<ZYR_KOLVAKOLVADB> ZYR_KOLVAKOLVADB::instance() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    static std::shared_ptr<ZYR_KOLVAKOLVADB> theInstance;
    if (!theInstance)
        theInstance = std::make_shared<ZYR_KOLVAKOLVADB>(Token{});
    return theInstance;
}

ZYR_KOLVAKOLVADB::ZYR_KOLVAKOLVADB(Token) : ZYRAbstractDBRBS(std::u16string(kDatabaseName)) {
    connectionProfile()->setPageSize(kPageSize);
    // The plain setters: the server's pushed settings replace these defaults, the typed setters beat both.
    const auto sync = getSynchronizationProfile();
    sync->add(u"domainName", std::u16string(kDefaultDomainName));
    sync->add(u"qzHost", std::u16string(kDefaultSyncHost));
    sync->add(u"qzPort", platform::format(u"%d", kDefaultPort));
    sync->add(u"qzStreamType", std::u16string(kDefaultStreamType));
    sync->add(u"qzStreamParams", std::u16string(u"trusted_certificates="));
    sync->add(u"qzUrlSuffix", std::u16string(u"url_suffix="));
    sync->remove(u"upa");
    sync->applyPropertiesFromApplication();
    // One listener per entity, in entity order; the local key generator never hears from the server.
    for (const CatalogueEntity& entity : catalogue()) {
        if (entity.name == kLocalKeyGenerator)
            continue;
        if (const ZYRClassReference* klass = catalogueClassReference(entity.name))
            defineMessageListenerForEntity(entity.name, *klass);
    }
    setQueueConnection(ZYRQueueConnectionImpl::getInstance(connectionProfile(), std::u16string(kVersionedPrefix)));
    setLogger(std::make_shared<ZYR_KOLVALoggerImpl>());
}

std::shared_ptr<ZYRDatabaseMetaDataRBS> ZYR_KOLVAKOLVADB::metaData() {
    // The description does not depend on the instance: one for the process, made once by whichever thread asks
    // first (a function-local static).
    static const std::shared_ptr<ZYRDatabaseMetaDataRBS> metadata = ZYR_KOLVAKOLVADBMetaData::getInstance();
    return metadata;
}

void ZYR_KOLVAKOLVADB::defineMessageListenerForEntity(std::u16string_view entity, const ZYRClassReference& klass) {
    messageListenerMap()->add(std::u16string(entity), ZYREntityMessageListener::initWithClass(
                                                          std::make_shared<KolvaEntityMessageClass>(klass)));
}

std::shared_ptr<ZYRDatabaseDelegate> ZYR_KOLVAKOLVADB::delegate() {
    std::lock_guard<std::recursive_mutex> classGuard(classLock());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (delegate_)
            return delegate_;
    }
    const auto self =
        std::static_pointer_cast<ZYRAbstractDBRBS>(std::static_pointer_cast<ZYR_KOLVAKOLVADB>(shared_from_this()));
    auto made = ZYRDatabaseDelegate::initWithDatabase(self);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        delegate_ = made;
    }
    registerClasses(made, self);
    // Ids come from the package's generated key generators, made on first use for the bound package database.
    installKeyGenerators(
        *made, u"ZYR_KOLVA",
        {[] { return ZYR_KOLVAKeyGenerator::registered(); },
         [] { return std::static_pointer_cast<ZYRLocalKeyGenerator>(ZYR_KOLVALocalKeyGenerator::instance()); }});
    return made;
}

int32_t ZYR_KOLVAKOLVADB::getProtocolVersion() {
    return kProtocolVersion;
}

std::u16string ZYR_KOLVAKOLVADB::getSyncUsername() {
    return delegate()->getSyncUsername().value_or(u"");
}

std::u16string ZYR_KOLVAKOLVADB::getDomainName() {
    return delegate()->getDomainName();
}

int32_t ZYR_KOLVAKOLVADB::getSchemaVersion() {
    return delegate()->getSchemaVersion();
}

std::u16string ZYR_KOLVAKOLVADB::packageVersionedPrefix() {
    return std::u16string(kVersionedPrefix);
}

std::u16string ZYR_KOLVAKOLVADB::syncParamsVersion() {
    return platform::format(u"%@_kolva.1_0", getDomainName());
}

void ZYR_KOLVAKOLVADB::createDatabase() {
    delegate()->createDatabase();
}

void ZYR_KOLVAKOLVADB::synchronize(const std::optional<std::u16string>& groups) {
    delegate()->synchronize(groups);
}

bool ZYR_KOLVAKOLVADB::hasPendingOperations() {
    if (!databaseExists())
        return false;
    const auto& entities = metaData()->entityList();
    const auto connection = getConnectionWrapper();
    struct Release {
        const std::shared_ptr<ZYRConnectionWrapper>& connection;
        ~Release() { connection->releaseToPool(); }
    } release{connection};
    for (int32_t i = 0; i < entities->size(); ++i) {
        const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities->item(i));
        if (!entity || !entity->allowPending() || !entity->table())
            continue;
        const auto statement = connection->prepareStatement(platform::format(
            u"select count(*) from %@ where pending = 1", ZYRDatabaseDelegate::quotedStringFor(*entity->table())));
        const auto result = statement->executeQuery();
        const bool pending = result->next() && result->getLong(1, u"count") > 0;
        result->close();
        statement->close();
        if (pending)
            return true;
    }
    return false;
}

std::optional<std::u16string> ZYR_KOLVAKOLVADB::getEntityName(int32_t entityId) {
    return kolva::getEntityName(entityId);
}

void ZYR_KOLVAKOLVADB::onlineLogin() {
    const auto sync = getSynchronizationProfile();
    sync->applyPropertiesFromApplication();
    const auto user = sync->getUser();
    const auto password = sync->getPassword();
    if (!user || !password)
        throw ZYRPersistenceException(kErrNoCredentials, u"online login needs a user and a password");
    delegate()->onlineLogin(*user, *password);
}

std::shared_ptr<ZYRObjectList> ZYR_KOLVAKOLVADB::getLogRecords(const std::shared_ptr<ZYRQuery>& query) {
    return ZYR_KOLVALogRecordImpl::findWithQuery(query ? query : ZYRQuery::getInstance());
}

void ZYR_KOLVAKOLVADB::submitLogRecords() {
    ZYR_KOLVALogRecordImpl::submitPendingOperations();
}

std::shared_ptr<ZYRObjectList> ZYR_KOLVAKOLVADB::getChangeLogs(const std::shared_ptr<ZYRQuery>& query) {
    return delegate()->getChangeLogs(query);
}

void ZYR_KOLVAKOLVADB::deleteChangeLogs() {
    ZYR_KOLVAChangeLogImpl::deleteChangeLogs();
}

void ZYR_KOLVAKOLVADB::enableChangeLog() {
    getSynchronizationProfile()->add(u"changeLogEnabled", std::u16string(u"true"));
}

void ZYR_KOLVAKOLVADB::disableChangeLog() {
    getSynchronizationProfile()->add(u"changeLogEnabled", std::u16string(u"false"));
}

std::shared_ptr<platform::DictionaryBox> ZYR_KOLVAKOLVADB::getTableMBOMap() const {
    return kolva::getTableMBOMap();
}

std::u16string ZYR_KOLVAKOLVADB::ppmHeader() {
    const auto json = ZYRJsonObject::getInstance();
    const auto parameters = delegate()->personalizationParameters();
    if (parameters) {
        const std::vector<std::u16string> encrypted = parameters->encryptedKeyNames();
        for (const auto& [key, value] : parameters->getAllPersonalizationKeys()) {
            const bool secret =
                std::find(encrypted.begin(), encrypted.end(), key) != encrypted.end() ||
                std::find(std::begin(kSessionKeys), std::end(kSessionKeys), key) != std::end(kSessionKeys);
            if (!secret)
                json->setNullableString(key, value);
        }
    }
    return ZYRBase64Encoding::encode(ZYRStringUtil::toUTF8(json->toString()).value_or(std::vector<uint8_t>{}));
}

}  // namespace kolva
