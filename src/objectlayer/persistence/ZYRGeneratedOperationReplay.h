// ZYRGeneratedOperationReplay<Self>: the base template of a package's generated OperationReplay class, the read-only
// entity whose rows carry the submitted changes to the server. The rows are written by the submission of the
// replicated entities and finished by the package database after a synchronisation; the class describes the row
// (its typed accessors are generated) and offers its finders. The replay operations run on the server only: on
// the device replay, mbsReplay and saveErrorInfo raise ZYRPersistenceException 2002 and change nothing.
//
// Errors: the class delegate's pass unchanged; find() logs its failure and raises again.
// Threads: an object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "objectlayer/persistence/ZYRGeneratedEntity.h"
#include "objectlayer/persistence/ZYROperationReplay.h"

namespace objectlayer {

class ZYROperationReplayRow : public ZYRGeneratedRow<ZYRAbstractROEntity>, public ZYROperationReplay {
  public:
    using Delegate = ZYRLocalEntityDelegate;
    virtual void initGenerated(const ZYRGeneratedClass& info) { bindInfo(info); }
};

template <typename Self>
class ZYRGeneratedOperationReplay : public ZYROperationReplayRow {
  public:
    // The row of the request id, or nullptr.
    static std::shared_ptr<Self> find(int64_t requestId) {
        return std::dynamic_pointer_cast<Self>(generated::find(Self::info(), platform::box(requestId)));
    }
    // The row of the request id; ZYRObjectNotFoundException when there is none.
    static std::shared_ptr<Self> load(int64_t requestId) {
        return std::dynamic_pointer_cast<Self>(generated::load(Self::info(), platform::box(requestId)));
    }
};

}  // namespace objectlayer
