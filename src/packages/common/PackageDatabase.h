// PackageDatabase: the base of every generated package's database class (ZYR_KOLVAKOLVADB, ZYR_CMKTCMKTDB). It
// holds what the package database classes share: the profiles' defaults, the package constants, the operations
// that the database delegate carries out (PackageDatabaseForwarding.cpp), and the package-generic algorithms (the
// pending check read from the rows, the online login, the personalisation header, the change-log switch). The
// subclass adds its package's own: the metadata, the registration of its generated classes and key generators
// with the delegate, its entity lookups and its log-record and change-log classes.
//
// Profiles: the connection profile gets the package's page size; the synchronisation profile gets the package
// defaults through the plain setters (so a server-pushed setting replaces each of them, and a value the application
// set through a typed setter beats both), then the application's pushed settings. The default stream is "https"
// with the certificate checks of the platform's TLS; a pushed protocol of "http" still selects plain HTTP.
//
// Threads: every operation may be called from any thread; the delegate is made once under the object's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/query/metadata/ZYRClassReference.h"
#include "platform/core/Date.h"
#include "platform/core/Object.h"

namespace objectlayer {
class ZYRApplication;
class ZYREntityMetaDataRBS;
class ZYRIndexMetaData;
class ZYRObjectList;
class ZYRPersonalizationSource;
class ZYRQuery;
class ZYRSyncStatusListener;
class ZYRSynchronizationGroup;
}  // namespace objectlayer

namespace packages {

// The constants of one package database.
struct PackageDatabaseSettings {
    std::u16string_view databaseName;       // "CMKT1_0"
    std::u16string_view versionedPrefix;    // "CMKT:1.0"
    std::u16string_view defaultDomainName;  // "KOLVAET"
    // What follows the domain name in the synchronisation-parameters version ("_cmkt.1_0").
    std::u16string_view syncParamsSuffix;
    // The synchronisation server of a fresh installation, until the server pushes its own host.
    std::u16string_view syncHost;
    std::u16string_view streamType;  // "https"
    int32_t port = 0;
    int32_t pageSize = 0;
    int32_t protocolVersion = 0;
};

class PackageDatabase : public objectlayer::ZYRAbstractDBRBS {
  public:
    explicit PackageDatabase(const PackageDatabaseSettings& settings);

    // The database delegate, made on first call; installClasses gives it the package's classes.
    std::shared_ptr<objectlayer::ZYRDatabaseDelegate> delegate() override;

    int32_t getProtocolVersion() override;
    std::u16string getSyncUsername() override;
    std::u16string getDomainName() override;
    std::u16string defaultDomainName() override;
    int32_t getSchemaVersion() override;
    std::u16string packageVersionedPrefix() override;
    // The domain name followed by the package's suffix ("KOLVAET_cmkt.1_0").
    std::u16string syncParamsVersion() override;
    void createDatabase() override;
    void synchronize(const std::optional<std::u16string>& groups) override;
    // Whether any row of an entity that keeps pending changes is pending, read from the database (false while
    // the database does not exist).
    bool hasPendingOperations() override;
    bool checkAllReplayPending() override { return hasPendingOperations(); }
    // Applies the pushed settings, then logs in online with the profile's user and password; raises when either
    // is missing or the login fails.
    void onlineLogin() override;

    // The change logs of the query (every change log for nullptr); enableChangeLog and disableChangeLog set the synchronisation profile's
    // "changeLogEnabled".
    std::shared_ptr<objectlayer::ZYRObjectList> getChangeLogs(const std::shared_ptr<objectlayer::ZYRQuery>& query);
    void enableChangeLog();
    void disableChangeLog();

    // The personalisation header: Base64 of the JSON object of the personalisation keys, leaving out the
    // encrypted keys and the session credentials ("username", "password").
    std::u16string ppmHeader();

    // The listener of the entity's server messages, bound to its class, under the entity's name in the listener
    // map (replacing an earlier one).
    void defineMessageListenerForEntity(std::u16string_view entity, const objectlayer::ZYRClassReference& klass);

    // ---- The operations that the database delegate carries out (PackageDatabaseForwarding.cpp): each passes its
    // arguments on unchanged and returns the delegate's result; every error passes unchanged.
    void subscribe() override;
    void unsubscribe() override;
    void cleanAllData(bool keepClientOnly) override;
    void cleanAllData();
    void synchronize();
    void synchronizeWithListener(const std::shared_ptr<objectlayer::ZYRSyncStatusListener>& listener);
    void synchronize(const std::optional<std::u16string>& groups,
                     const std::shared_ptr<objectlayer::ZYRSyncStatusListener>& listener);
    void beginSynchronize(const std::shared_ptr<objectlayer::ZYRObjectList>& groups,
                          const platform::ObjectPtr& context);
    void beginSynchronize(const std::shared_ptr<objectlayer::ZYRObjectList>& groups, const platform::ObjectPtr& context,
                          bool uploadOnly);
    void beginSynchronize(const std::shared_ptr<objectlayer::ZYRObjectList>& groups, const platform::ObjectPtr& context,
                          bool uploadOnly, const std::shared_ptr<objectlayer::ZYRSyncStatusListener>& listener);
    bool resumePendingSynchronization();
    bool cancelPendingSynchronization();
    std::shared_ptr<objectlayer::ZYRObjectList> getBackgroundSyncRequests();
    // The delegate's answer, read from the replay rows.
    bool isReplayQueueEmpty() override;
    std::shared_ptr<objectlayer::ZYRSynchronizationGroup> getSynchronizationGroup(std::u16string_view name);
    bool isSynchronized(const std::u16string& group);
    std::optional<platform::Date> getLastSynchronizationTime(const std::u16string& group);
    void submitPendingOperations(const std::optional<std::u16string>& group);
    void submitPendingOperations();
    void cancelPendingOperations(const std::optional<std::u16string>& group);
    void cancelPendingOperations();
    void createIndex(const std::shared_ptr<objectlayer::ZYRIndexMetaData>& index,
                     const std::shared_ptr<objectlayer::ZYREntityMetaDataRBS>& entity);
    void dropIndex(std::u16string_view indexName, const std::shared_ptr<objectlayer::ZYREntityMetaDataRBS>& entity);
    std::shared_ptr<objectlayer::ZYRObjectList> getIndexes(
        const std::shared_ptr<objectlayer::ZYREntityMetaDataRBS>& entity);
    std::u16string getDbPath();
    std::shared_ptr<objectlayer::ZYRPersonalizationSource> getPersonalizationParameters();

    // Starts the background synchronisation; the application itself is not kept.
    void setApplication(const std::shared_ptr<objectlayer::ZYRApplication>& application);
    // Not offered by the packages: raises the base's unrecognised-operation error.
    [[noreturn]] void getOnlineLoginStatus();

  protected:
    // Binds the package's generated classes to this object and gives the new delegate their class delegates and
    // the package's key generators. Called once, from delegate(), with the object's lock held.
    virtual void installClasses(const std::shared_ptr<objectlayer::ZYRDatabaseDelegate>& made) = 0;

    const PackageDatabaseSettings& settings() const { return settings_; }

  private:
    const PackageDatabaseSettings settings_;
    std::recursive_mutex delegateLock_;
    std::shared_ptr<objectlayer::ZYRDatabaseDelegate> delegate_;  // guarded by delegateLock_
};

}  // namespace packages
