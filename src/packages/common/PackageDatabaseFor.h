// PackageDatabaseFor: the package database class of one package, written once for every package over the
// package's constants and its generated parts. The package's class is a final subclass that only names them:
//
//   class ZYR_KOLVAKOLVADB final
//       : public packages::PackageDatabaseFor<ZYR_KOLVAKOLVADB, KolvaDatabaseConstants, KolvaDatabaseParts> {
//     public:
//       using PackageDatabaseFor::PackageDatabaseFor;
//   };
//
// Constants (complete where the class is declared; its members are the class's own): kClassName, kDatabaseName,
// kDefaultDomainName, kDefaultPort, kPageSize, kDefaultSyncHost, kDefaultStreamType.
// Parts (complete only where the package's source instantiates the template with PackageDatabaseForImpl.h):
// the types Model, MetaData, Logger, KeyGenerator, LocalKeyGenerator, LogRecord, ChangeLog; the constants
// kSettings (the PackageDatabaseSettings) and kKeyGeneratorPrefix; the functions registerClasses(delegate,
// database), entityName(id) and tableMBOMap().
//
// The one instance per process (instance()) is made with its database delegate on first use and never
// destroyed; almost every operation is the shared base's (PackageDatabase). Every entity but the local key
// generator has a message listener bound to its class, although nothing on the package's message path consults
// them (the instance acts on "asyncReplayCompleted" and "tcn" itself).
//
// Threads: every operation may be called from any thread; instance() is made once under the class lock.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "packages/common/PackageDatabase.h"
#include "platform/core/Object.h"

namespace objectlayer {
class ZYRDatabaseMetaDataRBS;
class ZYRObjectList;
class ZYRQuery;
}  // namespace objectlayer

namespace packages {

template <class Derived, class Constants, class Parts>
class PackageDatabaseFor : public PackageDatabase, public Constants {
  public:
    // The one instance, made on first call. Owned by the class; callers share it.
    static std::shared_ptr<Derived> instance();

    // Use instance(); public only for std::make_shared.
    struct Token {
        explicit Token() = default;
    };
    explicit PackageDatabaseFor(Token);

    std::u16string className() const override { return std::u16string(Constants::kClassName); }

    // The package's metadata: one object for the process, made on first call, shared by every instance.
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

}  // namespace packages
