// ZYRTransactionIgnored: the transaction handed out when one is already open on the thread's connection; the open
// transaction stays in charge, so commit() and rollback() do nothing and no lock is held for it.
#pragma once

#include <memory>

#include "objectlayer/db/ZYRLocalTransaction.h"

namespace objectlayer {

class ZYRTransactionIgnored final : public ZYRLocalTransaction {
  public:
    static std::shared_ptr<ZYRTransactionIgnored> getInstance() { return std::make_shared<ZYRTransactionIgnored>(); }
    void commit() override {}
    void rollback() override {}
};

}  // namespace objectlayer
