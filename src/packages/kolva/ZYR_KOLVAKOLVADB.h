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
// Threads: every operation may be called from any thread; instance() and delegate() are made once under the
// class lock.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "platform/core/Object.h"

namespace objectlayer {
class ZYRObjectList;
class ZYRQuery;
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

    // The package's metadata ("KOLVADB", database "ZYR_KOLVAKOLVADB", package "ZYR_KOLVA"): the generated
    // entities in entity order and, of the 25 publications, those with members that have generated classes.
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

  private:
    std::mutex mutex_;
    std::shared_ptr<objectlayer::ZYRDatabaseMetaDataRBS> metadata_;  // guarded by mutex_
    std::shared_ptr<objectlayer::ZYRDatabaseDelegate> delegate_;     // guarded by mutex_
};

}  // namespace kolva
