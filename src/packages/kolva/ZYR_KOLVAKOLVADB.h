// ZYR_KOLVAKOLVADB: the package database of KOLVA, the one object through which the shell and the package's
// classes reach its database file, its synchronisation and its profiles. One instance per process (instance()),
// made with its database delegate on first use and never destroyed; almost every operation is the base's or the
// delegate's.
//
// Profiles: the connection profile has the page size 4096; the synchronisation profile gets the package defaults
// through the plain setters (so a server-pushed setting replaces each of them, and a value the application set
// through a typed setter beats both), then the application's pushed settings. The default stream is "https" with
// the certificate checks of the platform's TLS; a pushed protocol of "http" still selects plain HTTP.
//
// Registry: every entity but the local key generator has a message listener bound to its class, although nothing
// on the package's message path consults them (the instance acts on "asyncReplayCompleted" and "tcn" itself).
//
// Threads: every operation may be called from any thread; instance() and delegate() are made once under the
// class lock.
#pragma once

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

namespace kolva {

class ZYR_KOLVAKOLVADB final : public objectlayer::ZYRAbstractDBRBS {
  public:
    // The package constants.
    static constexpr std::u16string_view kDatabaseName = u"KOLVA1_0";
    static constexpr std::u16string_view kDefaultDomainName = u"KOLVAET";
    static constexpr int32_t kDefaultPort = 2480;
    static constexpr int32_t kPageSize = 4096;
    // The synchronisation server of a fresh installation, until the server pushes its own host.
    static constexpr std::u16string_view kDefaultSyncHost = u"sync.kolvaet.invalid";
    static constexpr std::u16string_view kDefaultStreamType = u"https";

    // The one instance, made on first call. Owned by the class; callers share it.
    static std::shared_ptr<ZYR_KOLVAKOLVADB> instance();

    // Use instance(); public only for std::make_shared.
    struct Token {
        explicit Token() = default;
    };
    explicit ZYR_KOLVAKOLVADB(Token);

    std::u16string className() const override { return u"ZYR_KOLVAKOLVADB"; }

    // The package's metadata (ZYR_KOLVAKOLVADBMetaData): one object for the process, made on first call, shared
    // by every instance.
    std::shared_ptr<objectlayer::ZYRDatabaseMetaDataRBS> metaData() override;
    // The database delegate, made on first call with every generated class's delegate.
    std::shared_ptr<objectlayer::ZYRDatabaseDelegate> delegate() override;

    int32_t getProtocolVersion() override;
    std::u16string getSyncUsername() override;
    std::u16string getDomainName() override;
    std::u16string defaultDomainName() override { return std::u16string(kDefaultDomainName); }
    int32_t getSchemaVersion() override;
    std::u16string packageVersionedPrefix() override;
    // The domain name followed by "_kolva.1_0".
    std::u16string syncParamsVersion() override;
    void createDatabase() override;
    void synchronize(const std::optional<std::u16string>& groups) override;
    // Whether any row of an entity that keeps pending changes is pending, read from the database (false while
    // the database does not exist).
    bool hasPendingOperations() override;
    bool checkAllReplayPending() override { return hasPendingOperations(); }
    std::optional<std::u16string> getEntityName(int32_t entityId) override;
    // Applies the pushed settings, then logs in online with the profile's user and password; raises when either
    // is missing or the login fails.
    void onlineLogin() override;

    // Log records and change logs. getLogRecords: the records of the query (every record for nullptr);
    // submitLogRecords submits the pending ones. getChangeLogs: the change logs of the query; deleteChangeLogs
    // empties their table (inside the calling thread's open transaction when it has one, which it leaves open).
    // enableChangeLog and disableChangeLog set the synchronisation profile's "changeLogEnabled".
    std::shared_ptr<objectlayer::ZYRObjectList> getLogRecords(const std::shared_ptr<objectlayer::ZYRQuery>& query);
    void submitLogRecords();
    std::shared_ptr<objectlayer::ZYRObjectList> getChangeLogs(const std::shared_ptr<objectlayer::ZYRQuery>& query);
    void deleteChangeLogs();
    void enableChangeLog();
    void disableChangeLog();

    // A new map of every entity's table name to its entity name.
    std::shared_ptr<platform::DictionaryBox> getTableMBOMap() const;
    // The personalisation header: Base64 of the JSON object of the personalisation keys, leaving out the
    // encrypted keys and the session credentials ("username", "password").
    std::u16string ppmHeader();

    // The listener of the entity's server messages, bound to its class, under the entity's name in the listener
    // map (replacing an earlier one). The instance registers one for every entity but LocalKeyGenerator.
    void defineMessageListenerForEntity(std::u16string_view entity, const objectlayer::ZYRClassReference& klass);

    // ---- The package's operations that the database delegate carries out (ZYR_KOLVAKOLVADBForwarding.cpp): each
    // passes its arguments on unchanged and returns the delegate's result; every error passes unchanged.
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
    // Not offered by this package: raises the base's unrecognised-operation error.
    [[noreturn]] void getOnlineLoginStatus();

  private:
    std::mutex mutex_;
    std::shared_ptr<objectlayer::ZYRDatabaseDelegate> delegate_;  // guarded by mutex_
};

}  // namespace kolva
