/*
 * Holds the behaviour that package databases share, driven by a PackageDatabaseSettings record.
 * The constructor only fills the connection and synchronisation profiles; the delegate is made by
 * the first call that needs it, and schema, synchronisation, login and change-log calls are passed
 * on to it. Making it requires that a shared_ptr already owns the database, so delegate() cannot
 * be called during construction. The synchronisation profile is shared state: the constructor,
 * onlineLogin and the change-log switches all work on it.
 */
#include "packages/common/PackageDatabase.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYREntityMessageListener.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/common/PackageEntityMessageClass.h"
#include "platform/core/Format.h"

namespace packages {

using namespace objectlayer;

namespace {

// The error of an online login without a user or a password in the synchronisation profile.
constexpr int32_t kErrNoCredentials = 21102;

// The personalisation keys that carry the session's credentials.
constexpr std::u16string_view kSessionKeys[] = {u"username", u"password"};

}  // namespace

PackageDatabase::PackageDatabase(const PackageDatabaseSettings& settings)
    : ZYRAbstractDBRBS(std::u16string(settings.databaseName)), settings_(settings) {
    connectionProfile()->setPageSize(settings_.pageSize);
    // The plain setters: the server's pushed settings replace these defaults, the typed setters beat both.
    const auto sync = getSynchronizationProfile();
    sync->add(u"domainName", std::u16string(settings_.defaultDomainName));
    sync->add(u"qzHost", std::u16string(settings_.syncHost));
    // The port is kept as decimal text, so 2480 becomes "2480".
    sync->add(u"qzPort", platform::format(u"%d", settings_.port));
    sync->add(u"qzStreamType", std::u16string(settings_.streamType));
    sync->add(u"qzStreamParams", std::u16string(u"trusted_certificates="));
    sync->add(u"qzUrlSuffix", std::u16string(u"url_suffix="));
    sync->remove(u"upa");
    // Comes last, so the defaults above cannot overwrite what it applies.
    sync->applyPropertiesFromApplication();
}

void PackageDatabase::defineMessageListenerForEntity(std::u16string_view entity, const ZYRClassReference& klass) {
    messageListenerMap()->add(std::u16string(entity), ZYREntityMessageListener::initWithClass(
                                                          std::make_shared<PackageEntityMessageClass>(klass)));
}

// The lock is held through the whole set-up, so threads racing for the first call wait and get the
// same delegate. It is recursive because installClasses comes back here on the same thread, which
// would deadlock on a plain mutex.
std::shared_ptr<ZYRDatabaseDelegate> PackageDatabase::delegate() {
    std::lock_guard<std::recursive_mutex> lock(delegateLock_);
    if (delegate_)
        return delegate_;
    // Throws std::bad_weak_ptr when no shared_ptr owns this object yet.
    const auto self = std::static_pointer_cast<ZYRAbstractDBRBS>(shared_from_this());
    auto made = ZYRDatabaseDelegate::initWithDatabase(self);
    // Kept before the classes are installed: their set-up asks for the delegate again on this thread.
    delegate_ = made;
    installClasses(made);
    return made;
}

int32_t PackageDatabase::getProtocolVersion() {
    return settings_.protocolVersion;
}

// An absent user becomes an empty text, so callers cannot tell the two apart.
std::u16string PackageDatabase::getSyncUsername() {
    return delegate()->getSyncUsername().value_or(u"");
}

std::u16string PackageDatabase::getDomainName() {
    return delegate()->getDomainName();
}

std::u16string PackageDatabase::defaultDomainName() {
    return std::u16string(settings_.defaultDomainName);
}

int32_t PackageDatabase::getSchemaVersion() {
    return delegate()->getSchemaVersion();
}

std::u16string PackageDatabase::packageVersionedPrefix() {
    return std::u16string(settings_.versionedPrefix);
}

// Built from the domain the delegate reports, not from the default one, so the result follows a
// change of domain.
std::u16string PackageDatabase::syncParamsVersion() {
    return getDomainName() + std::u16string(settings_.syncParamsSuffix);
}

void PackageDatabase::createDatabase() {
    delegate()->createDatabase();
}

void PackageDatabase::synchronize(const std::optional<std::u16string>& groups) {
    delegate()->synchronize(groups);
}

// Counts the rows marked pending table by table and stops at the first entity that has one.
// Without a database the answer is false and no connection is taken.
bool PackageDatabase::hasPendingOperations() {
    if (!databaseExists())
        return false;
    const auto& entities = metaData()->entityList();
    const auto connection = getConnectionWrapper();
    // Gives the connection back on every way out, including the early return and an exception from
    // a query. It refers to the local connection, which is declared earlier and so outlives it.
    struct Release {
        const std::shared_ptr<ZYRConnectionWrapper>& connection;
        ~Release() { connection->releaseToPool(); }
    } release{connection};
    for (int32_t i = 0; i < entities->size(); ++i) {
        const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities->item(i));
        // The cast gives null for a list entry that is no entity metadata; such entries are passed
        // over like those without a table or without pending rows.
        if (!entity || !entity->allowPending() || !entity->table())
            continue;
        // SQL cannot bind a table name as a parameter, so the name goes into the text in quoted
        // form.
        const auto statement = connection->prepareStatement(platform::format(
            u"select count(*) from %@ where pending = 1", ZYRDatabaseDelegate::quotedStringFor(*entity->table())));
        const auto result = statement->executeQuery();
        const bool pending = result->next() && result->getLong(1, u"count") > 0;
        // Result and statement are closed before the return below, so neither is open when the
        // guard releases the connection.
        result->close();
        statement->close();
        if (pending)
            return true;
    }
    return false;
}

// Applies the application's properties again first, so credentials supplied since construction are
// seen. A missing user or password throws before the delegate is asked for.
void PackageDatabase::onlineLogin() {
    const auto sync = getSynchronizationProfile();
    sync->applyPropertiesFromApplication();
    const auto user = sync->getUser();
    const auto password = sync->getPassword();
    if (!user || !password)
        throw ZYRPersistenceException(kErrNoCredentials, u"online login needs a user and a password");
    delegate()->onlineLogin(*user, *password);
}

std::shared_ptr<ZYRObjectList> PackageDatabase::getChangeLogs(const std::shared_ptr<ZYRQuery>& query) {
    // No query is every change log, as for the log records (the delegate's finder needs one).
    return delegate()->getChangeLogs(query ? query : ZYRQuery::getInstance());
}

// Changes only the profile entry; no synchronisation starts here.
void PackageDatabase::enableChangeLog() {
    getSynchronizationProfile()->add(u"changeLogEnabled", std::u16string(u"true"));
}

void PackageDatabase::disableChangeLog() {
    getSynchronizationProfile()->add(u"changeLogEnabled", std::u16string(u"false"));
}

// Encodes the personalisation keys as a JSON object, in UTF-8 and then Base64, leaving out the
// secret ones. Without parameters the encoded object has no members.
std::u16string PackageDatabase::ppmHeader() {
    const auto json = ZYRJsonObject::getInstance();
    const auto parameters = delegate()->personalizationParameters();
    if (parameters) {
        const std::vector<std::u16string> encrypted = parameters->encryptedKeyNames();
        for (const auto& [key, value] : parameters->getAllPersonalizationKeys()) {
            // The session keys are matched by name as well, so they stay out even when
            // encryptedKeyNames does not list them. With "pin" encrypted and the keys "username",
            // "pin" and "region", only "region" is written.
            const bool secret =
                std::find(encrypted.begin(), encrypted.end(), key) != encrypted.end() ||
                std::find(std::begin(kSessionKeys), std::end(kSessionKeys), key) != std::end(kSessionKeys);
            if (!secret)
                json->setNullableString(key, value);
        }
    }
    // Should the UTF-8 conversion yield nothing, an empty byte sequence is encoded instead.
    return ZYRBase64Encoding::encode(ZYRStringUtil::toUTF8(json->toString()).value_or(std::vector<uint8_t>{}));
}

}  // namespace packages
