// ZYROperationReplay: what the generated operation-replay classes of the packages share. Their rows are written by
// the submission of the replicated entities (ZYRAbstractEntityRBS::rbsReplayInternal) and finished by the package
// database after a synchronisation; the replay operations themselves run on the server only, so on the device each
// raises ZYRPersistenceException 2002 with an empty message and the one argument "void", and changes nothing.
// Threads: stateless.
#pragma once

#include <cstdint>

namespace objectlayer {

class ZYROperationReplay {
  public:
    static constexpr int32_t kErrNotOnDevice = 2002;

    virtual ~ZYROperationReplay() = default;

    virtual void mbsReplay() { notOnDevice(); }
    virtual void saveErrorInfo() { notOnDevice(); }
    // The class operation "replay" of the generated classes, and the failure of all three.
    static void replay() { notOnDevice(); }
    [[noreturn]] static void notOnDevice();
};

}  // namespace objectlayer
