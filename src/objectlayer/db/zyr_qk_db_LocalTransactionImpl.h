// zyr_qk_db_LocalTransactionImpl: ZYRLocalTransaction on one connection wrapper. While it is bound to the wrapper
// the statements' automatic commit and rollback do nothing; commit() or rollback() ends it on the engine
// connection, unbinds it, gives the connection back to the pool and releases the lock, on every path.
//
// A transaction dropped without being ended is rolled back by its destructor, so that an exception between
// begin and end never leaves the package's lock held. Ending it again does nothing.
//
// Errors: an engine refusal is written to the SQL trace, not raised; other exceptions are raised after the lock
// was released.
// Threads: used by the thread that began it.
#pragma once

#include <cstdint>
#include <memory>

#include "objectlayer/db/ZYRLocalTransaction.h"

namespace objectlayer {

class zyr_qk_db_ConnectionWrapperImpl;

class zyr_qk_db_LocalTransactionImpl final : public ZYRLocalTransaction {
  public:
    static constexpr int32_t kErrRollback = 3204;
    static constexpr int32_t kErrCommit = 3205;

    zyr_qk_db_LocalTransactionImpl() = default;
    ~zyr_qk_db_LocalTransactionImpl() override;
    zyr_qk_db_LocalTransactionImpl(const zyr_qk_db_LocalTransactionImpl&) = delete;
    zyr_qk_db_LocalTransactionImpl& operator=(const zyr_qk_db_LocalTransactionImpl&) = delete;
    static std::shared_ptr<zyr_qk_db_LocalTransactionImpl> getInstance() {
        return std::make_shared<zyr_qk_db_LocalTransactionImpl>();
    }

    void commit() override;
    void rollback() override;

    const std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl>& cw() const { return cw_; }
    void setCw(std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> cw) { cw_ = std::move(cw); }
    // Whether commit() or rollback() has run.
    bool ended() const { return ended_; }

  private:
    void end(bool commit);

    std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> cw_;
    bool ended_ = false;
};

}  // namespace objectlayer
