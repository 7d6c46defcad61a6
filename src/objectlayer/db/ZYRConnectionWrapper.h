// ZYRConnectionWrapper: one engine connection of a package database, as the object layer uses it: statements,
// paged queries, transactions, commits, and the synchronisation state of publications.
//
// Errors: ZYRPersistenceException with the engine's error text as message (3208 compiling, 3206 running a
// statement, 3200 paging a statement that is not a query). The SQL trace gets an error line first.
// Threads: a wrapper belongs to the thread that obtained it from the database manager, until it gives it back.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Date.h"

class CVConnection;

namespace objectlayer {

class ZYRConnectionProfile;
class ZYRLocalTransaction;
class ZYRStatementWrapper;

class ZYRConnectionWrapper {
  public:
    virtual ~ZYRConnectionWrapper() = default;

    // Closes the engine connection (and every statement and result set it handed out).
    virtual void close() = 0;
    virtual std::shared_ptr<ZYRStatementWrapper> dynamicStatement(const std::u16string& sql) = 0;
    virtual std::shared_ptr<ZYRStatementWrapper> prepareStatement(const std::u16string& sql) = 0;
    // The query with "top <take> start at <skip + 1>" after its select (see the implementation for the limits).
    virtual std::shared_ptr<ZYRStatementWrapper> prepareQuery(const std::u16string& sql, int32_t skip, int32_t take,
                                                              bool isDynamic) = 0;
    // A new transaction, or nullptr while one is open.
    virtual std::shared_ptr<ZYRLocalTransaction> beginTransaction() = 0;
    virtual CVConnection* getConnection() const = 0;
    virtual bool inTransaction() const = 0;
    // Gives one request of the calling thread back to the manager's pool.
    virtual void releaseToPool() = 0;
    virtual void setCurrent() = 0;
    virtual std::shared_ptr<ZYRConnectionProfile> getConnectionProfile() const = 0;
    // Not supported: throw ZYRAbstractOperationException.
    virtual void stopSynchronizationDelete() = 0;
    virtual void startSynchronizationDelete() = 0;
    virtual bool isCorvalden() const = 0;
};

class ZYRConnectionWrapperCV : public ZYRConnectionWrapper {
  public:
    // Rows waiting for upload in the publications (all when absent).
    virtual int32_t countUploadRows(const std::optional<std::u16string>& publications) = 0;
    [[nodiscard]] virtual bool rollbackPartialDownload() = 0;
    // nullopt when the publications were never downloaded.
    virtual std::optional<platform::Date> getLastDownloadTime(const std::u16string& publications) = 0;
    virtual void resetLastDownloadTime(const std::u16string& publications) = 0;
    // As prepareQuery(); the text prepared is appended to `sqlOut` when given.
    virtual std::shared_ptr<ZYRStatementWrapper> prepareQuery(const std::u16string& sql, int32_t skip, int32_t take,
                                                              bool isDynamic, std::u16string* sqlOut) = 0;
    using ZYRConnectionWrapper::prepareQuery;
};

}  // namespace objectlayer
