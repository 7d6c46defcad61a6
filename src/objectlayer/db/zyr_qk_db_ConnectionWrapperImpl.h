// zyr_qk_db_ConnectionWrapperImpl: the wrapper of one engine connection (ZYRConnectionWrapperCV). The database
// manager makes every wrapper, stores its engine connection and sets its trace switches each time it hands it
// out; statements, result sets, transactions and large-object streams run through it.
//
// The wrapper owns its engine connection: close() and the destructor close it, which ends every statement and
// result set the connection handed out. Statement and result-set wrappers remember the connection epoch they were
// made in and touch their engine objects only while it is current, so a wrapper closed first leaves them inert.
//
// Trace lines go through ZYRSqlTrace with the wrapper's profile: "{thread:%p,dbConn:%p}:..." with the calling
// thread's object and the engine connection. SQL goes into a line as an argument, never as a format.
// Threads: used by one thread at a time (the one that obtained it); takes no lock itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Object.h"

namespace objectlayer {

class zyr_qk_db_DatabaseManagerImpl;
class zyr_qk_db_LocalTransactionImpl;

class zyr_qk_db_ConnectionWrapperImpl final : public platform::Object, public ZYRConnectionWrapperCV {
  public:
    // Error codes raised here.
    static constexpr int32_t kErrPagingNotAQuery = 3200;
    static constexpr int32_t kErrExecuteNonQuery = 3206;
    static constexpr int32_t kErrPrepare = 3208;
    // Paging limits: a skip is kept below kMaxPaging, a take of 0 with a skip reads up to kMaxPaging rows.
    static constexpr int32_t kMaxPaging = 999999;
    // Bytes of the error text buffer (the engine's text is cut to 255 bytes).
    static constexpr size_t kErrorTextSize = 256;

    // A wrapper of the manager (not owned) for the profile; no engine connection yet.
    zyr_qk_db_ConnectionWrapperImpl(std::weak_ptr<zyr_qk_db_DatabaseManagerImpl> manager,
                                    std::shared_ptr<ZYRConnectionProfile> profile);
    zyr_qk_db_ConnectionWrapperImpl() = default;
    ~zyr_qk_db_ConnectionWrapperImpl() override;
    zyr_qk_db_ConnectionWrapperImpl(const zyr_qk_db_ConnectionWrapperImpl&) = delete;
    zyr_qk_db_ConnectionWrapperImpl& operator=(const zyr_qk_db_ConnectionWrapperImpl&) = delete;

    static std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> getInstance() {
        return std::make_shared<zyr_qk_db_ConnectionWrapperImpl>();
    }

    // ZYRConnectionWrapper.
    void close() override;
    std::shared_ptr<ZYRStatementWrapper> dynamicStatement(const std::u16string& sql) override;
    std::shared_ptr<ZYRStatementWrapper> prepareStatement(const std::u16string& sql) override {
        return dynamicStatement(sql);
    }
    std::shared_ptr<ZYRStatementWrapper> prepareQuery(const std::u16string& sql, int32_t skip, int32_t take,
                                                      bool isDynamic) override {
        return prepareQuery(sql, skip, take, isDynamic, nullptr);
    }
    std::shared_ptr<ZYRLocalTransaction> beginTransaction() override;
    CVConnection* getConnection() const override { return connection_; }
    bool inTransaction() const override { return !transaction_.expired(); }
    void releaseToPool() override;
    void setCurrent() override {}
    std::shared_ptr<ZYRConnectionProfile> getConnectionProfile() const override { return profile_; }
    void stopSynchronizationDelete() override;
    void startSynchronizationDelete() override;
    bool isCorvalden() const override { return true; }

    // ZYRConnectionWrapperCV.
    int32_t countUploadRows(const std::optional<std::u16string>& publications) override;
    [[nodiscard]] bool rollbackPartialDownload() override;
    std::optional<platform::Date> getLastDownloadTime(const std::u16string& publications) override;
    void resetLastDownloadTime(const std::u16string& publications) override;
    // Skip below 0 becomes 0 and from 999999 on 999998; take below 1 or from 999999 on becomes 999999 with a skip
    // and 0 without. Skip and take both 0: the SQL unchanged. Otherwise "top <take> start at <skip + 1> " goes
    // after a leading "select distinct " or "select" (ignoring case); other SQL raises 3200.
    std::shared_ptr<ZYRStatementWrapper> prepareQuery(const std::u16string& sql, int32_t skip, int32_t take,
                                                      bool isDynamic, std::u16string* sqlOut) override;

    // Runs a statement that returns no rows; 3206 when the engine refuses it (or it is a query).
    void executeNonQuery(const std::u16string& sql);
    // Commits whether or not a transaction is open; false without a connection or when the engine refuses.
    [[nodiscard]] bool commit();
    // After each change: commit / roll back unless a local transaction is open.
    void autoCommit();
    void autoRollback();
    // Traces and raises ZYRPersistenceException with the code and the connection's last error text.
    [[noreturn]] void throwPersistenceException(int32_t code);
    // The connection's last error as text ("" without a connection).
    std::u16string lastErrorText() const;
    // The engine's code of the connection's last outcome (0 without a connection).
    int32_t lastEngineCode() const;
    // The exception of code with the connection's last error: its text and its engine code.
    ZYRPersistenceException lastEngineFailure(int32_t code) const;

    // The manager stores the engine connection; the wrapper owns it from then on.
    void setConnection(CVConnection* connection);
    // Forgets the engine connection without closing it (a failed creation has none to close).
    void clearConnection() { connection_ = nullptr; }
    // Changes whenever the engine connection is closed or replaced.
    uint64_t connectionEpoch() const { return epoch_; }
    // The open local transaction's binding: set by beginTransaction(), cleared when it ends.
    void clearTransaction() { transaction_.reset(); }
    // Shared with the manager: the number of engine connections open.
    void setOpenCounter(std::shared_ptr<std::atomic<int32_t>> counter) { openCounter_ = std::move(counter); }

    bool sqlTrace() const { return sqlTrace_; }
    void setSqlTrace(bool on) { sqlTrace_ = on; }
    bool sqlTraceDetail() const { return sqlTraceDetail_; }
    void setSqlTraceDetail(bool on) { sqlTraceDetail_ = on; }

    void traceError(const std::u16string& message) const;
    void traceText(const std::u16string& text) const;
    void traceValue(std::u16string_view name, const std::u16string& value) const;
    void traceNull(std::u16string_view name) const { traceValue(name, u"null"); }
    void traceCount(int64_t count, std::u16string_view text) const;

  private:
    CVConnection* connection_ = nullptr;  // owned
    std::weak_ptr<zyr_qk_db_DatabaseManagerImpl> manager_;
    std::shared_ptr<ZYRConnectionProfile> profile_;
    std::weak_ptr<zyr_qk_db_LocalTransactionImpl> transaction_;  // not owned
    bool sqlTrace_ = false;
    bool sqlTraceDetail_ = false;
    uint64_t epoch_ = 0;
    std::shared_ptr<std::atomic<int32_t>> openCounter_;
};

}  // namespace objectlayer
