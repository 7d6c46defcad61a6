// Internal to the persistence library: the frame of a finder (the package lock for reading and the calling
// thread's connection, with the statement and result set it opens) and the call-trace line of a caught failure.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer::persistence_frames {

// "<name>: <reason>" of the exception being handled; call only inside a catch block.
inline std::u16string describeCaught() {
    const auto [name, reason] = platform::describeCurrentException();
    return platform::format(u"%@: %@", name, reason);
}

// Writes "ZYRPersistenceException from <operation>: -- <name>: <reason>" to the call trace; inside a catch block.
inline void logCaught(const char16_t* operation) {
    ZYRCFSCTrace::logError(platform::format(u"ZYRPersistenceException from %@: -- %@", operation, describeCaught()));
}

// The package lock for reading and the calling thread's connection, given back in reverse order.
class ReadFrame {
  public:
    explicit ReadFrame(ZYRAbstractDBRBS& database) : lock_(database.dblock()), hold_(*lock_, ZYRLockGuard::Mode::Read) {
        connection_ = database.getConnectionWrapper();
    }
    ~ReadFrame() {
        closeRows();
        if (connection_)
            connection_->releaseToPool();
    }
    ReadFrame(const ReadFrame&) = delete;
    ReadFrame& operator=(const ReadFrame&) = delete;

    ZYRConnectionWrapper& connection() { return *connection_; }
    void setStatement(std::shared_ptr<ZYRStatementWrapper> statement) { statement_ = std::move(statement); }
    ZYRStatementWrapper& statement() { return *statement_; }
    ZYRResultSetWrapper& execute() {
        rows_ = statement_->executeQuery();
        return *rows_;
    }
    // Result set first, then the statement; a failure to close is not the finder's result.
    void closeRows() noexcept {
        try {
            if (rows_)
                std::exchange(rows_, nullptr)->close();
        } catch (...) {
            // A close in a destructor or after a failure must neither throw nor replace the failure being reported.
        }
        try {
            if (statement_)
                std::exchange(statement_, nullptr)->close();
        } catch (...) {
            // A close in a destructor or after a failure must neither throw nor replace the failure being reported.
        }
    }

  private:
    std::shared_ptr<ZYRReadWriteLockManager> lock_;
    ZYRLockGuard hold_;
    std::shared_ptr<ZYRConnectionWrapper> connection_;
    std::shared_ptr<ZYRStatementWrapper> statement_;
    std::shared_ptr<ZYRResultSetWrapper> rows_;
};

// The calling thread's connection for a write: inside the caller's transaction when the thread has one open, else
// in one of its own. commit() closes what is open and ends the own transaction, which gives the connection hold
// back; any other exit closes the statement, rolls the own transaction back and gives the hold back. The caller
// holds the package lock for writing around it.
class WriteFrame {
  public:
    explicit WriteFrame(ZYRAbstractDBRBS& database) : connection_(database.getConnectionWrapper()) {
        if (!connection_->inTransaction())
            transaction_ = connection_->beginTransaction();
    }
    ~WriteFrame() {
        try {
            close();
        } catch (...) {
            // A close in a destructor or after a failure must neither throw nor replace the failure being reported.
        }
        if (transaction_) {
            try {
                transaction_->rollback();
            } catch (...) {
                // A close in a destructor or after a failure must neither throw nor replace the failure being reported.
            }
        } else if (connection_) {
            connection_->releaseToPool();
        }
    }
    WriteFrame(const WriteFrame&) = delete;
    WriteFrame& operator=(const WriteFrame&) = delete;

    ZYRConnectionWrapper& connection() { return *connection_; }
    // Closes what the frame has open and prepares the statement.
    ZYRStatementWrapper& prepare(const std::u16string& sql) {
        close();
        statement_ = connection_->prepareStatement(sql);
        return *statement_;
    }
    ZYRResultSetWrapper& executeQuery() {
        rows_ = statement_->executeQuery();
        return *rows_;
    }
    // Result set first, then the statement.
    void close() {
        if (rows_)
            std::exchange(rows_, nullptr)->close();
        if (statement_)
            std::exchange(statement_, nullptr)->close();
    }
    void commit() {
        close();
        if (transaction_) {
            auto own = std::move(transaction_);
            connection_.reset();
            own->commit();
        }
    }

  private:
    std::shared_ptr<ZYRConnectionWrapper> connection_;
    std::shared_ptr<ZYRLocalTransaction> transaction_;
    std::shared_ptr<ZYRStatementWrapper> statement_;
    std::shared_ptr<ZYRResultSetWrapper> rows_;
};

}  // namespace objectlayer::persistence_frames
