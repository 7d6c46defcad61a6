// What the package database needs of an object query and of its result, so that it can run the query under the
// package lock without knowing how the query becomes SQL. The query classes implement these.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace objectlayer {

class ZYRConnectionWrapper;
class ZYRDatabaseMetaDataRBS;

class ZYRQueryResultSetProtocol {
  public:
    virtual ~ZYRQueryResultSetProtocol() = default;
    virtual int32_t getRowCount() = 0;
    // A result that still reads on the query's connection after the query returned (a live cursor) takes a hold
    // of that connection, given back when it closes; a result read whole keeps none.
    virtual void holdConnection(std::shared_ptr<ZYRConnectionWrapper> connection) { (void)connection; }
    virtual bool readsConnection() const { return false; }
};

class ZYRQueryProtocol {
  public:
    // The query's operations.
    static constexpr int32_t kSelect = 1;
    static constexpr int32_t kDelete = 2;

    virtual ~ZYRQueryProtocol() = default;
    virtual int32_t operation() const = 0;
    // A live cursor is handed back as it is, even without rows.
    virtual bool isConnectedResultSetEnabled() const = 0;
    // Runs the query on the connection; the SQL that runs is appended to `sql` when it is given.
    virtual std::shared_ptr<ZYRQueryResultSetProtocol> execute(ZYRConnectionWrapper& connection,
                                                               const ZYRDatabaseMetaDataRBS& metadata,
                                                               std::u16string* sql) = 0;
};

}  // namespace objectlayer
