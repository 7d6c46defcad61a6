// Online and offline logins of a package's user, with the offline password hashes in the client-only offline
// authentication table.
#include <cstring>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "objectlayer/vault/ZYRLoginCredentials.h"
#include "platform/core/Format.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Pbkdf2.h"
#include "platform/crypto/Random.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr std::u16string_view kOfflineEntity = u"OfflineAuthentication";
constexpr std::u16string_view kHashScheme = u"pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// An error code for a login that cannot be recorded (no offline authentication entity, no random bytes).
constexpr int32_t kErrOfflineLogin = 21100;
// An online login whose initial synchronisation did not run to its end: the credential is not kept.
constexpr int32_t kErrOnlineLoginNotSynchronized = 21101;

struct OfflineTable {
    std::u16string table;
    std::u16string userColumn;
    std::u16string hashColumn;
};

std::optional<OfflineTable> offlineTable(const ZYRDatabaseDelegate& delegate) {
    const auto entity = delegate.entityNamed(kOfflineEntity);
    if (!entity)
        return std::nullopt;
    const auto user = entity->tryGetAttribute(u"user");
    const auto hash = entity->tryGetAttribute(u"passwordHash");
    if (!user || !hash)
        return std::nullopt;
    return OfflineTable{ZYRDatabaseDelegate::quotedStringFor(entity->table().value_or(u"")),
                        ZYRDatabaseDelegate::quotedStringFor(user->column().value_or(u"")),
                        ZYRDatabaseDelegate::quotedStringFor(hash->column().value_or(u""))};
}

std::optional<std::vector<uint8_t>> derive(const std::u16string& password, const std::vector<uint8_t>& salt,
                                           uint32_t rounds) {
    const std::string bytes = platform::u8(password);
    return platform::crypto::pbkdf2(platform::crypto::DigestAlgorithm::Sha256,
                                    std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), salt,
                                    rounds, kHashBytes);
}

// Equal length and bytes, in time that does not depend on where they differ.
bool constantTimeEqual(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size())
        return false;
    uint8_t difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference = static_cast<uint8_t>(difference | (a[i] ^ b[i]));
    return difference == 0;
}

// Puts the credentials back as they were unless the login succeeded.
class CredentialsRestore {
  public:
    explicit CredentialsRestore(ZYRConnectionProfile& profile)
        : profile_(profile), user_(profile.getUser()), password_(profile.getPassword()) {}
    // The profile refuses an absent value through its setters, and a destructor must not throw: a value that was
    // absent before is removed again.
    ~CredentialsRestore() {
        if (keep_)
            return;
        if (user_)
            profile_.setUser(user_);
        if (password_)
            profile_.setPassword(password_);
        if (user_ && password_)
            return;
        if (const auto credentials = profile_.credentials()) {
            if (!user_)
                credentials->setUsername(std::nullopt);
            if (!password_)
                credentials->setPassword(std::nullopt);
        }
        if (!user_)
            profile_.remove(u"user");
        if (!password_)
            profile_.remove(u"password");
        profile_.remove(u"upa");
    }
    CredentialsRestore(const CredentialsRestore&) = delete;
    CredentialsRestore& operator=(const CredentialsRestore&) = delete;
    void keep() { keep_ = true; }

  private:
    ZYRConnectionProfile& profile_;
    std::optional<std::u16string> user_;
    std::optional<std::u16string> password_;
    bool keep_ = false;
};

}  // namespace

std::u16string ZYRDatabaseDelegate::offlinePasswordHash(const std::u16string& password) {
    const auto salt = platform::crypto::randomBytes(kSaltBytes);
    const auto hash = salt ? derive(password, *salt, kOfflineHashRounds) : std::nullopt;
    if (!hash)
        throw ZYRPersistenceException(kErrOfflineLogin, u"the password hash could not be computed");
    return platform::format(u"%@$%u$%@$%@", std::u16string(kHashScheme), kOfflineHashRounds,
                            ZYRBase64Encoding::encode(*salt), ZYRBase64Encoding::encode(*hash));
}

bool ZYRDatabaseDelegate::offlinePasswordMatches(const std::u16string& stored, const std::u16string& password) {
    const auto parts = ZYRStringList::split(stored, u"$");
    if (parts->size() != 4 || parts->item(0) != kHashScheme)
        return false;  // not a hash this code wrote: only an online login can vouch for the user
    uint32_t rounds = 0;
    try {
        rounds = static_cast<uint32_t>(std::stoul(platform::u8(parts->item(1).value_or(u""))));
    } catch (const std::exception&) {
        return false;
    }
    if (rounds == 0 || rounds > 10 * kOfflineHashRounds)
        return false;  // a damaged row must not make a login spin
    try {
        const auto salt = ZYRBase64Encoding::decode(parts->item(2));
        const auto expected = ZYRBase64Encoding::decode(parts->item(3));
        auto actual = derive(password, salt, rounds);
        const bool match = actual && constantTimeEqual(*actual, expected);
        if (actual)
            platform::crypto::secureWipe(*actual);
        return match;
    } catch (const std::exception&) {
        return false;
    }
}

void ZYRDatabaseDelegate::setSynchronizationProfileAndPersonalizationParameter(const std::u16string& user,
                                                                               const std::u16string& password) {
    const auto profile = getSynchronizationProfile();
    profile->setUser(user);
    profile->setPassword(password);
    if (const auto parameters = personalizationParameters()) {
        parameters->setUsername(user);
        parameters->setPassword(password);
        parameters->saveUserNamePassword();
    }
}

void ZYRDatabaseDelegate::storeCredential(const std::u16string& user, const std::u16string& password) {
    const auto table = offlineTable(*this);
    if (!table)
        throw ZYRPersistenceException(kErrOfflineLogin, u"the package has no offline authentication entity");
    const std::u16string hash = offlinePasswordHash(password);
    const auto transaction = beginTransaction();
    try {
        auto wrapper = getConnectionWrapper();
        package_guards::PooledConnection pooled(wrapper);
        {
            const auto remove = wrapper->prepareStatement(
                platform::format(u"delete from %@ where %@ = ?", table->table, table->userColumn));
            package_guards::Closer<ZYRStatementWrapper> close(remove);
            remove->setString(1, u"user", user);
            remove->executeDelete(false);
        }
        const auto insert = wrapper->prepareStatement(platform::format(
            u"insert into %@ (%@, %@) values (?, ?)", table->table, table->userColumn, table->hashColumn));
        package_guards::Closer<ZYRStatementWrapper> close(insert);
        insert->setString(1, u"user", user);
        insert->setString(2, u"passwordHash", hash);
        insert->executeInsert();
        transaction->commit();
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        try {
            transaction->rollback();
        } catch (...) {
            // The first failure is the one reported.
        }
        throw;
    }
}

bool ZYRDatabaseDelegate::offlineLogin(const std::u16string& user, const std::u16string& password) {
    const auto table = offlineTable(*this);
    if (!table)
        return false;
    std::optional<std::u16string> stored;
    {
        auto wrapper = getConnectionWrapper();
        package_guards::PooledConnection pooled(wrapper);
        const auto statement = wrapper->prepareStatement(
            platform::format(u"select %@ from %@ where %@ = ?", table->hashColumn, table->table, table->userColumn));
        package_guards::Closer<ZYRStatementWrapper> close(statement);
        statement->setString(1, u"user", user);
        const auto rows = statement->executeQuery();
        package_guards::Closer<ZYRResultSetWrapper> closeRows(rows);
        if (rows->next())
            stored = rows->getString(1, u"passwordHash");
    }
    if (!stored || !offlinePasswordMatches(*stored, password))
        return false;
    setSynchronizationProfileAndPersonalizationParameter(user, password);
    return true;
}

bool ZYRDatabaseDelegate::onlineLogin(const std::u16string& user, const std::u16string& password) {
    CredentialsRestore restore(*getSynchronizationProfile());
    setSynchronizationProfileAndPersonalizationParameter(user, password);
    // Only a synchronisation that ran and finished proves the credential: one that the package does not know the
    // group of, that the handler declined or that was cancelled proves nothing.
    if (!synchronizeWithCallback(std::u16string(kInitialSyncGroup), nullptr, nullptr, nullptr))
        throw ZYRPersistenceException(kErrOnlineLoginNotSynchronized,
                                      u"online login failed: the initial synchronization did not complete");
    storeCredential(user, password);
    restore.keep();
    return true;
}

void ZYRDatabaseDelegate::loginToSync(const std::u16string& user, const std::u16string& password) {
    CredentialsRestore restore(*getSynchronizationProfile());
    setSynchronizationProfileAndPersonalizationParameter(user, password);
    if (initialSync()) {
        storeCredential(user, password);
        restore.keep();
        return;
    }
    if (offlineLogin(user, password)) {
        restore.keep();
        return;
    }
    onlineLogin(user, password);
    restore.keep();
    if (const auto handler = callbackHandler())
        handler->onLoginSuccess();
}

}  // namespace objectlayer
