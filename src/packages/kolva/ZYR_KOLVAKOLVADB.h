// ZYR_KOLVAKOLVADB: the package database of KOLVA, the one object through which the shell and the package's
// classes reach its database file, its synchronisation and its profiles. One instance per process (instance()),
// made with its database delegate on first use and never destroyed; almost every operation is the shared base's
// (packages::PackageDatabase: the profiles' defaults, the forwarding to the base and the delegate, the pending
// check, the online login, the personalisation header).
//
// Profiles: the connection profile has the page size 4096; the default stream is "https" (see the base).
//
// Registry: every entity but the local key generator has a message listener bound to its class, although nothing
// on the package's message path consults them (the instance acts on "asyncReplayCompleted" and "tcn" itself).
//
// Threads: every operation may be called from any thread; instance() is made once under the class lock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "packages/common/PackageDatabase.h"
#include "platform/core/Object.h"

namespace objectlayer {
class ZYRObjectList;
class ZYRQuery;
}  // namespace objectlayer

namespace kolva {

class ZYR_KOLVAKOLVADB final : public packages::PackageDatabase {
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

    std::optional<std::u16string> getEntityName(int32_t entityId) override;

    // Log records and change logs. getLogRecords: the records of the query (every record for nullptr);
    // submitLogRecords submits the pending ones. deleteChangeLogs empties the change logs' table (inside the
    // calling thread's open transaction when it has one, which it leaves open).
    std::shared_ptr<objectlayer::ZYRObjectList> getLogRecords(const std::shared_ptr<objectlayer::ZYRQuery>& query);
    void submitLogRecords();
    void deleteChangeLogs();

    // A new map of every entity's table name to its entity name.
    std::shared_ptr<platform::DictionaryBox> getTableMBOMap() const;

  protected:
    // The generated classes' delegates and the package's key generators.
    void installClasses(const std::shared_ptr<objectlayer::ZYRDatabaseDelegate>& made) override;
};

}  // namespace kolva
